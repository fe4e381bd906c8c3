/*
 * Captures a stretch of the show twice through RunInChild and compares the two runs pixel by
 * pixel. In the first run, with full-length shadow volumes, TFrameFile writes each frame's RGB
 * bytes one after another into a work file. In the second run, with the volumes as the show draws
 * them, TFrameFile reads the frame at the same place in that file and scores the pair with
 * LargestPatch, keeping the worst figures in a TComparison. The second run therefore needs the
 * first to have finished and left the frame file. Both work files are removed at the end, whatever
 * the outcome.
 */
#include "ShadowCut.h"

#include "CaptureShows.h"
#include "capture/PngWriter.h"
#include "models/kreModells.h"
#include "production/Capture.h"

#include <algorithm>
#include <cstdio>
#include <fstream>

namespace fs = std::filesystem;

namespace shadowcut {

namespace {

// Keeps each frame's RGB samples in one file, frame after frame, or compares each frame with
// the one at the same place in such a file and notes the figures.
class TFrameFile final : public capture::FrameSink {
public:
    // Opens only the stream its mode needs: In for a comparison, Out (truncated) for recording.
    // StartMs and Fps are kept only to name and time a kept frame by its place in the show.
    TFrameFile(const fs::path& Path, bool Compare, int Width, int Height, std::uint32_t StartMs, int Fps,
               const fs::path& Keep)
        : Compare(Compare), Width(Width), Height(Height), StartMs(StartMs), Fps(Fps), Keep(Keep) {
        if (Compare)
            In.open(Path, std::ios::binary);
        else
            Out.open(Path, std::ios::binary | std::ios::trunc);
    }
    void WriteFrame(std::int64_t Index, int W, int H, const std::uint8_t* Rgba) override {
        // A frame of another size cannot be laid beside the stored ones, so it is dropped and the
        // sink is marked failed, which makes the child report failure.
        if (W != Width || H != Height) {
            Failed = true;
            return;
        }
        // Drops the alpha byte. Each frame is then 3 bytes a pixel, so a 160 × 120 frame is 57600
        // bytes, the unit in which the file is written and read.
        Picture.resize(static_cast<std::size_t>(W) * H * 3);
        for (std::size_t I = 0, N = static_cast<std::size_t>(W) * H; I < N; ++I)
            std::copy(Rgba + 4 * I, Rgba + 4 * I + 3, Picture.begin() + static_cast<std::ptrdiff_t>(3 * I));
        if (!Compare) {
            Out.write(reinterpret_cast<const char*>(Picture.data()),
                      static_cast<std::streamsize>(Picture.size()));
            ++Result.Frames;
            return;
        }
        Other.resize(Picture.size());
        // A read short of a whole frame means this run produced more frames than the stored one
        // did, which counts as a failure.
        if (!In.read(reinterpret_cast<char*>(Other.data()), static_cast<std::streamsize>(Other.size()))) {
            Failed = true;
            return;
        }
        ++Result.Frames;
        int Differing = 0, Blocks = 0;
        const int Patch = LargestPatch(Picture.data(), Other.data(), W, H, Differing, Blocks);
        if (Differing > 0) ++Result.FramesDiffering;
        Result.MostPixels = std::max(Result.MostPixels, Differing);
        Result.Blocks = std::max(Result.Blocks, Blocks);
        // Only a strictly larger patch replaces the record, so among equal patches the time and
        // the PNGs are those of the earliest frame.
        if (Patch > Result.LargestPatch) {
            Result.LargestPatch = Patch;
            // Index counts from the start of the capture. Adding the show's frame at StartMs turns
            // it into a frame of the show, and that frame's start in ms over 1000 gives seconds.
            const std::int64_t First = CaptureFrameAt(StartMs / 1000.0, Fps);
            Result.LargestPatchAt = CaptureFrameStart(First + Index, Fps) / 1000.0;
            if (!Keep.empty()) KeepFrame(First + Index, Rgba);
        }
    }
    void WriteSound(const std::int16_t*, std::size_t) override {}
    void Close() override {}
    std::uint64_t Size() const override { return 0; }

    // Whether a comparison has read every frame the file holds.
    bool AllRead() { return !Compare || In.peek() == std::ifstream::traits_type::eof(); }

    // Worst figures over the frames seen so far. In recording mode only Frames grows.
    TComparison Result;
    bool Failed = false;

private:
    // Writes three PNGs named by the show frame: the stored full-length frame widened back to RGBA
    // with opaque alpha, the cut frame as handed in, and a mask that is white where any of a
    // pixel's RGB bytes differ and black elsewhere.
    void KeepFrame(std::int64_t Frame, const std::uint8_t* Rgba) {
        const std::size_t N = static_cast<std::size_t>(Width) * Height;
        std::vector<std::uint8_t> Full(4 * N), Diff(4 * N);
        for (std::size_t I = 0; I < N; ++I) {
            std::copy(Other.begin() + static_cast<std::ptrdiff_t>(3 * I),
                      Other.begin() + static_cast<std::ptrdiff_t>(3 * I + 3),
                      Full.begin() + static_cast<std::ptrdiff_t>(4 * I));
            Full[4 * I + 3] = 255;
            const bool Differs = !std::equal(Picture.begin() + static_cast<std::ptrdiff_t>(3 * I),
                                             Picture.begin() + static_cast<std::ptrdiff_t>(3 * I + 3),
                                             Other.begin() + static_cast<std::ptrdiff_t>(3 * I));
            std::fill_n(Diff.begin() + static_cast<std::ptrdiff_t>(4 * I), 4, Differs ? 255 : 0);
            Diff[4 * I + 3] = 255;
        }
        fs::create_directories(Keep);
        const std::string Name = std::to_string(Frame) + ".png";
        capture::WritePng((Keep / ("full-" + Name)).string(), Width, Height, Full.data());
        capture::WritePng((Keep / ("cut-" + Name)).string(), Width, Height, Rgba);
        capture::WritePng((Keep / ("diff-" + Name)).string(), Width, Height, Diff.data());
    }

    bool Compare;
    int Width, Height;
    std::uint32_t StartMs;
    int Fps;
    fs::path Keep;
    std::ofstream Out;
    std::ifstream In;
    std::vector<std::uint8_t> Picture, Other;
};

} // namespace

// Works in three passes over a mark per pixel. The first marks the differing pixels. The second
// counts fully marked 2 × 2 windows; overlapping windows each count, so a 3 × 2 differing region
// gives 2 blocks. The third flood-fills each marked region with an explicit stack over eight
// neighbours and clears marks as it goes, so each pixel joins exactly one patch.
int LargestPatch(const std::uint8_t* A, const std::uint8_t* B, int Width, int Height, int& Differing,
                 int& Blocks) {
    const std::size_t Count = static_cast<std::size_t>(Width) * Height;
    std::vector<std::uint8_t> Left(Count); // 1: differs and not yet counted in a patch
    Differing = 0;
    for (std::size_t I = 0; I < Count; ++I)
        if (!std::equal(A + 3 * I, A + 3 * I + 3, B + 3 * I)) {
            Left[I] = 1;
            ++Differing;
        }
    Blocks = 0;
    // Y + 1 < Height and X + 1 < Width keep the window inside the picture, so a picture one pixel
    // wide or tall has no blocks.
    for (int Y = 0; Y + 1 < Height; ++Y)
        for (int X = 0; X + 1 < Width; ++X) {
            const std::size_t I = static_cast<std::size_t>(Y) * Width + X;
            Blocks += Left[I] && Left[I + 1] && Left[I + Width] && Left[I + Width + 1];
        }
    int Largest = 0;
    std::vector<std::size_t> Stack;
    for (std::size_t Seed = 0; Seed < Count; ++Seed) {
        if (!Left[Seed]) continue;
        // Marks are cleared when a pixel is pushed, not when it is popped, so no pixel enters the
        // stack twice and Size counts it once.
        Left[Seed] = 0;
        Stack.assign(1, Seed);
        int Size = 0;
        while (!Stack.empty()) {
            const std::size_t I = Stack.back();
            Stack.pop_back();
            ++Size;
            const int X = static_cast<int>(I % Width), Y = static_cast<int>(I / Width);
            // The 3 × 3 neighbourhood is clipped at the borders. Diagonal neighbours count, so
            // three pixels in a diagonal line form one patch of 3.
            for (int NY = std::max(Y - 1, 0); NY <= std::min(Y + 1, Height - 1); ++NY)
                for (int NX = std::max(X - 1, 0); NX <= std::min(X + 1, Width - 1); ++NX) {
                    const std::size_t J = static_cast<std::size_t>(NY) * Width + NX;
                    if (Left[J]) {
                        Left[J] = 0;
                        Stack.push_back(J);
                    }
                }
        }
        Largest = std::max(Largest, Size);
    }
    return Largest;
}

TComparison CompareStretch(const TStretch& Stretch, int Width, int Height, int Fps, bool PostProcess,
                           const fs::path& Work, const fs::path& Keep) {
    fs::create_directories(Work);
    const fs::path Frames = Work / (std::string(Stretch.Name) + ".rgb");
    const fs::path Figures = Work / (std::string(Stretch.Name) + ".txt");
    // Compare false records the full-length frames, and true compares the show's own frames with
    // them. Both calls share the same frame and figures paths.
    auto Run = [&](bool Compare) {
        return captureshows::RunInChild([&] {
            // Set inside the function handed to RunInChild, so each run chooses its own kind of
            // volume.
            FullLengthShadowVolumes = !Compare;
            TCaptureSettings Settings;
            Settings.Out = "memory";
            Settings.Width = Width;
            Settings.Height = Height;
            Settings.Fps = Fps;
            Settings.StartMs = Stretch.StartMs;
            Settings.StopAtMs = Stretch.EndMs;
            Settings.ShowProgress = false;
            TFrameFile Sink(Frames, Compare, Width, Height, Stretch.StartMs, Fps, Keep);
            const int Result = RunCapture(
                Sink, Settings, [&] { return captureshows::ProgramShow(Width, Height, true, PostProcess); });
            if (Compare) {
                const TComparison& C = Sink.Result;
                // Only an int comes back from RunInChild, so the comparison's figures travel
                // through this text file, space-separated, in the order they are read back below.
                std::ofstream(Figures) << C.Frames << ' ' << C.FramesDiffering << ' ' << C.LargestPatch << ' '
                                       << C.LargestPatchAt << ' ' << C.MostPixels << ' ' << C.Blocks << '\n';
            }
            // Success needs four things: the capture returned 0, no frame was rejected, a
            // comparison used up the whole frame file (so both runs had the same frame count), and
            // at least one frame came through.
            return Result == 0 && !Sink.Failed && Sink.AllRead() && Sink.Result.Frames > 0 ? 0 : 1;
        });
    };
    TComparison Result;
    // The full-length run goes first because the comparison reads the file it leaves.
    if (Run(false) != 0) {
        Result.Error = std::string("the full-length capture of the ") + Stretch.Name + " failed";
    } else if (Run(true) != 0) {
        Result.Error = std::string("the capture of the ") + Stretch.Name + " as shown failed";
    } else {
        std::ifstream In(Figures);
        if (!(In >> Result.Frames >> Result.FramesDiffering >> Result.LargestPatch >> Result.LargestPatchAt >>
              Result.MostPixels >> Result.Blocks))
            Result.Error = "no figures from the comparison";
    }
    // Runs on failure too. Removing a file that was never made is not an error for
    // std::filesystem::remove.
    fs::remove(Frames);
    fs::remove(Figures);
    return Result;
}

} // namespace shadowcut
