// The corridor's floor breaking up: rows of tiles launched one after another, each tile rising
// for a quarter sine period while it drifts sideways and comes towards the viewer, tumbling
// about the axes its SpinAxes picks, then hanging where it got to.
#include "production/qmPart2.h"

#include "engine/kreEngine.h"

#include <cmath>

namespace qmPart2 {

namespace {

void LaunchRow(std::uint32_t GameTime) {
    SpawnClock += RowInterval;
    const int First = (NextRow - 1) * TileColumns;
    for (int K = First; K < First + TileColumns && K < TileCount; ++K) {
        Tiles[static_cast<std::size_t>(K)].StartTime = static_cast<float>(GameTime);
        Tiles[static_cast<std::size_t>(K)].State = 1;
    }
    ++NextRow;
}

void Spin(TTile& Tile, float Tau) {
    const float R = Tau / static_cast<float>(Tile.SpinPeriod);
    switch (Tile.SpinAxes) {
    case 0:
        Tile.RotX = R;
        break;
    case 1:
        Tile.RotY = R;
        break;
    case 2:
        Tile.RotZ = R;
        break;
    case 3:
    case 4:
        Tile.RotX = R;
        Tile.RotZ = R;
        break;
    case 5:
        Tile.RotY = R;
        Tile.RotZ = R;
        break;
    default:
        break;
    }
}

void Fly(TTile& Tile, std::uint32_t GameTime) {
    const float Tau = static_cast<float>(GameTime) - Tile.StartTime;
    Tile.Y = std::sin(Tau / 3920) * Tile.Lift + Tile.BaseY;
    // Rising: the tile follows its path. Past the top of the sine it stays where it got to.
    if (Tile.Y >= Tile.PeakY) {
        Tile.PeakY = Tile.Y;
        Tile.X = Tau / 1680 * Tile.Drift + Tile.BaseX;
        Tile.Z = Tile.BaseZ - Tau / 280;
    } else {
        Tile.Y = Tile.PeakY;
    }
    Spin(Tile, Tau);
}

} // namespace

void UpdateTiles() {
    const std::uint32_t GameTime = Engine->GameTime;
    const std::uint32_t T = PartTime();
    // The launcher's clock starts at the first update with a part time other than 0; a loop
    // waiting for that within one update would never end, since the part time of the first
    // update is 0.
    if (SpawnClock == 0) SpawnClock = T;
    for (TTile& Tile : Tiles) {
        if (Tile.State == 0) {
            // A waiting tile visited while a row is due launches the next row; with long frames
            // the following waiting tiles of the same pass launch the overdue rows.
            if (T - SpawnClock >= RowInterval) LaunchRow(GameTime);
        } else {
            Fly(Tile, GameTime);
        }
    }
}

} // namespace qmPart2
