// --start in the real program: the live show (in a window on a private X server, or headless
// without its music) runs ahead to the moment as a capture at 60 frames a second does (the same
// trace lines), then goes on live in the step of that moment, in step with the music; a start
// past the end is refused.
#include "ProgramProcess.h"
#include "XvfbServer.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#ifndef QUEN_DATA_DIR
#define QUEN_DATA_DIR "data"
#endif
#ifndef QUEN_PROGRAM
#define QUEN_PROGRAM "quenmere"
#endif

namespace {

namespace fs = std::filesystem;

// A generous limit on real time: only a hang ends there.
constexpr unsigned HangSeconds = 120;

struct TraceLine {
    unsigned Part = 0, Step = 0, GameTime = 0, Position = 0;
};

TraceLine ParseLine(const std::string& Line) {
    TraceLine t;
    EXPECT_EQ(std::sscanf(Line.c_str(), "%u,%u,%u,%u", &t.Part, &t.Step, &t.GameTime, &t.Position), 4)
        << Line;
    return t;
}

// The lines of a finished program's trace, header left out.
std::vector<std::string> AllLines(abuse::ProgramProcess& Program) {
    std::vector<std::string> lines;
    for (std::string line; Program.NextTraceLine(line);)
        if (!line.starts_with("part,")) lines.push_back(line);
    return lines;
}

struct RunResult {
    int Status = -1;
    std::string Output;
};

// The program with Arguments, its stdout and stderr together.
RunResult RunProgram(const std::string& Arguments) {
    RunResult result;
    std::FILE* pipe = popen((std::string(QUEN_PROGRAM) + " " + Arguments + " 2>&1").c_str(), "r");
    if (!pipe) return result;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe))
        result.Output += buffer;
    const int status = pclose(pipe);
    result.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

} // namespace

// The trace lines of a capture at 60 frames a second up to Seconds, header left out.
std::vector<std::string> CaptureTrace(const std::string& Seconds) {
    const std::string folder = abuse::TestFolder("start-reference");
    abuse::ProgramProcess capture(
        {"--capture", folder + "/frames", "--size", "48x36", "--frames", Seconds, "--data", QUEN_DATA_DIR});
    std::vector<std::string> lines = AllLines(capture);
    const abuse::ProcessEnd end = capture.Wait();
    EXPECT_TRUE(end.Exited && end.Code == 0) << capture.Log();
    fs::remove_all(folder);
    return lines;
}

struct LiveCase {
    const char* Name;
    bool Window;  // in a window on Xvfb without a sound device, else --headless
    bool NoMusic; // a data folder without the music: the silent stream keeps the time
    const char* Start;
    const char* Seconds; // the same as seconds, for the reference capture
    std::uint32_t StepBefore, NextStep, NextCue;
};
void PrintTo(const LiveCase& Case, std::ostream* Out) {
    *Out << Case.Name;
}

class StartLive : public ::testing::TestWithParam<LiveCase> {};

TEST_P(StartLive, RunsAheadThenGoesOnLiveInTheStepOfItsMoment) {
    const LiveCase& c = GetParam();
    const fs::path data = QUEN_DATA_DIR;
    if (!fs::exists(data / "Quenmere.krr") || !fs::exists(data / "Quenmere.ogg"))
        GTEST_SKIP() << "no production archive and music in " << data;
    alarm(HangSeconds);
    const std::vector<std::string> reference = CaptureTrace(c.Seconds);
    ASSERT_FALSE(reference.empty());
    ASSERT_EQ(ParseLine(reference.back()).Step, c.StepBefore) << reference.back();

    std::string dataFolder = QUEN_DATA_DIR;
    if (c.NoMusic) {
        dataFolder = abuse::TestFolder("start-no-music");
        fs::copy_file(data / "Quenmere.krr", fs::path(dataFolder) / "Quenmere.krr");
    }
    std::optional<XvfbServer> server;
    std::vector<std::string> arguments{"--size", "48x36", "--start", c.Start, "--data", dataFolder};
    if (c.Window) {
        server.emplace(640, 480);
        if (!server->Started()) GTEST_SKIP() << "Xvfb could not be started";
        arguments.push_back("--windowed");
    } else {
        arguments.push_back("--headless");
    }
    // No sound device: the music plays on the clock, so its position is known without a card.
    abuse::ProgramProcess live(arguments, {"SDL_AUDIODRIVER=no-such-driver"});
    std::string line;
    ASSERT_TRUE(live.NextTraceLine(line)) << live.Log(); // the header
    // The run-ahead: the steps up to the moment, each at the game time and music position of
    // the capture (the silent stream's positions are the music's).
    for (const std::string& expected : reference) {
        ASSERT_TRUE(live.NextTraceLine(line)) << live.Log();
        EXPECT_EQ(line, expected);
    }
    // Then live: the next step comes on its cue, a fraction of a second of real time later,
    // with the game time and the music's position in step.
    ASSERT_TRUE(live.NextTraceLineWithin(line, 20000)) << "no step after the run-ahead\n" << live.Log();
    const TraceLine next = ParseLine(line);
    EXPECT_EQ(next.Part, 1u);
    EXPECT_EQ(next.Step, c.NextStep) << line;
    EXPECT_GT(next.Position, c.NextCue) << line;
    EXPECT_LT(next.Position, c.NextCue + 176400u / 2) << line;
    const std::uint32_t startMs = static_cast<std::uint32_t>(std::stod(c.Seconds) * 1000);
    EXPECT_GE(next.GameTime, startMs) << line;
    EXPECT_LT(next.GameTime, c.NextCue / 176.4 + 500) << line;
    const double heard = next.Position / 176.4; // ms
    EXPECT_NEAR(heard, next.GameTime, 100) << "the pictures are not in step with the music: " << line;
    live.Signal(SIGTERM);
    const abuse::ProcessEnd end = live.Wait();
    alarm(0);
    ASSERT_TRUE(end.Exited) << live.Log();
    EXPECT_EQ(end.Code, 128 + SIGTERM) << live.Log();
    if (c.NoMusic) fs::remove_all(dataFolder);
}

// 1:21.2 is in step 21, the flash after the drop; step 22 is due at 81.46 s. 22.5 s is in
// step 3, the mushrooms; step 4 is due at 22.68 s.
INSTANTIATE_TEST_SUITE_P(
    Moments, StartLive,
    ::testing::Values(LiveCase{"InAWindow", true, false, "1:21.2", "81.2", 21, 22, 14370000},
                      LiveCase{"HeadlessWithoutMusic", false, true, "22.5", "22.5", 3, 4, 4000000}),
    [](const ::testing::TestParamInfo<LiveCase>& Info) { return std::string(Info.param.Name); });

TEST(Start, PastTheEndIsAnErrorNamingTheShowsLength) {
    const struct {
        const char* Arguments;
        const char* Message;
    } cases[] = {
        {"--start 2:50", "quenmere: --start 2:50.000: past the end of the show, which is 2:39.084 long"},
        // The first moment the show does not reach, and one between it and the last frame.
        {"--start 2:39.084", "quenmere: --start 2:39.084: past the end of the show, which is 2:39.084 long"},
        {"--start 2:39.120", "quenmere: --start 2:39.120: past the end of the show, which is 2:39.084 long"},
        {"--start 159.084 --capture /nonexistent/out.mp4",
         "past the end of the show, which is 2:39.084 long"},
        {"--start 1:5", "quenmere: --start: '1:5' is not a show time (seconds, or minutes:seconds)"},
        {"--capture out --frames 3 --start 2", "quenmere: --start: not with --frames"},
    };
    for (const auto& c : cases) {
        const RunResult result = RunProgram(c.Arguments);
        EXPECT_EQ(result.Status, 2) << c.Arguments << "\n" << result.Output;
        EXPECT_NE(result.Output.find(c.Message), std::string::npos) << c.Arguments << "\n" << result.Output;
    }
}

// The last moment before the show's length (2:39.084) works, live and captured: the run-ahead
// reaches it with part two still in its last credits step, and the show then ends by itself. The
// length is where part two's timeline puts it: black, the end, in the first frame more than 37 s
// after part two began.
class StartAtTheLastMoment : public ::testing::TestWithParam<bool> {};

TEST_P(StartAtTheLastMoment, RunsAheadAndEndsByItself) {
    const bool capturing = GetParam();
    if (!fs::exists(fs::path(QUEN_DATA_DIR) / "Quenmere.krr")) GTEST_SKIP() << "no production archive";
    alarm(HangSeconds);
    const std::string folder = abuse::TestFolder("start-last");
    std::vector<std::string> arguments{"--size", "48x36", "--start", "2:39.083", "--data", QUEN_DATA_DIR};
    if (capturing) {
        arguments.insert(arguments.end(), {"--capture", folder + "/frames"});
    } else {
        arguments.push_back("--headless");
    }
    abuse::ProgramProcess program(arguments, {"SDL_AUDIODRIVER=no-such-driver"});
    const std::vector<std::string> lines = AllLines(program);
    const abuse::ProcessEnd end = program.Wait();
    alarm(0);
    ASSERT_TRUE(end.Exited) << program.Log();
    EXPECT_EQ(end.Code, 0) << program.Log();
    EXPECT_EQ(program.Log().find("Error"), std::string::npos) << program.Log();
    std::optional<unsigned> partTwoStart;
    for (const std::string& line : lines) {
        const TraceLine t = ParseLine(line);
        if (t.Part == 2 && t.Step == 1) partTwoStart = t.GameTime;
    }
    ASSERT_TRUE(partTwoStart) << program.Log();
    EXPECT_EQ(*partTwoStart + 37000, 159083u) << "the show's length no longer follows its timeline";
    ASSERT_FALSE(lines.empty());
    const TraceLine last = ParseLine(lines.back());
    EXPECT_EQ(last.Part, 2u);
    EXPECT_EQ(last.Step, 8u) << "the show ended by itself, black";
    EXPECT_GT(last.GameTime, 159083u);
    if (capturing) {
        // The frames from the one that shows 2:39.083 to the show's own end.
        EXPECT_GE(std::distance(fs::directory_iterator(folder + "/frames"), fs::directory_iterator()), 2)
            << program.Log();
    }
    fs::remove_all(folder);
}

INSTANTIATE_TEST_SUITE_P(Modes, StartAtTheLastMoment, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& Info) {
                             return std::string(Info.param ? "Captured" : "Headless");
                         });
