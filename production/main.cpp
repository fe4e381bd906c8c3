// The quenmere program: reads the command line, chooses the platform back ends and the data
// folder, and runs the show.
#include "production/Capture.h"
#include "production/CatchUp.h"
#include "production/CommandLine.h"
#include "production/DynamicResolution.h"
#include "production/Quenmere.h"
#include "production/SceneDump.h"
#include "production/Trace.h"
#include "production/qmSetup.h"

#include "bass/BassPlatform.h"
#include "capture/ProgressBar.h"
#include "dialog/Forms.h"
#include "engine/kreGlobals.h"
#include "win32/Platform.h"
#include "win32/QuitSignals.h"
#include "win32/win32.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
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

// Where the archive and the music are: the --data folder, else the current folder, else the
// installed data folder beside the executable. Looked for before anything else is opened or
// shown, so that a missing archive is told at once, with the folders that were searched.
std::optional<fs::path> FindDataFolder(const TCommandLine& Line, const char* Argv0, std::string& Error) {
    std::error_code ec;
    if (!Line.DataDir.empty()) {
        const fs::path folder = Line.DataDir;
        if (!fs::is_directory(folder, ec)) {
            Error = "the data folder " + Line.DataDir +
                    " (--data): " + (fs::exists(folder, ec) ? "not a folder" : std::strerror(ENOENT));
            return std::nullopt;
        }
        if (!fs::exists(folder / "Quenmere.krr", ec)) {
            Error = "Quenmere.krr is not in the data folder " + Line.DataDir + " (--data)";
            return std::nullopt;
        }
        return folder;
    }
    const fs::path current = fs::current_path(ec);
    if (fs::exists("Quenmere.krr", ec)) return current;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) exe = fs::absolute(Argv0, ec);
    const fs::path installed = (exe.parent_path() / QUEN_INSTALL_DATADIR_RELATIVE).lexically_normal();
    if (fs::exists(installed / "Quenmere.krr", ec)) return installed;
    Error = "Quenmere.krr is neither in the current folder (" + current.string() +
            ") nor in the installed data folder (" + installed.string() +
            "); name the folder that holds it with --data DIR";
    return std::nullopt;
}

// The archive is opened from the current directory: go where the data is.
bool EnterDataFolder(const fs::path& Folder) {
    std::error_code ec;
    fs::current_path(Folder, ec);
    if (ec) std::fprintf(stderr, "quenmere: %s: %s\n", Folder.c_str(), ec.message().c_str());
    return !ec;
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
    const std::uint32_t startMs =
        line.Start ? static_cast<std::uint32_t>(std::llround(*line.Start * 1000)) : 0;
    if (startMs >= ShowLengthMs) {
        std::fprintf(stderr, "quenmere: --start %s: past the end of the show, which is %s long\n",
                     capture::FormatShowTime(startMs, 3).c_str(),
                     capture::FormatShowTime(ShowLengthMs, 3).c_str());
        return 2;
    }
    // From here on SIGINT and SIGTERM end the program as the close box does: the shutdown runs
    // (the desktop's mode comes back, a capture's output is finished) and the exit code is
    // 128 + the signal.
    platform::QuitSignals quitSignals;

    const bool capturing = !line.CaptureOut.empty();
    const bool dumping = !line.DumpScene.empty();
    const bool live = !capturing && !dumping && !line.Headless;
    if (!live) platform::SetDisplayBackend(platform::DisplayBackend::Headless);
    if (live && !forms::DisplayAvailable()) {
        std::fprintf(stderr, "quenmere: no display found (neither DISPLAY nor WAYLAND_DISPLAY is set).\n"
                             "The show needs a screen. To render it to a video file instead, use\n"
                             "  quenmere --capture show.mp4\n"
                             "or run it off-screen with --headless.\n");
        return 1;
    }
    // Before the dialog and before any output is opened: without its data the show cannot run,
    // and nothing the user already has is touched.
    std::string dataError;
    const std::optional<fs::path> dataFolder = FindDataFolder(line, argv[0], dataError);
    if (!dataFolder) {
        MessageBoxA(nullptr, dataError.c_str(), "Error", MB_OK); // in a box only where the show has a window
        platform::ShutdownWin32();
        return 1;
    }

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
    if (capturing) {
        choices.NoSetup = true;
        if (!choices.Width) { // the production is composed for 4:3
            choices.Width = 1024;
            choices.Height = 768;
        }
    }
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
        if (!EnterDataFolder(*dataFolder)) return 1;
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
        capture.StartMs = startMs;
        // The output is opened before the data folder is entered, so OUT is relative to here.
        const int exitCode =
            RunCapture(capture, [&] { return EnterDataFolder(*dataFolder) ? RunQuenmere() : 1; });
        platform::ShutdownWin32();
        return platform::ExitCodeAfterQuitSignal(exitCode);
    }

    if (line.Headless) platform::SetAudioOutput(platform::AudioOutput::Deviceless); // paced by the real clock
    // The live show, also --headless, may draw its scene at a lower resolution on a software
    // renderer while frames run late.
    SetDynamicResolution(!line.FullResolution);
    SetShowStart(startMs);
    if (!EnterDataFolder(*dataFolder)) return 1;

    const int exitCode = RunQuenmere();
    platform::ShutdownWin32();
    return platform::ExitCodeAfterQuitSignal(exitCode);
}
