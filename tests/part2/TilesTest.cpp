// The tile table and its motion: resting places, the random layout, the row launcher and the
// flight of one tile.
#include "Part2Fixture.h"

#include "engine/kreGlobals.h"
#include "production/qmGlobals_state.h"

#include <cmath>

using namespace qmPart2;

namespace {

// The program's generator, written out again so the tests see the order of the draws.
struct TReferenceGenerator {
    // Next steps a linear congruential generator modulo 2^32, then scales into [0, Range) by
    // keeping the high 32 bits of Seed × Range; Seed 2^31 with Range 6 gives 3.
    std::uint32_t Seed = 0;
    std::int32_t Next(std::int32_t Range) {
        Seed = Seed * 134775813u + 1;
        return static_cast<std::int32_t>(
            (static_cast<std::uint64_t>(Seed) * static_cast<std::uint32_t>(Range)) >> 32);
    }
};

// Tiles are numbered from 1, so tile 1 is Tiles[0].
const TTile& TileNumber(int N) {
    return Tiles[static_cast<std::size_t>(N - 1)];
}

} // namespace

using Part2Tiles = Part2Fixture;

struct TRestCase {
    int Tile;
    float X, Z;
};

TEST_F(Part2Tiles, TilesRestOnTheFloorGrid) {
    // Each row holds four tiles at x −1, 0, 1 and 2, and rows step 0.5 in z from 49.5; tile 240
    // ends row 60 at 49.5 − 59 × 0.5 = 20, and tile 480 ends row 120 at −10.
    const TRestCase Cases[] = {
        {1, -1, 49.5f}, {2, 0, 49.5f}, {3, 1, 49.5f},  {4, 2, 49.5f},
        {5, -1, 49},    {240, 2, 20},  {477, -1, -10}, {480, 2, -10},
    };
    for (const TRestCase& C : Cases) {
        SCOPED_TRACE(C.Tile);
        const TTile& Tile = TileNumber(C.Tile);
        EXPECT_EQ(Tile.State, 0);
        EXPECT_FLOAT_EQ(Tile.BaseX, C.X);
        EXPECT_FLOAT_EQ(Tile.BaseY, 0);
        EXPECT_FLOAT_EQ(Tile.BaseZ, C.Z);
        EXPECT_FLOAT_EQ(Tile.X, C.X);
        EXPECT_FLOAT_EQ(Tile.Y, 0);
        EXPECT_FLOAT_EQ(Tile.Z, C.Z);
        EXPECT_FLOAT_EQ(Tile.PeakY, 0);
    }
}

TEST_F(Part2Tiles, RandomValuesStayInTheirRanges) {
    for (const TTile& Tile : Tiles) {
        // The bounds follow from the draws: Next(2000) / 1000 + 9 lies in [9, 10.999], Next(6) in
        // 0..5, Next(100) + 250 in 250..349, and Next(6000) / 1000 − 3 in [−3, 2.999].
        EXPECT_GE(Tile.Lift, 9.0f);
        EXPECT_LE(Tile.Lift, 10.999f);
        EXPECT_GE(Tile.SpinAxes, 0);
        EXPECT_LE(Tile.SpinAxes, 5);
        EXPECT_GE(Tile.SpinPeriod, 250);
        EXPECT_LE(Tile.SpinPeriod, 349);
        EXPECT_GE(Tile.Drift, -3.0f);
        EXPECT_LE(Tile.Drift, 2.999f);
    }
}

// Four draws per tile in the order Lift, SpinAxes, SpinPeriod, Drift, tile by tile.
TEST_F(Part2Tiles, DrawsComeInTileOrderFourPerTile) {
    // A nonzero seed makes a misordered draw show up as a mismatch.
    RandomSeed = 12345;
    InitTiles();
    TReferenceGenerator Reference{12345};
    for (const TTile& Tile : Tiles) {
        EXPECT_FLOAT_EQ(Tile.Lift, static_cast<float>(Reference.Next(2000)) / 1000 + 9);
        EXPECT_EQ(Tile.SpinAxes, Reference.Next(6));
        EXPECT_EQ(Tile.SpinPeriod, Reference.Next(100) + 250);
        EXPECT_FLOAT_EQ(Tile.Drift, static_cast<float>(Reference.Next(6000)) / 1000 - 3);
    }
    // The seeds agree only if InitTiles draws exactly four numbers per tile and nothing more.
    EXPECT_EQ(RandomSeed, Reference.Seed);
}

// The first update of the part has part time 0: the launcher's clock waits for the next one.
TEST_F(Part2Tiles, LauncherClockStartsWithTheFirstNonZeroPartTime) {
    UpdateAt(0);
    EXPECT_EQ(SpawnClock, 0u);
    // From part time 16 the launcher fires at 16 + 280 = 296: it advances SpawnClock by 280,
    // launches row 1's four tiles and stamps them with the GameTime HandOver + 296.
    UpdateAt(16);
    EXPECT_EQ(SpawnClock, 16u);
    EXPECT_EQ(NextRow, 1);
    UpdateAt(16 + 279);
    EXPECT_EQ(NextRow, 1);
    EXPECT_EQ(TileNumber(1).State, 0);
    UpdateAt(16 + 280);
    EXPECT_EQ(NextRow, 2);
    EXPECT_EQ(SpawnClock, 296u);
    for (int N = 1; N <= 4; ++N)
        EXPECT_EQ(TileNumber(N).State, 1) << N;
    EXPECT_EQ(TileNumber(5).State, 0);
    EXPECT_FLOAT_EQ(TileNumber(1).StartTime, static_cast<float>(HandOver + 296));
}

struct TLaunchCase {
    std::uint32_t Lag; // t - SpawnClock in the frame
    int Rows;
    std::uint32_t ClockAdvance;
};

TEST_F(Part2Tiles, OverdueRowsLaunchInOnePass) {
    // The clock advances 280 per launched row, not up to the current time, so the remainder
    // carries over: a lag of 600 launches 2 rows and advances 560, leaving 40.
    const TLaunchCase Cases[] = {
        {279, 0, 0}, {280, 1, 280}, {559, 1, 280}, {600, 2, 560}, {840, 3, 840}, {1000, 3, 840},
    };
    for (const TLaunchCase& C : Cases) {
        SCOPED_TRACE(C.Lag);
        for (TTile& Tile : Tiles)
            Tile.State = 0;
        NextRow = 1;
        UpdateAt(0);
        UpdateAt(100);
        ASSERT_EQ(SpawnClock, 100u);
        UpdateAt(100 + C.Lag);
        EXPECT_EQ(NextRow, 1 + C.Rows);
        EXPECT_EQ(SpawnClock, 100 + C.ClockAdvance);
        for (int N = 1; N <= 16; ++N)
            EXPECT_EQ(TileNumber(N).State, N <= 4 * C.Rows ? 1 : 0) << N;
        // The globals carry over between cases, so Step and SpawnClock go back to 0 for the next
        // case's first update.
        Step = 0;
        SpawnClock = 0;
    }
}

TEST_F(Part2Tiles, LastRowLaunchesAndNothingAfterIt) {
    UpdateAt(0);
    UpdateAt(10);
    // After the clock starts at 10, each step of 280 launches one row; 120 rows of four use all
    // 480 tiles, leaving NextRow one past the last row.
    for (std::uint32_t T = 10; T <= 10 + 121 * 280; T += 280)
        UpdateAt(T);
    EXPECT_EQ(NextRow, 121);
    for (const TTile& Tile : Tiles)
        EXPECT_EQ(Tile.State, 1);
    const std::uint32_t Clock = SpawnClock;
    // Once every row has flown, further updates move neither NextRow nor the clock.
    UpdateAt(PartTimeNow() + 5000);
    EXPECT_EQ(NextRow, 121);
    EXPECT_EQ(SpawnClock, Clock);
}

// A tile rises for a quarter sine period (3920 × π/2 ≈ 6158 ms), then hangs where it got to.
TEST_F(Part2Tiles, TileRisesForAQuarterPeriodThenHangs) {
    TTile& Tile = Tiles[0];
    // Known values give tile 1 an exact flight: Y = sin(τ / 3920) × 10, X = −1 + τ / 1680 × 2, Z =
    // 49.5 − τ / 280 and RotX = τ / 300.
    Tile.Lift = 10;
    Tile.Drift = 2;
    Tile.SpinAxes = 0;
    Tile.SpinPeriod = 300;
    UpdateAt(0);
    UpdateAt(10);
    UpdateAt(290); // row 1 launches at part time 290
    const float Start = Tile.StartTime;
    ASSERT_EQ(Tile.State, 1);

    struct TFlightCase {
        std::uint32_t Tau;
        bool Rising;
    };
    // 6150 and 6170 bracket the peak at 3920 × π/2 ≈ 6157.5 ms.
    const TFlightCase Cases[] = {{1000, true},  {3000, true},  {6100, true},  {6150, true},
                                 {6170, false}, {7000, false}, {12000, false}};
    float LastX = 0, LastZ = 0, Peak = 0;
    for (const TFlightCase& C : Cases) {
        SCOPED_TRACE(C.Tau);
        UpdateAt(290 + C.Tau);
        // τ comes from the real GameTime minus the float StartTime, as the update computes it.
        const float Tau = static_cast<float>(Engine->GameTime) - Start;
        EXPECT_FLOAT_EQ(Tile.RotX, Tau / 300);
        if (C.Rising) {
            EXPECT_FLOAT_EQ(Tile.Y, std::sin(Tau / 3920) * 10);
            EXPECT_FLOAT_EQ(Tile.X, Tau / 1680 * 2 - 1);
            EXPECT_FLOAT_EQ(Tile.Z, 49.5f - Tau / 280);
            EXPECT_FLOAT_EQ(Tile.PeakY, Tile.Y);
            LastX = Tile.X;
            LastZ = Tile.Z;
            Peak = Tile.PeakY;
        } else {
            EXPECT_FLOAT_EQ(Tile.Y, Peak);
            EXPECT_FLOAT_EQ(Tile.X, LastX);
            EXPECT_FLOAT_EQ(Tile.Z, LastZ);
        }
    }
    EXPECT_NEAR(Peak, 10, 0.001);
    // About 22 units towards the viewer.
    EXPECT_NEAR(49.5f - LastZ, 6150.0f / 280, 0.01);
}

struct TSpinCase {
    std::int32_t Axes;
    bool X, Y, Z;
};

TEST_F(Part2Tiles, SpinAxesPickTheTurningAngles) {
    const TSpinCase Cases[] = {
        {0, true, false, false}, {1, false, true, false}, {2, false, false, true},
        {3, true, false, true},  {4, true, false, true},  {5, false, true, true},
    };
    for (int I = 0; I < 6; ++I) {
        // Index I × 4 makes each case the first tile of row I + 1.
        Tiles[static_cast<std::size_t>(I * 4)].SpinAxes = Cases[I].Axes;
        Tiles[static_cast<std::size_t>(I * 4)].SpinPeriod = 250;
    }
    UpdateAt(0);
    UpdateAt(10);
    // Rows 1 to 6 launch at 290, 570, …, 1690; at 3000 all six are in flight.
    for (std::uint32_t T = 290; T <= 290 + 5 * 280; T += 280)
        UpdateAt(T);
    UpdateAt(3000);
    for (int I = 0; I < 6; ++I) {
        const TSpinCase& C = Cases[I];
        SCOPED_TRACE(C.Axes);
        const TTile& Tile = Tiles[static_cast<std::size_t>(I * 4)];
        ASSERT_EQ(Tile.State, 1);
        // The elapsed time over SpinPeriod 250 gives the angle each selected axis must show.
        const float R = (static_cast<float>(Engine->GameTime) - Tile.StartTime) / 250;
        EXPECT_FLOAT_EQ(Tile.RotX, C.X ? R : 0);
        EXPECT_FLOAT_EQ(Tile.RotY, C.Y ? R : 0);
        EXPECT_FLOAT_EQ(Tile.RotZ, C.Z ? R : 0);
    }
}

TEST_F(Part2Tiles, SpinAxesThreeAndFourTurnAlike) {
    Tiles[0].SpinAxes = 3;
    Tiles[1].SpinAxes = 4;
    // With equal periods, only the choice of axes could make the angles differ, so they are
    // compared exactly.
    Tiles[1].SpinPeriod = Tiles[0].SpinPeriod;
    UpdateAt(0);
    UpdateAt(10);
    UpdateAt(290);
    for (std::uint32_t T = 300; T < 5000; T += 370) {
        UpdateAt(T);
        EXPECT_EQ(Tiles[0].RotX, Tiles[1].RotX);
        EXPECT_EQ(Tiles[0].RotY, Tiles[1].RotY);
        EXPECT_EQ(Tiles[0].RotZ, Tiles[1].RotZ);
        // A nonzero RotX rules out both tiles matching merely by standing still.
        EXPECT_NE(Tiles[0].RotX, 0);
    }
}
