// The X server going away under the running show (killed as a crash would end it): the real
// program ends by itself, soon, with exit code 1 and one error line naming the display, instead
// of crashing.
#include "ProgramProcess.h"
#include "XvfbServer.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <sstream>

#ifndef QUEN_DATA_DIR
#define QUEN_DATA_DIR "data"
#endif

namespace {

namespace fs = std::filesystem;

// Only a hang ends here; the program itself must end well within EndSeconds.
constexpr unsigned HangSeconds = 120;
constexpr double EndSeconds = 10;

int CountLines(const std::string& Log, const std::string& Start) {
    std::istringstream lines(Log);
    int count = 0;
    for (std::string line; std::getline(lines, line);)
        if (line.starts_with(Start)) ++count;
    return count;
}

} // namespace

TEST(DisplayLoss, TheShowEndsWithOneErrorLineWhenItsXServerDies) {
    if (!fs::exists(fs::path(QUEN_DATA_DIR) / "Quenmere.krr")) GTEST_SKIP() << "no production archive";
    XvfbServer server(640, 480);
    if (!server.Started()) GTEST_SKIP() << "Xvfb could not be started";
    alarm(HangSeconds);
    abuse::ProgramProcess program({"--windowed", "--size", "48x36", "--data", QUEN_DATA_DIR},
                                  {"SDL_AUDIODRIVER=no-such-driver"});
    std::string line;
    ASSERT_TRUE(program.NextTraceLine(line)) << program.Log(); // the header
    ASSERT_TRUE(program.NextTraceLine(line)) << program.Log(); // the first frame is on the screen
    const std::string display = server.DisplayName();
    const auto killed = std::chrono::steady_clock::now();
    server.Kill();
    const abuse::ProcessEnd end = program.Wait();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - killed;
    alarm(0);
    const std::string log = program.Log();
    ASSERT_TRUE(end.Exited) << "killed by signal " << end.Code << "\n" << log;
    EXPECT_EQ(end.Code, 1) << log;
    EXPECT_LT(took.count(), EndSeconds) << log;
    EXPECT_EQ(CountLines(log, "quenmere: Error: "), 1) << log;
    EXPECT_EQ(CountLines(log, "quenmere: Error: the display " + display + " went away"), 1) << log;
}
