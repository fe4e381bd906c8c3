// The trace of a run and the JSON writer of the scene dump.
#include "PartOneFixture.h"

#include "production/SceneDump.h"
#include "production/Trace.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

using PartOneTools = PartOneFixture;

// The whole file is returned as one string, or an empty string if the file cannot be read.
std::string ReadAll(const std::filesystem::path& Path) {
    std::ifstream In(Path);
    std::stringstream Text;
    Text << In.rdbuf();
    return Text.str();
}

// The first frame, at game time 20, writes rows for both step 1 and step 2. Each later frame adds
// one step 20 ms on: step 3 at 40, step 34 at 660, step 90 at 680 and step 91 at 700. The music
// position 0xFFFFFFFF prints as 4294967295.
TEST_F(PartOneTools, TheTraceHasALinePerStepChange) {
    const auto Path = std::filesystem::temp_directory_path() /
                      ("quenmere-part1-trace-" + std::to_string(getpid()) + ".csv");
    ASSERT_TRUE(OpenTrace(Path.string()));
    ScriptPosition = 0xFFFFFFFF;
    for (int f = 0; f < 35; ++f)
        Frame(20);
    // 3001 ms is more than the 3000 ms step 91 waits, so part two takes over in this frame.
    Frame(3001); // the hand-over is not a line
    CloseTrace();
    std::istringstream Lines(ReadAll(Path));
    std::string Line;
    std::getline(Lines, Line);
    EXPECT_EQ(Line, "part,step,game_time_ms,music_position");
    std::vector<std::string> Rows;
    while (std::getline(Lines, Line))
        Rows.push_back(Line);
    ASSERT_EQ(Rows.size(), 36u); // steps 1 … 34, 90, 91: step 1 and step 2 in the first frame
    EXPECT_EQ(Rows[0], "1,1,20,4294967295");
    EXPECT_EQ(Rows[1], "1,2,20,4294967295");
    EXPECT_EQ(Rows[2], "1,3,40,4294967295");
    EXPECT_EQ(Rows[33], "1,34,660,4294967295");
    EXPECT_EQ(Rows[34], "1,90,680,4294967295");
    EXPECT_EQ(Rows[35], "1,91,700,4294967295");
    std::filesystem::remove(Path);
}

TEST_F(PartOneTools, WithoutATraceNothingIsWritten) {
    EXPECT_FALSE(TraceOpen());
    TraceStep(1, 1, 0, 0);
    // A path in a folder that does not exist cannot be opened, and the trace stays closed after
    // the failure.
    EXPECT_FALSE(OpenTrace("/nonexistent-folder/trace.csv"));
    EXPECT_FALSE(TraceOpen());
}

TEST(SceneDumpJson, WritesTheValuesItHolds) {
    TJson Root = TJson::Object();
    Root["a"] = 1;
    Root["b"] = 0.1f;
    Root["c"] = "x\"y";
    TJson List = TJson::Array();
    List.Push(true);
    List.Push(TJson());
    List.Push(4294967295u);
    Root["d"] = std::move(List);
    // The key keeps its first place in the output, and 0.1f is written as 0.1.
    Root["a"] = 2; // a key again replaces its value
    EXPECT_EQ(Root.Text(), "{\n\"a\":2,\n\"b\":0.1,\n\"c\":\"x\\\"y\",\n\"d\":[true,null,4294967295]\n}\n");
}

} // namespace
