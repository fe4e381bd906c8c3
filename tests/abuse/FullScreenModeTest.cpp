// A full-screen show switches the display to its own mode and puts the desktop's mode back
// however it is ended: Escape, SIGTERM or SIGINT. On an X server with several modes (Xorg with
// the dummy driver), checked with xrandr, as a viewer would see it.
#include "ProgramProcess.h"
#include "XorgDummyServer.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>

#ifndef QUEN_DATA_DIR
#define QUEN_DATA_DIR "data"
#endif

namespace {

constexpr unsigned HangSeconds = 240;

enum class EndBy { Escape, Terminate, Interrupt };

struct FullScreenEnd : testing::TestWithParam<EndBy> {};

TEST_P(FullScreenEnd, DesktopModeComesBack) {
    if (!std::filesystem::exists(std::filesystem::path(QUEN_DATA_DIR) / "Quenmere.krr"))
        GTEST_SKIP() << "no production archive";
    XorgDummyServer server;
    if (!server.Started()) GTEST_SKIP() << server.Why();
    ASSERT_EQ(CurrentScreenMode(), "1024x768");
    alarm(HangSeconds);
    // No sound device here: SDL's dummy driver stands in for one.
    abuse::ProgramProcess program(
        {"--fullscreen", "--size", "800x600", "--no-vsync", "--data", QUEN_DATA_DIR},
        {"SDL_AUDIODRIVER=dummy"});
    std::string line;
    ASSERT_TRUE(program.NextTraceLine(line)) << program.Log();
    ASSERT_TRUE(program.NextTraceLine(line)) << program.Log(); // the show is drawing
    EXPECT_EQ(CurrentScreenMode(), "800x600");
    int expected = 0;
    switch (GetParam()) {
    case EndBy::Escape:
        // A key press through the server's test extension, to the window that has the focus.
        ASSERT_EQ(std::system("xdotool key Escape"), 0);
        break;
    case EndBy::Terminate:
        program.Signal(SIGTERM);
        expected = 143;
        break;
    case EndBy::Interrupt:
        program.Signal(SIGINT);
        expected = 130;
        break;
    }
    const abuse::ProcessEnd end = program.Wait();
    alarm(0);
    ASSERT_TRUE(end.Exited) << "killed by signal " << end.Code << "\n" << program.Log();
    EXPECT_EQ(end.Code, expected) << program.Log();
    EXPECT_EQ(CurrentScreenMode(), "1024x768");
}

INSTANTIATE_TEST_SUITE_P(Ways, FullScreenEnd,
                         testing::Values(EndBy::Escape, EndBy::Terminate, EndBy::Interrupt),
                         [](const testing::TestParamInfo<EndBy>& Info) {
                             switch (Info.param) {
                             case EndBy::Escape:
                                 return std::string("Escape");
                             case EndBy::Terminate:
                                 return std::string("SIGTERM");
                             case EndBy::Interrupt:
                                 return std::string("SIGINT");
                             }
                             return std::string("Unknown");
                         });

} // namespace
