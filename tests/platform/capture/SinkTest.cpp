/*
 * Tests for choosing a sink from its output name and for the PNG, WAV, PNG-folder and null sinks.
 * Each test works in a fresh folder from sinktest::Folder and reads results back through the probe
 * helpers. The folder sink writes one frame-NNNNNN.png per frame index plus sound.wav. It touches
 * earlier files only when closed, and on Discard it removes a folder it created. Errors come as
 * CaptureError with the path and reason in the message.
 */
#include "MediaProbe.h"
#include "SinkTestSupport.h"

#include "capture/FrameSink.h"
#include "capture/NullSink.h"
#include "capture/PngFolderSink.h"
#include "capture/PngWriter.h"
#include "capture/WavWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

namespace fs = std::filesystem;
using namespace capture;

TEST(SinkKind, ChosenByTheName) {
    const fs::path folder = sinktest::Folder("kind");
    EXPECT_EQ(SinkKindOf("show.mp4"), SinkKind::Mp4);
    // The extension is matched without regard to case.
    EXPECT_EQ(SinkKindOf("show.MP4"), SinkKind::Mp4);
    EXPECT_EQ(SinkKindOf("out/show.mkv"), SinkKind::Mkv);
    EXPECT_EQ(SinkKindOf("frames"), SinkKind::Folder);
    // A trailing slash makes a folder even though the name has a dot.
    EXPECT_EQ(SinkKindOf("frames.v2/"), SinkKind::Folder);
    fs::create_directories(folder / "frames.v3");
    // A directory that already exists counts as a folder whatever its name looks like.
    EXPECT_EQ(SinkKindOf((folder / "frames.v3").string()), SinkKind::Folder);
}

TEST(SinkKind, UnknownExtensionIsRefusedByName) {
    try {
        SinkKindOf("show.avi");
        FAIL() << "no error";
    } catch (const CaptureError& e) {
        // Only the path and the words are checked, not the whole message.
        EXPECT_NE(std::string(e.what()).find("show.avi"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("unknown extension"), std::string::npos) << e.what();
    }
}

TEST(PngWriter, WritesTheRgbOfTheFrame) {
    const fs::path folder = sinktest::Folder("png");
    std::vector<std::uint8_t> rgba = sinktest::Flat(5, 3, 10, 20, 30);
    // One distinct pixel at the top right, to see that row 0 is the top row.
    rgba[4 * 4 + 0] = 200;
    // WritePng returns the number of bytes it wrote, which must equal the file's size.
    const std::uint64_t size = WritePng((folder / "a.png").string(), 5, 3, rgba.data());
    EXPECT_EQ(size, fs::file_size(folder / "a.png"));
    const probe::Picture picture = probe::ReadPng(folder / "a.png");
    ASSERT_EQ(picture.Width, 5);
    ASSERT_EQ(picture.Height, 3);
    // The decoded picture is RGB, 3 bytes a pixel, so pixel 4 of row 0 starts at byte 12. Its 200
    // shows that row 0 is the top row and that the alpha byte was dropped.
    EXPECT_EQ(picture.Rgb[4 * 3 + 0], 200);
    EXPECT_EQ(picture.Rgb[4 * 3 + 1], 20);
    EXPECT_EQ(picture.Rgb[0], 10);
    EXPECT_EQ(picture.Rgb[picture.Rgb.size() - 1], 30);
}

TEST(PngWriter, UnwritablePathNamesTheFileAndReason) {
    const std::vector<std::uint8_t> rgba = sinktest::Flat(2, 2, 0, 0, 0);
    try {
        WritePng("/nonexistent-folder/a.png", 2, 2, rgba.data());
        FAIL() << "no error";
    } catch (const CaptureError& e) {
        EXPECT_STREQ(e.what(), "/nonexistent-folder/a.png: No such file or directory");
    }
}

TEST(WavWriter, HeaderAndSamples) {
    const fs::path path = sinktest::Folder("wav") / "s.wav";
    const std::vector<std::int16_t> first = sinktest::Ramp(1000);
    // The second ramp starts at 1000, so the two writes together must equal Ramp(1234).
    const std::vector<std::int16_t> second = sinktest::Ramp(234, 1000);
    {
        WavWriter wav(path.string(), 44100, 2);
        wav.Write(first.data(), 1000);
        wav.Write(second.data(), 234);
        // Frames counts stereo sample pairs, not int16 values.
        EXPECT_EQ(wav.Frames(), 1234u);
        wav.Close();
        EXPECT_EQ(wav.Size(), fs::file_size(path));
    }
    const probe::Wav wav = probe::ReadWav(path);
    ASSERT_TRUE(wav.Valid);
    EXPECT_EQ(wav.Format, 1);
    EXPECT_EQ(wav.Channels, 2);
    EXPECT_EQ(wav.SampleRate, 44100);
    EXPECT_EQ(wav.BitsPerSample, 16);
    // Worked figure: the data is 1234 frames × 2 channels × 2 bytes = 4936, plus 36 header bytes
    // after the RIFF size field, giving 4972.
    EXPECT_EQ(wav.RiffSize, 36u + 1234 * 4);
    ASSERT_EQ(wav.Frames(), 1234u);
    EXPECT_EQ(wav.Samples, sinktest::Ramp(1234));
    // FFmpeg reads it as a sound stream.
    const probe::MediaInfo info = probe::Probe(path);
    ASSERT_TRUE(info.Opened) << info.Error;
    ASSERT_EQ(info.Sound.size(), 1u);
    EXPECT_EQ(info.Sound[0].SampleRate, 44100);
    EXPECT_EQ(info.Sound[0].Channels, 2);
}

TEST(WavWriter, LeftWithoutCloseIsStillComplete) {
    const fs::path path = sinktest::Folder("wav-unclosed") / "s.wav";
    const std::vector<std::int16_t> samples = sinktest::Ramp(300);
    {
        WavWriter wav(path.string(), 44100, 2);
        wav.Write(samples.data(), 300);
    }
    const probe::Wav wav = probe::ReadWav(path);
    ASSERT_TRUE(wav.Valid);
    EXPECT_EQ(wav.Frames(), 300u);
}

TEST(PngFolderSink, FramesByNumberAndSound) {
    const fs::path folder = sinktest::Folder("folder") / "deeper" / "frames";
    SinkSettings settings;
    settings.Width = 4;
    settings.Height = 2;
    settings.Fps = 10;
    // Neither deeper nor frames exists yet; the sink must create both.
    const auto sink = OpenFrameSink(folder.string(), settings);
    const std::vector<std::uint8_t> red = sinktest::Flat(4, 2, 255, 0, 0);
    const std::vector<std::int16_t> sound = sinktest::Ramp(4410);
    sink->WriteFrame(0, 4, 2, red.data());
    sink->WriteSound(sound.data(), 4410);
    // File names come from the frame index, so index 7 after 0 gives frame-000007.png with no
    // files for the gap.
    sink->WriteFrame(7, 4, 2, red.data());
    sink->Close();
    EXPECT_TRUE(fs::exists(folder / "frame-000000.png"));
    EXPECT_TRUE(fs::exists(folder / "frame-000007.png"));
    // Exactly three entries are expected: the two pictures and sound.wav, with no leftover working
    // files.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 3);
    EXPECT_EQ(probe::ReadWav(folder / "sound.wav").Frames(), 4410u);
    // Size is the sum of every file the sink wrote.
    EXPECT_EQ(sink->Size(), fs::file_size(folder / "frame-000000.png") +
                                fs::file_size(folder / "frame-000007.png") +
                                fs::file_size(folder / "sound.wav"));
    // Numbers are padded to six digits but never cut when longer.
    EXPECT_EQ(PngFolderSink::FrameName(1234567), "frame-1234567.png");
}

TEST(PngFolderSink, AnEarlierCaptureIsTouchedOnlyByTheFilesOfAClosedOne) {
    const fs::path folder = sinktest::Folder("folder-earlier");
    for (const char* name : {"frame-000000.png", "frame-000005.png", "sound.wav"})
        sinktest::WriteText(folder / name, std::string("earlier ") + name);
    const auto files = [&folder] {
        std::vector<fs::path> names;
        for (const auto& entry : fs::directory_iterator(folder))
            names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    };
    const std::vector<fs::path> earlier = files();
    SinkSettings settings;
    settings.Width = 4;
    settings.Height = 2;
    const std::vector<std::uint8_t> red = sinktest::Flat(4, 2, 255, 0, 0);
    const std::vector<std::int16_t> sound = sinktest::Ramp(441);
    // Both a Discard and a destruction without Close must leave the earlier files as they were.
    for (const bool discard : {true, false}) {
        SCOPED_TRACE(discard ? "discarded" : "left without Close");
        {
            const auto sink = OpenFrameSink(folder.string(), settings);
            sink->WriteFrame(0, 4, 2, red.data());
            sink->WriteSound(sound.data(), 441);
            if (discard) sink->Discard();
        }
        EXPECT_EQ(files(), earlier);
        EXPECT_EQ(sinktest::ReadText(folder / "frame-000000.png"), "earlier frame-000000.png");
        EXPECT_EQ(sinktest::ReadText(folder / "sound.wav"), "earlier sound.wav");
    }
    // Closed: its own files replace their namesakes, the others stay.
    const auto sink = OpenFrameSink(folder.string(), settings);
    sink->WriteFrame(0, 4, 2, red.data());
    sink->WriteSound(sound.data(), 441);
    // Before Close the new frame is not yet at its final name, so the earlier content is still
    // readable.
    EXPECT_EQ(sinktest::ReadText(folder / "frame-000000.png"), "earlier frame-000000.png");
    sink->Close();
    // The names are unchanged: the new files took the places of their namesakes and nothing extra
    // remains.
    EXPECT_EQ(files(), earlier);
    EXPECT_EQ(probe::ReadPng(folder / "frame-000000.png").Width, 4);
    EXPECT_EQ(probe::ReadWav(folder / "sound.wav").Frames(), 441u);
    // The earlier capture's frame 5 had no counterpart in this capture, so it is kept.
    EXPECT_EQ(sinktest::ReadText(folder / "frame-000005.png"), "earlier frame-000005.png");
}

TEST(PngFolderSink, ADiscardedCaptureLeavesNoFolderItMade) {
    const fs::path folder = sinktest::Folder("folder-discarded") / "frames";
    SinkSettings settings;
    settings.Width = 2;
    settings.Height = 2;
    const std::vector<std::uint8_t> black = sinktest::Flat(2, 2, 0, 0, 0);
    {
        const auto sink = OpenFrameSink(folder.string(), settings);
        sink->WriteFrame(0, 2, 2, black.data());
        sink->Discard();
    }
    // Only the frames folder the sink made is removed; the parent from Folder stays.
    EXPECT_FALSE(fs::exists(folder));
}

TEST(PngFolderSink, WithoutSoundWritesNoWav) {
    const fs::path folder = sinktest::Folder("folder-nosound");
    SinkSettings settings;
    settings.Width = 2;
    settings.Height = 2;
    // With sound turned off, WriteSound is still accepted but no WAV is written.
    settings.Sound = false;
    const auto sink = OpenFrameSink(folder.string(), settings);
    const std::vector<std::int16_t> sound = sinktest::Ramp(10);
    sink->WriteSound(sound.data(), 10);
    sink->Close();
    EXPECT_FALSE(fs::exists(folder / "sound.wav"));
}

TEST(PngFolderSink, FolderThatCannotBeMadeIsReported) {
    const fs::path folder = sinktest::Folder("folder-blocked");
    // A plain file stands where a folder is needed, so file/frames cannot be created.
    std::ofstream(folder / "file") << "x";
    SinkSettings settings;
    try {
        OpenFrameSink((folder / "file" / "frames").string(), settings);
        FAIL() << "no error";
    } catch (const CaptureError& e) {
        EXPECT_NE(std::string(e.what()).find((folder / "file" / "frames").string() + ": "), std::string::npos)
            << e.what();
    }
}

TEST(PngFolderSink, FrameOfAnotherSizeIsAnError) {
    const fs::path folder = sinktest::Folder("folder-size");
    SinkSettings settings;
    settings.Width = 4;
    settings.Height = 2;
    const auto sink = OpenFrameSink(folder.string(), settings);
    const std::vector<std::uint8_t> picture = sinktest::Flat(2, 2, 0, 0, 0);
    // A 2x2 frame in a 4x2 capture is refused.
    EXPECT_THROW(sink->WriteFrame(0, 2, 2, picture.data()), CaptureError);
}

TEST(NullSink, CountsAndKeepsNothing) {
    NullSink sink;
    const std::vector<std::uint8_t> picture = sinktest::Flat(2, 2, 0, 0, 0);
    const std::vector<std::int16_t> sound = sinktest::Ramp(10);
    sink.WriteFrame(0, 2, 2, picture.data());
    sink.WriteFrame(1, 2, 2, picture.data());
    sink.WriteSound(sound.data(), 10);
    sink.Close();
    EXPECT_EQ(sink.Frames(), 2);
    EXPECT_EQ(sink.SoundFrames(), 10u);
    // The null sink counts frames and sound frames but writes no bytes, so Size is 0.
    EXPECT_EQ(sink.Size(), 0u);
}
