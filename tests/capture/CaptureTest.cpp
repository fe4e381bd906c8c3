/*
 * Tests the capture run end to end. RunCapture drives a show (the colour show, the music show or
 * the real program from captureshows) and sends its frames and sound to a RecordingSink in memory,
 * a folder of PNG frames plus sound.wav, or an .mkv or .mp4 file. The results are read back with
 * the probe functions. The clock tests check the arithmetic of CaptureFrameStart and
 * CaptureFrameAt, which the other tests use to predict each frame's game time. Many tests capture
 * twice and compare bytes to show the output is the same each time. The fixture restores the
 * working folder, because tests enter data folders that the shows read from.
 */
#include "CaptureShows.h"
#include "MediaProbe.h"
#include "RecordingSink.h"

#include "production/Capture.h"
#include "win32/Platform.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

namespace fs = std::filesystem;

#ifndef QUEN_DATA_DIR
// Folder of the build's data, where the production's archive is looked for. When that file is
// absent, ProgramDataFolder falls back to an empty archive.
#define QUEN_DATA_DIR "data"
#endif

namespace {

// Small frames keep the captures and the PNG and video files quick to make.
constexpr int Width = 160;
constexpr int Height = 120;

// Each test runs from a folder of its own (the program reads its data from the current
// folder) and leaves the platform as it found it.
struct CaptureTest : ::testing::Test {
    // Captured when the fixture is built, before the test body changes folders.
    fs::path Before = fs::current_path();
    void TearDown() override { fs::current_path(Before); }

    // Tests pass "memory" as Out when they also hand RunCapture a RecordingSink.
    static TCaptureSettings Settings(const fs::path& Out, int Fps, std::uint32_t StopAtMs = 0) {
        TCaptureSettings settings;
        settings.Out = Out.string();
        settings.Width = Width;
        settings.Height = Height;
        settings.Fps = Fps;
        settings.StopAtMs = StopAtMs;
        return settings;
    }
};

// Bare file names, sorted so that comparisons do not depend on the order the directory lists them.
std::vector<fs::path> FilesIn(const fs::path& Folder) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(Folder))
        files.push_back(entry.path().filename());
    std::sort(files.begin(), files.end());
    return files;
}

// Runs Body in a child process and answers its exit status (-1 when it did not exit).
int RunInChild(const std::function<int()>& Body) {
    // Flushes before the fork so text still buffered in the parent is not also written by the
    // child.
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) _exit(Body());
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// Zero-padded to six digits, so index 12 gives frame-000012.png and sorted names follow frame
// order, as the FilesIn comparisons expect.
std::string FrameFile(int Index) {
    char name[32];
    std::snprintf(name, sizeof name, "frame-%06d.png", Index);
    return name;
}

} // namespace

// A frame's start is k × 1000 / fps ms, truncated. For example, 1 at 60 fps is 16.67 → 16, 4796 at
// 60 fps is 79,933.3 → 79,933, and 7 at 30 fps is 233.3 → 233.
TEST(CaptureClock, FrameStartsAreWholeMillisecondsRoundedDown) {
    EXPECT_EQ(CaptureFrameStart(0, 60), 0u);
    EXPECT_EQ(CaptureFrameStart(1, 60), 16u);
    EXPECT_EQ(CaptureFrameStart(2, 60), 33u);
    EXPECT_EQ(CaptureFrameStart(3, 60), 50u);
    EXPECT_EQ(CaptureFrameStart(4796, 60), 79933u);
    EXPECT_EQ(CaptureFrameStart(7, 30), 233u);
}

// Answers the last frame whose start is not after the given time. 0.015 s is before frame 1's
// start of 16 ms, so it gives 0, and 0.016 s gives 1. 0.35 s at 10 fps lies between 300 and 400
// ms, so it gives 3.
TEST(CaptureClock, FrameAtAShowTimeIsTheOneShowingIt) {
    EXPECT_EQ(CaptureFrameAt(0, 60), 0);
    EXPECT_EQ(CaptureFrameAt(0.015, 60), 0);
    EXPECT_EQ(CaptureFrameAt(0.016, 60), 1);
    EXPECT_EQ(CaptureFrameAt(0.050, 60), 3);
    EXPECT_EQ(CaptureFrameAt(79.93, 60), 4795); // 79916 ms; the next frame starts at 79933
    EXPECT_EQ(CaptureFrameAt(0.35, 10), 3);
    EXPECT_EQ(CaptureFrameAt(1.2, 10), 12);
    // The round trip must hold even where starts are truncated, as every third frame at 30 fps is.
    for (int k = 0; k < 200; ++k)
        EXPECT_EQ(CaptureFrameAt(CaptureFrameStart(k, 30) / 1000.0, 30), k);
}

// QuitFrame 11 gives frames 0 to 11, and each frame's centre pixel is the colour of the game time
// at its start. For example, frame 3 at 30 fps is 100 ms: red 100, green 0.
TEST_F(CaptureTest, EachFrameShowsTheShowAtItsStart) {
    RecordingSink recorded;
    TCaptureReport report;
    const int exitCode = RunCapture(
        recorded, Settings("memory", 30), [] { return captureshows::ColourShow(Width, Height, 11); },
        &report);
    EXPECT_EQ(exitCode, 0);
    EXPECT_TRUE(report.EndedByItself);
    EXPECT_TRUE(recorded.Closed);
    ASSERT_EQ(recorded.Frames.size(), 12u);
    for (int k = 0; k < 12; ++k) {
        const RecordedFrame& frame = recorded.Frames[static_cast<std::size_t>(k)];
        const std::uint32_t gameTime = CaptureFrameStart(k, 30);
        EXPECT_EQ(frame.Index, k);
        EXPECT_EQ(frame.Width, Width);
        EXPECT_EQ(frame.Height, Height);
        EXPECT_EQ(frame.Centre[0], captureshows::RedAt(gameTime)) << "frame " << k;
        EXPECT_EQ(frame.Centre[1], captureshows::GreenAt(gameTime)) << "frame " << k;
        EXPECT_EQ(frame.Centre[2], captureshows::ColourBlue);
    }
    EXPECT_EQ(report.Frames, 12);
    EXPECT_EQ(report.FramesWritten, 12);
    // Twelve frames at 30 fps cover 12 × 1000 / 30 = 400 ms.
    EXPECT_EQ(report.ShowMs, 400u);
    // No music was played, but the sound track still covers the show time.
    EXPECT_EQ(recorded.Sound.size(), 400u * 441 / 10 * 2);
    // The platform is back as it was.
    EXPECT_EQ(platform::GetClockMode(), platform::ClockMode::Real);
    EXPECT_EQ(platform::GetDisplayBackend(), platform::DisplayBackend::Sdl);
}

// Three seconds of music against a show of 20 frames at 10 fps, which is 2,000 ms and 88,200 sound
// frames. The music is captured twice into separate folders and the two are compared byte for
// byte.
TEST_F(CaptureTest, SoundTrackIsTheMusicAsHeard) {
    std::vector<std::int16_t> music;
    const fs::path data = captureshows::ProgramDataFolder("music", 3, &music);
    // MusicShow loads Quenmere.ogg from the current folder, so the test must run inside the data
    // folder.
    fs::current_path(data);
    const auto capture = [&](const fs::path& Out) {
        TCaptureReport report;
        const int exitCode = RunCapture(
            Settings(Out, 10), [] { return captureshows::MusicShow(Width, Height, 19); }, &report);
        EXPECT_EQ(exitCode, 0) << report.Error;
        EXPECT_TRUE(report.EndedByItself);
        EXPECT_EQ(report.Frames, 20);
        EXPECT_EQ(report.ShowMs, 2000u);
        EXPECT_EQ(report.SoundFrames, 88200u);
    };
    capture(data / "first");
    // What each frame's update heard: the music at the frame's start (176,400 bytes a second).
    ASSERT_EQ(captureshows::MusicPositions.size(), 20u);
    // The positions follow the capture clock and not the wall clock, despite the one-second pause
    // before play. For example, frame 5 starts at 500 ms, which is 88,200 bytes.
    for (int k = 0; k < 20; ++k)
        EXPECT_EQ(captureshows::MusicPositions[static_cast<std::size_t>(k)],
                  CaptureFrameStart(k, 10) * 176400 / 1000)
            << "frame " << k;
    capture(data / "second");

    std::vector<fs::path> expected;
    for (int k = 0; k < 20; ++k)
        expected.push_back(FrameFile(k));
    expected.push_back("sound.wav");
    // A folder capture holds the 20 PNGs and sound.wav and nothing else.
    ASSERT_EQ(FilesIn(data / "first"), expected);
    for (int k = 0; k < 20; ++k) {
        const probe::Picture picture = probe::ReadPng(data / "first" / FrameFile(k));
        EXPECT_EQ(picture.Width, Width);
        EXPECT_EQ(picture.Height, Height);
    }
    // The sound track is the music from its first sample, exactly the show time covered.
    const probe::Wav wav = probe::ReadWav(data / "first" / "sound.wav");
    ASSERT_TRUE(wav.Valid);
    EXPECT_EQ(wav.SampleRate, 44100);
    EXPECT_EQ(wav.Channels, 2);
    ASSERT_EQ(wav.Frames(), 88200u);
    // The track's 176,400 samples are compared with the start of the 264,600 generated ones, so
    // the music being longer than the show does no harm.
    EXPECT_TRUE(std::equal(wav.Samples.begin(), wav.Samples.end(), music.begin()))
        << "the sound track is not the music from its start";

    // Equal bytes across the two runs show the output does not depend on the run.
    for (const fs::path& file : expected)
        EXPECT_EQ(probe::ReadBytes(data / "first" / file), probe::ReadBytes(data / "second" / file)) << file;
}

TEST_F(CaptureTest, FolderCaptureOfTheFirstSecondsOfTheProgram) {
    // The program itself, with the production's archive when the build has made it, and a
    // music of our own so that the sound track can be compared sample for sample. Each capture
    // runs in a process of its own, as the same command given twice does.
    std::vector<std::int16_t> music;
    const fs::path data =
        captureshows::ProgramDataFolder("program", 3, &music, fs::path(QUEN_DATA_DIR) / "Quenmere.krr");
    fs::current_path(data);
    const auto capture = [&](const fs::path& Out) {
        // Out is captured by reference, which is fine because the lambda runs before capture
        // returns, in the child's copy of the stack.
        return RunInChild([&Out] {
            TCaptureReport report;
            const int exitCode = RunCapture(
                Settings(Out, 10, 2000), [] { return captureshows::ProgramShow(Width, Height); }, &report);
            if (exitCode != 0) return exitCode;
            // 99 tells a report that differs from the expected one apart from RunCapture's own
            // exit codes, and it fits in the 0 to 255 range of an exit status.
            return report.Frames == 20 && report.ShowMs == 2000 && !report.EndedByItself ? 0 : 99;
        });
    };
    ASSERT_EQ(capture(data / "first"), 0);
    ASSERT_EQ(capture(data / "second"), 0);

    std::vector<fs::path> expected;
    for (int k = 0; k < 20; ++k)
        expected.push_back(FrameFile(k));
    expected.push_back("sound.wav");
    ASSERT_EQ(FilesIn(data / "first"), expected);
    for (int k = 0; k < 20; ++k) {
        const probe::Picture picture = probe::ReadPng(data / "first" / FrameFile(k));
        EXPECT_EQ(picture.Width, Width);
        EXPECT_EQ(picture.Height, Height);
    }
    const probe::Wav wav = probe::ReadWav(data / "first" / "sound.wav");
    ASSERT_TRUE(wav.Valid);
    // 2,000 ms of stereo at 44,100 Hz.
    ASSERT_EQ(wav.Frames(), 88200u);
    EXPECT_TRUE(std::equal(wav.Samples.begin(), wav.Samples.end(), music.begin()));
    for (const fs::path& file : expected)
        EXPECT_TRUE(probe::ReadBytes(data / "first" / file) == probe::ReadBytes(data / "second" / file))
            << file;
}

// Times in seconds, given in any order, map to frames at 10 fps: 1.2 → 12, 0.35 → 3, 1.9 → 19. The
// show runs only until frame 19, the last one selected, which here is also where it quits.
TEST_F(CaptureTest, SelectedFramesAreThoseOfTheFullCapture) {
    // A fresh folder with no music, used only as a place for the output.
    const fs::path folder = captureshows::ProgramDataFolder("selected", 0);
    const auto show = [] { return captureshows::ColourShow(Width, Height, 19); };
    ASSERT_EQ(RunCapture(Settings(folder / "full", 10), show), 0);
    TCaptureSettings selection = Settings(folder / "some", 10);
    selection.Frames = {1.2, 0.35, 1.9};
    TCaptureReport report;
    ASSERT_EQ(RunCapture(selection, show, &report), 0) << report.Error;
    // Everything up to the last selected frame was simulated, nothing after it.
    EXPECT_EQ(report.Frames, 20);
    EXPECT_EQ(report.FramesWritten, 3);
    ASSERT_EQ(FilesIn(folder / "some"), (std::vector<fs::path>{FrameFile(3), FrameFile(12), FrameFile(19)}));
    for (const int k : {3, 12, 19})
        EXPECT_EQ(probe::ReadBytes(folder / "some" / FrameFile(k)),
                  probe::ReadBytes(folder / "full" / FrameFile(k)));
    // Frames 3 and 12 differ, so the equality checks above compare distinct pictures.
    EXPECT_NE(probe::ReadBytes(folder / "full" / FrameFile(3)),
              probe::ReadBytes(folder / "full" / FrameFile(12)));
}

// The show ends after frame 9, at 1,000 ms, so 9 s cannot be reached and the answer is 1. Frame 5,
// at 0.5 s, was already written and stays.
TEST_F(CaptureTest, SelectedFramesAfterTheEndAreAnError) {
    const fs::path folder = captureshows::ProgramDataFolder("after-end", 0);
    TCaptureSettings selection = Settings(folder / "some", 10);
    selection.Frames = {0.5, 9};
    TCaptureReport report;
    EXPECT_EQ(RunCapture(
                  selection, [] { return captureshows::ColourShow(Width, Height, 9); }, &report),
              1);
    EXPECT_TRUE(fs::exists(folder / "some" / FrameFile(5)));
}

// A frame selection with a video file as output answers 2, and the file is never created.
TEST_F(CaptureTest, SelectedFramesOnlyIntoAFolder) {
    const fs::path folder = captureshows::ProgramDataFolder("select-video", 0);
    TCaptureSettings selection = Settings(folder / "show.mp4", 10);
    selection.Frames = {1};
    EXPECT_EQ(RunCapture(selection, [] { return captureshows::ColourShow(Width, Height, 9); }), 2);
    EXPECT_FALSE(fs::exists(folder / "show.mp4"));
}

// 30 frames at 10 fps make 3 s against 4 s of music. Each container is written twice under
// different names so the two can be compared byte for byte, and the report's Bytes must match the
// size on disk.
TEST_F(CaptureTest, VideoFilesWithTheMusic) {
    const fs::path data = captureshows::ProgramDataFolder("video", 4);
    fs::current_path(data);
    for (const char* name : {"show.mkv", "show.mp4", "again.mkv", "again.mp4"}) {
        TCaptureReport report;
        ASSERT_EQ(RunCapture(
                      Settings(data / name, 10), [] { return captureshows::MusicShow(Width, Height, 29); },
                      &report),
                  0)
            << report.Error;
        EXPECT_EQ(report.Bytes, fs::file_size(data / name));
    }
    for (const char* name : {"show.mkv", "show.mp4"}) {
        SCOPED_TRACE(name);
        const probe::MediaInfo info = probe::Probe(data / name);
        ASSERT_TRUE(info.Opened) << info.Error;
        ASSERT_EQ(info.Video.size(), 1u);
        EXPECT_EQ(info.Video[0].Codec, "h264");
        EXPECT_EQ(info.Video[0].Width, Width);
        EXPECT_EQ(info.Video[0].Height, Height);
        EXPECT_DOUBLE_EQ(info.Video[0].FrameRate, 10);
        EXPECT_EQ(info.Video[0].Packets, 30);
        EXPECT_NEAR(info.Video[0].EndSeconds, 3.0, 0.005); // Matroska counts in milliseconds
        ASSERT_EQ(info.Sound.size(), 1u);
        EXPECT_EQ(info.Sound[0].SampleRate, 44100);
        EXPECT_EQ(info.Sound[0].Channels, 2);
        EXPECT_NEAR(info.Duration, 3.0, 0.05);
    }
    EXPECT_EQ(probe::ReadBytes(data / "show.mkv"), probe::ReadBytes(data / "again.mkv"));
    EXPECT_EQ(probe::ReadBytes(data / "show.mp4"), probe::ReadBytes(data / "again.mp4"));
}

TEST_F(CaptureTest, StartBeginsTheFramesAndTheSoundAtThatMoment) {
    std::vector<std::int16_t> music;
    const fs::path data = captureshows::ProgramDataFolder("start", 3, &music);
    fs::current_path(data);
    const auto show = [] { return captureshows::MusicShow(Width, Height, 29); };
    // 1.234 s falls in frame 12 (1.2 s at 10 frames a second): the output begins there.
    TCaptureSettings settings = Settings("memory", 10);
    settings.StartMs = 1234;
    RecordingSink recorded;
    TCaptureReport report;
    ASSERT_EQ(RunCapture(recorded, settings, show, &report), 0) << report.Error;
    EXPECT_EQ(report.StartMs, 1200u);
    EXPECT_EQ(report.Frames, 30);
    // Of 30 frames, 30 − 12 = 18 are written.
    EXPECT_EQ(report.FramesWritten, 18);
    EXPECT_EQ(report.FramesDrawn, 19); // and the frame before the first
    ASSERT_EQ(recorded.Frames.size(), 18u);
    for (int i = 0; i < 18; ++i) {
        const RecordedFrame& frame = recorded.Frames[static_cast<std::size_t>(i)];
        // Output indices restart at 0 while the colours are those of show frames 12 + i.
        const std::uint32_t gameTime = CaptureFrameStart(12 + i, 10);
        EXPECT_EQ(frame.Index, i);
        EXPECT_EQ(frame.Centre[0], captureshows::RedAt(gameTime)) << "frame " << i;
        EXPECT_EQ(frame.Centre[1], captureshows::GreenAt(gameTime)) << "frame " << i;
    }
    // The frames run ahead heard the music as in a whole capture.
    ASSERT_EQ(captureshows::MusicPositions.size(), 30u);
    for (int k = 0; k < 30; ++k)
        EXPECT_EQ(captureshows::MusicPositions[static_cast<std::size_t>(k)],
                  CaptureFrameStart(k, 10) * 176400 / 1000)
            << "frame " << k;
    // The sound track is the music from 1.2 s on, sample for sample, to the end of the show.
    const std::size_t from = 1200 * 441 / 10 * 2;
    ASSERT_EQ(recorded.Sound.size(), music.size() - from);
    EXPECT_TRUE(std::equal(recorded.Sound.begin(), recorded.Sound.end(), music.begin() + from))
        << "the sound track is not the music from the first frame on";

    // A video file begins at the moment too, its sound with it.
    const fs::path video = data / "start.mp4";
    TCaptureSettings videoSettings = Settings(video, 10);
    videoSettings.StartMs = 1234;
    ASSERT_EQ(RunCapture(videoSettings, show), 0);
    const probe::MediaInfo info = probe::Probe(video);
    ASSERT_TRUE(info.Opened) << info.Error;
    ASSERT_EQ(info.Video.size(), 1u);
    // 18 frames at 10 fps end at 1.8 s.
    EXPECT_EQ(info.Video[0].Packets, 18);
    EXPECT_NEAR(info.Video[0].EndSeconds, 1.8, 0.005);
    ASSERT_EQ(info.Sound.size(), 1u);
    EXPECT_NEAR(info.Duration, 1.8, 0.05);
}

// The show ends at 2,000 ms (frames 0 to 19), before a start of 2,500 ms. The run answers 1 with
// the times written as m:ss.mmm, draws nothing and creates no output.
TEST_F(CaptureTest, StartAfterTheEndIsAnErrorAndWritesNothing) {
    const fs::path folder = captureshows::ProgramDataFolder("start-after-end", 0);
    TCaptureSettings settings = Settings(folder / "late", 10);
    settings.StartMs = 2500;
    TCaptureReport report;
    testing::internal::CaptureStderr();
    EXPECT_EQ(RunCapture(
                  settings, [] { return captureshows::ColourShow(Width, Height, 19); }, &report),
              1);
    const std::string error = testing::internal::GetCapturedStderr();
    EXPECT_NE(error.find("the show ended at 0:02.000, before --start 0:02.500"), std::string::npos) << error;
    EXPECT_EQ(report.FramesWritten, 0);
    EXPECT_EQ(report.FramesDrawn, 0);
    EXPECT_FALSE(fs::exists(folder / "late"));
}

// With QuitFrame 1000, only the interrupt ends the show. SIGINT is raised in the update of frame
// 5, so frames 0 to 5 (six of them) are written, and the exit code is 130, the shell convention of
// 128 + SIGINT.
TEST_F(CaptureTest, InterruptedCaptureKeepsAPlayableFile) {
    const fs::path folder = captureshows::ProgramDataFolder("interrupt", 0);
    TCaptureReport report;
    const int exitCode = RunCapture(
        Settings(folder / "show.mp4", 10),
        [] {
            // Ctrl+C during frame 5: that frame is still written, then the capture ends.
            return captureshows::ColourShow(Width, Height, 1000, [](int Frame) {
                if (Frame == 5) std::raise(SIGINT);
            });
        },
        &report);
    EXPECT_EQ(exitCode, 130);
    EXPECT_TRUE(report.Interrupted);
    EXPECT_EQ(report.FramesWritten, 6);
    const probe::MediaInfo info = probe::Probe(folder / "show.mp4");
    ASSERT_TRUE(info.Opened) << info.Error;
    ASSERT_EQ(info.Video.size(), 1u);
    EXPECT_EQ(info.Video[0].Packets, 6);
    EXPECT_EQ(probe::DecodePictures(folder / "show.mp4").size(), 6u);
    // The handler is gone with the capture.
    struct sigaction current {};
    // A null new action only reads the current disposition, which must be back to the default.
    sigaction(SIGINT, nullptr, &current);
    EXPECT_EQ(current.sa_handler, SIG_DFL);
}

// Neither failing show draws a frame: one answers 1 at once, the other raises SIGINT and answers
// 130. The earlier file output and the earlier folder output must both come through byte for byte,
// for both kinds of output.
TEST_F(CaptureTest, ACaptureThatFailsOrEndsBeforeItsFirstFrameLeavesTheOutputAsItWas) {
    struct Case {
        const char* Name;
        int (*Show)();
        int ExitCode;
    };
    // The lambdas capture nothing, so they convert to the plain function pointers in Case.
    const Case cases[] = {
        {"the show cannot start", [] { return 1; }, 1},
        {"Ctrl+C before the first frame",
         [] {
             std::raise(SIGINT);
             return 0;
         },
         130},
    };
    const fs::path folder = captureshows::ProgramDataFolder("kept", 0);
    const auto write = [](const fs::path& Path, const std::string& Text) { std::ofstream(Path) << Text; };
    const auto read = [](const fs::path& Path) {
        std::ifstream in(Path);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    // Earlier contents with distinct text, so any replacement or truncation shows up.
    write(folder / "keep.mp4", "an earlier capture");
    fs::create_directory(folder / "frames");
    write(folder / "frames" / FrameFile(0), "an earlier frame");
    write(folder / "frames" / "sound.wav", "an earlier sound track");
    const std::vector<fs::path> before = FilesIn(folder);
    for (const Case& c : cases) {
        for (const char* out : {"keep.mp4", "frames"}) {
            SCOPED_TRACE(std::string(c.Name) + ", " + out);
            EXPECT_EQ(RunCapture(Settings(folder / out, 10), c.Show), c.ExitCode);
            EXPECT_EQ(FilesIn(folder), before);
            EXPECT_EQ(read(folder / "keep.mp4"), "an earlier capture");
            EXPECT_EQ(FilesIn(folder / "frames"), (std::vector<fs::path>{FrameFile(0), "sound.wav"}));
            EXPECT_EQ(read(folder / "frames" / FrameFile(0)), "an earlier frame");
            EXPECT_EQ(read(folder / "frames" / "sound.wav"), "an earlier sound track");
        }
    }
}

// The show fails after frames were written (the program's own error, say a scene that cannot
// load): the earlier output stays, and what was captured is kept apart under a visible name.
TEST_F(CaptureTest, AShowThatFailsAfterFramesKeepsTheEarlierOutputAndTheFramesApart) {
    const fs::path folder = captureshows::ProgramDataFolder("show-fails", 0);
    const auto write = [](const fs::path& Path, const std::string& Text) { std::ofstream(Path) << Text; };
    const auto read = [](const fs::path& Path) {
        std::ifstream in(Path);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    write(folder / "show.mkv", "an earlier capture");
    fs::create_directory(folder / "frames");
    write(folder / "frames" / FrameFile(0), "an earlier frame");
    // Draws frames 0 to 5 and then answers 1 whatever the engine did, so six frames exist when the
    // show fails.
    const auto failingShow = [] {
        captureshows::ColourShow(Width, Height, 5);
        return 1;
    };
    struct Case {
        const char* Out;
        const char* Aside;
    };
    // The cases run in order: the second run to show.mkv finds show.failed.mkv already there from
    // the first run and takes the -2 name.
    const Case cases[] = {
        {"show.mkv", "show.failed.mkv"},
        {"show.mkv", "show.failed-2.mkv"}, // never over one kept before
        {"frames", "frames.failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Out);
        TCaptureReport report;
        testing::internal::CaptureStderr();
        EXPECT_EQ(RunCapture(Settings(folder / c.Out, 10), failingShow, &report), 1);
        const std::string error = testing::internal::GetCapturedStderr();
        EXPECT_EQ(error, "quenmere: the show failed after 6 frames: " + (folder / c.Out).string() +
                             " is as it was; they are in " + (folder / c.Aside).string() + "\n");
        EXPECT_TRUE(report.ShowFailed);
        EXPECT_EQ(report.KeptAside, (folder / c.Aside).string());
    }
    EXPECT_EQ(read(folder / "show.mkv"), "an earlier capture");
    EXPECT_EQ(FilesIn(folder / "frames"), (std::vector<fs::path>{FrameFile(0)}));
    EXPECT_EQ(read(folder / "frames" / FrameFile(0)), "an earlier frame");
    for (const char* aside : {"show.failed.mkv", "show.failed-2.mkv"}) {
        const probe::MediaInfo info = probe::Probe(folder / aside);
        ASSERT_TRUE(info.Opened) << info.Error;
        ASSERT_EQ(info.Video.size(), 1u);
        EXPECT_EQ(info.Video[0].Packets, 6);
    }
    std::vector<fs::path> frames;
    for (int k = 0; k < 6; ++k)
        frames.push_back(FrameFile(k));
    frames.push_back("sound.wav");
    EXPECT_EQ(FilesIn(folder / "frames.failed"), frames);
    // Nothing but the archive and the named outputs: no hidden files are left behind.
    EXPECT_EQ(FilesIn(folder), (std::vector<fs::path>{"Quenmere.krr", "frames", "frames.failed",
                                                      "show.failed-2.mkv", "show.failed.mkv", "show.mkv"}));
}

// A pipe takes a Matroska video as it is written; an MP4 file, finished by going back to its
// start, is refused before the show starts.
TEST_F(CaptureTest, AnMp4ToAPipeIsRefusedBeforeTheShowStarts) {
    const fs::path folder = captureshows::ProgramDataFolder("pipe", 0);
    const fs::path pipe = folder / "live.mp4";
    // The pipe has no reader, so an open for writing would block. The test finishing shows the
    // refusal comes before any open.
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    bool started = false;
    TCaptureReport report;
    testing::internal::CaptureStderr();
    EXPECT_EQ(RunCapture(
                  Settings(pipe, 10),
                  [&started] {
                      started = true;
                      return 0;
                  },
                  &report),
              1);
    const std::string error = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(started);
    EXPECT_EQ(error,
              "quenmere: " + pipe.string() +
                  ": a pipe or a device cannot take an MP4 file, which is finished by going back to its "
                  "start (.mkv can be written to one)\n");
    // The pipe itself is left in place and not replaced by a file.
    EXPECT_TRUE(fs::is_fifo(pipe));
}

// A capture killed before its end leaves its hidden file; the next one to the same name clears
// it away and says so.
TEST_F(CaptureTest, TheNextCaptureClearsAwayWhatAKilledOneLeft) {
    const fs::path folder = captureshows::ProgramDataFolder("killed", 0);
    const fs::path out = folder / "show.mkv";
    // Flushes so the child does not repeat the parent's buffered output.
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        RunCapture(Settings(out, 10), [] {
            return captureshows::ColourShow(Width, Height, 1000, [](int Frame) {
                // SIGKILL cannot be caught, so none of the capture's cleanup runs and its hidden
                // file stays.
                if (Frame == 3) std::raise(SIGKILL);
            });
        });
        // Reached only if the capture returns, which the WIFSIGNALED check then reports as a
        // failure.
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    // The hidden name is a dot, the output name, the pid of the process that wrote it, and .part.
    const fs::path leftover = folder / (".show.mkv." + std::to_string(child) + ".part");
    ASSERT_TRUE(fs::exists(leftover));
    testing::internal::CaptureStderr();
    // QuitFrame 2 gives a short, complete capture. The only stderr output is the removal notice,
    // and only the archive and show.mkv remain.
    EXPECT_EQ(RunCapture(Settings(out, 10), [] { return captureshows::ColourShow(Width, Height, 2); }), 0);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said,
              "quenmere: removed " + leftover.string() + " left by an earlier capture that did not finish\n");
    EXPECT_EQ(FilesIn(folder), (std::vector<fs::path>{"Quenmere.krr", "show.mkv"}));
}

TEST_F(CaptureTest, OutputErrorsNameTheFileAndTheReason) {
    const fs::path folder = captureshows::ProgramDataFolder("errors", 0);
    const auto show = [] { return captureshows::ColourShow(Width, Height, 3); };
    TCaptureReport report;
    // An extension other than the video ones is refused with exit code 1.
    EXPECT_EQ(RunCapture(Settings(folder / "show.avi", 10), show, &report), 1);
    EXPECT_NE(report.Error.find("show.avi: unknown extension '.avi'"), std::string::npos) << report.Error;
    // The parent folder does not exist, so the error carries the system's text for ENOENT.
    EXPECT_EQ(RunCapture(Settings(folder / "missing" / "show.mp4", 10), show, &report), 1);
    EXPECT_EQ(report.Error, (folder / "missing" / "show.mp4").string() +
                                ": cannot create the file: No such file or directory");
}

// The video file is encoded and written on a thread of its own; when writing fails there (here:
// the file grows past what the process may write, as on a full disk), the capture ends with that
// error as it would have had the frame failed on its own thread.
TEST_F(CaptureTest, AnOutputThatFailsWhileTheShowRunsEndsTheCaptureNamingTheFile) {
    const fs::path data =
        captureshows::ProgramDataFolder("full", 67, nullptr, fs::path(QUEN_DATA_DIR) / "Quenmere.krr");
    fs::current_path(data);
    std::ofstream(data / "show.mp4") << "an earlier capture";
    const std::vector<fs::path> before = FilesIn(data);
    // Six seconds of the poles at 640x480, with the music: some hundred kB; the file may have 20.
    TCaptureSettings settings = Settings(data / "show.mp4", 30, 66000);
    settings.Width = 640;
    settings.Height = 480;
    // Frames before 60 s are simulated but not written, so the output grows only for the last six
    // seconds.
    settings.StartMs = 60000;
    rlimit previous{};
    getrlimit(RLIMIT_FSIZE, &previous);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN); // EFBIG instead of the signal
    TCaptureReport report;
    testing::internal::CaptureStderr();
    const int exitCode = RunCapture(
        settings,
        [&previous] {
            // The limit is set only once the show begins, so what RunCapture does before calling
            // the show is not limited. Being per process, it also applies to the writing thread.
            rlimit limit = previous;
            limit.rlim_cur = 20 * 1000; // less than the first 32 kB the file library writes at once
            setrlimit(RLIMIT_FSIZE, &limit);
            return captureshows::ProgramShow(640, 480);
        },
        &report);
    const std::string written = testing::internal::GetCapturedStderr();
    // Both the limit and the handler are restored before any check, so a failed expectation cannot
    // leave them in place for later tests.
    setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_EQ(exitCode, 1);
    const std::string error = (data / "show.mp4").string() + ": cannot write: File too large";
    EXPECT_EQ(report.Error, error);
    EXPECT_NE(written.find("quenmere: " + error + "\n"), std::string::npos) << written;
    // Six seconds at 30 fps would be 180 frames.
    EXPECT_LT(report.FramesWritten, 180) << "the show ran on after the error";
    // The earlier file stays as it was, and no hidden part file is left.
    EXPECT_EQ(FilesIn(data), before);
    std::ifstream earlier(data / "show.mp4");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(earlier), std::istreambuf_iterator<char>()),
              "an earlier capture");
}

// CaptureStderr sends stderr to a file, not a terminal, so a successful capture must print nothing
// at all.
TEST_F(CaptureTest, NothingButErrorsWhenNotOnATerminal) {
    const fs::path folder = captureshows::ProgramDataFolder("quiet", 0);
    ::testing::internal::CaptureStderr();
    const int exitCode = RunCapture(Settings(folder / "frames", 10),
                                    [] { return captureshows::ColourShow(Width, Height, 4); });
    const std::string written = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(written, "");
}

TEST_F(CaptureTest, RelativeOutputIsWhereTheCaptureStarted) {
    // The program enters its data folder after the output is opened; the frames still go to
    // the folder named relative to where the command was given.
    const fs::path here = captureshows::ProgramDataFolder("relative-here", 0);
    const fs::path data = captureshows::ProgramDataFolder("relative-data", 0);
    // The relative output names below resolve against this folder.
    fs::current_path(here);
    for (const char* name : {"frames", "show.mkv"}) {
        TCaptureReport report;
        ASSERT_EQ(RunCapture(
                      Settings(name, 10),
                      [&data] {
                          // Changes folder inside the show, as the program does after the output
                          // is opened.
                          fs::current_path(data);
                          return captureshows::ColourShow(Width, Height, 4);
                      },
                      &report),
                  0)
            << report.Error;
        // Returns to the starting folder before checking and before the next name.
        fs::current_path(here);
        EXPECT_TRUE(fs::exists(here / name)) << name;
        EXPECT_FALSE(fs::exists(data / name)) << name;
        // Only the video file has a byte count to compare; the frames output is a folder.
        if (fs::is_regular_file(here / name)) {
            EXPECT_EQ(report.Bytes, fs::file_size(here / name));
        }
    }
    // QuitFrame 4 makes frame 4 the last frame written.
    EXPECT_TRUE(fs::exists(here / "frames" / FrameFile(4)));
    EXPECT_TRUE(fs::exists(here / "frames" / "sound.wav"));
}
