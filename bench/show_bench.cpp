// The show's speed: the whole show rendered on the virtual clock into a sink that keeps no
// pictures, per view, split into our own code and the wait for the renderer, next to a floor
// of frames that only clear; the start-up to the first frame; the peak memory; the capture to
// .mp4. Prints figures; asserts nothing. Every run is a process of its own.
//
//   show_bench [--quick] [--size WxH]... [--fps N] [--seconds S] [--mp4-seconds S]
//              [--startup-runs N] [--data DIR]
#include "FrameLog.h"
#include "Measure.h"
#include "Stats.h"
#include "Tables.h"
#include "ZoneSink.h"

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;
using namespace bench;

#ifndef QUEN_DATA_DIR
#define QUEN_DATA_DIR "data"
#endif

namespace {

struct Size {
    int Width = 0;
    int Height = 0;
};

struct Options {
    std::vector<Size> Sizes;
    int Fps = 60;
    double Seconds = 0; // 0: the whole show
    double Mp4Seconds = 20;
    int StartupRuns = 5;
    fs::path Data = QUEN_DATA_DIR;
};

constexpr Size DefaultSizes[] = {{800, 600}, {1280, 720}};
// The quick run draws every twelfth frame of the show's 60: each view is still visited from
// beginning to end and a frame does the same work, with twelve times fewer frames.
constexpr int QuickFps = 5;

const char* const Usage =
    "usage: show_bench [--quick] [--size WxH]... [--fps N] [--seconds S] [--mp4-seconds S]\n"
    "                  [--startup-runs N] [--data DIR]\n"
    "  --quick           5 frames per second of show instead of 60, a 3 s .mp4 capture, 3 start-ups\n"
    "  --size WxH        only this size (repeatable; default 800x600 and 1280x720)\n"
    "  --fps N           frames per second of show time (default 60)\n"
    "  --seconds S       only the first S seconds of the show (default: all of it)\n"
    "  --mp4-seconds S   seconds of show captured to .mp4 at 1280x720 (default 20; 0: none)\n"
    "  --startup-runs N  start-ups measured, the median is shown (default 5)\n"
    "  --data DIR        the folder with Quenmere.krr and Quenmere.ogg (default: the build's)\n";

bool ParseOptions(int argc, char** argv, Options& Options) {
    bool quick = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--quick") {
            quick = true;
        } else if (arg == "--size" && hasValue) {
            Size size;
            if (std::sscanf(argv[++i], "%dx%d", &size.Width, &size.Height) != 2 || size.Width <= 0 ||
                size.Height <= 0)
                return false;
            Options.Sizes.push_back(size);
        } else if (arg == "--fps" && hasValue) {
            Options.Fps = std::atoi(argv[++i]);
            if (Options.Fps <= 0) return false;
        } else if (arg == "--seconds" && hasValue) {
            Options.Seconds = std::atof(argv[++i]);
        } else if (arg == "--mp4-seconds" && hasValue) {
            Options.Mp4Seconds = std::atof(argv[++i]);
        } else if (arg == "--startup-runs" && hasValue) {
            Options.StartupRuns = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--data" && hasValue) {
            Options.Data = argv[++i];
        } else {
            return false;
        }
    }
    if (quick) {
        Options.Fps = QuickFps;
        Options.Mp4Seconds = std::min(Options.Mp4Seconds, 3.0);
        Options.StartupRuns = std::min(Options.StartupRuns, 3);
    }
    if (Options.Sizes.empty()) Options.Sizes.assign(std::begin(DefaultSizes), std::end(DefaultSizes));
    Options.Data = fs::absolute(Options.Data);
    return true;
}

// A measuring process: this program again, told what to run.
int ChildMain(int argc, char** argv) {
    const std::int64_t mainNs = MonotonicNs();
    RunRequest request;
    if (argc != 10 || !ParseRunKind(argv[2], request.Kind)) {
        std::fprintf(stderr, "show_bench: bad measuring request\n");
        return 2;
    }
    request.Width = std::atoi(argv[3]);
    request.Height = std::atoi(argv[4]);
    request.Fps = std::atoi(argv[5]);
    request.StopAtMs = static_cast<std::uint32_t>(std::strtoul(argv[6], nullptr, 10));
    request.Data = argv[7];
    request.Log = argv[8];
    request.SpawnNs = std::strtoll(argv[9], nullptr, 10);
    return Measure(request, mainNs);
}

struct RunResult {
    bool Ok = false;
    RunFacts Facts;
    std::vector<FrameRecord> Frames;
    long MaxRssKb = 0;
    double WallSeconds = 0; // the whole process
};

RunResult Run(const RunRequest& Request) {
    RunResult result;
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    const std::int64_t spawnNs = MonotonicNs();
    std::vector<std::string> args = {self,
                                     "--measure",
                                     RunKindName(Request.Kind),
                                     std::to_string(Request.Width),
                                     std::to_string(Request.Height),
                                     std::to_string(Request.Fps),
                                     std::to_string(Request.StopAtMs),
                                     Request.Data,
                                     Request.Log,
                                     std::to_string(spawnNs)};
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return result;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) return result;
    result.WallSeconds = static_cast<double>(MonotonicNs() - spawnNs) / 1e9;
    result.MaxRssKb = usage.ru_maxrss;
    result.Ok = ReadLog(Request.Log, result.Facts, result.Frames) && WIFEXITED(status);
    fs::remove(Request.Log);
    return result;
}

std::string LoadAverage() {
    double load[3] = {};
    if (getloadavg(load, 3) != 3) return "unknown";
    char text[64];
    std::snprintf(text, sizeof text, "%.2f %.2f %.2f", load[0], load[1], load[2]);
    return text;
}

std::string Now() {
    const std::time_t now = std::time(nullptr);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", std::gmtime(&now));
    return text;
}

std::string LogPath(const char* Name) {
    static int count = 0;
    return (fs::temp_directory_path() / ("quen-show-bench-" + std::to_string(getpid()) + "-" +
                                         std::to_string(++count) + "-" + Name + ".txt"))
        .string();
}

void PrintStartup(const Options& Options, const Size& Size, double& StartupMs) {
    std::vector<RunResult> runs;
    for (int i = 0; i < Options.StartupRuns; ++i) {
        RunRequest request;
        request.Kind = RunKind::Startup;
        request.Width = Size.Width;
        request.Height = Size.Height;
        request.Data = Options.Data.string();
        request.Log = LogPath("startup");
        RunResult run = Run(request);
        if (run.Ok && run.Facts.ToFirstFrameNs > 0) runs.push_back(std::move(run));
    }
    if (runs.empty()) {
        std::printf("start-up: the measuring process failed\n");
        return;
    }
    std::sort(runs.begin(), runs.end(), [](const RunResult& A, const RunResult& B) {
        return A.Facts.ToFirstFrameNs < B.Facts.ToFirstFrameNs;
    });
    const RunResult& median = runs[(runs.size() - 1) / 2];
    const auto ms = [](std::int64_t Ns) { return static_cast<double>(Ns) / 1e6; };
    const profile::ZoneTimes& zones = median.Frames.front().Zones;
    const auto zone = [&](profile::Zone Which) { return ms(zones[static_cast<int>(Which)]); };
    const double total = ms(median.Facts.ToFirstFrameNs);
    const double toMain = ms(median.Facts.ToMainNs);
    double loads = 0;
    for (int z = static_cast<int>(profile::Zone::LoadArchive); z < profile::ZoneCount; ++z)
        loads += ms(zones[z]);
    double frame = 0;
    for (int z = 0; z <= static_cast<int>(profile::Zone::Wait); ++z)
        frame += ms(zones[z]);
    StartupMs = total;
    std::printf("start-up at %dx%d, process start to the first frame (the 1 s pause is free on the virtual "
                "clock): median %.1f ms of %zu runs (fastest %.1f, slowest %.1f), max RSS %.1f MB\n",
                Size.Width, Size.Height, total, runs.size(), ms(runs.front().Facts.ToFirstFrameNs),
                ms(runs.back().Facts.ToFirstFrameNs), static_cast<double>(median.MaxRssKb) / 1024);
    std::printf("  processor time until the first frame: %.1f ms, %.1f ms of it on the show's thread\n",
                ms(median.Frames.front().ProcessCpuNs), ms(median.Frames.front().ThreadCpuNs));
    std::printf("  spawn to main %.1f | archive %.1f | textures %.1f | models %.1f | shader %.1f | music %.1f"
                " | first frame %.1f | the rest (setup check, window, device, engine) %.1f ms\n",
                toMain, zone(profile::Zone::LoadArchive), zone(profile::Zone::LoadTextures),
                zone(profile::Zone::LoadModels), zone(profile::Zone::LoadShader),
                zone(profile::Zone::LoadMusic), frame, total - toMain - loads - frame);
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "--measure") return ChildMain(argc, argv);
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::fputs(Usage, stderr);
        return 2;
    }
    if (!fs::exists(options.Data / "Quenmere.krr") || !fs::exists(options.Data / "Quenmere.ogg")) {
        std::fprintf(stderr, "show_bench: no Quenmere.krr and Quenmere.ogg in %s (built by quen_assets)\n",
                     options.Data.c_str());
        return 2;
    }
    const auto stopMs = static_cast<std::uint32_t>(options.Seconds * 1000);

    std::string command;
    for (int i = 0; i < argc; ++i) {
        if (i > 0) command += ' ';
        command += argv[i];
    }
    std::printf("show_bench, %s: %s\n", Now().c_str(), command.c_str());
    std::printf("machine: %u cores; load average %s at the start\n", std::thread::hardware_concurrency(),
                LoadAverage().c_str());
    char part[64] = "the whole show";
    if (options.Seconds > 0)
        std::snprintf(part, sizeof part, "the first %.2f s of the show", options.Seconds);
    std::printf(
        "the show: %s at %d frames per second of show time, on the virtual clock, into a sink that keeps "
        "no pictures (the frame is still read back); data from %s\n",
        part, options.Fps, options.Data.c_str());
    std::printf(
        "times in ms a frame, wall clock; ours = update + render + shadow + state; renderer = driver + "
        "wait; other = the rest of the frame (the capture's clock and sound, the message loop); cpu = "
        "processor time of the process (proc) and of the show's thread (thread)\n");
    std::fflush(stdout);

    double worstP99Fps = 0, oursMedian = -1, startupMs = -1, mp4RealTime = -1;
    const char* worstView = "";
    bool renderer = false;
    for (const Size& size : options.Sizes) {
        const std::string loadBefore = LoadAverage();
        RunRequest request;
        request.Width = size.Width;
        request.Height = size.Height;
        request.Fps = options.Fps;
        request.StopAtMs = stopMs;
        request.Data = options.Data.string();
        request.Log = LogPath("show");
        const RunResult show = Run(request);
        if (!show.Ok) {
            std::printf("\n%dx%d: the show's measuring process failed\n", size.Width, size.Height);
            continue;
        }
        request.Kind = RunKind::Floor;
        request.StopAtMs = show.Facts.ShowMs;
        request.Log = LogPath("floor");
        const RunResult floor = Run(request);
        const RunFacts& facts = show.Facts;
        if (!renderer) {
            std::printf("GL_RENDERER: %s\n", facts.Renderer.c_str());
            renderer = true;
        }
        const std::vector<FrameTimes> showTimes = TimesOf(show.Frames);
        const std::vector<FrameTimes> floorTimes =
            floor.Ok ? TimesOf(floor.Frames) : std::vector<FrameTimes>{};
        const Summary whole = Summarise(showTimes);
        std::printf(
            "\n== %dx%d: %lld frames, %.2f s of show (%s) rendered in %.1f s: %.2f frames/s, %.3fx real "
            "time at 60 fps; options: shadows %s (stencil %s), post-process %s, high-resolution textures "
            "%s\n",
            size.Width, size.Height, static_cast<long long>(facts.Frames), facts.ShowMs / 1000.0,
            facts.EndedByItself ? "ended by itself" : "stopped", whole.Seconds, whole.Fps, whole.Fps / 60,
            facts.Shadows ? "on" : "OFF", facts.StencilShadows ? "on" : "OFF",
            facts.PostProcess ? "on" : "OFF", facts.HiResTextures ? "on" : "OFF");
        std::printf("   max RSS %.1f MB (show), %.1f MB (floor); load average %s before, %s after\n",
                    static_cast<double>(show.MaxRssKb) / 1024, static_cast<double>(floor.MaxRssKb) / 1024,
                    loadBefore.c_str(), LoadAverage().c_str());
        PrintViewTable(stdout, showTimes, floorTimes);
        std::printf("\n");
        PrintZoneTable(stdout, showTimes, floorTimes);
        std::fflush(stdout);
        if (size.Width == 1280 && size.Height == 720) {
            worstP99Fps = 1e9;
            for (int v = 0; v < ViewCount; ++v) {
                const Summary s = Summarise(showTimes, static_cast<View>(v));
                if (s.Frames > 0 && 1000 / s.FrameP99 < worstP99Fps) {
                    worstP99Fps = 1000 / s.FrameP99;
                    worstView = ViewName(static_cast<View>(v));
                }
            }
            oursMedian = whole.OursMedian;
        }
    }

    const Size startupSize = options.Sizes.back();
    std::printf("\n");
    PrintStartup(options, startupSize, startupMs);

    const bool hd = std::any_of(options.Sizes.begin(), options.Sizes.end(),
                                [](const Size& S) { return S.Width == 1280 && S.Height == 720; });
    if (options.Mp4Seconds > 0 && hd) {
        RunRequest request;
        request.Kind = RunKind::Mp4;
        request.Fps = 60;
        request.StopAtMs = static_cast<std::uint32_t>(options.Mp4Seconds * 1000);
        request.Data = options.Data.string();
        request.Log = LogPath("mp4");
        const RunResult mp4 = Run(request);
        const RunFacts& facts = mp4.Facts;
        if (mp4.Ok && facts.Seconds > 0) {
            mp4RealTime = facts.ShowMs / 1000.0 / facts.Seconds;
            std::printf(
                "capture to .mp4 at 1280x720, 60 fps, the first %.2f s of the show: %lld frames in %.1f s, "
                "%.2f frames/s, %.3fx real time, %.1f MB, max RSS %.1f MB\n",
                facts.ShowMs / 1000.0, static_cast<long long>(facts.Frames), facts.Seconds,
                static_cast<double>(facts.Frames) / facts.Seconds, mp4RealTime,
                static_cast<double>(facts.Bytes) / 1e6, static_cast<double>(mp4.MaxRssKb) / 1024);
        } else {
            std::printf("capture to .mp4: the measuring process failed\n");
        }
    }

    std::printf("\ngoals (1280x720, every option on):\n");
    const auto verdict = [](bool Met) { return Met ? "met" : "NOT met"; };
    if (oursMedian >= 0) {
        std::printf("  every view at >= 60 fps at the 99th percentile: %s (slowest: %s, %.1f fps)\n",
                    verdict(worstP99Fps >= 60), worstView, worstP99Fps);
        std::printf("  our own code < 1 ms a frame at the median: %s (%.3f ms)\n", verdict(oursMedian < 1),
                    oursMedian);
    }
    if (startupMs >= 0)
        std::printf("  start-up to the first frame < 300 ms besides the 1 s pause: %s (%.1f ms at %dx%d)\n",
                    verdict(startupMs < 300), startupMs, startupSize.Width, startupSize.Height);
    if (mp4RealTime >= 0)
        std::printf("  capture to .mp4 at 1280x720, 60 fps faster than real time: %s (%.3fx)\n",
                    verdict(mp4RealTime > 1), mp4RealTime);
    std::printf("load average %s at the end, %s\n", LoadAverage().c_str(), Now().c_str());
    return 0;
}
