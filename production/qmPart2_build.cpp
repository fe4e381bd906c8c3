// Part two's construction: the tile model and the tile table, the corridor's floors and walls,
// and the 3D word.
#include "production/qmPart2.h"

#include "engine/kreD3D.h"
#include "engine/kreEngine.h"
#include "engine/kreGlobals.h"
#include "production/SceneDump.h"
#include "production/qmGlobals_textures.h"
#include "win32/Gdi.h"

#include <cstring>
#include <vector>

namespace qmPart2 {

std::array<TTile, TileCount> Tiles;
std::uint32_t SpawnClock = 0;
std::int32_t NextRow = 1;

std::unique_ptr<TcvnObject> TileBlock;
std::unique_ptr<TcvnObject> TileTop;
std::unique_ptr<TcvnObject> FloorLeft;
std::unique_ptr<TcvnObject> FloorRight;
std::unique_ptr<TcvnObject> WallLeft;
std::unique_ptr<TcvnObject> WallRight;
TTextObj BirdText;

float OrbitYaw = 0;

namespace {

// The corridor's planes. The tile of 1.0 × 0.1 × 0.5 fits the floor grid exactly: columns 1
// apart, rows 0.5 apart; TileTop is the tile's upper face at height 0.05.
struct TCorridorPlane {
    const char* Name; // the global, for the scene dump
    std::unique_ptr<TcvnObject>* Object;
    float Param1, Param2, Param3, Param4;
    std::uint8_t Align;
    bool StretchTexture;
    const char* Texture; // the texture global the object shows, for the scene dump
};

const std::array<TCorridorPlane, 5> CorridorPlanes{{
    {"TileTop", &TileTop, 1.0f, 0.5f, 1, 1, 0, false, ""},
    {"FloorLeft", &FloorLeft, 1.0f, 1.0f, 8, 60, 0, false, ""},
    {"FloorRight", &FloorRight, 1.0f, 1.0f, 8, 60, 0, false, ""},
    {"WallLeft", &WallLeft, 1.0f, 7.0f, 55, 1, 4, true, "TexWall"},
    {"WallRight", &WallRight, 1.0f, 7.0f, 55, 1, 4, true, "TexWall"},
}};

std::unique_ptr<TcvnObject> BuildCorridorPlane(const TCorridorPlane& Plane) {
    auto Obj = std::make_unique<TcvnObject>(Engine->D3D.get());
    Obj->Param1 = Plane.Param1;
    Obj->Param2 = Plane.Param2;
    Obj->Param3 = Plane.Param3;
    Obj->Param4 = Plane.Param4;
    Obj->Align = Plane.Align;
    Obj->StretchTexture = Plane.StretchTexture;
    Obj->BuildPlane(false);
    return Obj;
}

// The planes are built in the XY plane facing -Z; a quarter turn about X lays them flat,
// facing up.
void LayFlat(TcvnObject& Obj) {
    Obj.Rotation.x = D3DXToRadian(90);
}

void HangWall(TcvnObject& Wall, float X, float YawDegrees) {
    Wall.Position.x = X;
    Wall.Position.z = 20;
    Wall.Rotation.y = D3DXToRadian(YawDegrees);
    Wall.Textured = true;
    Wall.Texture = TexWall;
}

// The memory context and font a text mesh is made with; put back and deleted in this order
// however the mesh creation ends.
class TTextFontContext {
public:
    TTextFontContext(const std::string& FaceName, std::int32_t PointSize, std::uint8_t Weight,
                     std::uint8_t Italic)
        : Context(CreateCompatibleDC(nullptr)) {
        Font = CreateFontA(TextFontHeight(Context, PointSize), 0, 0, 0, Weight, Italic, 0, 0, DEFAULT_CHARSET,
                           OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, 0, FaceName.c_str());
        PreviousFont = SelectObject(Context, Font);
    }
    ~TTextFontContext() {
        SelectObject(Context, PreviousFont);
        DeleteObject(Font);
        DeleteDC(Context);
    }
    TTextFontContext(const TTextFontContext&) = delete;
    TTextFontContext& operator=(const TTextFontContext&) = delete;

    HDC Context;

private:
    HFONT Font = nullptr;
    HGDIOBJ PreviousFont = nullptr;
};

} // namespace

void BuildTile(std::unique_ptr<TcvnObject>& Obj, float SizeX, float SizeY, float SizeZ) {
    Obj = std::make_unique<TcvnObject>(Engine->D3D.get());
    Obj->FVF = ModelVertexFVF;
    Obj->VertexStride = ModelVertexStride;
    Obj->CullMode = D3DCULL_CCW;
    Obj->PrimitiveType = D3DPT_TRIANGLELIST;
    Obj->PrimitiveCount = 12;
    Obj->Material.Diffuse.r = Obj->Material.Diffuse.g = Obj->Material.Diffuse.b = 0.8f;
    Obj->Material.Ambient.r = Obj->Material.Ambient.g = Obj->Material.Ambient.b = 0.05f;

    // The box generator's unit cube scaled by the half-extents, without its alignment offset:
    // a box of full sizes 2 × Size, centred, has exactly these vertices (doubling and halving
    // are exact in floating point). The template only lends its table; Obj keeps its own
    // parameters at zero.
    TcvnObject Template(nullptr);
    Template.Param1 = 2 * SizeX;
    Template.Param2 = 2 * SizeY;
    Template.Param3 = 2 * SizeZ;
    std::vector<TModelVertex> Vertices(36);
    Template.WriteBox(Vertices);

    constexpr UINT Length = 36 * sizeof(TModelVertex); // 1152 bytes
    IDirect3DDevice9* Device = Engine->D3D->Device.Get();
    if (!Obj->VertexBuffer &&
        FAILED(Device->CreateVertexBuffer(Length, 0, Obj->FVF, D3DPOOL_DEFAULT,
                                          Obj->VertexBuffer.ReleaseAndGetAddressOf(), nullptr)))
        return;
    void* Data = nullptr;
    if (FAILED(Obj->VertexBuffer->Lock(0, 0, &Data, 0))) return;
    std::memcpy(Data, Vertices.data(), Length);
    Obj->VertexBuffer->Unlock();
}

void InitTiles() {
    for (int Row = 1; Row <= TileRows; ++Row) {
        for (int Column = 1; Column <= TileColumns; ++Column) {
            TTile& Tile = Tiles[static_cast<std::size_t>((Row - 1) * TileColumns + Column - 1)];
            Tile = TTile{}; // waiting, not turned, PeakY 0
            // Four draws per tile, in this order: the layout depends on it.
            Tile.Lift = static_cast<float>(RandomInt(2000)) / 1000 + 9;
            Tile.SpinAxes = RandomInt(6);
            Tile.SpinPeriod = RandomInt(100) + 250;
            Tile.Drift = static_cast<float>(RandomInt(6000)) / 1000 - 3;
            Tile.BaseX = static_cast<float>(Column - 2);
            Tile.BaseY = 0;
            Tile.BaseZ = 50 - static_cast<float>(Row) * 0.5f;
            Tile.X = Tile.BaseX;
            Tile.Y = Tile.BaseY;
            Tile.Z = Tile.BaseZ;
        }
    }
}

void BuildCorridor() {
    BuildTile(TileBlock, 0.5f, 0.05f, 0.25f);
    NameDumpedObject("TileBlock", TileBlock.get(), "BuildTile", "");
    InitTiles();
    RecordRandomSeed("InitTiles");
    for (const TCorridorPlane& Plane : CorridorPlanes) {
        *Plane.Object = BuildCorridorPlane(Plane);
        NameDumpedObject(Plane.Name, Plane.Object->get(), "BuildPlane", Plane.Texture);
    }

    LayFlat(*TileTop);
    TileTop->Position.y = 0.05f;
    LayFlat(*FloorLeft);
    FloorLeft->Position = D3DXVECTOR3(-5.5f, 0.05f, 20);
    LayFlat(*FloorRight);
    FloorRight->Position = D3DXVECTOR3(6.5f, 0.05f, 20);
    HangWall(*WallLeft, FloorLeft->Position.x - 4, 270);
    HangWall(*WallRight, FloorRight->Position.x + 4, 90);
}

std::int32_t TextFontHeight(HDC Context, std::int32_t PointSize) {
    return -MulDiv(PointSize, GetDeviceCaps(Context, LOGPIXELSY), 72);
}

HRESULT CreateTextMesh(RefPtr<ID3DXMesh>& Mesh, const std::string& Text, const std::string& FaceName,
                       std::int32_t PointSize, std::uint8_t Weight, std::uint8_t Italic) {
    Mesh = nullptr;
    TTextFontContext Font(FaceName, PointSize, Weight, Italic);
    RefPtr<ID3DXMesh> NewMesh;
    const HRESULT Result = D3DXCreateTextA(Engine->D3D->Device.Get(), Font.Context, Text.c_str(), 0.001f,
                                           0.5f, NewMesh.ReleaseAndGetAddressOf(), nullptr, nullptr);
    if (SUCCEEDED(Result)) Mesh = std::move(NewMesh);
    return Result;
}

void BuildBirdText() {
    // The face is asked for by this name also where no font of that name exists; the font
    // mapper then picks a scalable face of its own.
    CreateTextMesh(BirdText.Mesh, "bird", "Currier New", 12, 0, 0);
    BirdText.Position = D3DXVECTOR3(-1.0f, -0.2f, 10.0f); // z follows the part time (DrawBirdText)
    BirdText.Rotation = D3DXVECTOR3(0, D3DXToRadian(270), 0);
    BirdText.Material = D3DMATERIAL9{};
    BirdText.Material.Diffuse = {0.8f, 0.8f, 0.8f, 1.0f};
    BirdText.Material.Ambient = {0.05f, 0.05f, 0.05f, 1.0f};
}

} // namespace qmPart2

void BuildPartTwo() {
    qmPart2::BuildCorridor();
    qmPart2::BuildBirdText();
}

void FreePartTwo() {
    using namespace qmPart2;
    TileBlock.reset();
    TileTop.reset();
    FloorLeft.reset();
    FloorRight.reset();
    WallLeft.reset();
    WallRight.reset();
    BirdText.Mesh = nullptr;
}
