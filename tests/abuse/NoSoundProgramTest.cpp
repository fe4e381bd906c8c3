// The real program in a window on a machine without a sound device: it plays silently on the
// clock, says so in one line of its own, and the sound system prints nothing of its own.
#include "ProgramProcess.h"
#include "XvfbServer.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>

#ifndef QUEN_DATA_DIR
#define QUEN_DATA_DIR "data"
#endif

namespace {

namespace fs = std::filesystem;

constexpr unsigned HangSeconds = 120;

bool HasSoundCard() {
    std::ifstream cards("/proc/asound/cards");
    std::string first;
    return cards && std::getline(cards, first) && first.find("no soundcards") == std::string::npos;
}

int CountLines(const std::string& Log, const std::string& Start) {
    std::istringstream lines(Log);
    int count = 0;
    for (std::string line; std::getline(lines, line);)
        if (line.starts_with(Start)) ++count;
    return count;
}

struct Driver {
    const char* Name;
    const char* Value;
};

class NoSoundDevice : public ::testing::TestWithParam<Driver> {};

TEST_P(NoSoundDevice, TheShowPlaysOnTheClockAndSaysSoOnce) {
    if (!fs::exists(fs::path(QUEN_DATA_DIR) / "Quenmere.krr")) GTEST_SKIP() << "no production archive";
    const bool alsa = std::string(GetParam().Value) == "alsa";
    if (alsa && HasSoundCard()) GTEST_SKIP() << "this machine has a sound card";
    XvfbServer server(640, 480);
    if (!server.Started()) GTEST_SKIP() << "Xvfb could not be started";
    alarm(HangSeconds);
    abuse::ProgramProcess program({"--windowed", "--size", "48x36", "--data", QUEN_DATA_DIR},
                                  {std::string("SDL_AUDIODRIVER=") + GetParam().Value});
    std::string line;
    ASSERT_TRUE(program.NextTraceLine(line)) << program.Log(); // the header
    ASSERT_TRUE(program.NextTraceLine(line)) << program.Log(); // the first frame: step 1
    unsigned step = 0, gameTime = 0, position = 0;
    ASSERT_EQ(std::sscanf(line.c_str(), "1,%u,%u,%u", &step, &gameTime, &position), 3) << line;
    EXPECT_EQ(step, 1u);
    // The music runs from the first frame on: a position, a small one (0xFFFFFFFF: no music).
    EXPECT_LT(position, 176400u / 2) << line;
    // Step 2 is due 15.02 s into the music. Without a position every cue would count as passed,
    // and steps 2 to 34 would follow one a frame.
    EXPECT_FALSE(program.NextTraceLineWithin(line, 3000)) << "a step too early: " << line;
    program.Signal(SIGTERM);
    const abuse::ProcessEnd end = program.Wait();
    alarm(0);
    ASSERT_TRUE(end.Exited) << program.Log();
    EXPECT_EQ(end.Code, 128 + SIGTERM) << program.Log();
    const std::string log = program.Log();
    EXPECT_EQ(CountLines(log, "quenmere: no sound output: no sound device could be opened (the show plays "
                              "silently and keeps its timing)"),
              1)
        << log;
    EXPECT_EQ(CountLines(log, "ALSA lib"), 0) << log;
}

INSTANTIATE_TEST_SUITE_P(Drivers, NoSoundDevice,
                         ::testing::Values(Driver{"Missing", "no-such-driver"}, Driver{"Alsa", "alsa"}),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace
