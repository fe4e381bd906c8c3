// Music at other rates than the output's: positions stay exact, and the sound is what the
// resampler documents for SoX's high quality (flat to 20 kHz at 44.1 kHz, 20-bit precision).
#include "BassTestSupport.h"

#include <cmath>
#include <numbers>
#include <ostream>
#include <vector>

namespace {

constexpr DWORD Loop = BASS_SAMPLE_LOOP | BASS_SAMPLE_FX;
constexpr DWORD Once = BASS_SAMPLE_FX;

class Resampled : public VirtualAudio {
protected:
    void SetUp() override {
        VirtualAudio::SetUp();
        platform::SetSoundSink([this](const std::int16_t* samples, std::size_t frames) {
            Heard.insert(Heard.end(), samples, samples + frames * 2);
        });
        ASSERT_TRUE(BASS_Init(1, 44100, 0, nullptr, nullptr));
    }
    HSTREAM Open(const soundfiles::Sound& sound, DWORD flags) {
        soundfiles::WriteWav(Path("tone.wav"), sound);
        return BASS_StreamCreateFile(FALSE, Path("tone.wav").c_str(), 0, 0, flags);
    }
    std::vector<std::int16_t> Heard;
};

// Magnitude of the integer frequency `hertz` in one second of the left channel from `first`,
// relative to full scale (a sine of amplitude A gives A / 32768).
double Magnitude(const std::vector<std::int16_t>& stereo, std::size_t first, double hertz) {
    const double w = 2 * std::numbers::pi * hertz / 44100;
    const double coefficient = 2 * std::cos(w);
    double s1 = 0, s2 = 0;
    for (std::size_t i = 0; i < 44100; ++i) {
        const double s0 = stereo[(first + i) * 2] + coefficient * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    const double power = s1 * s1 + s2 * s2 - coefficient * s1 * s2;
    return 2 * std::sqrt(std::max(power, 0.0)) / 44100 / 32768;
}

double Decibels(double ratio) {
    return 20 * std::log10(std::max(ratio, 1e-12));
}

// Where a tone of `hertz` at `rate` has its images (rate multiples either side) and aliases
// (folded at the output's Nyquist frequency).
std::vector<double> Spurious(double rate, double hertz) {
    std::vector<double> at;
    for (int k = 1; k <= 3; ++k)
        for (const double image : {k * rate - hertz, k * rate + hertz}) {
            double folded = std::fmod(image, 44100);
            if (folded > 22050) folded = 44100 - folded;
            if (std::abs(folded - hertz) > 2 && folded > 2 && folded < 22048) at.push_back(folded);
        }
    return at;
}

} // namespace

TEST_F(Resampled, PositionFollowsTheSourceFramesAtEveryOutputFrame) {
    const HSTREAM stream = Open(soundfiles::Sine(48000, 2, 2.0, 441, 10000), Loop);
    ASSERT_TRUE(BASS_ChannelPlay(stream, FALSE));
    // Frame k of a 60 fps show starts at floor(k * 1000 / 60) ms; the position is the source
    // frame floor(output frames x 48000 / 44100), in 4-byte frames.
    for (int k = 1; k <= 60; ++k) {
        platform::SetVirtualTime(100000 + static_cast<DWORD>(k * 1000 / 60));
        const QWORD output = QWORD{k * 1000u / 60u} * 44100 / 1000;
        ASSERT_EQ(BASS_ChannelGetPosition(stream), output * 48000 / 44100 * 4) << "frame " << k;
    }
}

struct EndCase {
    std::uint32_t Rate;
    DWORD Flags;
    DWORD PlayedMs;
    QWORD Expected;
};

void PrintTo(const EndCase& c, std::ostream* out) {
    *out << c.Rate << " Hz " << ((c.Flags & BASS_SAMPLE_LOOP) ? "looping " : "once ") << c.PlayedMs << " ms";
}

class ResampledEnd : public Resampled, public ::testing::WithParamInterface<EndCase> {};

TEST_P(ResampledEnd, LoopsAtTheFilesEndOrStopsThere) {
    const EndCase& c = GetParam();
    const HSTREAM stream = Open(soundfiles::Sine(c.Rate, 2, 0.5, 441, 20000), c.Flags);
    ASSERT_TRUE(BASS_ChannelPlay(stream, FALSE));
    platform::AdvanceClock(c.PlayedMs);
    EXPECT_EQ(BASS_ChannelGetPosition(stream), c.Expected);
    EXPECT_EQ(BASS_ChannelGetLevel(stream) != 0, (c.Flags & BASS_SAMPLE_LOOP) != 0);
}

INSTANTIATE_TEST_SUITE_P(Files, ResampledEnd,
                         ::testing::Values(
                             // 600 ms: 26,460 output frames, 28,800 source frames, 4,800 past the loop.
                             EndCase{48000, Loop, 600, 4800 * 4},
                             // 600 ms: 26,460 output frames, 13,230 source frames, 2,205 past the loop.
                             EndCase{22050, Loop, 600, 2205 * 4}, EndCase{48000, Once, 700, 24000 * 4},
                             EndCase{22050, Once, 700, 11025 * 4}));

TEST_F(Resampled, AnEndingStreamPlaysItsWholeSound) {
    // 0.5 s at 48 kHz is 22,050 output frames: the resampler's delay loses none at the end.
    const HSTREAM stream = Open(soundfiles::Sine(48000, 2, 0.5, 441, 20000), Once);
    ASSERT_TRUE(BASS_ChannelPlay(stream, FALSE));
    platform::AdvanceClock(1000);
    platform::PumpAudio();
    ASSERT_EQ(Heard.size(), std::size_t{44100} * 2);
    std::size_t last = 0;
    for (std::size_t i = 0; i < 44100; ++i)
        if (std::abs(Heard[i * 2]) > 200) last = i;
    EXPECT_NEAR(static_cast<double>(last), 22050, 30);
}

struct ToneCase {
    std::uint32_t Rate;
    double Hertz;
};

void PrintTo(const ToneCase& c, std::ostream* out) {
    *out << c.Hertz << " Hz at " << c.Rate << " Hz";
}

class ResampledTone : public Resampled, public ::testing::WithParamInterface<ToneCase> {};

// The library's SoX engine at its defaults promises the whole band to 20 kHz at 44.1 kHz (its
// 0 dB point at 91 % of the lower Nyquist frequency) and 20-bit precision, which is more than
// the 16-bit output can show: every image and alias lies at the noise of 16-bit rounding.
// (Linear interpolation gave -3.9 dB at 16 .. 22 kHz and images at -18 .. -30 dB.)
TEST_P(ResampledTone, KeepsThePassbandAndRejectsImagesAndAliases) {
    const ToneCase& c = GetParam();
    const HSTREAM stream = Open(soundfiles::Sine(c.Rate, 2, 2.5, c.Hertz, 16384), Once);
    ASSERT_TRUE(BASS_ChannelPlay(stream, FALSE));
    platform::AdvanceClock(2000);
    platform::PumpAudio();
    ASSERT_EQ(Heard.size(), std::size_t{88200} * 2);
    const double reference = 16384.0 / 32768;
    const double nyquist = std::min<double>(c.Rate, 44100) / 2;
    // The second second: well away from the start.
    const double tone = Decibels(Magnitude(Heard, 44100, c.Hertz) / reference);
    if (c.Hertz <= 0.91 * nyquist) {
        EXPECT_NEAR(tone, 0, 0.05) << "in the passband";
    } else if (c.Hertz > 22050) {
        double folded = 44100 - c.Hertz;
        EXPECT_LT(Decibels(Magnitude(Heard, 44100, folded) / reference), -90)
            << "alias at " << folded << " Hz";
    }
    for (const double at : Spurious(c.Rate, c.Hertz))
        EXPECT_LT(Decibels(Magnitude(Heard, 44100, at) / reference), -90) << "image at " << at << " Hz";
}

INSTANTIATE_TEST_SUITE_P(
    Tones, ResampledTone,
    ::testing::Values(ToneCase{48000, 1000}, ToneCase{48000, 10000}, ToneCase{48000, 16000},
                      ToneCase{48000, 20000}, ToneCase{48000, 23000}, ToneCase{32000, 5000},
                      ToneCase{32000, 14000}, ToneCase{22050, 1000}, ToneCase{22050, 10000},
                      ToneCase{96000, 19000}, ToneCase{96000, 30000}),
    [](const auto& info) {
        return std::to_string(info.param.Rate) + "_" + std::to_string(static_cast<int>(info.param.Hertz));
    });
