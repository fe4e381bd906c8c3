// Texel conversion and mip filtering, against their per-channel definitions.
#include "d3dx/TexelFormat.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Fills Count texels with a linear congruential sequence; each step multiplies and adds in 32-bit
// unsigned arithmetic, so it wraps modulo 2^32 and the same Seed always gives the same texels.
std::vector<std::uint32_t> Noise(std::size_t Count, std::uint32_t Seed) {
    std::vector<std::uint32_t> Texels(Count);
    for (std::uint32_t& T : Texels) {
        Seed = Seed * 1664525u + 1013904223u;
        T = Seed;
    }
    // The extremes, where a carry between channels would show.
    if (Count > 1) Texels[0] = 0xFFFFFFFFu, Texels[1] = 0xFEFFFEFFu;
    return Texels;
}

// Extracts the 8-bit channel that starts at bit Shift; the tests step Shift by 8 from 0 to 24.
std::uint32_t Channel(std::uint32_t T, int Shift) {
    return (T >> Shift) & 0xFF;
}

} // namespace

TEST(BoxFilterHalf, EveryChannelIsTheRoundedMeanOfItsBlock) {
    // Odd sides leave a last row or column that no output texel reads (7 halves to 3, reading
    // columns 0 to 5), and a side of 1 still halves to 1.
    const struct { UINT Width, Height; } Sizes[] = {{256, 512}, {7, 5}, {1, 9}, {9, 1}, {1, 1}, {2, 2}};
    for (const auto& Size : Sizes) {
        const std::string Name = std::to_string(Size.Width) + "x" + std::to_string(Size.Height);
        const std::vector<std::uint32_t> Pixels = Noise(std::size_t(Size.Width) * Size.Height, Size.Width);
        // All white blocks too: the largest sums.
        for (const auto& Source : {Pixels, std::vector<std::uint32_t>(Pixels.size(), 0xFFFFFFFFu)}) {
            UINT HalfWidth = 0, HalfHeight = 0;
            const std::vector<std::uint32_t> Half =
                d3dx::BoxFilterHalf(Source, Size.Width, Size.Height, HalfWidth, HalfHeight);
            ASSERT_EQ(HalfWidth, std::max(1u, Size.Width / 2)) << Name;
            ASSERT_EQ(HalfHeight, std::max(1u, Size.Height / 2)) << Name;
            for (UINT Y = 0; Y < HalfHeight; ++Y)
                for (UINT X = 0; X < HalfWidth; ++X) {
                    // Clamping to the last column means a one-texel-wide source counts its single
                    // column twice: with Width 1 both X0 and X1 are 0.
                    const UINT X0 = std::min(2 * X, Size.Width - 1), X1 = std::min(2 * X + 1, Size.Width - 1);
                    const UINT Y0 = std::min(2 * Y, Size.Height - 1),
                               Y1 = std::min(2 * Y + 1, Size.Height - 1);
                    std::uint32_t Expected = 0;
                    for (int Shift = 0; Shift < 32; Shift += 8) {
                        const std::uint32_t Sum = Channel(Source[Y0 * Size.Width + X0], Shift) +
                                                  Channel(Source[Y0 * Size.Width + X1], Shift) +
                                                  Channel(Source[Y1 * Size.Width + X0], Shift) +
                                                  Channel(Source[Y1 * Size.Width + X1], Shift);
                        // Adding 2 before dividing by 4 rounds to nearest: channels 1, 2, 2, 2 sum
                        // to 7 and give 9 / 4 = 2; four 255s sum to 1020 and give 255, so no
                        // channel spills into the next.
                        Expected |= ((Sum + 2) / 4) << Shift;
                    }
                    ASSERT_EQ(Half[Y * HalfWidth + X], Expected) << Name << " at " << X << "," << Y;
                }
        }
    }
}

TEST(EncodeRow, ThirtyTwoBitFormatsKeepOrForceAlpha) {
    const std::vector<std::uint32_t> Row = Noise(333, 9);
    const struct {
        D3DFORMAT Format;
        std::uint32_t AlphaOr;
    } Cases[] = {{D3DFMT_A8R8G8B8, 0}, {D3DFMT_X8R8G8B8, 0xFF000000u}};
    for (const auto& Case : Cases) {
        // The one extra byte, set to 0xAB, is a sentinel checked after the loop for writes past
        // Row.size() * 4 bytes.
        std::vector<std::uint8_t> Out(Row.size() * 4 + 1, 0xAB);
        d3dx::EncodeRow(Case.Format, Row.data(), Row.size(), Out.data());
        for (std::size_t I = 0; I < Row.size(); ++I) {
            std::uint32_t Value = 0;
            std::memcpy(&Value, Out.data() + 4 * I, 4);
            ASSERT_EQ(Value, Row[I] | Case.AlphaOr) << Case.Format << " texel " << I;
        }
        EXPECT_EQ(Out.back(), 0xAB) << "nothing written past the row";
    }
}
