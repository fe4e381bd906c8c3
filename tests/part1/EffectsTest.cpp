// The effects of the second half, each driven directly with the clock it reads.
#include "PartOneFixture.h"

#include "d3dx/d3dx9math.h"
#include "engine/kreGlobals.h"
#include "production/qmGlobals.h"

#include <cmath>
#include <cstring>
#include <string>

namespace {

using PartOneEffects = PartOneFixture;

// One amplitude case: the music level fed to WireAmplitude and the value it must give.
struct LevelCase {
    std::uint32_t Level;
    float Amplitude;
};

class PartOneWireLevel : public ::testing::TestWithParam<LevelCase> {};

TEST_P(PartOneWireLevel, GivesTheAmplitude) {
    EXPECT_NEAR(WireAmplitude(GetParam().Level), GetParam().Amplitude, 1e-4);
}

// The levels bracket the cut at 5000: 4999 gives almost 0.3 while 5000 gives 0, and 500 and 6400
// also give 0.
INSTANTIATE_TEST_SUITE_P(Levels, PartOneWireLevel,
                         ::testing::Values(LevelCase{0, 0}, LevelCase{500, 0}, LevelCase{2000, 0.1f},
                                           LevelCase{4999, 0.29993f}, LevelCase{5000, 0}, LevelCase{6400, 0},
                                           LevelCase{8000, 0.06667f}, LevelCase{32768, 1.09867f}),
                         [](const auto& Info) { return std::string("Level").append(std::to_string(Info.param.Level)); });

// Locks the whole buffer (offset and size 0) and copies WireVertexCount vertices out, so a
// snapshot stays fixed across later refills and two snapshots can be subtracted.
std::vector<TModelVertex> WireVertices() {
    std::vector<TModelVertex> Out(WireVertexCount);
    void* Data = nullptr;
    EXPECT_EQ(Wire->VertexBuffer->Lock(0, 0, &Data, 0), D3D_OK);
    std::memcpy(Out.data(), Data, Out.size() * sizeof(TModelVertex));
    Wire->VertexBuffer->Unlock();
    return Out;
}

TEST_F(PartOneEffects, TheWireIsBuiltWithItsPlainSag) {
    const auto V = WireVertices();
    // A PrimitiveCount of 998 goes with the 1000 vertices that V[999] shows.
    EXPECT_EQ(Wire->PrimitiveCount, 998);
    EXPECT_FLOAT_EQ(V[0].X, -7);
    // The first two X values fix the step at 0.14.
    EXPECT_FLOAT_EQ(V[1].X, -6.86f);
    EXPECT_NEAR(V[999].X, 7, 1e-5);
    // Vertex 10·50 + 2·0 is ring 50 at place j = 0: the middle of the span, sagging 0.4.
    EXPECT_NEAR(V[500].Y, -0.4, 1e-6);
    EXPECT_NEAR(V[500].Z, 0.025, 1e-7);
    EXPECT_FLOAT_EQ(V[500].NZ, 1);
    EXPECT_FLOAT_EQ(V[502].U, 0.75f);
    EXPECT_FLOAT_EQ(V[500].V, 1);
    EXPECT_FLOAT_EQ(V[501].V, 0);
}

// The fixture leaves WirePhase at π, so the first loud refill carries it past π and wraps it to 0
// rather than to π + 0.2.
TEST_F(PartOneEffects, TheWirePhaseWrapsOnTheFirstLoudRefill) {
    EXPECT_FLOAT_EQ(WirePhase, 3.1415927f);
    ScriptLevel = 0;
    RefillWire(Wire.get());
    EXPECT_FLOAT_EQ(WirePhase, 3.1415927f) << "quiet music leaves the phase alone";
    ScriptLevel = 0xFFFF0000 | 4999; // the right channel is not read
    RefillWire(Wire.get());
    EXPECT_EQ(WirePhase, 0.0f) << "π + 0.2 ≥ π wraps to 0";
    const auto Flat = WireVertices();
    EXPECT_NEAR(Flat[500].Y, -0.4, 1e-6) << "phase 0 is a flat wave";
    RefillWire(Wire.get());
    // After the wrap, each later loud refill adds 0.2 to the phase.
    EXPECT_FLOAT_EQ(WirePhase, 0.2f);
    const auto Waved = WireVertices();
    // Ring 50 of segment 50: A · sin(1.5 · 0.2 / 20 · 50) on top of the sag.
    EXPECT_NEAR(Waved[500].Y - Flat[500].Y, WireAmplitude(4999) * std::sin(1.5f * 0.2f / 20 * 50), 1e-5);
    // The last ring tapers to A/25.
    EXPECT_NEAR(Waved[999].Y - Flat[999].Y, WireAmplitude(4999) / 25 * std::sin(1.5f * 0.2f / 20 * 100),
                1e-5);
}

// A refill needs more than 20 ms since WireTime, and WireTime then snaps to the grid: 65 − 65 % 20
// = 60.
TEST_F(PartOneEffects, TickWireRefillsOnAGridOf20Ms) {
    Engine->GameTime = 20;
    TickWire();
    EXPECT_EQ(WireTime, 0u) << "d = 20 is not yet a tick";
    Engine->GameTime = 65;
    TickWire();
    EXPECT_EQ(WireTime, 60u);
}

// d is the time since BobStart, y is the expected height of both the eye and the look-at point,
// and BobStartAfter is what BobStart must become.
struct BobCase {
    std::uint32_t d;
    float y;
    std::uint32_t BobStartAfter;
};

class PartOneBob : public PartOneFixture, public ::testing::WithParamInterface<BobCase> {};

// From 0 to 150 ms the height rises from -0.5 to 0 (90 ms gives -0.2). Past 500 ms, BobStart moves
// on by exactly 500, once per call even at 1700 ms, and the height starts again from -0.5.
TEST_P(PartOneBob, DipsEvery500Ms) {
    BobStart = 10000;
    Engine->GameTime = 10000 + GetParam().d;
    BobCamera();
    EXPECT_NEAR(D3D().CameraPosition.y, GetParam().y, 1e-5);
    EXPECT_NEAR(D3D().CameraTarget.y, GetParam().y, 1e-5);
    EXPECT_EQ(BobStart, GetParam().BobStartAfter);
}

INSTANTIATE_TEST_SUITE_P(Beats, PartOneBob,
                         ::testing::Values(BobCase{0, -0.5f, 10000}, BobCase{90, -0.2f, 10000},
                                           BobCase{150, 0, 10000}, BobCase{500, 0, 10000},
                                           BobCase{501, -0.5f, 10500}, BobCase{1700, -0.5f, 10500}),
                         [](const auto& Info) { return std::string("D").append(std::to_string(Info.param.d)).append("Ms"); });

// Both clocks start at the same time and the call comes well after, so every tree must stand at
// its full MaxTilt.
TEST_F(PartOneEffects, TheDipLeansTheTrees) {
    TreeTiltStart = 1000;
    BobStart = 1000;
    Engine->GameTime = 1000 + 27800;
    BobCamera();
    for (std::size_t s = 1; s <= 30; ++s)
        EXPECT_NEAR(Degrees(TreeSpots[s].Tilt), TreeSpots[s].MaxTilt, 1e-3);
}

struct StraightenCase {
    std::uint32_t e;
    double Fraction; // of MaxTilt
};

class PartOneStraighten : public PartOneFixture, public ::testing::WithParamInterface<StraightenCase> {};

// Tilt falls from MaxTilt to 0 over 500 ms from TreeTiltStart: 250 ms leaves half, and at 500 ms
// or later it stays at 0.
TEST_P(PartOneStraighten, SwingsBackToUprightIn500Ms) {
    TreeTiltStart = 50000;
    Engine->GameTime = 50000 + GetParam().e;
    StraightenTrees();
    for (std::size_t s = 1; s <= 30; ++s) {
        // The fixture's layout only leans trees by ±20 degrees, so the fraction is checked against
        // a known size.
        ASSERT_TRUE(TreeSpots[s].MaxTilt == 20 || TreeSpots[s].MaxTilt == -20);
        EXPECT_NEAR(Degrees(TreeSpots[s].Tilt), TreeSpots[s].MaxTilt * GetParam().Fraction, 1e-4);
    }
}

INSTANTIATE_TEST_SUITE_P(Times, PartOneStraighten,
                         ::testing::Values(StraightenCase{0, 1}, StraightenCase{250, 0.5},
                                           StraightenCase{500, 0}, StraightenCase{900, 0}),
                         [](const auto& Info) { return std::string("After").append(std::to_string(Info.param.e)).append("Ms"); });

// Pulses counts each change from waiting (2) to moving in (0). 2000 steps of 10 ms give 20 s, well
// over the 5 × 560 ms of pulses plus the 5100 ms of four waits, so a sixth pulse would show.
TEST_F(PartOneEffects, FivePulsesAndNoSixth) {
    Engine->GameTime = 100000;
    ZoomStart = Engine->GameTime;
    D3D().CameraPosition.z = -10;
    BaseEyeZ = -10;
    int Pulses = 1; // the first starts at once
    for (int f = 0; f < 2000; ++f) {
        Engine->GameTime += 10;
        const std::uint8_t Before = PulseState;
        PulseZoom();
        if (Before == 2 && PulseState == 0) ++Pulses;
    }
    EXPECT_EQ(Pulses, 5);
    EXPECT_EQ(PulseState, 2);
    EXPECT_EQ(PulseIndex, 5u);
    const float Rest = D3D().CameraPosition.z;
    // After the fifth pulse, state 2 never ends, so even 100 s later the eye does not move.
    Engine->GameTime += 100000;
    PulseZoom();
    EXPECT_EQ(D3D().CameraPosition.z, Rest) << "the eye stays where the fifth pulse left it";
}

TEST_F(PartOneEffects, APulseMovesTheEyeForwardAndBack) {
    Engine->GameTime = 100000;
    ZoomStart = Engine->GameTime;
    D3D().CameraPosition.z = -10;
    BaseEyeZ = -10;
    Engine->GameTime += 140;
    PulseZoom();
    // Moving in, the eye gains 1/25 of a unit per ms: 140 ms gives +5.6.
    EXPECT_NEAR(D3D().CameraPosition.z, -10 + 140.0 / 25, 1e-4);
    Engine->GameTime += 140;
    PulseZoom();
    EXPECT_EQ(PulseState, 1);
    EXPECT_NEAR(D3D().CameraPosition.z, -10 + 280.0 / 25, 1e-4);
    Engine->GameTime += 280;
    PulseZoom();
    EXPECT_EQ(PulseState, 2);
    EXPECT_NEAR(D3D().CameraPosition.z, -10, 1e-4);
    // The first wait: 250 ms is not yet over.
    Engine->GameTime += 250;
    PulseZoom();
    EXPECT_EQ(PulseState, 2);
    Engine->GameTime += 1;
    PulseZoom();
    EXPECT_EQ(PulseState, 0);
    EXPECT_EQ(PulseIndex, 2u);
}

TEST_F(PartOneEffects, TheFirstJitterDrawsAtOnceThenEvery41Ms) {
    Engine->GameTime = 80000;
    // With LastJitterTime at 0, the first call draws at once.
    LastJitterTime = 0;
    const std::uint32_t Seed = RandomSeed;
    JitterCamera();
    const std::uint32_t After = RandomSeed;
    // The seed is rewound so the same two draws can be replayed here, x first, to check the values
    // the call stored.
    RandomSeed = Seed;
    const float X = static_cast<float>(RandomInt(40)) / 100 - 0.1f;
    const float Y = static_cast<float>(RandomInt(40)) / 100 - 0.1f;
    EXPECT_EQ(RandomSeed, After) << "two draws, x first";
    EXPECT_EQ(JitterX, X);
    EXPECT_EQ(JitterY, Y);
    EXPECT_EQ(LastJitterTime, 80000u);
    EXPECT_EQ(D3D().CameraTarget.x, X);
    EXPECT_EQ(D3D().CameraTarget.y, Y);
    EXPECT_EQ(D3D().CameraTarget.z, 0);
    // Another draw needs more than 40 ms since LastJitterTime: 40 ms draws nothing, and 41 ms
    // draws.
    Engine->GameTime += 40;
    JitterCamera();
    EXPECT_EQ(RandomSeed, After) << "not within 40 ms";
    Engine->GameTime += 1;
    JitterCamera();
    EXPECT_NE(RandomSeed, After);
    // RandomInt(40) / 100 − 0.1 keeps each offset between -0.1 and 0.29, with a margin for float
    // rounding.
    EXPECT_GE(JitterX, -0.1f);
    EXPECT_LE(JitterX, 0.29f + 1e-6f);
}

} // namespace
