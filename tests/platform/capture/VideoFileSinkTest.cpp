/*
 * Encodes a short show of coloured frames and ramp sound into MP4 and MKV files, then reads the
 * files back to check them. The checks cover codecs, size, frame rate, timing, middle-pixel
 * colours, byte-for-byte repeatability and the rule that the target file changes only on Close.
 * WriteShow hands each frame over followed by its sound, as a capture does. ExpectTwoSecondsOfShow
 * is the shared check for a full 20-frame show.
 */
#include "MediaProbe.h"
#include "SinkTestSupport.h"

#include "capture/FrameSink.h"
#include "capture/VideoFileSink.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>

namespace fs = std::filesystem;
using namespace capture;

namespace {

constexpr int Width = 160;
constexpr int Height = 120;
constexpr int Fps = 10;
constexpr int FrameCount = 20;
// 44100 / 10 = 4410 sound frames per picture. Twenty frames give 88200 sound frames, exactly 2.0 s
// at 44100 Hz.
constexpr std::size_t SoundPerFrame = 44100 / Fps;

// Frames 0-4 red, 5-9 green, 10-14 blue, 15-19 grey.
std::array<std::uint8_t, 3> ColourOf(int Frame) {
    static constexpr std::array<std::array<std::uint8_t, 3>, 4> colours = {
        {{200, 30, 30}, {30, 200, 30}, {30, 30, 200}, {128, 128, 128}}};
    // Frame / 5 picks the colour, so Frame must stay below 20 for the four-entry table.
    return colours[static_cast<std::size_t>(Frame / 5)];
}

// Two seconds of pictures and sound, as a capture hands them over: each frame, then its sound.
void WriteShow(FrameSink& Sink, int Frames = FrameCount) {
    for (int k = 0; k < Frames; ++k) {
        const auto c = ColourOf(k);
        // Flat puts alpha 0x5A in every pixel; the encoded colours must not depend on it.
        const std::vector<std::uint8_t> picture = sinktest::Flat(Width, Height, c[0], c[1], c[2]);
        Sink.WriteFrame(k, Width, Height, picture.data());
        const std::vector<std::int16_t> sound =
            sinktest::Ramp(SoundPerFrame, k * static_cast<int>(SoundPerFrame));
        Sink.WriteSound(sound.data(), SoundPerFrame);
    }
}

SinkSettings Settings() {
    SinkSettings settings;
    settings.Width = Width;
    settings.Height = Height;
    settings.Fps = Fps;
    return settings;
}

void ExpectTwoSecondsOfShow(const fs::path& Path, const std::string& VideoCodec,
                            const std::string& SoundCodec) {
    const probe::MediaInfo info = probe::Probe(Path);
    ASSERT_TRUE(info.Opened) << info.Error;
    ASSERT_EQ(info.Video.size(), 1u);
    ASSERT_EQ(info.Sound.size(), 1u);
    EXPECT_EQ(info.Video[0].Codec, VideoCodec);
    EXPECT_EQ(info.Video[0].Width, Width);
    EXPECT_EQ(info.Video[0].Height, Height);
    EXPECT_DOUBLE_EQ(info.Video[0].FrameRate, Fps);
    // One packet is expected for each frame written.
    EXPECT_EQ(info.Video[0].Packets, FrameCount);
    // Matroska counts in milliseconds.
    EXPECT_NEAR(info.Video[0].EndSeconds, 2.0, 0.005);
    EXPECT_EQ(info.Sound[0].Codec, SoundCodec);
    EXPECT_EQ(info.Sound[0].SampleRate, 44100);
    EXPECT_EQ(info.Sound[0].Channels, 2);
    EXPECT_NEAR(info.Sound[0].EndSeconds, 2.0, 0.05);
    EXPECT_NEAR(info.Duration, 2.0, 0.05);

    const auto pictures = probe::DecodePictures(Path);
    ASSERT_EQ(pictures.size(), static_cast<std::size_t>(FrameCount));
    for (int k = 0; k < FrameCount; ++k) {
        const auto c = ColourOf(k);
        // Decoded pictures are RGB at 3 bytes a pixel. For 160x120 the middle pixel starts at (60
        // × 160 + 80) × 3 = 29040.
        const std::size_t middle = (static_cast<std::size_t>(Height / 2) * Width + Width / 2) * 3;
        for (int channel = 0; channel < 3; ++channel)
            EXPECT_NEAR(pictures[static_cast<std::size_t>(k)][middle + static_cast<std::size_t>(channel)],
                        c[static_cast<std::size_t>(channel)], 6)
                << "frame " << k << " channel " << channel;
    }
}

} // namespace

TEST(VideoFileSink, Mp4IsH264AndAac) {
    const fs::path path = sinktest::Folder("mp4") / "show.mp4";
    {
        VideoFileSink sink(path.string(), Settings(), VideoContainer::Mp4);
        // The MP4 container is paired with the libx264 video encoder and the aac sound encoder.
        EXPECT_EQ(sink.VideoEncoderName(), "libx264");
        EXPECT_EQ(sink.SoundEncoderName(), "aac");
        WriteShow(sink);
        sink.Close();
        EXPECT_EQ(sink.Size(), fs::file_size(path));
    }
    ExpectTwoSecondsOfShow(path, "h264", "aac");
}

TEST(VideoFileSink, MkvIsH264AndVorbis) {
    const fs::path path = sinktest::Folder("mkv") / "show.mkv";
    {
        // OpenFrameSink chooses the Matroska container from the .mkv extension.
        const auto sink = OpenFrameSink(path.string(), Settings());
        WriteShow(*sink);
        sink->Close();
    }
    ExpectTwoSecondsOfShow(path, "h264", "vorbis");
}

TEST(VideoFileSink, SameFramesAndSoundGiveTheSameFile) {
    const fs::path folder = sinktest::Folder("same");
    // Each container is written twice from the same input; the test expects identical bytes, so
    // encoding must not depend on timing or run.
    for (const char* name : {"a.mp4", "b.mp4", "a.mkv", "b.mkv"}) {
        const auto sink = OpenFrameSink((folder / name).string(), Settings());
        WriteShow(*sink);
        sink->Close();
    }
    EXPECT_EQ(probe::ReadBytes(folder / "a.mp4"), probe::ReadBytes(folder / "b.mp4"));
    EXPECT_EQ(probe::ReadBytes(folder / "a.mkv"), probe::ReadBytes(folder / "b.mkv"));
}

std::vector<fs::path> FilesIn(const fs::path& Folder) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(Folder))
        files.push_back(entry.path().filename());
    std::sort(files.begin(), files.end());
    return files;
}

TEST(VideoFileSink, TheFileIsReplacedOnlyWhenClosed) {
    const fs::path folder = sinktest::Folder("replace");
    const fs::path path = folder / "show.mp4";
    // The target already holds an earlier capture, which must survive until Close.
    sinktest::WriteText(path, "an earlier capture");
    {
        VideoFileSink sink(path.string(), Settings(), VideoContainer::Mp4);
        WriteShow(sink, 5);
        // Written beside it, hidden, until the end.
        EXPECT_EQ(sinktest::ReadText(path), "an earlier capture");
        // While writing, the folder holds the earlier file and one hidden working file beside it.
        EXPECT_EQ(FilesIn(folder).size(), 2u);
        sink.Close();
        EXPECT_EQ(sink.Size(), fs::file_size(path));
    }
    // After Close only the target name remains: the working file has taken its place.
    EXPECT_EQ(FilesIn(folder), std::vector<fs::path>{"show.mp4"});
    const probe::MediaInfo info = probe::Probe(path);
    ASSERT_TRUE(info.Opened) << info.Error;
    ASSERT_EQ(info.Video.size(), 1u);
    EXPECT_EQ(info.Video[0].Packets, 5);
    EXPECT_EQ(probe::DecodePictures(path).size(), 5u);
}

TEST(VideoFileSink, DiscardedOrLeftWithoutCloseLeavesWhatWasThere) {
    for (const bool discard : {true, false}) {
        SCOPED_TRACE(discard ? "discarded" : "left without Close");
        // Folder empties the directory again, so each pass starts with just the earlier file.
        const fs::path folder = sinktest::Folder("unclosed");
        sinktest::WriteText(folder / "show.mp4", "an earlier capture");
        {
            VideoFileSink sink((folder / "show.mp4").string(), Settings(), VideoContainer::Mp4);
            WriteShow(sink, 5);
            if (discard) sink.Discard();
        }
        // The hidden working file is gone in both cases.
        EXPECT_EQ(FilesIn(folder), std::vector<fs::path>{"show.mp4"});
        EXPECT_EQ(sinktest::ReadText(folder / "show.mp4"), "an earlier capture");
    }
}

TEST(VideoFileSink, FileThatCannotBeCreatedIsNamed) {
    try {
        VideoFileSink sink("/nonexistent-folder/show.mp4", Settings(), VideoContainer::Mp4);
        FAIL() << "no error";
    } catch (const CaptureError& e) {
        // The message gives the path, the step that failed and the system's reason.
        EXPECT_STREQ(e.what(),
                     "/nonexistent-folder/show.mp4: cannot create the file: No such file or directory");
    }
}

TEST(VideoFileSink, OddSizeIsRefusedBeforeTheFileIsMade) {
    const fs::path path = sinktest::Folder("odd") / "show.mp4";
    SinkSettings settings = Settings();
    // An odd width of 161 is refused, and the check at the end proves it happens before any file
    // exists.
    settings.Width = 161;
    try {
        VideoFileSink sink(path.string(), settings, VideoContainer::Mp4);
        FAIL() << "no error";
    } catch (const CaptureError& e) {
        EXPECT_EQ(std::string(e.what()),
                  path.string() + ": a video needs an even width and height, not 161x120");
    }
    EXPECT_FALSE(fs::exists(path));
}
