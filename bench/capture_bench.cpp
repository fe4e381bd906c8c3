// Capture speed: the show rendered frame-exact at 1280x720 and 60 frames per second into an
// .mp4 file and into nothing (a null sink), in frames per second and as a multiple of real
// time. Prints figures; asserts nothing.
//
//   capture_bench [program|clear] [SECONDS [WxH [FPS [DATA]]]]
//   capture_bench presets [WxH [DATA]]
//
// program: the show itself (the default); clear: the engine and device with frames that only
// clear the picture, a floor for what the capture itself costs. The .mp4 is captured twice: as
// the program does, encoding on a thread of its own while the next frame is drawn, and ("1 thr")
// encoding each frame on the show's thread after it is drawn. SECONDS of show (default: the
// whole show, at most its expected length plus 15 s); DATA is the folder with Quenmere.krr and
// Quenmere.ogg (default: an empty archive and no music).
//
// presets: half a second of each view of the show at 60 frames per second, held in memory, is
// encoded with each of x264's faster speed presets alone (no drawing at the same time): the
// processor and wall time a frame, the file's size, and the PSNR of the decoded pictures
// against the frames (the colour conversion's own loss included, the same for every preset).
#include "CaptureShows.h"
#include "MediaProbe.h"

#include "capture/NullSink.h"
#include "capture/VideoFileSink.h"
#include "production/Capture.h"

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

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

// Keeps every frame's RGBA pixels.
class MemorySink final : public capture::FrameSink {
public:
    std::vector<std::vector<std::uint8_t>> Frames;
    void WriteFrame(std::int64_t, int FrameWidth, int FrameHeight, const std::uint8_t* Rgba) override {
        Frames.emplace_back(Rgba, Rgba + static_cast<std::size_t>(FrameWidth) * FrameHeight * 4);
    }
    void WriteSound(const std::int16_t*, std::size_t) override {}
    void Close() override {}
    std::uint64_t Size() const override { return 0; }
};

double Psnr(double SquaredError, double Samples) {
    return SquaredError > 0 ? 10 * std::log10(255.0 * 255.0 * Samples / SquaredError) : 99;
}

int Presets(const fs::path& Data) {
    // The title, the mushrooms, the flower, the poles after the drop, the crow, the corridor.
    const double moments[] = {12, 27.5, 43, 85, 113, 130};
    MemorySink frames;
    std::vector<std::size_t> clipStarts;
    for (const double moment : moments) {
        clipStarts.push_back(frames.Frames.size());
        TCaptureSettings settings;
        settings.Out = "(memory)";
        settings.Width = Width;
        settings.Height = Height;
        settings.ShowProgress = false;
        settings.StartMs = static_cast<std::uint32_t>(moment * 1000);
        settings.StopAtMs = settings.StartMs + 500;
        RunCapture(frames, settings, [] { return captureshows::ProgramShow(Width, Height); });
    }
    clipStarts.push_back(frames.Frames.size());
    std::printf("x264 presets at %dx%d: %zu frames of 6 views from %s; chosen for this size: %s\n", Width,
                Height, frames.Frames.size(), Data.c_str(), capture::VideoPresetFor(Width, Height).c_str());
    std::printf("%-10s %9s %9s %9s %8s %8s\n", "preset", "cpu ms", "wall ms", "kB/frame", "PSNR", "worst");
    const fs::path out =
        fs::temp_directory_path() / ("quen-capture-presets-" + std::to_string(getpid()) + ".mp4");
    for (const char* preset : {"ultrafast", "superfast", "veryfast", "faster", "fast", "medium"}) {
        capture::SinkSettings settings;
        settings.Width = Width;
        settings.Height = Height;
        settings.VideoPreset = preset;
        const double cpu = CpuSeconds();
        const auto wall = std::chrono::steady_clock::now();
        {
            capture::VideoFileSink sink(out.string(), settings, capture::VideoContainer::Mp4);
            for (std::size_t k = 0; k < frames.Frames.size(); ++k)
                sink.WriteFrame(static_cast<std::int64_t>(k), Width, Height, frames.Frames[k].data());
            sink.Close();
        }
        const double cpuMs = (CpuSeconds() - cpu) * 1000 / static_cast<double>(frames.Frames.size());
        const double wallMs =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wall).count() /
            static_cast<double>(frames.Frames.size());
        const double kb =
            static_cast<double>(fs::file_size(out)) / 1000 / static_cast<double>(frames.Frames.size());
        const auto pictures = probe::DecodePictures(out);
        double all = 0;
        double worst = 99;
        for (std::size_t clip = 0; clip + 1 < clipStarts.size(); ++clip) {
            double error = 0;
            for (std::size_t k = clipStarts[clip]; k < clipStarts[clip + 1] && k < pictures.size(); ++k)
                for (std::size_t i = 0, n = static_cast<std::size_t>(Width) * Height; i < n; ++i)
                    for (std::size_t c = 0; c < 3; ++c) {
                        const double d = double(pictures[k][i * 3 + c]) - double(frames.Frames[k][i * 4 + c]);
                        error += d * d;
                    }
            all += error;
            worst = std::min(worst,
                             Psnr(error, 3.0 * Width * Height *
                                             static_cast<double>(clipStarts[clip + 1] - clipStarts[clip])));
        }
        std::printf("%-10s %9.2f %9.2f %9.1f %8.2f %8.2f\n", preset, cpuMs, wallMs, kb,
                    Psnr(all, 3.0 * Width * Height * static_cast<double>(frames.Frames.size())), worst);
        std::fflush(stdout);
    }
    fs::remove(out);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "presets") {
        if (argc > 2 && std::sscanf(argv[2], "%dx%d", &Width, &Height) != 2) {
            std::fprintf(stderr, "capture_bench: '%s' is not WxH\n", argv[2]);
            return 2;
        }
        const fs::path data = argc > 3 ? fs::absolute(argv[3]) : captureshows::ProgramDataFolder("bench", 0);
        fs::current_path(data);
        return Presets(data);
    }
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

    // The same file with the encoding on the show's own thread, after each frame is drawn.
    TCaptureReport alone;
    {
        capture::SinkSettings sinkSettings;
        sinkSettings.Width = Width;
        sinkSettings.Height = Height;
        sinkSettings.Fps = fps;
        sinkSettings.SampleRate = CaptureSampleRate;
        capture::VideoFileSink sink(out.string(), sinkSettings, capture::VideoContainer::Mp4);
        cpu = CpuSeconds();
        RunCapture(sink, settings, show, &alone);
        Print(".mp4 1 thr", alone, CpuSeconds() - cpu);
    }
    fs::remove(out);
    return exitCode;
}
