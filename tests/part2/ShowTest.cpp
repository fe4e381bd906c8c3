// The whole show, end to end: the real program captures itself at a small size and a low frame
// rate on the virtual clock, traces its timeline and must end by itself with exit code 0 once
// part two has run its course, about 159 s of show time after the music started.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct TTraceLine {
    int Part = 0;
    unsigned Step = 0;
    unsigned GameTime = 0;
};

std::vector<TTraceLine> ReadTrace(const fs::path& Path) {
    std::vector<TTraceLine> Lines;
    std::ifstream In(Path);
    std::string Line;
    std::getline(In, Line); // the header
    while (std::getline(In, Line)) {
        TTraceLine T;
        char Comma = 0;
        std::istringstream Fields(Line);
        Fields >> T.Part >> Comma >> T.Step >> Comma >> T.GameTime;
        if (Fields) Lines.push_back(T);
    }
    return Lines;
}

std::string ReadText(const fs::path& Path) {
    std::ifstream In(Path);
    std::stringstream Text;
    Text << In.rdbuf();
    return Text.str();
}

// For the shell; the paths here hold no quotes of their own.
std::string Quoted(const fs::path& Path) {
    std::string Out(1, '\'');
    Out.append(Path.string());
    Out.push_back('\'');
    return Out;
}

} // namespace

TEST(Part2Show, TheWholeShowEndsByItselfAfterItsLastStep) {
    const fs::path Work = fs::temp_directory_path() / ("quenmere-show-" + std::to_string(getpid()));
    fs::remove_all(Work);
    fs::create_directories(Work);
    const fs::path Frames = Work / "frames";
    const fs::path Trace = Work / "trace.csv";
    const fs::path Log = Work / "log.txt";

    // Every frame is written: their number tells how long the show ran. A capture runs until the
    // show quits, so a show that did not end by itself would not end this test either (its time
    // limit would).
    std::string Command = Quoted(QUEN_PROGRAM);
    for (const std::string& Part :
         {std::string(" --capture "), Quoted(Frames), std::string(" --fps 8 --size 128x96 --trace "),
          Quoted(Trace), std::string(" --data "), Quoted(QUEN_DATA), std::string(" > "), Quoted(Log),
          std::string(" 2>&1")})
        Command.append(Part);
    const int Status = std::system(Command.c_str());
    ASSERT_TRUE(WIFEXITED(Status)) << ReadText(Log);
    EXPECT_EQ(WEXITSTATUS(Status), 0) << ReadText(Log);

    const std::vector<TTraceLine> Lines = ReadTrace(Trace);
    std::vector<unsigned> PartOne, PartTwo;
    unsigned PartTwoStart = 0, LastStep = 0;
    for (const TTraceLine& Line : Lines) {
        if (Line.Part == 1) {
            EXPECT_TRUE(PartTwo.empty()) << "part one after part two";
            PartOne.push_back(Line.Step);
        } else if (Line.Part == 2) {
            if (PartTwo.empty()) PartTwoStart = Line.GameTime;
            PartTwo.push_back(Line.Step);
            LastStep = Line.GameTime;
        } else {
            ADD_FAILURE() << "part " << Line.Part;
        }
    }
    std::vector<unsigned> ExpectedOne;
    for (unsigned Step = 1; Step <= 34; ++Step)
        ExpectedOne.push_back(Step);
    ExpectedOne.push_back(90);
    ExpectedOne.push_back(91);
    EXPECT_EQ(PartOne, ExpectedOne);
    EXPECT_EQ(PartTwo, (std::vector<unsigned>{1, 2, 3, 4, 5, 6, 7, 8}));

    // Part one hands over about 122 s into the music; part two's last step begins 37 s later,
    // within the seven frames its seven earlier steps may each run over.
    EXPECT_NEAR(PartTwoStart, 122000, 1500);
    EXPECT_GT(LastStep - PartTwoStart, 37000u);
    EXPECT_LT(LastStep - PartTwoStart, 38000u);
    EXPECT_NEAR(LastStep, 159000, 2500);

    // Frame k shows the show at k × 125 ms; the show quits on the update after its last step
    // began, one frame later.
    int Pictures = 0;
    for (const fs::directory_entry& Entry : fs::directory_iterator(Frames))
        if (Entry.path().extension() == ".png") ++Pictures;
    const unsigned ShowEnd = static_cast<unsigned>(Pictures) * 125;
    EXPECT_GT(ShowEnd, LastStep);
    EXPECT_LE(ShowEnd, LastStep + 2 * 125);

    fs::remove_all(Work);
}
