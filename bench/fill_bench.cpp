// fill_bench: what the fill savings save. The whole show is captured on the virtual clock with
// FillSavings turned on and off in alternate frames, so both halves see the same views under the
// same load; the processor time of the process (the rasteriser's threads included) is taken per
// frame and shown per view, without and with. The overlays' textures are made one level for both
// halves (they are made once, at start-up).
//
//   fill_bench [--size WxH] [--fps N] [--no-postprocess] [--no-shadows] [--data DIR]
#include "CaptureShows.h"
#include "Views.h"

#include "production/Capture.h"
#include "production/qmGlobals.h"
#include "production/qmGlobals_render.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#ifndef QUEN_DATA_DIR
#define QUEN_DATA_DIR "data"
#endif

namespace {

double ProcessMs() {
    timespec Now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &Now);
    return static_cast<double>(Now.tv_sec) * 1000.0 + static_cast<double>(Now.tv_nsec) / 1e6;
}

// [view][0: without, 1: with] processor ms of each frame.
std::array<std::array<std::vector<double>, 2>, bench::ViewCount> FrameMs;

// Each frame handed over ends the one drawn with the current setting; the next is drawn with
// the other.
class AlternatingSink final : public capture::FrameSink {
public:
    void WriteFrame(std::int64_t, int, int, const std::uint8_t*) override {
        const double Now = ProcessMs();
        if (Last >= 0) {
            const auto Which = static_cast<std::size_t>(bench::ViewOf(ActivePart, Step));
            FrameMs[Which][FillSavings ? 1 : 0].push_back(Now - Last);
        }
        FillSavings = !FillSavings;
        Last = ProcessMs();
    }
    void WriteSound(const std::int16_t*, std::size_t) override {}
    void Close() override {}
    std::uint64_t Size() const override { return 0; }

private:
    double Last = -1;
};

double Median(std::vector<double> Values) {
    if (Values.empty()) return 0;
    std::sort(Values.begin(), Values.end());
    return Values[Values.size() / 2];
}

double Mean(const std::vector<double>& Values) {
    double Sum = 0;
    for (const double V : Values)
        Sum += V;
    return Values.empty() ? 0 : Sum / static_cast<double>(Values.size());
}

int Usage() {
    std::fprintf(stderr,
                 "usage: fill_bench [--size WxH] [--fps N] [--no-postprocess] [--no-shadows] [--data DIR]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    int Width = 1280, Height = 720, Fps = 5;
    bool PostProcessOn = true, ShadowsOn = true;
    std::string Data = QUEN_DATA_DIR;
    for (int i = 1; i < argc; ++i) {
        const bool HasValue = i + 1 < argc;
        if (!std::strcmp(argv[i], "--size") && HasValue) {
            if (std::sscanf(argv[++i], "%dx%d", &Width, &Height) != 2 || Width < 64 || Height < 64)
                return Usage();
        } else if (!std::strcmp(argv[i], "--fps") && HasValue) {
            Fps = std::atoi(argv[++i]);
            if (Fps < 1) return Usage();
        } else if (!std::strcmp(argv[i], "--no-postprocess")) {
            PostProcessOn = false;
        } else if (!std::strcmp(argv[i], "--no-shadows")) {
            ShadowsOn = false;
        } else if (!std::strcmp(argv[i], "--data") && HasValue) {
            Data = argv[++i];
        } else {
            return Usage();
        }
    }
    std::error_code Error;
    std::filesystem::current_path(Data, Error);
    if (Error) {
        std::fprintf(stderr, "%s: %s\n", Data.c_str(), Error.message().c_str());
        return 1;
    }

    TCaptureSettings Settings;
    Settings.Out = "memory";
    Settings.Width = Width;
    Settings.Height = Height;
    Settings.Fps = Fps;
    Settings.ShowProgress = false;
    AlternatingSink Sink;
    FillSavings = true;
    const int ExitCode = RunCapture(
        Sink, Settings, [&] { return captureshows::ProgramShow(Width, Height, ShadowsOn, PostProcessOn); });

    double Load[3] = {};
    getloadavg(Load, 3);
    std::printf(
        "%dx%d, %d frames a second of show, shadows %s, post-process %s; load average %.2f %.2f %.2f\n",
        Width, Height, Fps, ShadowsOn ? "on" : "off", PostProcessOn ? "on" : "off", Load[0], Load[1],
        Load[2]);
    std::printf("processor time of the process a frame in ms, median and mean, in alternate frames\n");
    std::printf("%-20s %6s | %7s %7s | %7s %7s | %6s\n", "view", "frames", "without", "mean", "with", "mean",
                "saved");
    for (int v = 0; v < bench::ViewCount; ++v) {
        const auto& Without = FrameMs[static_cast<std::size_t>(v)][0];
        const auto& With = FrameMs[static_cast<std::size_t>(v)][1];
        if (Without.empty() || With.empty()) continue;
        std::printf("%-20s %6zu | %7.1f %7.1f | %7.1f %7.1f | %5.1f%%\n",
                    bench::ViewName(static_cast<bench::View>(v)), Without.size() + With.size(),
                    Median(Without), Mean(Without), Median(With), Mean(With),
                    100.0 * (1.0 - Mean(With) / Mean(Without)));
    }
    return ExitCode;
}
