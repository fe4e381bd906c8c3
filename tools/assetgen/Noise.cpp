/*
 * Turns integer hashing into the floats the pictures need. Hash mixes coordinates and seed through
 * multiply and xor-shift rounds, HashUnit keeps its top 24 bits as a value in [0, 1), and Dice
 * steps a linear congruential state and hashes it. ValueNoise interpolates hashed lattice corners
 * with a quintic fade, Fractal sums octaves of it with optional wrapping, and Cellular finds the
 * two nearest jittered points in a 3 x 3 cell neighbourhood.
 */
#include "Noise.h"

#include <cmath>
#include <limits>

std::uint32_t Hash(std::uint32_t X, std::uint32_t Y, std::uint32_t Seed) {
    std::uint32_t h = X * 0x8da6b343u ^ Y * 0xd8163841u ^ Seed * 0xcb1ab31fu;
    h ^= h >> 16;
    h *= 0x7feb352du;
    h ^= h >> 15;
    h *= 0x846ca68bu;
    h ^= h >> 16;
    return h;
}

float HashUnit(std::uint32_t X, std::uint32_t Y, std::uint32_t Seed) {
    // 24 bits fit a float's mantissa exactly, so dividing by 2^24 stays below 1.
    return static_cast<float>(Hash(X, Y, Seed) >> 8) / 16777216.0f;
}

float Dice::Unit() {
    State = State * 1664525u + 1013904223u;
    return static_cast<float>(Hash(State) >> 8) / 16777216.0f;
}

float Dice::Range(float Low, float High) { return Low + (High - Low) * Unit(); }

// % N keeps the result below N even if Unit() * N rounds up to N.
int Dice::Below(int N) { return static_cast<int>(Unit() * static_cast<float>(N)) % N; }

namespace {

std::uint32_t Wrap(int V, int Period) {
    // Wraps negatives onto 0..Period-1, so -1 with period 4 gives 3. Without a period the int is
    // cast unchanged.
    if (Period > 0) V = ((V % Period) + Period) % Period;
    return static_cast<std::uint32_t>(V);
}

// 6t^5 - 15t^4 + 10t^3 has zero slope and curvature at 0 and 1, so cell borders do not show.
float Fade(float T) { return T * T * T * (T * (T * 6 - 15) + 10); }

} // namespace

float ValueNoise(float X, float Y, std::uint32_t Seed, int PeriodX, int PeriodY) {
    const float fx = std::floor(X), fy = std::floor(Y);
    const int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
    const float tx = Fade(X - fx), ty = Fade(Y - fy);
    auto v = [&](int x, int y) { return HashUnit(Wrap(x, PeriodX), Wrap(y, PeriodY), Seed); };
    const float a = v(ix, iy) + (v(ix + 1, iy) - v(ix, iy)) * tx;
    const float b = v(ix, iy + 1) + (v(ix + 1, iy + 1) - v(ix, iy + 1)) * tx;
    return a + (b - a) * ty;
}

float Fractal(float X, float Y, float Frequency, int Octaves, std::uint32_t Seed, bool WrapX, bool WrapY, float Gain) {
    float sum = 0, weight = 1, total = 0, f = Frequency;
    for (int o = 0; o < Octaves; ++o) {
        // The period is the octave's frequency rounded, and frequency doubles each octave.
        // Dividing by the total weight keeps the result in ValueNoise's range; for example, three
        // octaves at Gain 0.5 weigh 1, 0.5 and 0.25 over 1.75.
        const int period = static_cast<int>(std::lround(f));
        sum += weight * ValueNoise(X * f, Y * f, Seed + static_cast<std::uint32_t>(o) * 101u, WrapX ? period : 0,
                                   WrapY ? period : 0);
        total += weight;
        weight *= Gain;
        f *= 2;
    }
    return sum / total;
}

CellHit Cellular(float X, float Y, int Cells, std::uint32_t Seed) {
    const float px = X * static_cast<float>(Cells), py = Y * static_cast<float>(Cells);
    const int cx = static_cast<int>(std::floor(px)), cy = static_cast<int>(std::floor(py));
    // Both distances start at float max, so the first candidate fills F1.
    CellHit hit{std::numeric_limits<float>::max(), std::numeric_limits<float>::max(), 0};
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            // Wrapped indices feed the hashes while unwrapped ones give positions, so points
            // across the seam match those at the opposite edge.
            const std::uint32_t wx = Wrap(cx + dx, Cells), wy = Wrap(cy + dy, Cells);
            const float fx = static_cast<float>(cx + dx) + HashUnit(wx, wy, Seed);
            const float fy = static_cast<float>(cy + dy) + HashUnit(wx, wy, Seed + 7);
            const float d = std::hypot(px - fx, py - fy);
            if (d < hit.F1) {
                hit.F2 = hit.F1;
                hit.F1 = d;
                hit.Id = Hash(wx, wy, Seed + 13);
            } else if (d < hit.F2) {
                hit.F2 = d;
            }
        }
    return hit;
}
