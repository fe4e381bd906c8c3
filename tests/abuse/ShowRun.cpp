#include "ShowRun.h"

#include "bass/BassPlatform.h"
#include "d3d9/FrameHook.h"
#include "engine/kreEngine.h"
#include "engine/kreGlobals.h"
#include "production/Capture.h"
#include "production/Quenmere.h"
#include "production/qmGlobals.h"
#include "production/qmPart1.h"
#include "production/qmPart2.h"
#include "production/qmSetup.h"
#include "win32/Platform.h"
#include "win32/QuitSignals.h"

#include <csignal>
#include <filesystem>

namespace abuse {

std::string KindName(QuitKind Kind) {
    switch (Kind) {
    case QuitKind::Escape:
        return "Escape";
    case QuitKind::CloseBox:
        return "CloseBox";
    case QuitKind::Terminate:
        return "SIGTERM";
    case QuitKind::Interrupt:
        return "SIGINT";
    }
    return "?";
}

namespace {

// The back ends the capture uses, put back afterwards.
class VirtualBackends {
public:
    VirtualBackends() {
        platform::SetDisplayBackend(platform::DisplayBackend::Headless);
        platform::SetClockMode(platform::ClockMode::Virtual);
        platform::SetAudioOutput(platform::AudioOutput::Deviceless);
    }
    ~VirtualBackends() {
        platform::SetFrameHook({});
        platform::SetSoundSink({});
        platform::SetAudioOutput(platform::AudioOutput::Device);
        platform::SetClockMode(platform::ClockMode::Real);
        platform::SetDisplayBackend(platform::DisplayBackend::Sdl);
    }
    VirtualBackends(const VirtualBackends&) = delete;
    VirtualBackends& operator=(const VirtualBackends&) = delete;
};

class CurrentFolder {
public:
    explicit CurrentFolder(const std::string& Folder) : Before(std::filesystem::current_path()) {
        std::filesystem::current_path(Folder);
    }
    ~CurrentFolder() { std::filesystem::current_path(Before); }
    CurrentFolder(const CurrentFolder&) = delete;
    CurrentFolder& operator=(const CurrentFolder&) = delete;

private:
    std::filesystem::path Before;
};

void Inject(QuitKind Kind) {
    switch (Kind) {
    case QuitKind::Escape:
        // Key down, repeat count 1, the scan code of Escape: what a keyboard sends.
        PostMessageA(Engine->Window, WM_KEYDOWN, VK_ESCAPE, 0x00010001);
        break;
    // What the window system makes of a click on the close box.
    case QuitKind::CloseBox:
        PostMessageA(Engine->Window, WM_SYSCOMMAND, SC_CLOSE, 0);
        break;
    case QuitKind::Terminate:
        std::raise(SIGTERM);
        break;
    case QuitKind::Interrupt:
        std::raise(SIGINT);
        break;
    }
}

// The show's own Quit has been called in this frame: its WM_CLOSE waits in the queue.
bool ShowQuitByItself() {
    MSG msg;
    return PeekMessageA(&msg, Engine->Window, WM_CLOSE, WM_CLOSE, PM_NOREMOVE) != FALSE;
}

bool HandlerIsDefault(int Signal) {
    struct sigaction current {};
    sigaction(Signal, nullptr, &current);
    return current.sa_handler == SIG_DFL;
}

// What ShutdownQuenmere must have freed and reset; empty when everything is gone.
std::string LeftBehind(HWND Window) {
    std::string missing;
    auto check = [&missing](bool Gone, const char* Name) {
        if (!Gone) missing += std::string(missing.empty() ? "" : ", ") + Name;
    };
    check(!Engine, "Engine");
    check(!MusicPlayer, "MusicPlayer");
    check(MusicChannel == 0, "MusicChannel");
    check(!Resource, "Resource");
    check(!CloseGround && !WideGround && !Crow && !Wire && !TreeQuad, "part one's models");
    check(!qmPart2::TileBlock && !qmPart2::TileTop && !qmPart2::FloorLeft && !qmPart2::WallRight,
          "part two's models");
    check(!Window || !IsWindow(Window), "the window");
    return missing;
}

} // namespace

QuitOutcome RunAndQuit(const std::string& DataDir, const QuitMoment& Moment) {
    QuitOutcome outcome;
    const bool handlersWereDefault = HandlerIsDefault(SIGINT) && HandlerIsDefault(SIGTERM);
    HWND window = nullptr;
    std::uint32_t eventTime = 0;
    std::int64_t partTwoFrom = -1;
    int exitCode = -1;
    {
        CurrentFolder folder(DataDir);
        platform::QuitSignals quitSignals; // as the program holds it
        VirtualBackends backends;
        // As at the start of a process: the one generator has not been drawn from yet.
        RandomSeed = 0;
        SetSwitchParameters({});
        TSetupChoices choices;
        choices.NoSetup = true;
        choices.Width = RunWidth;
        choices.Height = RunHeight;
        SetSetupChoices(choices);

        auto quit = [&](std::int64_t Frame) {
            outcome.Injected = true;
            outcome.EventFrame = Frame;
            eventTime = timeGetTime();
            Inject(Moment.Kind);
        };
        // The first sound reaches the output when the music starts after the pause that ends
        // the loading: the window exists, no frame has been drawn yet.
        platform::SetSoundSink([&](const std::int16_t*, std::size_t Frames) {
            if (Moment.At == Where::Loading && !outcome.Injected && Frames > 0 && Engine) quit(-1);
        });
        platform::SetFrameHook([&](int, int, const std::uint8_t*) {
            const std::int64_t k = outcome.Frames++;
            window = Engine->Window;
            // Each frame moves the clock on to the next frame's start, as in a capture.
            platform::AdvanceClock(CaptureFrameStart(k + 1, RunFps) - CaptureFrameStart(k, RunFps));
            platform::PumpAudio();
            if (outcome.Injected) {
                ++outcome.FramesAfter;
                return;
            }
            if (partTwoFrom < 0 && ActivePart == 2) partTwoFrom = k;
            switch (Moment.At) {
            case Where::Loading:
                break;
            case Where::ShowTime:
                if (CaptureFrameStart(k + 1, RunFps) > Moment.ShowMs) quit(k);
                break;
            case Where::PartChange:
                if (partTwoFrom >= 0 && k == partTwoFrom + Moment.Offset) quit(k);
                break;
            case Where::OwnEnd:
                if (ShowQuitByItself()) quit(k);
                break;
            }
        });
        const std::uint32_t start = timeGetTime();
        exitCode = RunQuenmere();
        outcome.MsAfter = outcome.Injected ? timeGetTime() - eventTime : timeGetTime() - start;
        outcome.Missing = LeftBehind(window);
        platform::ShutdownWin32();
        outcome.ExitCode = platform::ExitCodeAfterQuitSignal(exitCode);
    }
    outcome.ShutDown = outcome.Missing.empty();
    outcome.HandlersRestored =
        !handlersWereDefault || (HandlerIsDefault(SIGINT) && HandlerIsDefault(SIGTERM));
    return outcome;
}

} // namespace abuse
