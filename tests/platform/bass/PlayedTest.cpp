// What a channel has played across its loops, however long between two calls, and what such a
// gap costs the device-less output: a seek, not the decoding of everything nobody heard.
#include "BassTestSupport.h"

#include <cstring>
#include <ostream>
#include <vector>

namespace {

// The two sets of flags differ only in BASS_SAMPLE_LOOP: a Loop channel wraps at its file's end,
// and a Once channel stops there.
constexpr DWORD Loop = BASS_SAMPLE_LOOP | BASS_SAMPLE_FX;
constexpr DWORD Once = BASS_SAMPLE_FX;
constexpr DWORD Hour = 3600 * 1000;

enum class Kind { Wav, Ogg, Module };

// In each gap case the played count is read after FirstMs of play, then again after GapMs more,
// and both reads must match the clock.
struct GapCase {
    const char* Name;
    Kind File;
    std::uint32_t Rate; // of the file; the output plays 44.1 kHz
    double Seconds;     // of the file (a module is 1.28 s)
    DWORD FirstMs;      // read once here,
    DWORD GapMs;        // then again this much later
};

void PrintTo(const GapCase& c, std::ostream* out) {
    *out << c.Name;
}

class ReadGap : public VirtualAudio, public ::testing::WithParamInterface<GapCase> {
protected:
    // Every kind is written under the same extensionless name; a module ignores the tone and is
    // loaded as music, and everything else is loaded as a stream.
    DWORD Open(const GapCase& c, DWORD flags) {
        const soundfiles::Sound tone = soundfiles::Sine(c.Rate, 2, c.Seconds, 441, 12000);
        if (c.File == Kind::Wav) soundfiles::WriteWav(Path("music"), tone);
        if (c.File == Kind::Ogg) soundfiles::WriteOggVorbis(Path("music"), tone);
        if (c.File == Kind::Module) {
            soundfiles::WriteModule(Path("music"));
            return BASS_MusicLoad(FALSE, Path("music").c_str(), 0, 0, flags, 0);
        }
        return BASS_StreamCreateFile(FALSE, Path("music").c_str(), 0, 0, flags);
    }
};

// Bytes of 16-bit stereo at `rate` in `ms`.
QWORD Bytes(std::uint32_t rate, QWORD ms) {
    // The product is cut to whole frames before the times four, so the result is a multiple of 4:
    // 10 ms at 44100 Hz gives 441 frames, 1764 bytes.
    return ms * rate / 1000 * 4;
}

} // namespace

TEST_P(ReadGap, LosesNoLoop) {
    const GapCase& c = GetParam();
    ASSERT_TRUE(BASS_Init(1, 44100, 0, nullptr, nullptr));
    const DWORD music = Open(c, Loop);
    ASSERT_NE(music, 0u);
    ASSERT_TRUE(BASS_ChannelPlay(music, FALSE));
    EXPECT_EQ(platform::ChannelPlayedBytes(music), 0u);
    platform::AdvanceClock(c.FirstMs);
    EXPECT_EQ(platform::ChannelPlayedBytes(music), Bytes(c.Rate, c.FirstMs));
    platform::AdvanceClock(c.GapMs); // a stopped process, a minimised window

    const QWORD played = platform::ChannelPlayedBytes(music);
    const QWORD length = BASS_ChannelGetLength(music);
    // A resampled file's skipped stretch is rounded to its own frames once more.
    const QWORD slack = c.Rate == 44100 ? 0 : 4;
    EXPECT_NEAR(static_cast<double>(played), static_cast<double>(Bytes(c.Rate, c.FirstMs + c.GapMs)),
                static_cast<double>(slack));
    // For the first case 11,000 ms give 1,940,400 bytes; modulo the 705,600-byte file that is
    // 529,200, three seconds into its third pass.
    EXPECT_EQ(BASS_ChannelGetPosition(music), played % length) << "the position still wraps";
    // The low word is the left channel's level; the tone's amplitude is 12000, so anything above
    // 5000 means it still sounds after the gap.
    EXPECT_GT(BASS_ChannelGetLevel(music) & 0xFFFF, 5000u) << "and plays on";
    platform::AdvanceClock(100);
    EXPECT_NEAR(static_cast<double>(platform::ChannelPlayedBytes(music)),
                static_cast<double>(Bytes(c.Rate, c.FirstMs + c.GapMs + 100)), static_cast<double>(slack));
}

// The cases cross the file's end once (7,100 ms of a 4 s file, 1,600 ms of a 1 s file) or many
// times, for a wave, an Ogg file, a module and a 48 kHz file.
INSTANTIATE_TEST_SUITE_P(
    Files, ReadGap,
    ::testing::Values(GapCase{"FourSecondsOfWavAndTenSeconds", Kind::Wav, 44100, 4.0, 1000, 10000},
                      GapCase{"FourSecondsOfOggAndTenSeconds", Kind::Ogg, 44100, 4.0, 1000, 10000},
                      GapCase{"FourSecondsOfOggAnd170Seconds", Kind::Ogg, 44100, 4.0, 2500, 170000},
                      GapCase{"JustLongerThanTheMusic", Kind::Wav, 44100, 4.0, 3000, 4100},
                      GapCase{"ShorterThanASecondAcrossTheWrap", Kind::Wav, 44100, 1.0, 700, 900},
                      GapCase{"AModuleAndTenSeconds", Kind::Module, 44100, 1.28, 1000, 10000},
                      GapCase{"ResampledAnd170Seconds", Kind::Wav, 48000, 4.0, 1000, 170000}),
    [](const auto& info) { return std::string(info.param.Name); });

// Read every 10 ms, the quarter-second file plays eight passes in two seconds; at 260 ms the count
// is 45,864 bytes and the position 45,864 mod 44,100 = 1,764.
TEST_F(VirtualAudio, PlayedCountsEveryLoopWhenReadEveryFrame) {
    ASSERT_TRUE(BASS_Init(1, 44100, 0, nullptr, nullptr));
    soundfiles::WriteWav(Path("short.wav"), soundfiles::Sine(44100, 2, 0.25, 441, 12000));
    const DWORD music = BASS_StreamCreateFile(FALSE, Path("short.wav").c_str(), 0, 0, Loop);
    ASSERT_TRUE(BASS_ChannelPlay(music, FALSE));
    for (DWORD ms = 10; ms <= 2000; ms += 10) {
        platform::AdvanceClock(10);
        ASSERT_EQ(platform::ChannelPlayedBytes(music), Bytes(44100, ms)) << ms;
        ASSERT_EQ(BASS_ChannelGetPosition(music), Bytes(44100, ms) % 44100) << ms;
    }
}

TEST_F(VirtualAudio, PlayedStartsAgainWhereTheChannelIsPlaced) {
    ASSERT_TRUE(BASS_Init(1, 44100, 0, nullptr, nullptr));
    soundfiles::WriteWav(Path("one.wav"), soundfiles::Sine(44100, 2, 1.0, 441, 12000));
    const DWORD music = BASS_StreamCreateFile(FALSE, Path("one.wav").c_str(), 0, 0, Loop);
    ASSERT_TRUE(BASS_ChannelPlay(music, FALSE));
    platform::AdvanceClock(2500);
    // Placing the channel sets the played count to the new position, dropping the 2.5 s already
    // played.
    ASSERT_TRUE(BASS_ChannelSetPosition(music, 88200));
    EXPECT_EQ(platform::ChannelPlayedBytes(music), 88200u);
    platform::AdvanceClock(1000);
    EXPECT_EQ(platform::ChannelPlayedBytes(music), 88200u + 176400u);
    ASSERT_TRUE(BASS_ChannelPlay(music, TRUE));
    EXPECT_EQ(platform::ChannelPlayedBytes(music), 0u) << "restart";
    // A zero handle and an unknown handle both give all ones rather than a count.
    EXPECT_EQ(platform::ChannelPlayedBytes(0), ~QWORD{0});
    EXPECT_EQ(platform::ChannelPlayedBytes(0x12345), ~QWORD{0});
}

// ---- a long gap without a sound sink ----------------------------------------------------------

TEST_F(VirtualAudio, AnHoursPauseIsPassedOverNotDecoded) {
    ASSERT_TRUE(BASS_Init(1, 44100, 0, nullptr, nullptr));
    soundfiles::WriteOggVorbis(Path("music.ogg"), soundfiles::Sine(44100, 2, 4.0, 441, 12000));
    const DWORD music = BASS_StreamCreateFile(FALSE, Path("music.ogg").c_str(), 0, 0, Loop);
    ASSERT_TRUE(BASS_ChannelPlay(music, FALSE));
    platform::AdvanceClock(1000);
    ASSERT_EQ(BASS_ChannelGetPosition(music), 176400u);
    // The counts are zeroed here so the check below sees only what the hour cost.
    platform::ResetBassCallCounts();
    platform::AdvanceClock(Hour);

    EXPECT_EQ(platform::ChannelPlayedBytes(music), Bytes(44100, Hour + 1000));
    // The hour is a whole number of passes of the 4 s file, so the position lands back at 176,400,
    // one second in.
    EXPECT_EQ(BASS_ChannelGetPosition(music), Bytes(44100, Hour + 1000) % 705600);
    EXPECT_GT(BASS_ChannelGetLevel(music) & 0xFFFF, 5000u) << "the end of the pause is played";
    // Only its end and what is decoded ahead: well under a second of the hour.
    EXPECT_LT(platform::GetBassCallCounts().FramesDecoded, 44100u);
}

TEST_F(VirtualAudio, AFileThatEndsDuringTheGapHasEndedAfterIt) {
    ASSERT_TRUE(BASS_Init(1, 44100, 0, nullptr, nullptr));
    soundfiles::WriteWav(Path("half.wav"), soundfiles::Sine(44100, 2, 0.5, 441, 12000));
    const DWORD once = BASS_StreamCreateFile(FALSE, Path("half.wav").c_str(), 0, 0, Once);
    const DWORD idle = BASS_StreamCreateFile(FALSE, Path("half.wav").c_str(), 0, 0, Loop);
    // The half-second once stream ends at 22,050 frames, 88,200 bytes, and stays there silent
    // across the hour, while the loop stream that was never played stays at zero.
    ASSERT_TRUE(BASS_ChannelPlay(once, FALSE));
    platform::AdvanceClock(200);
    platform::ResetBassCallCounts();
    platform::AdvanceClock(Hour);
    EXPECT_EQ(BASS_ChannelGetPosition(once), 88200u);
    EXPECT_EQ(platform::ChannelPlayedBytes(once), 88200u);
    EXPECT_EQ(BASS_ChannelGetLevel(once), 0u);
    EXPECT_EQ(BASS_ChannelGetPosition(idle), 0u) << "never played";
    EXPECT_EQ(platform::ChannelPlayedBytes(idle), 0u);
    EXPECT_LT(platform::GetBassCallCounts().FramesDecoded, 44100u);
    // Playing an ended stream starts it from the beginning: 100 ms later it is 4,410 frames,
    // 17,640 bytes in.
    ASSERT_TRUE(BASS_ChannelPlay(once, FALSE));
    platform::AdvanceClock(100);
    EXPECT_EQ(BASS_ChannelGetPosition(once), 17640u) << "played again from its start";
}

namespace {
// A caller's stream whose samples count up, so what was skipped and what comes after shows.
DWORD CountingSamples(HSTREAM, void* buffer, DWORD length, void* user) {
    // next counts frames across calls; both channels get next % 30000 + 1, from 1 to 30000, so no
    // sample is zero and each sample tells its frame modulo 30000.
    auto& next = *static_cast<std::uint32_t*>(user);
    auto* samples = static_cast<std::int16_t*>(buffer);
    for (DWORD i = 0; i < length / 4; ++i, ++next) {
        samples[i * 2] = static_cast<std::int16_t>(next % 30000 + 1);
        samples[i * 2 + 1] = static_cast<std::int16_t>(next % 30000 + 1);
    }
    return length / 4 * 4;
}

// Hands what the output plays to `heard` until it goes out of scope.
class Listening {
public:
    // The sink keeps a reference to heard, so heard must outlive this object; the destructor
    // clears the sink so it is not called afterwards.
    explicit Listening(std::vector<std::int16_t>& heard) {
        platform::SetSoundSink([&heard](const std::int16_t* samples, std::size_t frames) {
            heard.insert(heard.end(), samples, samples + frames * 2);
        });
    }
    ~Listening() { platform::SetSoundSink(nullptr); }
    Listening(const Listening&) = delete;
    Listening& operator=(const Listening&) = delete;
};
} // namespace

TEST_F(VirtualAudio, ACallersStreamIsAskedForTheSkippedSamplesInOrder) {
    ASSERT_TRUE(BASS_Init(1, 44100, 0, nullptr, nullptr));
    std::uint32_t next = 0;
    // The minute skipped below must be asked of CountingSamples frame after frame; had any frames
    // been passed over, the sample heard afterwards would not match the count.
    const DWORD stream = BASS_StreamCreate(44100, 2, 0, CountingSamples, &next);
    ASSERT_TRUE(BASS_ChannelPlay(stream, FALSE));
    platform::AdvanceClock(1000);
    platform::AdvanceClock(60000);
    EXPECT_EQ(BASS_ChannelGetPosition(stream), Bytes(44100, 61000));
    EXPECT_EQ(platform::ChannelPlayedBytes(stream), Bytes(44100, 61000));
    // The sample heard now is the one the function wrote for this moment.
    std::vector<std::int16_t> heard;
    const Listening listening(heard);
    platform::AdvanceClock(10);
    platform::PumpAudio();
    ASSERT_EQ(heard.size(), 441u * 2);
    // 61,000 ms are 2,690,100 frames, and 2,690,100 % 30000 + 1 is 20,101, the first sample of the
    // 441 frames heard.
    EXPECT_EQ(heard[0], static_cast<std::int16_t>(61000u * 44100 / 1000 % 30000 + 1));
}

// A capture hears everything: with a sound sink, a gap is played in full, sample for sample.
TEST_F(VirtualAudio, WithASoundSinkAGapIsPlayedInFull) {
    // The sink is in place before BASS_Init, and heard is cleared once play has started, so only
    // the five seconds of the gap are compared.
    std::vector<std::int16_t> heard;
    const Listening listening(heard);
    ASSERT_TRUE(BASS_Init(1, 44100, 0, nullptr, nullptr));
    const soundfiles::Sound tone = soundfiles::Sine(44100, 2, 1.0, 441, 12000);
    soundfiles::WriteWav(Path("one.wav"), tone);
    const DWORD music = BASS_StreamCreateFile(FALSE, Path("one.wav").c_str(), 0, 0, Loop);
    ASSERT_TRUE(BASS_ChannelPlay(music, FALSE));
    heard.clear();
    platform::ResetBassCallCounts();
    platform::AdvanceClock(5000);
    EXPECT_EQ(platform::ChannelPlayedBytes(music), Bytes(44100, 5000));
    // With a sink, the whole gap is decoded rather than passed over: at least 220,500 frames.
    EXPECT_GE(platform::GetBassCallCounts().FramesDecoded, 5u * 44100);
    ASSERT_EQ(heard.size(), 5u * 44100 * 2);
    // Every 997th sample is checked against the looped tone, whose 88,200 samples are one second
    // of stereo.
    for (std::size_t i = 0; i < heard.size(); i += 997)
        ASSERT_EQ(heard[i], tone.Samples[i % tone.Samples.size()]) << i;
}
