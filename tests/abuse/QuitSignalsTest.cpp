// SIGINT and SIGTERM as a request to end: what the handler records, how the message queue turns
// it into the close box's command, the exit codes, and the real program ending on a signal in
// each of its modes.
#include "ProgramProcess.h"
#include "XvfbServer.h"

#include "dialog/Forms.h"
#include "engine/kreGlobals.h"
#include "production/qmSetup.h"
#include "win32/Platform.h"
#include "win32/QuitSignals.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#ifndef QUEN_DATA_DIR
#define QUEN_DATA_DIR "data"
#endif

namespace {

namespace fs = std::filesystem;

// A generous limit on real time for the tests that wait for a program: only a hang ends there.
constexpr unsigned HangSeconds = 240;

bool HandlerIsDefault(int Signal) {
    struct sigaction current {};
    sigaction(Signal, nullptr, &current);
    return current.sa_handler == SIG_DFL;
}

std::vector<MSG> Received;
LRESULT RecordingProc(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam) {
    MSG msg{};
    msg.hwnd = Window;
    msg.message = Message;
    msg.wParam = WParam;
    msg.lParam = LParam;
    Received.push_back(msg);
    return DefWindowProcA(Window, Message, WParam, LParam);
}

struct QuitSignalsTest : testing::Test {
    void SetUp() override {
        platform::SetDisplayBackend(platform::DisplayBackend::Headless);
        Received.clear();
    }
    void TearDown() override {
        platform::ShutdownWin32();
        platform::SetDisplayBackend(platform::DisplayBackend::Sdl);
    }
    static HWND CreateRecordingWindow() {
        WNDCLASSEXA windowClass{};
        windowClass.lpfnWndProc = RecordingProc;
        windowClass.lpszClassName = "recording";
        RegisterClassExA(&windowClass);
        HWND window =
            CreateWindowExA(0, "recording", "", WS_POPUP, 0, 0, 64, 48, nullptr, nullptr, nullptr, nullptr);
        ShowWindow(window, SW_SHOWNORMAL);
        return window;
    }
    // Takes and dispatches every message the queue has, as a message loop does.
    static bool QuitPosted() {
        MSG msg;
        bool quit = false;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT)
                quit = true;
            else if (msg.message != WM_PAINT)
                DispatchMessageA(&msg);
            else
                DefWindowProcA(msg.hwnd, msg.message, msg.wParam, msg.lParam);
        }
        return quit;
    }
};

TEST_F(QuitSignalsTest, SignalClosesTheWindowsAsTheCloseBoxDoes) {
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        Received.clear();
        platform::QuitSignals quitSignals;
        HWND window = CreateRecordingWindow();
        std::raise(signal);
        EXPECT_EQ(platform::QuitSignal(), signal);
        QuitPosted();
        ASSERT_FALSE(Received.empty());
        bool closeCommand = false;
        for (const MSG& m : Received)
            if (m.message == WM_SYSCOMMAND && (m.wParam & 0xFFF0) == SC_CLOSE) closeCommand = true;
        EXPECT_TRUE(closeCommand);
        EXPECT_FALSE(IsWindow(window)); // default processing closed it
        EXPECT_EQ(platform::ExitCodeAfterQuitSignal(0), 128 + signal);
    }
    EXPECT_TRUE(HandlerIsDefault(SIGINT));
    EXPECT_TRUE(HandlerIsDefault(SIGTERM));
}

TEST_F(QuitSignalsTest, RequestWithoutAWindowWaitsForOne) {
    platform::QuitSignals quitSignals;
    std::raise(SIGTERM); // as during loading, before the loop looks at the queue
    MSG msg;
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    HWND window = CreateRecordingWindow();
    QuitPosted();
    EXPECT_FALSE(IsWindow(window));
    // Delivered once: a second window is left alone.
    HWND second = CreateRecordingWindow();
    QuitPosted();
    EXPECT_TRUE(IsWindow(second));
}

TEST_F(QuitSignalsTest, NestedHoldersKeepTheFirstSignal) {
    {
        platform::QuitSignals outer;
        std::raise(SIGINT);
        {
            platform::QuitSignals inner; // a capture inside the program
            EXPECT_EQ(platform::QuitSignal(), SIGINT);
            std::raise(SIGTERM);
        }
        EXPECT_EQ(platform::QuitSignal(), SIGINT);
        EXPECT_EQ(platform::ExitCodeAfterQuitSignal(0), 130);
    }
    EXPECT_TRUE(HandlerIsDefault(SIGINT));
    EXPECT_TRUE(HandlerIsDefault(SIGTERM));
}

TEST(QuitSignalExitCode, ZeroBecomesTheSignalsCodeOthersStay) {
    struct Case {
        int Signal;
        int ExitCode;
        int Expected;
    };
    for (const Case c : {Case{0, 0, 0}, Case{0, 1, 1}, Case{SIGINT, 0, 130}, Case{SIGTERM, 0, 143},
                         Case{SIGTERM, 1, 1}, Case{SIGINT, 2, 2}}) {
        platform::QuitSignals quitSignals;
        if (c.Signal) std::raise(c.Signal);
        EXPECT_EQ(platform::ExitCodeAfterQuitSignal(c.ExitCode), c.Expected) << c.Signal << " " << c.ExitCode;
    }
}

TEST(QuitSignalRepeat, SecondSignalOfAKindEndsAtOnce) {
    const pid_t child = fork();
    if (child == 0) {
        platform::QuitSignals quitSignals;
        std::raise(SIGTERM);
        std::raise(SIGTERM); // the default action: the process ends here
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
}

TEST(QuitSignalInTheSetup, EndsTheDialogAsItsCloseBoxDoes) {
    XvfbServer server(800, 600);
    if (!server.Started()) GTEST_SKIP() << "Xvfb could not be started";
    platform::SetDisplayBackend(platform::DisplayBackend::Sdl);
    SetSetupChoices({});
    SetSwitchParameters({});
    platform::QuitSignals quitSignals;
    forms::SetShowHook([](forms::TFormDriver&) { std::raise(SIGTERM); });
    EXPECT_FALSE(RunSetup());
    forms::SetShowHook(nullptr);
    EXPECT_EQ(platform::ExitCodeAfterQuitSignal(0), 143);
    platform::ShutdownWin32();
}

// The real program, ended by a signal once a frame of the show has been drawn, or while it loads.
struct ProgramSignal {
    const char* Name;
    std::vector<std::string> Mode;
    int Signal;
    bool DuringLoading;
};

std::ostream& operator<<(std::ostream& out, const ProgramSignal& p) {
    return out << p.Name;
}

struct ProgramOnSignal : testing::TestWithParam<ProgramSignal> {};

TEST_P(ProgramOnSignal, EndsThroughTheShutdownWithTheSignalsCode) {
    if (!fs::exists(fs::path(QUEN_DATA_DIR) / "Quenmere.krr")) GTEST_SKIP() << "no production archive";
    const ProgramSignal& p = GetParam();
    alarm(HangSeconds);
    std::vector<std::string> arguments = p.Mode;
    std::string capture;
    if (arguments.front() == "--capture") {
        capture = abuse::TestFolder(std::string("capture-") + p.Name);
        arguments.insert(arguments.begin() + 1, capture);
    }
    for (const char* a : {"--size", "48x36", "--data", QUEN_DATA_DIR})
        arguments.emplace_back(a);
    abuse::ProgramProcess program(arguments);
    std::string line;
    ASSERT_TRUE(program.NextTraceLine(line)) << program.Log(); // the header: the program has started
    if (!p.DuringLoading) {
        ASSERT_TRUE(program.NextTraceLine(line)) << program.Log(); // a frame is drawn
    }
    program.Signal(p.Signal);
    const abuse::ProcessEnd end = program.Wait();
    alarm(0);
    ASSERT_TRUE(end.Exited) << "killed by signal " << end.Code << "\n" << program.Log();
    EXPECT_EQ(end.Code, 128 + p.Signal) << program.Log();
    if (!capture.empty()) {
        // Finished properly: a frame for each 100 ms and the sound of exactly that time.
        std::size_t frames = 0;
        for (const auto& entry : fs::directory_iterator(capture))
            if (entry.path().extension() == ".png") ++frames;
        EXPECT_GE(frames, 1u);
        std::ifstream wav(fs::path(capture) / "sound.wav", std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(wav)), std::istreambuf_iterator<char>());
        ASSERT_GE(bytes.size(), 44u);
        std::uint32_t riff = 0, data = 0;
        std::memcpy(&riff, bytes.data() + 4, 4);
        std::memcpy(&data, bytes.data() + 40, 4);
        EXPECT_EQ(riff, bytes.size() - 8);
        EXPECT_EQ(data, bytes.size() - 44);
        EXPECT_EQ(data, frames * 4410 * 4); // 10 frames a second: 4410 stereo 16-bit frames each
        fs::remove_all(capture);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Modes, ProgramOnSignal,
    testing::Values(ProgramSignal{"HeadlessTerm", {"--headless"}, SIGTERM, false},
                    ProgramSignal{"HeadlessInt", {"--headless"}, SIGINT, false},
                    ProgramSignal{"HeadlessTermWhileLoading", {"--headless"}, SIGTERM, true},
                    ProgramSignal{"CaptureTerm", {"--capture", "--fps", "10"}, SIGTERM, false}),
    [](const testing::TestParamInfo<ProgramSignal>& Info) { return std::string(Info.param.Name); });

} // namespace
