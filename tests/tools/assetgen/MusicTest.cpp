// The music decodes to the show's length and carries its timing: the level jumps at the drop,
// the loud stretch swings with the beat within the range the wires expect, the break is quiet
// on the left, every cue lands on an audible event, and nothing clips.
#include <vorbis/vorbisfile.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr int Rate = 44100;
constexpr double Drop = 14100000.0 / 176400.0;

struct Decoded {
    int Channels = 0;
    long Rate = 0;
    std::vector<std::int16_t> Samples; // interleaved
    std::size_t Frames() const { return Samples.size() / 2; }
    int Left(std::size_t I) const { return Samples[I * 2]; }
    int Right(std::size_t I) const { return Samples[I * 2 + 1]; }
};

const Decoded& Music() {
    static const Decoded decoded = [] {
        Decoded d;
        OggVorbis_File file;
        const std::string path = std::string(QUEN_ASSET_DIR) + "/Quenmere.ogg";
        if (ov_fopen(path.c_str(), &file) != 0) return d;
        const vorbis_info* info = ov_info(&file, -1);
        d.Channels = info->channels;
        d.Rate = info->rate;
        char buffer[16384];
        int section = 0;
        for (long n; (n = ov_read(&file, buffer, sizeof buffer, 0, 2, 1, &section)) > 0;) {
            const auto* s = reinterpret_cast<const std::int16_t*>(buffer);
            d.Samples.insert(d.Samples.end(), s, s + n / 2);
        }
        ov_clear(&file);
        return d;
    }();
    return decoded;
}

std::size_t At(double Seconds) { return static_cast<std::size_t>(std::llround(Seconds * Rate)); }

// The player's level: the left channel's peak over 20 ms.
int LeftPeak(std::size_t From) {
    int peak = 0;
    for (std::size_t i = From; i < From + Rate / 50 && i < Music().Frames(); ++i) peak = std::max(peak, std::abs(Music().Left(i)));
    return peak;
}

double Rms(double From, double To) {
    double sum = 0;
    for (std::size_t i = At(From); i < At(To); ++i) sum += double(Music().Left(i)) * Music().Left(i) + double(Music().Right(i)) * Music().Right(i);
    return std::sqrt(sum / (2.0 * static_cast<double>(At(To) - At(From))));
}

// Energy of the sound's change from sample to sample: attacks stand out from held notes.
double Attack(double From, double To) {
    double sum = 0;
    for (std::size_t i = At(From); i < At(To); ++i) {
        const double l = Music().Left(i) - Music().Left(i - 1), r = Music().Right(i) - Music().Right(i - 1);
        sum += l * l + r * r;
    }
    return sum / static_cast<double>(At(To) - At(From));
}

TEST(MusicTest, IsStereoAt44100AndAsLongAsTheShow) {
    ASSERT_EQ(Music().Channels, 2);
    EXPECT_EQ(Music().Rate, Rate);
    const double seconds = static_cast<double>(Music().Frames()) / Rate;
    EXPECT_GE(seconds, 165.0);
    EXPECT_LE(seconds, 170.0);
}

TEST(MusicTest, NeverClipsAndEndsInSilence) {
    int peak = 0;
    for (std::int16_t s : Music().Samples) peak = std::max(peak, std::abs(int(s)));
    EXPECT_LT(peak, 30934); // -0.5 dBFS
    EXPECT_LT(Rms(Music().Frames() / double(Rate) - 4.0, Music().Frames() / double(Rate)), 2.0); // loops cleanly
}

TEST(MusicTest, LevelJumpsAtTheDrop) {
    EXPECT_GT(Rms(Drop, Drop + 0.4), 2.0 * Rms(Drop - 0.5, Drop - 0.1));
    EXPECT_GT(LeftPeak(At(Drop)), 24000);
}

TEST(MusicTest, LoudStretchSwingsWithTheBeatWithinTheWiresRange) {
    int low = 40000, high = 0;
    for (double beat = Drop + 0.5; beat < 107.2; beat += 0.5) {
        int beatHigh = 0, beatLow = 40000;
        for (std::size_t w = At(beat); w + Rate / 50 <= At(beat + 0.5); w += Rate / 50) {
            const int p = LeftPeak(w);
            beatHigh = std::max(beatHigh, p);
            beatLow = std::min(beatLow, p);
            EXPECT_GE(p, 6000) << "at " << double(w) / Rate;
            EXPECT_LE(p, 31000) << "at " << double(w) / Rate;
        }
        EXPECT_GE(beatHigh, 22000) << "beat at " << beat;
        EXPECT_LE(beatLow, 14000) << "beat at " << beat;
        low = std::min(low, beatLow);
        high = std::max(high, beatHigh);
    }
    EXPECT_LT(low, 10000);
    EXPECT_GT(high, 27000);
}

TEST(MusicTest, LeftChannelRestsInTheBreak) {
    for (std::size_t w = At(109.7); w + Rate / 50 <= At(110.0); w += Rate / 100) EXPECT_LT(LeftPeak(w), 500) << double(w) / Rate;
}

TEST(MusicTest, EveryCueLandsOnAnAudibleEvent) {
    const std::uint32_t cues[] = {100000,   2650000,  3560000,  4000000,  4400000,  4850000,  5280000,  6200000,
                                  7050000,  7500000,  7940000,  8420000,  8820000,  9700000,  10580000, 11000000,
                                  11450000, 11920000, 12340000, 13250000, 14100000, 14370000, 14720000, 15080000,
                                  15440000, 15870000, 16220000, 16490000, 16930000, 17650000, 18340000, 18500000,
                                  19000000, 19400000, 19800000, 5780000,  21000000};
    for (std::uint32_t bytes : cues) {
        const double t = bytes / 176400.0;
        // Something starts within 20 ms of the cue: the change energy around it clearly exceeds
        // that of the moments before.
        EXPECT_GT(Attack(t - 0.02, t + 0.025), 2.0 * Attack(t - 0.075, t - 0.035)) << "cue at " << t << " s";
    }
}

} // namespace
