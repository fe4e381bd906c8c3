// Part two in the scene dump (--dump-scene): the tile table as InitTiles laid it out and the
// 3D word. The corridor's objects are named to the dump by their construction.
#include "production/SceneDump.h"
#include "production/qmPart2.h"

namespace {

TJson Vector(const D3DVECTOR& V) {
    TJson Out = TJson::Array();
    Out.Push(V.x);
    Out.Push(V.y);
    Out.Push(V.z);
    return Out;
}

TJson TileJson(const qmPart2::TTile& Tile) {
    TJson Out = TJson::Object();
    Out["State"] = static_cast<int>(Tile.State);
    Out["Lift"] = Tile.Lift;
    Out["SpinAxes"] = Tile.SpinAxes;
    Out["SpinPeriod"] = Tile.SpinPeriod;
    Out["Drift"] = Tile.Drift;
    Out["Base"] = Vector(D3DVECTOR{Tile.BaseX, Tile.BaseY, Tile.BaseZ});
    return Out;
}

} // namespace

void DumpPartTwo(TJson& Root) {
    using namespace qmPart2;
    TJson TilesJson = TJson::Array();
    for (const TTile& Tile : Tiles)
        TilesJson.Push(TileJson(Tile));
    Root["Tiles"] = std::move(TilesJson);

    TJson Word = TJson::Object();
    Word["Position"] = Vector(BirdText.Position);
    Word["Rotation"] = Vector(BirdText.Rotation);
    Word["Faces"] = BirdText.Mesh ? TJson(static_cast<unsigned>(BirdText.Mesh->GetNumFaces())) : TJson();
    Root["BirdText"] = std::move(Word);
}
