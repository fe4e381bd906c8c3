// Capture speed: the show rendered frame-exact at 1280x720 and 60 frames per second into an
// .mp4 file and into nothing (a null sink), in frames per second and as a multiple of real
// time. Prints figures; asserts nothing.
//
//   capture_bench [program|clear] [SECONDS [WxH [FPS [DATA]]]]
//
// program: the show itself (the default); clear: the engine and device with frames that only
// clear the picture, a floor for what the capture itself costs. SECONDS of show (default: the
// whole show, at most its expected length plus 15 s); DATA is the folder with Quenmere.krr and
// Quenmere.ogg (default: an empty archive and no music).
#include "CaptureShows.h"

#include "capture/NullSink.h"
#include "production/Capture.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

int Width = 1280;
int Height = 720;

// Processor time of the whole process (every thread), in seconds: on a shared machine the wall
// clock also counts the time spent waiting for a core.
double CpuSeconds() {
    return static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
}

void Print(const char* Label, const TCaptureReport& Report, double Cpu) {
    const double fps = Report.Seconds > 0 ? static_cast<double>(Report.Frames) / Report.Seconds : 0;
    const double realTime = Report.Seconds > 0 ? Report.ShowMs / 1000.0 / Report.Seconds : 0;
    std::printf(
        "%-10s %6lld frames  %7.2f s of show in %7.2f s: %7.1f frames/s, %5.2fx real time, %8.1f MB%s\n",
        Label, static_cast<long long>(Report.Frames), Report.ShowMs / 1000.0, Report.Seconds, fps, realTime,
        static_cast<double>(Report.Bytes) / 1e6, Report.EndedByItself ? "" : " (stopped)");
    std::printf("%-10s %6.2f s of processor time, %.2f ms a frame\n", "", Cpu,
                Report.Frames > 0 ? Cpu * 1000 / static_cast<double>(Report.Frames) : 0.0);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    const bool clearOnly = argc > 1 && std::string(argv[1]) == "clear";
    if (argc > 1 && (clearOnly || std::string(argv[1]) == "program")) {
        --argc;
        ++argv;
    }
    const double seconds = argc > 1 ? std::atof(argv[1]) : 0;
    if (argc > 2 && std::sscanf(argv[2], "%dx%d", &Width, &Height) != 2) {
        std::fprintf(stderr, "capture_bench: '%s' is not WxH\n", argv[2]);
        return 2;
    }
    const int fps = argc > 3 ? std::atoi(argv[3]) : 60;
    const fs::path data = argc > 4 ? fs::absolute(argv[4]) : captureshows::ProgramDataFolder("bench", 0);
    const fs::path out =
        fs::temp_directory_path() / ("quen-capture-bench-" + std::to_string(getpid()) + ".mp4");
    fs::current_path(data);

    TCaptureSettings settings;
    settings.Width = Width;
    settings.Height = Height;
    settings.Fps = fps;
    settings.ShowProgress = false;
    settings.StopAtMs = seconds > 0 ? static_cast<std::uint32_t>(seconds * 1000) : ExpectedShowMs + 15000;
    const auto show = [clearOnly] {
        return clearOnly ? captureshows::ColourShow(Width, Height, -1)
                         : captureshows::ProgramShow(Width, Height);
    };

    std::printf("capture of %s%s at %dx%d, %d fps, from %s\n", clearOnly ? "cleared frames for " : "",
                seconds > 0 ? (std::to_string(seconds) + " s").c_str() : "the show", Width, Height, fps,
                data.c_str());
    TCaptureReport nothing;
    settings.Out = "(null sink)";
    capture::NullSink null;
    double cpu = CpuSeconds();
    RunCapture(null, settings, show, &nothing);
    Print("null sink", nothing, CpuSeconds() - cpu);

    TCaptureReport video;
    settings.Out = out.string();
    cpu = CpuSeconds();
    const int exitCode = RunCapture(settings, show, &video);
    Print(".mp4", video, CpuSeconds() - cpu);
    fs::remove(out);
    return exitCode;
}
