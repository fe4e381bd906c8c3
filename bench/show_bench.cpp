// The show's speed: the whole show rendered on the virtual clock into a sink that keeps no
// pictures, per view, split into our own code and the wait for the renderer, next to a floor
// of frames that only clear; the live show on the real clock with the dynamic resolution; the
// start-up to the first frame; the peak memory; the capture to .mp4. With --before, an earlier
// build's show_bench measures the same runs of its own program, side by side with this one's.
// Prints figures; asserts nothing. Every run is a process of its own.
//
//   show_bench [--quick] [--size WxH]... [--fps N] [--seconds S] [--mp4-seconds S]
//              [--startup-runs N] [--live-seconds S] [--before DIR] [--data DIR]
#include "FrameLog.h"
#include "Measure.h"
#include "Stats.h"
#include "Tables.h"
#include "Views.h"
#include "ZoneSink.h"

#include "capture/ProgressBar.h"

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// Declared here so posix_spawn can hand every measuring process this process's own environment
// unchanged.
extern char** environ;

namespace fs = std::filesystem;
using namespace bench;

#ifndef QUEN_DATA_DIR
// Used when the build defines no data folder; it becomes the default of Options::Data, which
// ParseOptions makes absolute.
#define QUEN_DATA_DIR "data"
#endif

namespace {

// A size in pixels from --size or DefaultSizes; ParseOptions only accepts positive values for
// both.
struct Size {
    int Width = 0;
    int Height = 0;
};

// Filled by ParseOptions. The --quick adjustments are applied after every argument is read, so the
// order of flags on the command line does not matter.
struct Options {
    std::vector<Size> Sizes;
    // Frames per second of show time for the virtual-clock runs. --quick replaces it with QuickFps
    // even when --fps is given.
    int Fps = 60;
    double Seconds = 0; // 0: the whole show
    // Zero or less skips the .mp4 captures; --quick caps it at 3.
    double Mp4Seconds = 20;
    // ParseOptions keeps it at least 1; --quick caps it at 3.
    int StartupRuns = 5;
    // Seconds of live show from each view's beginning; 0: no live run; unset: the whole show live
    // (--quick: QuickLiveSeconds).
    std::optional<double> LiveSeconds;
    // Made absolute by ParseOptions before it is printed and passed to the measuring processes.
    fs::path Data = QUEN_DATA_DIR;
    fs::path Before; // an earlier build folder; empty: none
};

// A build that measures: its show_bench as the measuring program, and its data.
struct Build {
    // The executable that posix_spawn starts. For an earlier build, main checks first that it is
    // executable.
    std::string Program;
    // The folder passed to the measuring process. HasData requires Quenmere.krr and Quenmere.ogg
    // in it.
    std::string Data;
};

// Used when no --size is given. The last entry, 1280x720, also becomes the start-up size, and it
// enables the .mp4 captures and the earlier goals.
constexpr Size DefaultSizes[] = {{800, 600}, {1280, 720}};
// The quick run draws every twelfth frame of the show's 60: each view is still visited from
// beginning to end and a frame does the same work, with twelve times fewer frames.
constexpr int QuickFps = 5;
// The quick run's live show: this many seconds from the beginning of each view.
constexpr double QuickLiveSeconds = 8;
// A live stretch starts at full resolution; its first frames, while the dynamic resolution
// comes down to the size the renderer keeps up with, are left out of its figures: this long,
// or a third of a shorter stretch.
constexpr double LiveSettleSeconds = 3;
// The .mp4 captures: at these sizes, 60 frames per second.
constexpr Size Mp4Sizes[] = {{1280, 720}, {1024, 768}};

// Printed to stderr when ParseOptions fails; main then exits with status 2.
const char* const Usage =
    "usage: show_bench [--quick] [--size WxH]... [--fps N] [--seconds S] [--mp4-seconds S]\n"
    "                  [--startup-runs N] [--live-seconds S] [--before DIR] [--data DIR]\n"
    "  --quick           5 frames per second of show instead of 60, 3 s .mp4 captures, 3 start-ups,\n"
    "                    8 s of live show from each view's beginning\n"
    "  --size WxH        only this size (repeatable; default 800x600 and 1280x720)\n"
    "  --fps N           frames per second of show time (default 60)\n"
    "  --seconds S       only the first S seconds of the show (default: all of it)\n"
    "  --mp4-seconds S   seconds of show captured to .mp4 at 1280x720 and 1024x768 (default 20; 0: none)\n"
    "  --startup-runs N  start-ups measured, the median is shown (default 5)\n"
    "  --live-seconds S  the live show S seconds from each view's beginning (default: the whole show\n"
    "                    from its start; 0: no live show)\n"
    "  --before DIR      an earlier build folder: its bench/show_bench measures the same runs with its\n"
    "                    own program and DIR/data, shown beside this build's\n"
    "  --data DIR        the folder with Quenmere.krr and Quenmere.ogg (default: the build's)\n";

// Answers false on an unknown argument, on a value-taking flag with no value after it, or on a bad
// size or frame rate. For example, "--quick --fps 30" still ends with Fps 5.
bool ParseOptions(int argc, char** argv, Options& Options) {
    bool quick = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // When a flag that needs a value is the last argument, its test fails and it falls through
        // to the final else, which rejects it.
        const bool hasValue = i + 1 < argc;
        if (arg == "--quick") {
            quick = true;
        } else if (arg == "--size" && hasValue) {
            Size size;
            // Both numbers must parse, so "800x" or "800" is rejected, and neither may be zero or
            // negative.
            if (std::sscanf(argv[++i], "%dx%d", &size.Width, &size.Height) != 2 || size.Width <= 0 ||
                size.Height <= 0)
                return false;
            Options.Sizes.push_back(size);
        } else if (arg == "--fps" && hasValue) {
            // atoi answers 0 for text that is not a number; that is rejected just below.
            Options.Fps = std::atoi(argv[++i]);
            if (Options.Fps <= 0) return false;
        } else if (arg == "--seconds" && hasValue) {
            // A non-numeric value reads as 0, which means the whole show.
            Options.Seconds = std::atof(argv[++i]);
        } else if (arg == "--mp4-seconds" && hasValue) {
            Options.Mp4Seconds = std::atof(argv[++i]);
        } else if (arg == "--startup-runs" && hasValue) {
            // Clamped to at least one so PrintStartup always attempts a run.
            Options.StartupRuns = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--live-seconds" && hasValue) {
            // Stored even when it is 0; main then skips the live runs entirely. Negative values
            // become 0.
            Options.LiveSeconds = std::max(0.0, std::atof(argv[++i]));
        } else if (arg == "--before" && hasValue) {
            Options.Before = argv[++i];
        } else if (arg == "--data" && hasValue) {
            Options.Data = argv[++i];
        } else {
            return false;
        }
    }
    if (quick) {
        Options.Fps = QuickFps;
        // min keeps a smaller explicit value: --mp4-seconds 1 stays 1, and the default 20 becomes
        // 3.
        Options.Mp4Seconds = std::min(Options.Mp4Seconds, 3.0);
        Options.StartupRuns = std::min(Options.StartupRuns, 3);
        // Only fills in an unset value, so an explicit --live-seconds, including 0, wins over
        // --quick.
        if (!Options.LiveSeconds) Options.LiveSeconds = QuickLiveSeconds;
    }
    if (Options.Sizes.empty()) Options.Sizes.assign(std::begin(DefaultSizes), std::end(DefaultSizes));
    // Later handed as an argument to every measuring process, so a relative path is resolved here
    // once.
    Options.Data = fs::absolute(Options.Data);
    if (!Options.Before.empty()) Options.Before = fs::absolute(Options.Before);
    return true;
}

// True only when both the show's archive and its music exist in Folder.
bool HasData(const fs::path& Folder) {
    return fs::exists(Folder / "Quenmere.krr") && fs::exists(Folder / "Quenmere.ogg");
}

// A measuring process: this program again, told what to run.
int ChildMain(int argc, char** argv) {
    // Read before the request is parsed and passed to Measure, along with the SpawnNs that the
    // parent put on the command line.
    const std::int64_t mainNs = MonotonicNs();
    RunRequest request;
    // A live run has one more: its start. The rest is the protocol earlier builds speak too.
    if ((argc != 10 && argc != 11) || !ParseRunKind(argv[2], request.Kind) ||
        (argc == 11) != (request.Kind == RunKind::Live)) {
        // argv[1] is "--measure" and argv[2] the kind. A live run must have exactly 11 arguments
        // (the start last), and every other kind exactly 10. Anything else exits with status 2.
        std::fprintf(stderr, "show_bench: bad measuring request\n");
        return 2;
    }
    // Positional fields in the order that Run builds them; both sides must change together.
    request.Width = std::atoi(argv[3]);
    request.Height = std::atoi(argv[4]);
    request.Fps = std::atoi(argv[5]);
    // Zero is passed on when the whole show was asked for, since main derives stopMs from Seconds
    // == 0.
    request.StopAtMs = static_cast<std::uint32_t>(std::strtoul(argv[6], nullptr, 10));
    request.Data = argv[7];
    request.Log = argv[8];
    // The parent's MonotonicNs reading taken just before posix_spawn.
    request.SpawnNs = std::strtoll(argv[9], nullptr, 10);
    // Present only for live runs, as the argument-count check above guarantees.
    if (argc == 11) request.StartMs = static_cast<std::uint32_t>(std::strtoul(argv[10], nullptr, 10));
    // Measure's answer becomes the process's exit status; Run only checks that the process exited
    // normally.
    return Measure(request, mainNs);
}

// Ok is set only when the process exited and its log was read.
struct RunResult {
    bool Ok = false;
    RunFacts Facts;
    std::vector<FrameRecord> Frames;
    // Taken from wait4's rusage; ru_maxrss is in kilobytes on Linux, so the printers divide by
    // 1024 to get MB.
    long MaxRssKb = 0;
    double WallSeconds = 0; // the whole process
};

// Runs the request in a process of Program (this program, or an earlier build's show_bench).
RunResult Run(const RunRequest& Request, const std::string& Program) {
    // Returned with Ok false and empty fields when the spawn or the wait fails.
    RunResult result;
    // Sent to the child as its SpawnNs and also the start of WallSeconds.
    const std::int64_t spawnNs = MonotonicNs();
    // The protocol that ChildMain reads: program, "--measure", kind, width, height, fps, stop ms,
    // data, log, spawn ns, and, for a live run, its start.
    std::vector<std::string> args = {Program,
                                     "--measure",
                                     RunKindName(Request.Kind),
                                     std::to_string(Request.Width),
                                     std::to_string(Request.Height),
                                     std::to_string(Request.Fps),
                                     std::to_string(Request.StopAtMs),
                                     Request.Data,
                                     Request.Log,
                                     std::to_string(spawnNs)};
    if (Request.Kind == RunKind::Live) args.push_back(std::to_string(Request.StartMs));
    // These pointers point into args' strings, so args must outlive posix_spawn. The list ends
    // with nullptr as exec requires.
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    // Spawns the exact path with no PATH search.
    if (posix_spawn(&pid, Program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return result;
    int status = 0;
    rusage usage{};
    // Blocks until the child ends, so runs never overlap and each run gets the machine to itself
    // apart from outside load. It also collects the child's resource usage.
    if (wait4(pid, &status, 0, &usage) != pid) return result;
    result.WallSeconds = static_cast<double>(MonotonicNs() - spawnNs) / 1e9;
    result.MaxRssKb = usage.ru_maxrss;
    // WIFEXITED rules out death by a signal; the exit code itself is not looked at.
    result.Ok = ReadLog(Request.Log, result.Facts, result.Frames) && WIFEXITED(status);
    // The log is deleted whether or not it could be read, so temporary files do not pile up.
    fs::remove(Request.Log);
    return result;
}

// Answers "unknown" unless getloadavg fills in all three averages.
std::string LoadAverage() {
    double load[3] = {};
    if (getloadavg(load, 3) != 3) return "unknown";
    char text[64];
    std::snprintf(text, sizeof text, "%.2f %.2f %.2f", load[0], load[1], load[2]);
    return text;
}

// UTC via gmtime. The format needs 23 characters plus the terminator, within the 32-byte buffer.
std::string Now() {
    const std::time_t now = std::time(nullptr);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", std::gmtime(&now));
    return text;
}

// Each call counts up, so every run gets its own file. For example, the second call in process
// 1234 with "floor" gives quen-show-bench-1234-2-floor.txt in the temporary folder.
std::string LogPath(const char* Name) {
    static int count = 0;
    return (fs::temp_directory_path() / ("quen-show-bench-" + std::to_string(getpid()) + "-" +
                                         std::to_string(++count) + "-" + Name + ".txt"))
        .string();
}

// The start-up of Build's program at Size, the median of Options.StartupRuns runs, with its
// parts when Details is set (an earlier build may mark its zones otherwise). Answers the median
// in ms, or -1 when no run succeeded.
double PrintStartup(const Options& Options, const Build& Build, const char* Label, const Size& Size,
                    bool Details) {
    std::vector<RunResult> runs;
    for (int i = 0; i < Options.StartupRuns; ++i) {
        RunRequest request;
        request.Kind = RunKind::Startup;
        request.Width = Size.Width;
        request.Height = Size.Height;
        request.Data = Build.Data;
        request.Log = LogPath("startup");
        RunResult run = Run(request, Build.Program);
        // Runs that failed or that report no time to the first frame are dropped. The median is
        // then taken over the rest.
        if (run.Ok && run.Facts.ToFirstFrameNs > 0) runs.push_back(std::move(run));
    }
    if (runs.empty()) {
        std::printf("start-up%s: the measuring process failed\n", Label);
        return -1;
    }
    // Sorting by time to the first frame puts the fastest run at the front and the slowest at the
    // back; both are printed.
    std::sort(runs.begin(), runs.end(), [](const RunResult& A, const RunResult& B) {
        return A.Facts.ToFirstFrameNs < B.Facts.ToFirstFrameNs;
    });
    // The middle run for an odd count (5 runs: index 2) and the lower middle for an even count (4
    // runs: index 1).
    const RunResult& median = runs[(runs.size() - 1) / 2];
    const auto ms = [](std::int64_t Ns) { return static_cast<double>(Ns) / 1e6; };
    // The start-up breakdown comes from the median run's first frame record, which carries the
    // zone times.
    const profile::ZoneTimes& zones = median.Frames.front().Zones;
    const auto zone = [&](profile::Zone Which) { return ms(zones[static_cast<int>(Which)]); };
    const double total = ms(median.Facts.ToFirstFrameNs);
    const double toMain = ms(median.Facts.ToMainNs);
    // Every zone from LoadArchive to the end of the zone list counts as loading. This relies on
    // the load zones being listed last.
    double loads = 0;
    for (int z = static_cast<int>(profile::Zone::LoadArchive); z < profile::ZoneCount; ++z)
        loads += ms(zones[z]);
    // Zones 0 through Wait are the first frame's own work.
    double frame = 0;
    for (int z = 0; z <= static_cast<int>(profile::Zone::Wait); ++z)
        frame += ms(zones[z]);
    std::printf("start-up%s at %dx%d, process start to the first frame (the 1 s pause is free on the virtual "
                "clock): median %.1f ms of %zu runs (fastest %.1f, slowest %.1f), max RSS %.1f MB\n",
                Label, Size.Width, Size.Height, total, runs.size(), ms(runs.front().Facts.ToFirstFrameNs),
                ms(runs.back().Facts.ToFirstFrameNs), static_cast<double>(median.MaxRssKb) / 1024);
    std::printf("  processor time until the first frame: %.1f ms, %.1f ms of it on the show's thread\n",
                ms(median.Frames.front().ProcessCpuNs), ms(median.Frames.front().ThreadCpuNs));
    // The remainder in this line is what neither the spawn, the loads nor the first frame explain.
    if (Details)
        std::printf(
            "  spawn to main %.1f | archive %.1f | textures %.1f | models %.1f | shader %.1f | music %.1f"
            " | first frame %.1f | the rest (setup check, window, device, engine) %.1f ms\n",
            toMain, zone(profile::Zone::LoadArchive), zone(profile::Zone::LoadTextures),
            zone(profile::Zone::LoadModels), zone(profile::Zone::LoadShader), zone(profile::Zone::LoadMusic),
            frame, total - toMain - loads - frame);
    return total;
}

// The capture of the show's first Seconds to .mp4 at Size and 60 frames per second by Build's
// program. Answers its speed against real time, or -1 when it failed.
double PrintMp4(const Build& Build, const char* Label, const Size& Size, double Seconds) {
    RunRequest request;
    request.Kind = RunKind::Mp4;
    request.Width = Size.Width;
    request.Height = Size.Height;
    // Always 60, whatever --fps says.
    request.Fps = 60;
    request.StopAtMs = static_cast<std::uint32_t>(Seconds * 1000);
    request.Data = Build.Data;
    request.Log = LogPath("mp4");
    const RunResult mp4 = Run(request, Build.Program);
    const RunFacts& facts = mp4.Facts;
    // -1 tells main to leave this size out of the summary lines and the goals.
    if (!mp4.Ok || facts.Seconds <= 0) {
        std::printf("capture to .mp4%s at %dx%d: the measuring process failed\n", Label, Size.Width,
                    Size.Height);
        return -1;
    }
    // Show time over wall time: 20 s of show captured in 25 s gives 0.8x, and anything above 1 is
    // faster than real time.
    const double realTime = facts.ShowMs / 1000.0 / facts.Seconds;
    std::printf("capture to .mp4%s at %dx%d, 60 fps, the first %.2f s of the show: %lld frames in %.1f s, "
                "%.2f frames/s, %.3fx real time, %.1f MB, max RSS %.1f MB\n",
                Label, Size.Width, Size.Height, facts.ShowMs / 1000.0, static_cast<long long>(facts.Frames),
                facts.Seconds, static_cast<double>(facts.Frames) / facts.Seconds, realTime,
                static_cast<double>(facts.Bytes) / 1e6, static_cast<double>(mp4.MaxRssKb) / 1024);
    return realTime;
}

// The live show at Size on the real clock with the dynamic resolution: the whole show from its
// start (only its first Options.Seconds if given), or a stretch from each view's beginning
// without its first seconds (LiveSettleSeconds). Answers the frames' times.
std::vector<FrameTimes> MeasureLive(const Options& Options, const Build& Build, const Size& Size) {
    std::vector<FrameTimes> times;
    // Stretches are used when LiveSeconds is set by --live-seconds or --quick. Otherwise there is
    // one run from the show's start.
    const bool stretches = Options.LiveSeconds.has_value();
    std::vector<std::uint32_t> starts = {0};
    if (stretches) {
        starts.clear();
        for (int v = 0; v < ViewCount; ++v)
            starts.push_back(ViewStartMs(static_cast<View>(v)));
    }
    // For the single run, Options.Seconds is used, where 0 means the whole show.
    const double seconds = stretches ? *Options.LiveSeconds : Options.Seconds;
    // For example, the quick run's 8 s gives min(3, 8/3), about 2.67 s left out, while 30 s leaves
    // out 3 s. The single run keeps every frame.
    const double settleSeconds = stretches ? std::min(LiveSettleSeconds, seconds / 3) : 0;
    long long frames = 0;
    double wallSeconds = 0;
    for (const std::uint32_t start : starts) {
        RunRequest request;
        request.Kind = RunKind::Live;
        request.Width = Size.Width;
        request.Height = Size.Height;
        request.StartMs = start;
        // The same length is sent with every start.
        request.StopAtMs = static_cast<std::uint32_t>(seconds * 1000);
        request.Data = Build.Data;
        request.Log = LogPath("live");
        const RunResult run = Run(request, Build.Program);
        // A failed stretch is only skipped; the others are still measured and pooled.
        if (!run.Ok || run.Frames.empty()) {
            std::printf("the live show from %s at %dx%d: the measuring process failed\n",
                        capture::FormatShowTime(start, 1).c_str(), Size.Width, Size.Height);
            continue;
        }
        // Frames are kept by wall time relative to the run's first frame, not by count.
        const std::int64_t from = run.Frames.front().WallNs + static_cast<std::int64_t>(settleSeconds * 1e9);
        std::vector<FrameRecord> kept;
        for (const FrameRecord& frame : run.Frames)
            if (frame.WallNs >= from) kept.push_back(frame);
        const std::vector<FrameTimes> keptTimes = TimesOf(kept);
        times.insert(times.end(), keptTimes.begin(), keptTimes.end());
        // The totals printed below cover whole runs, the settling frames included.
        frames += run.Facts.Frames;
        wallSeconds += run.Facts.Seconds;
    }
    if (stretches)
        std::printf("the live show at %dx%d: %.1f s from the beginning of each view (--start), the first "
                    "%.1f s of each left out; %lld frames in %.1f s\n",
                    Size.Width, Size.Height, seconds, settleSeconds, frames, wallSeconds);
    else
        std::printf("the live show at %dx%d: %s; %lld frames in %.1f s\n", Size.Width, Size.Height,
                    seconds > 0 ? "its first seconds" : "the whole show", frames, wallSeconds);
    return times;
}

// What one size measured.
struct SizeResult {
    Size Measured;
    // Before comes from the --before build, After from this build's show, Live from MeasureLive
    // and Floor from the clear-only run. Each stays empty when its run was not made or failed.
    std::vector<FrameTimes> Before, After, Live, Floor;
};

// Formats Value with a given number of decimals.
std::string Fixed(double Value, int Decimals) {
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", Decimals, Value);
    return text;
}

// Turns a goal's outcome into the word printed after it.
const char* Verdict(bool Met) {
    return Met ? "met" : "NOT met";
}

// A size's goal line for every view at the median, at full resolution or live: met or not, with
// the views below it (or the slowest). Nothing when the size has no such goal or no frames.
void PrintViewGoal(const SizeResult& Result, bool Live) {
    const Size& size = Result.Measured;
    const std::vector<FrameTimes>& times = Live ? Result.Live : Result.After;
    const auto goalOf = [&](View Which) {
        const ViewGoals goals = GoalsFor(size.Width, size.Height, Which);
        return Live ? goals.LiveFps : goals.FullResolutionFps;
    };
    // The title view's goal is the one named in the line. Views with a different goal are listed
    // after it as exceptions.
    const double common = goalOf(View::Title);
    std::string exceptions, below, slowest;
    // Starts far above any real rate so the first view that is counted becomes the slowest.
    double slowestFps = 1e9;
    bool any = false;
    for (int v = 0; v < ViewCount; ++v) {
        const View view = static_cast<View>(v);
        const double goal = goalOf(view);
        if (goal != common) exceptions += std::string(", the ") + ViewName(view) + " >= " + Fixed(goal, 0);
        const Summary s = Summarise(times, view);
        // A goal of zero or less means the view has none; a view with no frames has nothing to
        // judge.
        if (goal <= 0 || s.Frames == 0) continue;
        any = true;
        // Frame medians are in ms, so 16 ms gives 62.5 fps.
        const double fps = 1000 / s.FrameMedian;
        if (fps < goal)
            below += std::string(below.empty() ? "" : ", ") + ViewName(view) + " " + Fixed(fps, 1);
        if (fps < slowestFps) {
            slowestFps = fps;
            slowest = std::string(ViewName(view)) + " " + Fixed(fps, 1);
        }
    }
    // Nothing is printed when no view had both a goal and frames.
    if (!any) return;
    std::printf("  %dx%d, %s, every view >= %.0f fps at the median%s: %s (%s%s fps)\n", size.Width,
                size.Height, Live ? "live with the dynamic resolution" : "full resolution", common,
                exceptions.c_str(), Verdict(below.empty()),
                below.empty() ? "slowest: " : "below: ", (below.empty() ? slowest : below).c_str());
}

} // namespace

int main(int argc, char** argv) {
    // The same executable is both the driver and the measuring process. The "--measure" first
    // argument picks the second role before any option is parsed.
    if (argc > 1 && std::string(argv[1]) == "--measure") return ChildMain(argc, argv);
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::fputs(Usage, stderr);
        return 2;
    }
    if (!HasData(options.Data)) {
        std::fprintf(stderr, "show_bench: no Quenmere.krr and Quenmere.ogg in %s (built by quen_assets)\n",
                     options.Data.c_str());
        return 2;
    }
    // The Linux link to this process's own executable, so measuring processes run this very build
    // however it was started.
    const Build after = {fs::read_symlink("/proc/self/exe").string(), options.Data.string()};
    std::optional<Build> before;
    if (!options.Before.empty()) {
        before =
            Build{(options.Before / "bench" / "show_bench").string(), (options.Before / "data").string()};
        // The earlier build must have an executable bench/show_bench and a data folder with both
        // files; otherwise main exits with status 2.
        if (access(before->Program.c_str(), X_OK) != 0 || !HasData(before->Data)) {
            std::fprintf(stderr,
                         "show_bench: --before %s: no bench/show_bench, or no Quenmere.krr and "
                         "Quenmere.ogg in its data folder (build show_bench there)\n",
                         options.Before.c_str());
            return 2;
        }
    }
    // 0 when the whole show is measured.
    const auto stopMs = static_cast<std::uint32_t>(options.Seconds * 1000);
    // Live runs happen unless --live-seconds 0 was given; unset means the whole show live.
    const bool live = !options.LiveSeconds || *options.LiveSeconds > 0;

    std::string command;
    for (int i = 0; i < argc; ++i) {
        if (i > 0) command += ' ';
        command += argv[i];
    }
    std::printf("show_bench, %s: %s\n", Now().c_str(), command.c_str());
    std::printf("machine: %u cores; load average %s at the start\n", std::thread::hardware_concurrency(),
                LoadAverage().c_str());
    // The default text is kept unless the show is cut short.
    char part[64] = "the whole show";
    if (options.Seconds > 0)
        std::snprintf(part, sizeof part, "the first %.2f s of the show", options.Seconds);
    std::printf(
        "the show: %s at %d frames per second of show time, on the virtual clock, into a sink that keeps "
        "no pictures (the frame is still read back); data from %s\n",
        part, options.Fps, options.Data.c_str());
    if (before)
        std::printf("before: the same runs by %s with the data in %s\n", before->Program.c_str(),
                    before->Data.c_str());
    std::printf(
        "times in ms a frame, wall clock; ours = update + render + shadow + state; renderer = driver + "
        "wait; other = the rest of the frame (the capture's clock and sound, the message loop); cpu = "
        "processor time of the process (proc) and of the show's thread (thread)\n");
    std::fflush(stdout);

    // These stay at their defaults unless 1280x720 is measured. oursMedian at -1 then suppresses
    // the earlier goals.
    double worstP99Fps = 0, oursMedian = -1;
    const char* worstView = "";
    // GL_RENDERER is printed once, from the first show run that succeeded.
    bool renderer = false;
    std::vector<SizeResult> results;
    for (const Size& size : options.Sizes) {
        const std::string loadBefore = LoadAverage();
        // One request is reused for the show, floor and before runs. Each later run overwrites
        // only the fields it changes, and the show run keeps RunRequest's default kind.
        RunRequest request;
        request.Width = size.Width;
        request.Height = size.Height;
        request.Fps = options.Fps;
        request.StopAtMs = stopMs;
        request.Data = after.Data;
        request.Log = LogPath("show");
        const RunResult show = Run(request, after.Program);
        if (!show.Ok) {
            std::printf("\n%dx%d: the show's measuring process failed\n", size.Width, size.Height);
            continue;
        }
        // The floor run covers exactly the show time the show run reached, so both cover the same
        // span even when the show was stopped early.
        request.Kind = RunKind::Floor;
        request.StopAtMs = show.Facts.ShowMs;
        request.Log = LogPath("floor");
        // If the floor run fails, Floor stays empty; the tables are still printed with it.
        const RunResult floor = Run(request, after.Program);
        const RunFacts& facts = show.Facts;
        if (!renderer) {
            std::printf("GL_RENDERER: %s\n", facts.Renderer.c_str());
            renderer = true;
        }
        SizeResult result;
        result.Measured = size;
        result.After = TimesOf(show.Frames);
        if (floor.Ok) result.Floor = TimesOf(floor.Frames);
        // These refer into result, which is moved into results only at the end of the iteration.
        const std::vector<FrameTimes>& showTimes = result.After;
        const std::vector<FrameTimes>& floorTimes = result.Floor;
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

        std::printf("\n");
        // Kind and StopAtMs are set back because the floor run changed them. Data switches to the
        // earlier build's folder.
        if (before) {
            request.Kind = RunKind::Show;
            request.StopAtMs = stopMs;
            request.Data = before->Data;
            request.Log = LogPath("before");
            const RunResult old = Run(request, before->Program);
            if (old.Ok) {
                result.Before = TimesOf(old.Frames);
                const Summary oldWhole = Summarise(result.Before);
                std::printf(
                    "before at %dx%d: %lld frames, %.2f s of show rendered in %.1f s: %.2f frames/s; "
                    "options: shadows %s (stencil %s), post-process %s, high-resolution textures %s\n",
                    size.Width, size.Height, static_cast<long long>(old.Facts.Frames),
                    old.Facts.ShowMs / 1000.0, oldWhole.Seconds, oldWhole.Fps,
                    old.Facts.Shadows ? "on" : "OFF", old.Facts.StencilShadows ? "on" : "OFF",
                    old.Facts.PostProcess ? "on" : "OFF", old.Facts.HiResTextures ? "on" : "OFF");
            } else {
                std::printf("before at %dx%d: the show's measuring process failed\n", size.Width,
                            size.Height);
            }
        }
        if (live) result.Live = MeasureLive(options, after, size);
        std::fflush(stdout);
        // Only exactly 1280x720 feeds the earlier goals.
        if (size.Width == 1280 && size.Height == 720) {
            // The worst view by the 99th-percentile frame: a 20 ms frame gives 50 fps.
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
        results.push_back(std::move(result));
    }

    // The last size given, which by default is 1280x720.
    const Size startupSize = options.Sizes.back();
    std::printf("\n");
    const double startupMs = PrintStartup(options, after, "", startupSize, true);
    const double startupBeforeMs =
        before ? PrintStartup(options, *before, " before", startupSize, false) : -1;

    // The .mp4 captures only run when 1280x720 is among the sizes measured.
    const bool hd = std::any_of(options.Sizes.begin(), options.Sizes.end(),
                                [](const Size& S) { return S.Width == 1280 && S.Height == 720; });
    // One pair per Mp4Sizes entry in the same order, with -1 for a failed or unmeasured capture.
    // Index i is matched with Mp4Sizes[i] below.
    std::vector<std::pair<double, double>> mp4RealTime; // after, before; by Mp4Sizes
    if (options.Mp4Seconds > 0 && hd)
        for (const Size& size : Mp4Sizes) {
            const double now = PrintMp4(after, "", size, options.Mp4Seconds);
            mp4RealTime.emplace_back(now,
                                     before ? PrintMp4(*before, " before", size, options.Mp4Seconds) : -1);
        }

    std::printf("\n== side by side: frame times in ms at full resolution before%s and after (fps = 1000 / "
                "median), the live show's frame rate at the median, its 99th percentile frame and the "
                "internal resolution at the median of its frames\n",
                before ? "" : " (not measured: no --before)");
    for (const SizeResult& result : results) {
        std::printf("-- %dx%d\n", result.Measured.Width, result.Measured.Height);
        PrintComparisonTable(stdout, result.Measured.Width, result.Measured.Height, result.Before,
                             result.After, result.Live, result.Floor);
    }
    if (startupMs >= 0) {
        std::printf("start-up at %dx%d to the first frame, median: %.1f ms", startupSize.Width,
                    startupSize.Height, startupMs);
        if (startupBeforeMs >= 0) std::printf("; before %.1f ms", startupBeforeMs);
        std::printf("\n");
    }
    for (std::size_t i = 0; i < mp4RealTime.size(); ++i) {
        const auto [now, then] = mp4RealTime[i];
        // No line is printed for a capture of this build that failed.
        if (now < 0) continue;
        std::printf("capture to .mp4 at %dx%d, 60 fps: %.3fx real time", Mp4Sizes[i].Width,
                    Mp4Sizes[i].Height, now);
        if (then >= 0) std::printf("; before %.3fx", then);
        std::printf("\n");
    }

    std::printf("\ngoals (every option on):\n");
    for (const SizeResult& result : results) {
        PrintViewGoal(result, false);
        PrintViewGoal(result, true);
    }
    if (startupMs >= 0) {
        std::printf("  start-up to the first frame <= 500 ms besides the 1 s pause: %s (%.1f ms at %dx%d",
                    Verdict(startupMs <= 500), startupMs, startupSize.Width, startupSize.Height);
        if (startupBeforeMs >= 0) std::printf("; before %.1f ms", startupBeforeMs);
        std::printf(")\n");
    }
    for (std::size_t i = 0; i < mp4RealTime.size(); ++i) {
        const auto [now, then] = mp4RealTime[i];
        // This comparison needs both builds' captures.
        if (now < 0 || then < 0) continue;
        std::printf(
            "  capture to .mp4 at %dx%d, 60 fps faster than before: %s (%.3fx real time; before %.3fx)\n",
            Mp4Sizes[i].Width, Mp4Sizes[i].Height, Verdict(now > then), now, then);
    }
    std::printf("earlier goals (1280x720, every option on):\n");
    // oursMedian is only set when the 1280x720 show succeeded.
    if (oursMedian >= 0) {
        std::printf("  every view at >= 60 fps at the 99th percentile: %s (slowest: %s, %.1f fps)\n",
                    Verdict(worstP99Fps >= 60), worstView, worstP99Fps);
        std::printf("  our own code < 1 ms a frame at the median: %s (%.3f ms)\n", Verdict(oursMedian < 1),
                    oursMedian);
    }
    if (startupMs >= 0)
        std::printf("  start-up to the first frame < 300 ms besides the 1 s pause: %s (%.1f ms at %dx%d)\n",
                    Verdict(startupMs < 300), startupMs, startupSize.Width, startupSize.Height);
    // Faster than real time means a ratio above 1.
    for (std::size_t i = 0; i < mp4RealTime.size(); ++i)
        if (mp4RealTime[i].first >= 0)
            std::printf("  capture to .mp4 at %dx%d, 60 fps faster than real time: %s (%.3fx)\n",
                        Mp4Sizes[i].Width, Mp4Sizes[i].Height, Verdict(mp4RealTime[i].first > 1),
                        mp4RealTime[i].first);
    std::printf("load average %s at the end, %s\n", LoadAverage().c_str(), Now().c_str());
    // Always 0; failures show only in the printed lines.
    return 0;
}
