// The quenmere program: reads the command line, chooses the platform back ends and the data
// folder, and runs the show.
#include "production/Capture.h"
#include "production/CommandLine.h"
#include "production/Quenmere.h"
#include "production/SceneDump.h"
#include "production/Trace.h"
#include "production/qmSetup.h"

#include "dialog/Forms.h"
#include "engine/kreGlobals.h"
#include "bass/BassPlatform.h"
#include "win32/Platform.h"
#include "win32/QuitSignals.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <unistd.h>

#ifndef QUEN_VERSION
#define QUEN_VERSION "0"
#endif
#ifndef QUEN_INSTALL_DATADIR_RELATIVE
#define QUEN_INSTALL_DATADIR_RELATIVE "../share/quenmere"
#endif

namespace {

namespace fs = std::filesystem;

// The archive is opened from the current directory: go where the data is.
bool EnterDataFolder(const TCommandLine& Line, const char* Argv0) {
    std::error_code ec;
    if (!Line.DataDir.empty()) {
        fs::current_path(Line.DataDir, ec);
        if (ec) {
            std::fprintf(stderr, "quenmere: %s: %s\n", Line.DataDir.c_str(), ec.message().c_str());
            return false;
        }
        return true;
    }
    if (fs::exists("Quenmere.krr", ec)) return true;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) exe = fs::absolute(Argv0, ec);
    const fs::path installed = exe.parent_path() / QUEN_INSTALL_DATADIR_RELATIVE;
    if (fs::exists(installed / "Quenmere.krr", ec)) fs::current_path(installed, ec);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv, argv + argc);
    TCommandLine line;
    try {
        line = ParseCommandLine(arguments);
    } catch (const TCommandLineError& e) {
        std::fprintf(stderr, "quenmere: %s\n", e.what());
        return 2;
    }
    if (line.Help) {
        std::fputs(UsageText("quenmere").c_str(), stdout);
        return 0;
    }
    if (line.Version) {
        std::printf("quenmere %s\n", QUEN_VERSION);
        return 0;
    }
    // From here on SIGINT and SIGTERM end the program as the close box does: the shutdown runs
    // (the desktop's mode comes back, a capture's output is finished) and the exit code is
    // 128 + the signal.
    platform::QuitSignals quitSignals;

    // Opened before the data folder is entered, so FILE is relative to where the program started.
    if (!line.Trace.empty() && !OpenTrace(line.Trace)) {
        std::fprintf(stderr, "quenmere: %s: %s\n", line.Trace.c_str(), std::strerror(errno));
        return 2;
    }

    SetSwitchParameters(line.SwitchParameters);
    TSetupChoices choices;
    choices.NoSetup = line.NoSetup || line.Headless;
    choices.FullScreen = line.FullScreen;
    choices.Width = line.Width;
    choices.Height = line.Height;
    choices.NoVSync = line.NoVSync;
    choices.Shadows = line.Shadows;
    choices.HiResTextures = line.HiResTextures;
    choices.NoPostProcess = line.NoPostProcess;
    const bool capturing = !line.CaptureOut.empty();
    if (capturing) {
        choices.NoSetup = true;
        if (!choices.Width) { // the production is composed for 4:3
            choices.Width = 1024;
            choices.Height = 768;
        }
    }
    const bool dumping = !line.DumpScene.empty();
    if (dumping) { // a window of the capture's size, so the dump is the same on every machine
        choices.NoSetup = true;
        choices.FullScreen = false;
        if (!choices.Width) {
            choices.Width = 1024;
            choices.Height = 768;
        }
    }
    SetSetupChoices(choices);

    if (dumping) {
        std::error_code ec;
        const std::string out = fs::absolute(line.DumpScene, ec).string();
        if (!EnterDataFolder(line, argv[0])) return 2;
        const int exitCode = RunSceneDump(out);
        platform::ShutdownWin32();
        return platform::ExitCodeAfterQuitSignal(exitCode);
    }

    if (capturing) {
        TCaptureSettings capture;
        capture.Out = line.CaptureOut;
        capture.Width = *choices.Width;
        capture.Height = *choices.Height;
        capture.Fps = line.Fps.value_or(60);
        capture.Frames = line.Frames;
        // The output is opened before the data folder is entered, so OUT is relative to here.
        const int exitCode =
            RunCapture(capture, [&] { return EnterDataFolder(line, argv[0]) ? RunQuenmere() : 2; });
        platform::ShutdownWin32();
        return platform::ExitCodeAfterQuitSignal(exitCode);
    }

    if (line.Headless) {
        platform::SetDisplayBackend(platform::DisplayBackend::Headless);
        platform::SetAudioOutput(platform::AudioOutput::Deviceless); // paced by the real clock
    } else if (!forms::DisplayAvailable()) {
        std::fprintf(stderr, "quenmere: no display found (neither DISPLAY nor WAYLAND_DISPLAY is set).\n"
                             "The show needs a screen. To render it to a video file instead, use\n"
                             "  quenmere --capture show.mp4\n"
                             "or run it off-screen with --headless.\n");
        return 1;
    }
    if (!EnterDataFolder(line, argv[0])) return 2;

    const int exitCode = RunQuenmere();
    platform::ShutdownWin32();
    return platform::ExitCodeAfterQuitSignal(exitCode);
}
