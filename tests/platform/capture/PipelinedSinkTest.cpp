#include "MediaProbe.h"
#include "SinkTestSupport.h"

#include "capture/FrameSink.h"
#include "capture/PipelinedSink.h"
#include "capture/VideoFileSink.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <numeric>

namespace fs = std::filesystem;
using namespace capture;

namespace {

constexpr int Width = 160;
constexpr int Height = 120;
constexpr int Fps = 30;
constexpr std::size_t SoundPerFrame = 44100 / Fps;

SinkSettings Settings() {
    SinkSettings settings;
    settings.Width = Width;
    settings.Height = Height;
    settings.Fps = Fps;
    return settings;
}

// A picture the encoder has work with: a pattern that moves with the frame, over noise that is
// new in every frame (the same in every run).
std::vector<std::uint8_t> Busy(int Frame) {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(Width) * Height * 4);
    std::uint32_t seed = 2463534242u + static_cast<std::uint32_t>(Frame) * 7919u;
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x) {
            seed ^= seed << 13;
            seed ^= seed >> 17;
            seed ^= seed << 5;
            const std::size_t i = (static_cast<std::size_t>(y) * Width + static_cast<std::size_t>(x)) * 4;
            pixels[i] = static_cast<std::uint8_t>((x + Frame * 3) * 2);
            pixels[i + 1] = static_cast<std::uint8_t>((y + Frame) * 2);
            pixels[i + 2] = static_cast<std::uint8_t>(seed);
            pixels[i + 3] = 0xFF;
        }
    return pixels;
}

// Frames and their sound as a capture hands them over; the caller's picture buffer is reused
// (and overwritten) for every frame, as the device's is.
void WriteBusyShow(FrameSink& Sink, int Frames) {
    std::vector<std::uint8_t> picture;
    for (int k = 0; k < Frames; ++k) {
        picture = Busy(k);
        Sink.WriteFrame(k, Width, Height, picture.data());
        std::fill(picture.begin(), picture.end(), std::uint8_t{0});
        const std::vector<std::int16_t> sound =
            sinktest::Ramp(SoundPerFrame, k * static_cast<int>(SoundPerFrame));
        Sink.WriteSound(sound.data(), SoundPerFrame);
    }
}

// An inner sink that notes what reaches it, on whichever thread, and can fail at a frame.
class NotingSink final : public FrameSink {
public:
    std::vector<std::string> Calls;
    std::int64_t FailAtFrame = -1;
    bool Closed = false;
    bool Discarded = false;

    void WriteFrame(std::int64_t Index, int Width, int Height, const std::uint8_t* Rgba) override {
        if (Index == FailAtFrame) throw CaptureError("inner: frame " + std::to_string(Index) + " failed");
        const std::size_t bytes = static_cast<std::size_t>(Width) * static_cast<std::size_t>(Height) * 4;
        const unsigned sum = std::accumulate(Rgba, Rgba + bytes, 0u);
        Calls.push_back("frame " + std::to_string(Index) + " sum " + std::to_string(sum));
    }
    void WriteSound(const std::int16_t* Samples, std::size_t Frames) override {
        Calls.push_back("sound " + std::to_string(Frames) + " from " + std::to_string(Samples[0]));
    }
    void Close() override { Closed = true; }
    void Discard() override { Discarded = true; }
    std::uint64_t Size() const override { return Calls.size(); }
};

std::vector<std::string> ExpectedCalls(int Frames) {
    std::vector<std::string> calls;
    for (int k = 0; k < Frames; ++k) {
        const std::vector<std::uint8_t> picture = Busy(k);
        calls.push_back("frame " + std::to_string(k) + " sum " +
                        std::to_string(std::accumulate(picture.begin(), picture.end(), 0u)));
        calls.push_back("sound " + std::to_string(SoundPerFrame) + " from " +
                        std::to_string(sinktest::Ramp(1, k * static_cast<int>(SoundPerFrame))[0]));
    }
    return calls;
}

// Files bigger than Bytes cannot be written while it lives: the write that would pass the
// limit fails with EFBIG ("File too large") instead of the process being stopped.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t Bytes) {
        getrlimit(RLIMIT_FSIZE, &Previous);
        PreviousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = Previous;
        limit.rlim_cur = Bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &Previous);
        std::signal(SIGXFSZ, PreviousHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit Previous{};
    void (*PreviousHandler)(int) = SIG_DFL;
};

} // namespace

TEST(PipelinedSink, HandsEverythingOverInOrderFromCopies) {
    auto inner = std::make_unique<NotingSink>();
    NotingSink& noted = *inner;
    PipelinedSink sink("out", Settings(), std::move(inner));
    WriteBusyShow(sink, 12);
    sink.Close();
    EXPECT_TRUE(noted.Closed);
    EXPECT_EQ(noted.Calls, ExpectedCalls(12));
    EXPECT_EQ(sink.Size(), 24u);
    sink.Discard(); // a closed sink stays closed
    EXPECT_FALSE(noted.Discarded);
}

TEST(PipelinedSink, AnErrorOnTheThreadComesBackAndNothingAfterItIsWritten) {
    auto inner = std::make_unique<NotingSink>();
    NotingSink& noted = *inner;
    inner->FailAtFrame = 5;
    PipelinedSink sink("out", Settings(), std::move(inner));
    try {
        WriteBusyShow(sink, 40);
        sink.Close();
        FAIL() << "no error";
    } catch (const CaptureError& e) {
        EXPECT_STREQ(e.what(), "inner: frame 5 failed");
    }
    // Frames 0-4 and their sound, and nothing after the frame that failed.
    EXPECT_EQ(noted.Calls, ExpectedCalls(5));
    // Every later call reports it too; Close discards what was written.
    const std::vector<std::uint8_t> picture = Busy(0);
    EXPECT_THROW(sink.WriteFrame(41, Width, Height, picture.data()), CaptureError);
    EXPECT_THROW(sink.Close(), CaptureError);
    EXPECT_TRUE(noted.Discarded);
    EXPECT_FALSE(noted.Closed);
}

TEST(PipelinedSink, FrameOfAnotherSizeIsRefusedAtOnce) {
    PipelinedSink sink("out", Settings(), std::make_unique<NotingSink>());
    const std::vector<std::uint8_t> picture = sinktest::Flat(2, 2, 0, 0, 0);
    try {
        sink.WriteFrame(0, 2, 2, picture.data());
        FAIL() << "no error";
    } catch (const CaptureError& e) {
        EXPECT_STREQ(e.what(), "out: a frame of 2x2 in a capture of 160x120");
    }
}

// The thread changes when the encoders work, never what they are given: the file is the one
// the encoders write alone, byte for byte, in every run.
TEST(PipelinedSink, VideoFileIsTheSameAsWithoutTheThread) {
    const fs::path folder = sinktest::Folder("pipelined-same");
    for (const char* extension : {".mp4", ".mkv"}) {
        SCOPED_TRACE(extension);
        const auto name = [&](const char* Run) { return folder / (std::string(Run) + extension); };
        for (const char* run : {"alone", "alone-again"}) {
            VideoFileSink sink(name(run).string(), Settings(),
                               std::string(extension) == ".mp4" ? VideoContainer::Mp4 : VideoContainer::Mkv);
            WriteBusyShow(sink, 45);
            sink.Close();
        }
        EXPECT_EQ(probe::ReadBytes(name("alone-again")), probe::ReadBytes(name("alone")));
        for (const char* run : {"a", "b"}) {
            const auto sink = OpenFrameSink(name(run).string(), Settings());
            WriteBusyShow(*sink, 45);
            sink->Close();
            EXPECT_EQ(sink->Size(), fs::file_size(name(run)));
            EXPECT_EQ(probe::ReadBytes(name(run)), probe::ReadBytes(name("alone"))) << run;
        }
        EXPECT_EQ(probe::DecodePictures(name("a")).size(), 45u);
    }
}

// A real failure of the encoder's output while the thread writes: the file grows past what
// the process may write. The error names the file and the reason, and the earlier file stays.
TEST(PipelinedSink, VideoFileThatCannotBeWrittenOnIsReportedAndLeavesTheEarlierFile) {
    const fs::path folder = sinktest::Folder("pipelined-full");
    const fs::path path = folder / "show.mp4";
    sinktest::WriteText(path, "an earlier capture");
    {
        const auto sink = OpenFrameSink(path.string(), Settings());
        std::string error;
        int frames = 0;
        {
            const FileSizeLimit limit(30 * 1000);
            try {
                std::vector<std::uint8_t> picture;
                for (; frames < 1000; ++frames) {
                    picture = Busy(frames);
                    sink->WriteFrame(frames, Width, Height, picture.data());
                }
                sink->Close();
            } catch (const CaptureError& e) {
                error = e.what();
            }
        }
        EXPECT_EQ(error, path.string() + ": cannot write: File too large");
        // The error comes back while frames are still handed over, a frame or two after the
        // thread met it, not only at the end.
        EXPECT_LT(frames, 1000);
        sink->Discard();
    }
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder))
        files.push_back(entry.path().filename());
    EXPECT_EQ(files, std::vector<fs::path>{"show.mp4"});
    EXPECT_EQ(sinktest::ReadText(path), "an earlier capture");
}
