// Deterministic noise for the pictures: an integer hash, value noise and fractal sums that can
// wrap (textures laid around cylinders must meet themselves at u = 0 and 1), and cellular noise.
#pragma once

#include <cstdint>

std::uint32_t Hash(std::uint32_t X, std::uint32_t Y = 0, std::uint32_t Seed = 0);
float HashUnit(std::uint32_t X, std::uint32_t Y = 0, std::uint32_t Seed = 0); // 0 <= v < 1

// A small sequential generator for placing things (petals, blades, specks).
class Dice {
public:
    explicit Dice(std::uint32_t Seed) : State(Seed * 2654435761u + 1) {}
    float Unit();                        // 0 <= v < 1
    float Range(float Low, float High);  // Low <= v < High
    int Below(int N);                    // 0 .. N - 1

private:
    std::uint32_t State;
};

// Value noise on a lattice of cell size 1 in (X, Y); PeriodX / PeriodY > 0 wrap the lattice.
float ValueNoise(float X, float Y, std::uint32_t Seed, int PeriodX = 0, int PeriodY = 0);
// Octaves of value noise, result roughly 0..1. Frequency is in lattice cells per unit of X and Y;
// with PeriodX > 0, X runs over 0..1 and the sum wraps there (likewise Y).
float Fractal(float X, float Y, float Frequency, int Octaves, std::uint32_t Seed, bool WrapX = false,
              bool WrapY = false, float Gain = 0.5f);

struct CellHit {
    float F1 = 0, F2 = 0;  // distances to the nearest and second nearest feature point
    std::uint32_t Id = 0;  // hash of the nearest point's cell
};
// Cellular noise with one feature point per cell; Cells per unit of X and Y, wrapping in both.
CellHit Cellular(float X, float Y, int Cells, std::uint32_t Seed);
