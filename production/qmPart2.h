// qmPart2: part two of the show, the corridor, and the end of the show. A foggy corridor whose
// floor of 480 tiles breaks up row by row while a 3D word flies down it and the credits drop in
// and fall away in front of the camera; from 32 seconds on the picture fades to black, and after
// 37 seconds the program closes itself.
#pragma once

#include "d3d9/RefPtr.h"
#include "d3d9/d3d9.h"
#include "d3dx/d3dx9math.h"
#include "d3dx/d3dx9mesh.h"
#include "models/kreModells.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

// Builds the corridor, its tiles and the 3D word; called once while loading, after part one
// (the tiles' random layout continues the generator where part one's set-up left it).
void BuildPartTwo();

// The engine callbacks part one hands over to when its own timeline ends; the elapsed-time
// argument is not used, both read the engine's GameTime.
void PartTwoUpdate(std::uint32_t ElapsedMs);
void PartTwoRender(std::uint32_t ElapsedMs);

// Frees part two's objects at shutdown; safe when nothing was built.
void FreePartTwo();

class TJson;
// Adds part two's scene to a scene dump: "Tiles" (the tile table as laid out) and "BirdText".
void DumpPartTwo(TJson& Root);

namespace qmPart2 {

// A mesh placed in the world with its own material.
struct TTextObj {
    D3DXVECTOR3 Position;
    D3DXVECTOR3 Rotation; // radians: pitch about X, yaw about Y, roll about Z
    D3DXMATRIX World;     // rebuilt before every draw
    D3DMATERIAL9 Material{};
    RefPtr<ID3DXMesh> Mesh;
};

// One floor tile of the corridor.
struct TTile {
    std::uint8_t State = 0;                // 0 waiting (part of the floor), 1 flying
    float StartTime = 0;                   // GameTime when the tile started to fly
    float Lift = 0;                        // height it rises to, in [9, 11)
    std::int32_t SpinAxes = 0;             // 0..5: which angles turn while it flies
    std::int32_t SpinPeriod = 0;           // 250..349 milliseconds per radian of turning
    float BaseX = 0, BaseY = 0, BaseZ = 0; // resting place in the floor
    float Drift = 0;                       // sideways drift factor in [-3, 3)
    float PeakY = 0;                       // highest Y reached so far
    float X = 0, Y = 0, Z = 0;
    float RotX = 0, RotY = 0, RotZ = 0;
};

inline constexpr int TileRows = 120;
inline constexpr int TileColumns = 4;
inline constexpr int TileCount = TileRows * TileColumns;

// Rows launch one per RowInterval milliseconds, from row 1 at the far end (z 49.5) to row 120.
inline constexpr std::uint32_t RowInterval = 280;

// Tile n (1..480) is Tiles[n - 1]: row (n - 1) div 4 + 1, column (n - 1) mod 4 + 1.
extern std::array<TTile, TileCount> Tiles;
// Part time at which the last launched row was due (it advances by RowInterval per row, however
// late the frame); 0 until the first update with a part time above 0 sets it.
extern std::uint32_t SpawnClock;
extern std::int32_t NextRow;     // the next row to launch, 1..121

extern std::unique_ptr<TcvnObject> TileBlock; // the flying tile
extern std::unique_ptr<TcvnObject> TileTop;   // the top face of a waiting tile
extern std::unique_ptr<TcvnObject> FloorLeft;
extern std::unique_ptr<TcvnObject> FloorRight;
extern std::unique_ptr<TcvnObject> WallLeft;
extern std::unique_ptr<TcvnObject> WallRight;
extern TTextObj BirdText; // the 3D word

extern float OrbitYaw; // degrees; 330 to 405 in the first 30 seconds, then it stays

// Construction.
void BuildCorridor();
// Creates Obj and fills it with a box of the given half-extents, centred on its origin.
void BuildTile(std::unique_ptr<TcvnObject>& Obj, float SizeX, float SizeY, float SizeZ);
// Fills Tiles: four draws of the program's generator per tile, in tile order.
void InitTiles();
// The font height in logical units for PointSize points on Context.
std::int32_t TextFontHeight(HDC Context, std::int32_t PointSize);
// Makes a 3D text mesh in a GDI font; Mesh stays empty on failure.
HRESULT CreateTextMesh(RefPtr<ID3DXMesh>& Mesh, const std::string& Text, const std::string& FaceName,
                       std::int32_t PointSize, std::uint8_t Weight, std::uint8_t Italic);
void BuildBirdText();

// Steps of the callbacks.
void SetCorridorFog();
void FlickerLight();
void UpdateTiles();
void DrawCorridor();
void DrawBirdText();
void DrawCredits();

// Time since part two began (t) and since the current step began (s), modulo 2^32.
std::uint32_t PartTime();
std::uint32_t StepTime();

} // namespace qmPart2
