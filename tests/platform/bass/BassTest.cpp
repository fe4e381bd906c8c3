// The library calls on the device-less output, driven by the virtual clock.
#include "BassTestSupport.h"

#include <cstdlib>
#include <ostream>
#include <vector>

using soundfiles::Sound;

namespace {

// Streams opened with Loop wrap to byte 0 at their end, while Once lacks BASS_SAMPLE_LOOP, so such
// a stream stops at its last byte and its level drops to 0, as the EndOfFile cases expect.
constexpr DWORD Loop = BASS_SAMPLE_LOOP | BASS_SAMPLE_FX;
constexpr DWORD Once = BASS_SAMPLE_FX;

// A level from BASS_ChannelGetLevel packs the left channel's peak in its low 16 bits and the right
// channel's in its high 16 bits; Low and High split them so each side can be checked against its
// own range.
DWORD Low(DWORD level) {
    return level & 0xFFFF;
}
DWORD High(DWORD level) {
    return level >> 16;
}

enum class Format { Wav, Ogg };

// Any format other than Wav is written as Ogg Vorbis, and callers pass a path without an
// extension, so the stream code has to recognise the format from the file's contents.
void Write(Format format, const std::string& path, const Sound& sound) {
    if (format == Format::Wav)
        soundfiles::WriteWav(path, sound);
    else
        soundfiles::WriteOggVorbis(path, sound);
}

} // namespace

// ---- position ------------------------------------------------------------------------------

struct PositionCase {
    // The file's own sample rate and channel count, which Expected depends on rather than the
    // output's 44.1 kHz.
    Format FileFormat;
    std::uint32_t Rate;
    std::uint32_t Channels;
    DWORD PlayedMs;
    // Bytes of 16-bit samples at the file's rate: rate × channels × 2 × PlayedMs / 1000, so 44100
    // Hz stereo for 1000 ms gives 176400 and 22050 Hz mono gives 44100.
    QWORD Expected;
};

// Google Test calls this overload to print a case in failure messages instead of dumping its raw
// bytes.
void PrintTo(const PositionCase& c, std::ostream* out) {
    *out << (c.FileFormat == Format::Wav ? "wav " : "ogg ") << c.Rate << " Hz " << c.Channels << " ch "
         << c.PlayedMs << " ms";
}

class Position : public VirtualAudio, public ::testing::WithParamInterface<PositionCase> {};

TEST_P(Position, CountsTheDecodedBytesOfWhatWasHeard) {
    const PositionCase c = GetParam();
    ASSERT_TRUE(BASS_Init(1, 44100, 0, nullptr, nullptr));
    Write(c.FileFormat, Path("tone"), soundfiles::Sine(c.Rate, c.Channels, 3.0, 440, 10000));
    const HSTREAM stream = BASS_StreamCreateFile(FALSE, Path("tone").c_str(), 0, 0, Loop);
    ASSERT_NE(stream, 0u);
    // The clock moves 250 ms before BASS_ChannelPlay, and the position must still read 0 right
    // after it, so a stream's position counts only from the moment it starts playing.
    Sleep(250); // time before the start does not count
    ASSERT_TRUE(BASS_ChannelPlay(stream, FALSE));
    EXPECT_EQ(BASS_ChannelGetPosition(stream), 0u);
    platform::AdvanceClock(c.PlayedMs);
    EXPECT_EQ(BASS_ChannelGetPosition(stream), c.Expected);
}

// 48000 Hz stereo for 500 ms gives 48000 × 4 / 2 = 96000 bytes; 32000 Hz stereo for 2000 ms gives
// 256000, inside the 3 s tone, so no case reaches the loop point.
INSTANTIATE_TEST_SUITE_P(Files, Position,
                         ::testing::Values(PositionCase{Format::Wav, 44100, 2, 1000, 176400},
                                           PositionCase{Format::Ogg, 44100, 2, 1000, 176400},
                                           PositionCase{Format::Wav, 22050, 1, 1000, 44100},
                                           PositionCase{Format::Ogg, 22050, 1, 1000, 44100},
                                           PositionCase{Format::Wav, 48000, 2, 500, 96000},
                                           PositionCase{Format::Wav, 44100, 1, 1500, 132300},
                                           PositionCase{Format::Ogg, 32000, 2, 2000, 256000}));

TEST_F(VirtualAudio, PositionAdvancesInSmallStepsAsTheClockDoes) {
    ASSERT_TRUE(BASS_Init(1, 44100, 0, nullptr, nullptr));
    soundfiles::WriteWav(Path("tone.wav"), soundfiles::Sine(44100, 2, 2.0, 440, 10000));
    const HSTREAM stream = BASS_StreamCreateFile(FALSE, Path("tone.wav").c_str(), 0, 0, Loop);
    ASSERT_TRUE(BASS_ChannelPlay(stream, FALSE));
    // Frame k of a 60 fps show starts at floor(k * 1000 / 60) ms.
    for (int k = 1; k <= 60; ++k) {
        // The expected values assume the clock stood at 100000 ms when the stream started, so each
        // frame time is an offset from that start.
        platform::SetVirtualTime(100000 + static_cast<DWORD>(k * 1000 / 60));
        // The milliseconds are truncated before conversion: frame 1 is at 16 ms, 16 × 44100 / 1000
        // = 705 frames (705.6 dropped), × 4 bytes = 2820.
        const QWORD expected = QWORD{k * 1000u / 60u} * 44100 / 1000 * 4;
        ASSERT_EQ(BASS_ChannelGetPosition(stream), expected) << "frame " << k;
    }
}

struct LoopCase {
    Format FileFormat;
    DWORD Flags;
    DWORD PlayedMs;
    // The half-second file holds 88200 bytes.
    QWORD Expected; // 44.1 kHz stereo: 176.4 bytes a ms
    bool Playing;
};

void PrintTo(const LoopCase& c, std::ostream* out) {
    *out << (c.FileFormat == Format::Wav ? "wav " : "ogg ")
         << ((c.Flags & BASS_SAMPLE_LOOP) ? "looping " : "once ") << c.PlayedMs << " ms";
}

class EndOfFile : public VirtualAudio, public ::testing::WithParamInterface<LoopCase> {};

TEST_P(EndOfFile, LoopingRestartsAtZeroOtherwiseStopsAtTheEnd) {
    const LoopCase c = GetParam();
    ASSERT_TRUE(BASS_Init(1, 44100, 0, nullptr, nullptr));
    Write(c.FileFormat, Path("half"), soundfiles::Sine(44100, 2, 0.5, 440, 20000));
    const HSTREAM stream = BASS_StreamCreateFile(FALSE, Path("half").c_str(), 0, 0, c.Flags);
    ASSERT_TRUE(BASS_ChannelPlay(stream, FALSE));
    platform::AdvanceClock(c.PlayedMs);
    EXPECT_EQ(BASS_ChannelGetPosition(stream), c.Expected);
    EXPECT_EQ(BASS_ChannelGetLevel(stream) != 0, c.Playing);
}

// Looping for 600 ms is 105840 bytes, one wrap past 88200 leaves 17640 (100 ms); 1100 ms wraps
// twice to the same 17640. Played once, the position stays at 88200 and the level is 0.
INSTANTIATE_TEST_SUITE_P(Files, EndOfFile,
                         ::testing::Values(LoopCase{Format::Wav, Loop, 600, 17640, true},
                                           LoopCase{Format::Wav, Loop, 1100, 17640, true},
                                           LoopCase{Format::Ogg, Loop, 600, 17640, true},
                                           LoopCase{Format::Wav, Once, 600, 88200, false},
                                           LoopCase{Format::Ogg, Once, 700, 88200, false}));

TEST_F(VirtualAudio, SetPositionSeeksAndPlaysOnFromThere) {
    ASSERT_TRUE(BASS_Init(1, 44100, 0, nullptr, nullptr));
    soundfiles::WriteOggVorbis(Path("tone.ogg"), soundfiles::Sine(44100, 2, 2.0, 440, 10000));
    const HSTREAM stream = BASS_StreamCreateFile(FALSE, Path("tone.ogg").c_str(), 0, 0, Loop);
    ASSERT_TRUE(BASS_ChannelPlay(stream, FALSE));
    platform::AdvanceClock(300);
    // 176400 bytes is one second into the two-second file; 100 ms later the position has moved on
    // by 17640 from the point it was set to.
    ASSERT_TRUE(BASS_ChannelSetPosition(stream, 176400));
    EXPECT_EQ(BASS_ChannelGetPosition(stream), 176400u);
    platform::AdvanceClock(100);
    EXPECT_EQ(BASS_ChannelGetPosition(stream), 176400u + 17640u);
    // 176400 × 5 is five seconds, past the 705600 bytes of a two-second stereo file, so the seek
    // is refused and the position stays where it was.
    EXPECT_FALSE(BASS_ChannelSetPosition(stream, 176400 * 5)) << "beyond the end";
    EXPECT_EQ(BASS_ChannelGetPosition(stream), 176400u + 17640u);
    // Passing TRUE as the restart argument sends the stream back to byte 0.
    ASSERT_TRUE(BASS_ChannelPlay(stream, TRUE));
    EXPECT_EQ(BASS_ChannelGetPosition(stream), 0u) << "restart";
}

TEST_F(VirtualAudio, AStoppedOutputHoldsThePosition) {
    ASSERT_TRUE(BASS_Init(1, 44100, 0, nullptr, nullptr));
    soundfiles::WriteWav(Path("tone.wav"), soundfiles::Sine(44100, 2, 2.0, 440, 10000));
    const HSTREAM stream = BASS_StreamCreateFile(FALSE, Path("tone.wav").c_str(), 0, 0, Loop);
    ASSERT_TRUE(BASS_ChannelPlay(stream, FALSE));
    platform::AdvanceClock(100);
    // While the output is stopped the 500 ms do not advance the position; after BASS_Start the
    // next 100 ms add another 17640, reaching 35280.
    ASSERT_TRUE(BASS_Stop());
    platform::AdvanceClock(500);
    EXPECT_EQ(BASS_ChannelGetPosition(stream), 17640u);
    EXPECT_EQ(BASS_ChannelGetLevel(stream), 0u);
    EXPECT_FALSE(BASS_ChannelPlay(stream, FALSE)) << "nothing plays on a stopped output";
    ASSERT_TRUE(BASS_Start());
    platform::AdvanceClock(100);
    EXPECT_EQ(BASS_ChannelGetPosition(stream), 35280u);
}

// ---- level ---------------------------------------------------------------------------------

struct LevelCase {
    // The level bounds are inclusive: the left peak must lie within MinLeft..MaxLeft and the right
    // peak within MinRight..MaxRight.
    Format FileFormat;
    Sound Tone;
    DWORD MinLeft, MaxLeft, MinRight, MaxRight;
};

void PrintTo(const LevelCase& c, std::ostream* out) {
    *out << (c.FileFormat == Format::Wav ? "wav " : "ogg ") << c.Tone.Rate << " Hz " << c.Tone.Channels
         << " ch, left " << c.MinLeft << ".." << c.MaxLeft << ", right " << c.MinRight << ".." << c.MaxRight;
}

class Level : public VirtualAudio, public ::testing::WithParamInterface<LevelCase> {};

TEST_P(Level, IsThePeakOfTheLast20MsHeard) {
    const LevelCase& c = GetParam();
    ASSERT_TRUE(BASS_Init(1, 44100, 0, nullptr, nullptr));
    Write(c.FileFormat, Path("tone"), c.Tone);
    const HSTREAM stream = BASS_StreamCreateFile(FALSE, Path("tone").c_str(), 0, 0, Loop);
    ASSERT_TRUE(BASS_ChannelPlay(stream, FALSE));
    platform::AdvanceClock(300);
    const DWORD level = BASS_ChannelGetLevel(stream);
    EXPECT_GE(Low(level), c.MinLeft);
    EXPECT_LE(Low(level), c.MaxLeft);
    EXPECT_GE(High(level), c.MinRight);
    EXPECT_LE(High(level), c.MaxRight);
}

// The Ogg cases allow a range because Vorbis is lossy, so peaks move a little and the silent right
// channel may pick up some signal; the mono case expects the same peak on both sides.
INSTANTIATE_TEST_SUITE_P(
    Tones, Level,
    ::testing::Values(
        // Full scale on the left only: 32767 and 0 exactly from a WAV file.
        LevelCase{Format::Wav, soundfiles::Sine(44100, 2, 1.0, 441, 32767, true), 32767, 32768, 0, 0},
        LevelCase{Format::Ogg, soundfiles::Sine(44100, 2, 1.0, 441, 32767, true), 31000, 32768, 0, 800},
        LevelCase{Format::Wav, soundfiles::Sine(44100, 2, 1.0, 441, 16384), 16384, 16384, 16384, 16384},
        LevelCase{Format::Wav, soundfiles::Sine(22050, 1, 1.0, 441, 8000), 7900, 8000, 7900, 8000},
        LevelCase{Format::Wav, soundfiles::Silence(44100, 2, 1.0), 0, 0, 0, 0},
        LevelCase{Format::Ogg, soundfiles::Silence(44100, 2, 1.0), 0, 0, 0, 0}));

TEST_F(VirtualAudio, LevelFollowsTheMostRecent20Ms) {
    ASSERT_TRUE(BASS_Init(1, 44100, 0, nullptr, nullptr));
    // 100 ms loud, then silence.
    Sound tone = soundfiles::Sine(44100, 2, 1.0, 441, 20000);
    // Samples are interleaved stereo, so 4410 × 2 values are the first 4410 frames, 100 ms at 44.1
    // kHz; everything after them is set to 0.
    std::fill(tone.Samples.begin() + 4410 * 2, tone.Samples.end(), 0);
    soundfiles::WriteWav(Path("burst.wav"), tone);
    const HSTREAM stream = BASS_StreamCreateFile(FALSE, Path("burst.wav").c_str(), 0, 0, Loop);
    ASSERT_TRUE(BASS_ChannelPlay(stream, FALSE));
    EXPECT_EQ(BASS_ChannelGetLevel(stream), 0u) << "nothing heard yet";
    platform::AdvanceClock(50);
    // At 441 Hz and 44.1 kHz one period is exactly 100 frames, so the 20 ms window ending at 50 ms
    // holds whole periods of the tone and its peak of 20000.
    EXPECT_EQ(Low(BASS_ChannelGetLevel(stream)), 20000u);
    platform::AdvanceClock(60); // 110 ms: the window 90 .. 110 ms still holds the burst's end
    EXPECT_GT(Low(BASS_ChannelGetLevel(stream)), 0u);
    platform::AdvanceClock(20); // 130 ms: only silence in the window
    EXPECT_EQ(BASS_ChannelGetLevel(stream), 0u);
}

// Level 0 is returned alike for a stream that was loaded but never played, for handle 0, for a
// handle that was never returned, and for a freed stream.
TEST_F(VirtualAudio, LevelIsZeroForChannelsThatAreNotPlaying) {
    ASSERT_TRUE(BASS_Init(1, 44100, 0, nullptr, nullptr));
    soundfiles::WriteWav(Path("tone.wav"), soundfiles::Sine(44100, 2, 1.0, 441, 20000));
    const HSTREAM stream = BASS_StreamCreateFile(FALSE, Path("tone.wav").c_str(), 0, 0, Loop);
    platform::AdvanceClock(100);
    EXPECT_EQ(BASS_ChannelGetLevel(stream), 0u) << "loaded, never played";
    EXPECT_EQ(BASS_ChannelGetLevel(0), 0u);
    EXPECT_EQ(BASS_ChannelGetLevel(0x12345), 0u);
    ASSERT_TRUE(BASS_StreamFree(stream));
    EXPECT_EQ(BASS_ChannelGetLevel(stream), 0u) << "freed";
}

// ---- handles and failures ------------------------------------------------------------------

TEST_F(VirtualAudio, EveryCallOnAnUnknownHandleFails) {
    ASSERT_TRUE(BASS_Init(1, 44100, 0, nullptr, nullptr));
    for (const DWORD handle : {DWORD{0}, DWORD{1}, DWORD{0x12345}, DWORD{0xFFFFFFFF}}) {
        // ~QWORD{0}, all bits set, is the library's failure value for a position, distinct from
        // any real byte offset.
        EXPECT_EQ(BASS_ChannelGetPosition(handle), ~QWORD{0});
        EXPECT_EQ(BASS_ChannelGetLevel(handle), 0u);
        EXPECT_FALSE(BASS_ChannelPlay(handle, FALSE));
        EXPECT_FALSE(BASS_ChannelSetPosition(handle, 0));
        EXPECT_FALSE(BASS_StreamFree(handle));
        EXPECT_FALSE(BASS_MusicFree(handle));
    }
}

TEST_F(VirtualAudio, NothingWorksBeforeInitOrAfterFree) {
    soundfiles::WriteWav(Path("tone.wav"), soundfiles::Sine(44100, 2, 1.0, 441, 20000));
    // Before BASS_Init no stream opens and the output calls fail, but BASS_SetConfig already
    // succeeds; a second BASS_Init is refused, and BASS_Free invalidates the handles opened before
    // it.
    EXPECT_EQ(BASS_StreamCreateFile(FALSE, Path("tone.wav").c_str(), 0, 0, Loop), 0u);
    EXPECT_FALSE(BASS_Start());
    EXPECT_FALSE(BASS_Stop());
    EXPECT_FALSE(BASS_SetVolume(100));
    EXPECT_FALSE(BASS_Free());
    EXPECT_TRUE(BASS_SetConfig(BASS_CONFIG_BUFFER, 1000)) << "configuration does not need the output";

    ASSERT_TRUE(BASS_Init(1, 44100, 0, nullptr, nullptr));
    EXPECT_FALSE(BASS_Init(1, 44100, 0, nullptr, nullptr)) << "already initialised";
    const HSTREAM stream = BASS_StreamCreateFile(FALSE, Path("tone.wav").c_str(), 0, 0, Loop);
    ASSERT_TRUE(BASS_ChannelPlay(stream, FALSE));
    ASSERT_TRUE(BASS_Free());
    EXPECT_EQ(BASS_ChannelGetPosition(stream), ~QWORD{0});
    EXPECT_EQ(BASS_ChannelGetLevel(stream), 0u);
}

TEST_F(VirtualAudio, StreamsAndModulesAreFreedOnlyByTheirOwnCall) {
    ASSERT_TRUE(BASS_Init(1, 44100, 0, nullptr, nullptr));
    soundfiles::WriteWav(Path("tone.wav"), soundfiles::Sine(44100, 2, 1.0, 441, 20000));
    soundfiles::WriteModule(Path("tone.mod"));
    const HSTREAM stream = BASS_StreamCreateFile(FALSE, Path("tone.wav").c_str(), 0, 0, Loop);
    const HMUSIC music = BASS_MusicLoad(FALSE, Path("tone.mod").c_str(), 0, 0, Loop | BASS_MUSIC_RAMP, 0);
    ASSERT_NE(stream, 0u);
    ASSERT_NE(music, 0u);
    EXPECT_NE(stream, music);
    // Stream and module handles are told apart: freeing one with the other kind's call fails and
    // leaves it alive, so the later matching call still succeeds, and a second free of the same
    // stream fails.
    EXPECT_FALSE(BASS_MusicFree(stream));
    EXPECT_FALSE(BASS_StreamFree(music));
    EXPECT_TRUE(BASS_StreamFree(stream));
    EXPECT_TRUE(BASS_MusicFree(music));
    EXPECT_FALSE(BASS_StreamFree(stream)) << "already freed";
}

struct FileCase {
    // Whether BASS_StreamCreateFile (Stream) or BASS_MusicLoad (Music) is expected to open the
    // named file; text, an empty file and a missing path are expected to fail with both.
    std::string Name;
    bool Stream;
    bool Music;
};

void PrintTo(const FileCase& c, std::ostream* out) {
    *out << c.Name;
}

class Files : public VirtualAudio, public ::testing::WithParamInterface<FileCase> {};

TEST_P(Files, EachKindOpensThroughItsOwnCall) {
    const FileCase& c = GetParam();
    ASSERT_TRUE(BASS_Init(1, 44100, 0, nullptr, nullptr));
    soundfiles::WriteWav(Path("tone.wav"), soundfiles::Sine(44100, 2, 0.5, 441, 20000));
    soundfiles::WriteOggVorbis(Path("tone.ogg"), soundfiles::Sine(44100, 2, 0.5, 441, 20000));
    soundfiles::WriteModule(Path("tone.mod"));
    // Every case writes all the files, but only the one named by the case is opened, so each run
    // proves that its call accepts its own kind and refuses the rest.
    soundfiles::WriteText(Path("notes.txt"), "These are not sounds.\n");
    soundfiles::WriteText(Path("empty.ogg"), "");
    const std::string path = Path(c.Name);
    const HSTREAM stream = BASS_StreamCreateFile(FALSE, path.c_str(), 0, 0, Loop);
    const HMUSIC music = BASS_MusicLoad(FALSE, path.c_str(), 0, 0, Loop | BASS_MUSIC_RAMP, 0);
    EXPECT_EQ(stream != 0, c.Stream);
    EXPECT_EQ(music != 0, c.Music);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, Files,
    ::testing::Values(FileCase{"tone.wav", true, false}, FileCase{"tone.ogg", true, false},
                      FileCase{"tone.mod", false, true}, FileCase{"notes.txt", false, false},
                      FileCase{"empty.ogg", false, false}, FileCase{"missing.ogg", false, false}),
    [](const auto& info) {
        // Google Test allows only letters, digits and underscores in a parameter name, so the dot
        // of each file name is replaced, giving names such as tone_wav.
        std::string name = info.param.Name;
        for (char& ch : name)
            if (ch == '.') ch = '_';
        return name;
    });

TEST_F(VirtualAudio, AModulePlaysAtTheOutputRateAndLoops) {
    ASSERT_TRUE(BASS_Init(1, 44100, 0, nullptr, nullptr));
    soundfiles::WriteModule(Path("tone.mod"));
    const HMUSIC music = BASS_MusicLoad(FALSE, Path("tone.mod").c_str(), 0, 0, Loop | BASS_MUSIC_RAMP, 0);
    ASSERT_TRUE(BASS_ChannelPlay(music, FALSE));
    platform::AdvanceClock(1000);
    // A module is rendered at the output's 44100 Hz stereo, so one second is 176400 bytes whatever
    // the module holds.
    EXPECT_EQ(BASS_ChannelGetPosition(music), 176400u);
    EXPECT_GT(Low(BASS_ChannelGetLevel(music)), 1000u);
    platform::AdvanceClock(1000); // the module lasts 1.28 s
    // At 2 s a 1.28 s module that loops is 0.72 s into its second pass, below the 176400 bytes of
    // one second.
    EXPECT_LT(BASS_ChannelGetPosition(music), 176400u);
}

// ---- the sound sink and the volume ---------------------------------------------------------

TEST_F(VirtualAudio, TheSinkReceivesEverySampleInOrder) {
    std::vector<std::int16_t> heard;
    platform::SetSoundSink([&](const std::int16_t* samples, std::size_t frames) {
        // The sink receives interleaved stereo frames at the output rate, so each frame is two
        // samples.
        heard.insert(heard.end(), samples, samples + frames * 2);
    });
    ASSERT_TRUE(BASS_Init(1, 44100, 0, nullptr, nullptr));
    const Sound tone = soundfiles::Sine(44100, 2, 1.0, 441, 20000);
    soundfiles::WriteWav(Path("tone.wav"), tone);
    const HSTREAM stream = BASS_StreamCreateFile(FALSE, Path("tone.wav").c_str(), 0, 0, Loop);
    // The 100 ms before BASS_ChannelPlay reach the sink as 4410 frames of zeros.
    platform::AdvanceClock(100); // silence before the music starts
    ASSERT_TRUE(BASS_ChannelPlay(stream, FALSE));
    for (int i = 0; i < 50; ++i) {
        platform::AdvanceClock(7);
        platform::PumpAudio();
    }
    // Fifty 7 ms steps add 350 ms, 15435 frames at 44.1 kHz, and pumping after each step delivers
    // every frame once, in order.
    ASSERT_EQ(heard.size(), std::size_t{4410 + 15435} * 2); // 100 ms + 350 ms
    for (std::size_t i = 0; i < 4410 * 2; ++i)
        ASSERT_EQ(heard[i], 0) << i;
    for (std::size_t i = 0; i < 15435 * 2; ++i)
        ASSERT_EQ(heard[4410 * 2 + i], tone.Samples[i]) << i;
}

TEST_F(VirtualAudio, VolumeScalesTheWholeOutput) {
    std::vector<std::int16_t> heard;
    platform::SetSoundSink([&](const std::int16_t* samples, std::size_t frames) {
        heard.insert(heard.end(), samples, samples + frames * 2);
    });
    ASSERT_TRUE(BASS_Init(1, 44100, 0, nullptr, nullptr));
    const Sound tone = soundfiles::Sine(44100, 2, 1.0, 441, 20000);
    soundfiles::WriteWav(Path("tone.wav"), tone);
    const HSTREAM stream = BASS_StreamCreateFile(FALSE, Path("tone.wav").c_str(), 0, 0, Loop);
    ASSERT_TRUE(BASS_SetVolume(50));
    // The volume takes 0..100, so 101 is refused and the earlier 50 stays in force, halving each
    // sample.
    EXPECT_FALSE(BASS_SetVolume(101));
    ASSERT_TRUE(BASS_ChannelPlay(stream, FALSE));
    platform::AdvanceClock(100);
    platform::PumpAudio();
    ASSERT_EQ(heard.size(), std::size_t{4410} * 2);
    for (std::size_t i = 0; i < heard.size(); ++i)
        ASSERT_EQ(heard[i], tone.Samples[i] * 50 / 100) << i;
    // The level is measured on the channel before the output volume is applied, so it still reads
    // the full 20000.
    EXPECT_EQ(Low(BASS_ChannelGetLevel(stream)), 20000u) << "the channel's level is before the volume";
}

TEST_F(VirtualAudio, AResampledStreamKeepsItsPitchAndLoudness) {
    std::vector<std::int16_t> heard;
    platform::SetSoundSink([&](const std::int16_t* samples, std::size_t frames) {
        heard.insert(heard.end(), samples, samples + frames * 2);
    });
    ASSERT_TRUE(BASS_Init(1, 44100, 0, nullptr, nullptr));
    soundfiles::WriteWav(Path("low.wav"), soundfiles::Sine(22050, 1, 1.0, 441, 20000));
    // A 22050 Hz mono file played on a 44100 Hz stereo output is resampled, and its one channel
    // goes to both sides.
    const HSTREAM stream = BASS_StreamCreateFile(FALSE, Path("low.wav").c_str(), 0, 0, Loop);
    ASSERT_TRUE(BASS_ChannelPlay(stream, FALSE));
    platform::AdvanceClock(1000);
    platform::PumpAudio();
    ASSERT_EQ(heard.size(), std::size_t{44100} * 2);
    // 441 Hz crosses zero upwards 441 times a second at any rate.
    int crossings = 0;
    for (std::size_t i = 1; i < 44100; ++i)
        if (heard[(i - 1) * 2] < 0 && heard[i * 2] >= 0) ++crossings;
    EXPECT_NEAR(crossings, 441, 1);
    const auto peak = *std::max_element(heard.begin(), heard.end());
    EXPECT_NEAR(peak, 20000, 50);
    for (std::size_t i = 0; i < 44100; ++i)
        ASSERT_EQ(heard[i * 2], heard[i * 2 + 1]) << "mono on both sides";
}

// ---- the real output without a device ------------------------------------------------------

TEST_F(VirtualAudio, TheDeviceOutputFailsCleanlyWithoutASoundDevice) {
    // The dummy driver stands for a machine without sound: it is no device.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    platform::SetAudioOutput(platform::AudioOutput::Device);
    EXPECT_FALSE(BASS_Init(1, 44100, 0, nullptr, nullptr));
    // The variable is cleared right after the failed BASS_Init so that it does not reach the tests
    // that run later in the same process.
    unsetenv("SDL_AUDIODRIVER");
    // After the failed BASS_Init, handle calls and BASS_Stop and BASS_Free fail as they do before
    // any BASS_Init.
    EXPECT_EQ(BASS_ChannelGetPosition(0), ~QWORD{0});
    EXPECT_EQ(BASS_ChannelGetLevel(0), 0u);
    EXPECT_FALSE(BASS_Stop());
    EXPECT_FALSE(BASS_Free());
    // The library is left as if never started: the device-less output still comes up.
    platform::SetAudioOutput(platform::AudioOutput::Deviceless);
    EXPECT_TRUE(BASS_Init(1, 44100, 0, nullptr, nullptr));
}

TEST_F(VirtualAudio, DeviceZeroIsTheNoSoundDevice) {
    platform::SetAudioOutput(platform::AudioOutput::Device);
    // Device 0 is accepted even with the device output selected; the stream's position then
    // advances with the virtual clock, 100 ms giving 17640 bytes.
    ASSERT_TRUE(BASS_Init(0, 44100, 0, nullptr, nullptr));
    soundfiles::WriteWav(Path("tone.wav"), soundfiles::Sine(44100, 2, 1.0, 441, 20000));
    const HSTREAM stream = BASS_StreamCreateFile(FALSE, Path("tone.wav").c_str(), 0, 0, Loop);
    ASSERT_TRUE(BASS_ChannelPlay(stream, FALSE));
    platform::AdvanceClock(100);
    EXPECT_EQ(BASS_ChannelGetPosition(stream), 17640u);
}
