// Part one's construction: the light, the overlays, the title plane and every model of the
// scene with its parameters. The builders run in one fixed order because several of them draw
// from the program's one random generator: that order is what lays the scene out the same way
// on every run.
#include "production/qmPart1.h"

#include "d3dx/d3dx9math.h"
#include "engine/kreD3D.h"
#include "engine/kreEngine.h"
#include "engine/kreGlobals.h"
#include "production/SceneDump.h"
#include "production/qmFilmDust.h"
#include "production/qmGlobals.h"
#include "production/qmGlobals_render.h"
#include "production/qmGlobals_textures.h"
#include "sprite/kreSprite.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <string>

// ---- The scene's globals ----------------------------------------------------------------------

std::unique_ptr<TcvnObject> CloseGround;
TObjects<2> Stones;
TObjects<3> MushroomCaps, MushroomStems;
TObjectSets<3> MushroomSets;
TObjects<5> ClusterLeaves;
TObjects<3> ClusterStalks, ClusterCaps;
TObjectSets<3> ClusterSets;
TObjects<3> PlantLeaves;
std::unique_ptr<TcvnObjectSet> PlantSet;
std::array<TPlantSpot, 31> PlantSpots;
std::unique_ptr<TcvnObject> FlowerHead, FlowerCenter, FlowerStem;
TObjects<2> FlowerLeaves;
std::unique_ptr<TcvnObjectSet> FlowerSet;
std::unique_ptr<TcvnObject> StumpBody, StumpTop;
std::unique_ptr<TcvnObjectSet> StumpSet;
TObjects<12> GrassBlades;
TObjectSets<8> GrassSets;
std::unique_ptr<TcvnObject> WideGround;
TObjects<7> PoleParts;
TObjectSets<6> PoleSets;
std::unique_ptr<TcvnObject> Wire;
// Zeroed until BuildWires fills entries 1 to 5; entry 0 stays 0.
std::array<float, 6> WireX{};
float WirePhase = 0;
std::unique_ptr<TcvnObject> HouseBody, HouseRoof;
std::unique_ptr<TcvnObjectSet> HouseSet;
std::unique_ptr<TcvnObject> TreeQuad;
std::array<TTreeSpot, 31> TreeSpots;
std::unique_ptr<TcvnObject> Crow;
// Starts at the first crow picture; BuildCrow sets it back to 1 whenever the crow is rebuilt.
std::uint32_t CrowFrame = 1;

// Entry 0 is unused. Each tree n takes the tree picture TreeKind[n], from 1 to 3; tree 1, for
// example, shows the third picture.
const std::array<std::uint8_t, 31> TreeKind = {0, 3, 1, 2, 1, 1, 2, 3, 2, 1, 3, 2, 2, 1, 3, 2,
                                               1, 2, 1, 3, 1, 1, 3, 2, 3, 1, 2, 2, 3, 1, 3};

namespace {

// Where the thirty plants stand, [1..30]; their yaws are random.
constexpr std::array<float, 31> PlantX = {
    0,    -1.0f, 0.2f,  0.3f,  -0.5f, 0.4f,  -1.5f, -1.2f, -0.2f, 0.9f, 1.1f, 1.4f, 2.0f, 2.5f,  2.7f, 1.9f,
    1.6f, -1.4f, -2.4f, -2.0f, -2.0f, -1.4f, -2.6f, -1.5f, -0.5f, 0.8f, 0.1f, 2.2f, 2.8f, -2.5f, -2.1f};
// Paired with PlantX by index, so plant 1 stands at x −1.0, z −0.1, and plant 30 at x −2.1, z 2.1.
constexpr std::array<float, 31> PlantZ = {0,     -0.1f, -0.8f, 0.7f,  -1.1f, -1.6f, -1.4f, -2.2f,
                                          -2.1f, -1.1f, -1.9f, 0.4f,  0.7f,  -0.4f, 0.4f,  -1.0f,
                                          -2.4f, -0.7f, -0.7f, -1.9f, 0.0f,  0.5f,  0.7f,  1.3f,
                                          1.0f,  1.2f,  1.8f,  1.4f,  1.2f,  1.6f,  2.1f};

// Gives dump names in the header's own indexing, so Indexed("GrassBlades", 3) yields
// "GrassBlades[3]".
std::string Indexed(const char* Name, std::size_t Index) {
    return std::string(Name) + "[" + std::to_string(Index) + "]";
}

// ---- Building one object from a row of a builder's table ---------------------------------------

enum class TGenerator { Plane, Box, Cylinder, Cone, Sphere, Disc, Terrain, Lathe };

// The TcvnObject method that Generate calls for each value, recorded in the scene dump. The empty
// string is reached only by a value outside the enum.
constexpr const char* GeneratorName(TGenerator Generator) {
    switch (Generator) {
    case TGenerator::Plane:
        return "BuildPlane";
    case TGenerator::Box:
        return "BuildBox";
    case TGenerator::Cylinder:
        return "BuildCylinder";
    case TGenerator::Cone:
        return "BuildCone";
    case TGenerator::Sphere:
        return "BuildSphere";
    case TGenerator::Disc:
        return "BuildDisc";
    case TGenerator::Terrain:
        return "BuildTerrain";
    case TGenerator::Lathe:
        return "BuildLathe";
    }
    return "";
}

// Where a row's placement goes: the offset inside a set, or the position of an object drawn on
// its own.
enum class TPlace { Local, Alone };

// How a row sets the material once the shape is built.
enum class TMaterial { Default, Diffuse, Reset };

// One object of a builder's table. Any field a row leaves out keeps its default here, so unnamed
// Params are 0 and a zero or false setting leaves the object as the generator made it.
struct TObjectRow {
    std::unique_ptr<TcvnObject>* Slot;
    // Each row sets it by hand, so it must match Slot for the dump to name the right global.
    std::string Name; // the global, for the scene dump
    TGenerator Generator;
    std::array<float, 6> Params{};
    // Passed unchanged to the generator.
    bool KeepSettings = false;
    // Set before the generator runs.
    std::uint8_t Align = 0;
    bool Half = false;
    bool Capped = false;
    bool StretchTexture = false;
    // Set once it has built; CullMode 0 keeps the generator's.
    DWORD CullMode = 0;
    bool Transparent = false;
    TMaterial Material = TMaterial::Default;
    // Read only when Material is Diffuse or Reset.
    float Brightness = 0;
    D3DXVECTOR3 Rotation{}; // degrees
    D3DXVECTOR3 Placement{};
    // Local writes Placement to LocalPosition, which is an offset inside a set; Alone writes it to
    // Position.
    TPlace Place = TPlace::Local;
    // The name goes through TextureGlobal, so it must be written exactly as that function spells
    // the globals, e.g. "TexCrow[1]".
    const char* Texture = nullptr; // the texture global's name; none: untextured
};

// Calls the generator that matches the row. A value outside the enum builds nothing.
void Generate(TcvnObject& Object, TGenerator Generator, bool KeepSettings) {
    switch (Generator) {
    case TGenerator::Plane:
        Object.BuildPlane(KeepSettings);
        break;
    case TGenerator::Box:
        Object.BuildBox(KeepSettings);
        break;
    case TGenerator::Cylinder:
        Object.BuildCylinder(KeepSettings);
        break;
    case TGenerator::Cone:
        Object.BuildCone(KeepSettings);
        break;
    case TGenerator::Sphere:
        Object.BuildSphere(KeepSettings);
        break;
    case TGenerator::Disc:
        Object.BuildDisc(KeepSettings);
        break;
    case TGenerator::Terrain:
        Object.BuildTerrain(KeepSettings);
        break;
    case TGenerator::Lathe:
        Object.BuildLathe(KeepSettings);
        break;
    }
}

// The rows keep their angles in degrees; each component is converted separately, so {0, 0, 25}
// becomes {0, 0, about 0.436}.
D3DXVECTOR3 Radians(const D3DXVECTOR3& Degrees) {
    return {D3DXToRadian(Degrees.x), D3DXToRadian(Degrees.y), D3DXToRadian(Degrees.z)};
}

// Every object is created on the engine's one D3D layer.
std::unique_ptr<TcvnObject> NewObject() {
    return std::make_unique<TcvnObject>(Engine->D3D.get());
}

// Marks the object textured even when TextureGlobal does not know the name and returns its empty
// reference.
void ApplyTexture(TcvnObject& Object, const char* Texture) {
    Object.Textured = true;
    Object.Texture = TextureGlobal(Texture);
}

// Creates the object of a row, builds it, places it and gives it its texture.
TcvnObject& BuildRow(const TObjectRow& Row) {
    *Row.Slot = NewObject();
    TcvnObject& Object = **Row.Slot;
    // Parameters and flags are set before Generate, because the generator builds the shape from
    // them.
    Object.Param1 = Row.Params[0];
    Object.Param2 = Row.Params[1];
    Object.Param3 = Row.Params[2];
    Object.Param4 = Row.Params[3];
    Object.Param5 = Row.Params[4];
    Object.Param6 = Row.Params[5];
    Object.Align = Row.Align;
    Object.Half = Row.Half;
    Object.Capped = Row.Capped;
    Object.StretchTexture = Row.StretchTexture;
    Generate(Object, Row.Generator, Row.KeepSettings);
    // Cull mode and transparency are applied after the build so that they override the generator's
    // settings. A row can only turn transparency on, never off.
    if (Row.CullMode != 0) Object.CullMode = Row.CullMode;
    if (Row.Transparent) Object.Transparent = true;
    switch (Row.Material) {
    case TMaterial::Default:
        break;
    case TMaterial::Diffuse:
        // Only the red, green and blue of the diffuse colour change; with Brightness 0.6,
        // PoleParts[2] becomes a diffuse grey of 0.6, and its alpha and other colours stay as the
        // generator left them.
        Object.Material.Diffuse.r = Object.Material.Diffuse.g = Object.Material.Diffuse.b = Row.Brightness;
        break;
    case TMaterial::Reset:
        Object.ResetMaterial(Row.Brightness);
        break;
    }
    // Every row sets the rotation, so a row without one ends at {0, 0, 0} whatever the generator
    // set.
    Object.Rotation = Radians(Row.Rotation);
    if (Row.Place == TPlace::Local)
        Object.LocalPosition = Row.Placement;
    else
        Object.Position = Row.Placement;
    // A row without a texture name leaves the object untextured (the flower stem, the stalks and
    // most pole parts).
    if (Row.Texture) ApplyTexture(Object, Row.Texture);
    // Untextured objects go into the dump with an empty texture name.
    NameDumpedObject(Row.Name, &Object, GeneratorName(Row.Generator), Row.Texture ? Row.Texture : "");
    return Object;
}

// Builds in the listed order. Generators that draw random numbers, such as the terrain, take their
// draws in this order.
void BuildRows(std::initializer_list<TObjectRow> Rows) {
    for (const TObjectRow& Row : Rows)
        BuildRow(Row);
}

// The set gets the members' raw pointers while the slots keep ownership, so one object can sit in
// several sets; all six poles share PoleParts 1 to 7. The members must be built before the set is
// made.
std::unique_ptr<TcvnObjectSet>& NewSet(std::unique_ptr<TcvnObjectSet>& Slot, const std::string& Name,
                                       std::initializer_list<const std::unique_ptr<TcvnObject>*> Members,
                                       D3DXVECTOR3 Position, D3DXVECTOR3 RotationDegrees = {}) {
    Slot = std::make_unique<TcvnObjectSet>();
    for (const auto* Member : Members)
        Slot->Add(Member->get());
    // The set's rotation is given in degrees and defaults to none; the slot is returned so callers
    // can add more members afterwards.
    Slot->Position = Position;
    Slot->Rotation = Radians(RotationDegrees);
    NameDumpedSet(Name, Slot.get());
    return Slot;
}

// A Width × Height texture with the same grey in all three colour channels: 0 gives black, 255
// white.
std::unique_ptr<TkreSprite> NewOverlay(std::int32_t Width, std::int32_t Height, BYTE Grey) {
    auto Sprite = std::make_unique<TkreSprite>(Engine->D3D.get());
    // One colour: a mip chain would repeat it in every level.
    Sprite->CreateTexture(Width, Height, D3DFMT_A8R8G8B8, FillSavings ? 1 : D3DX_DEFAULT);
    Sprite->FillTexture(Grey, Grey, Grey);
    return Sprite;
}

} // namespace

// ---- The light ---------------------------------------------------------------------------------

void SetupLight() {
    // Clearing the light first leaves every field that is not set here, such as attenuation, at
    // zero.
    Light = D3DLIGHT9{};
    Light.Type = D3DLIGHT_DIRECTIONAL;
    Light.Diffuse = Light.Specular = Light.Ambient = D3DCOLORVALUE{1, 1, 1, 0};
    Light.Range = 100;
    const float Angle = D3DXToRadian(100);
    // At 100°, cos is about −0.174 and sin about 0.985, so LightVector is about (−0.174, −1,
    // 0.985) with a length of about 1.414, and Direction normalises to about (−0.123, −0.707,
    // 0.696).
    LightVector = D3DXVECTOR3(std::cos(Angle), -1, std::sin(Angle));
    D3DXVECTOR3 Direction;
    D3DXVec3Normalize(&Direction, &LightVector);
    Light.Direction = Direction;

    IDirect3DDevice9* Device = Engine->D3D->Device.Get();
    Device->SetLight(0, &Light);
    Device->LightEnable(0, TRUE);
    Device->SetRenderState(D3DRS_LIGHTING, TRUE);
    // Full white ambient light; how much of it each object shows is set by its material's ambient
    // colour.
    Device->SetRenderState(D3DRS_AMBIENT, 0x00FFFFFF);
}

// ---- The builders ------------------------------------------------------------------------------

void BuildMushrooms() {
    // Caps are half spheres (domes); the stems wear the house roof's texture.
    BuildRows({
        {.Slot = &MushroomCaps[1],
         .Name = "MushroomCaps[1]",
         .Generator = TGenerator::Sphere,
         .Params = {10, 20, 0.3f, 0.6f, 0.3f},
         .Half = true,
         .CullMode = D3DCULL_NONE,
         .Rotation = {0, 0, 25},
         .Placement = {-0.1f, 0.5f, 0},
         .Texture = "TexMushroom"},
        {.Slot = &MushroomStems[1],
         .Name = "MushroomStems[1]",
         .Generator = TGenerator::Cylinder,
         .Params = {6, 0.6f, 0.08f, 0.08f, 1},
         .Align = 4,
         .Rotation = {0, 0, 20},
         .Placement = {0.05f, 0.1f, 0},
         .Texture = "TexHouseRoof"},
        {.Slot = &MushroomCaps[2],
         .Name = "MushroomCaps[2]",
         .Generator = TGenerator::Sphere,
         .Params = {10, 20, 0.15f, 0.4f, 0.15f},
         .Half = true,
         .CullMode = D3DCULL_NONE,
         .Rotation = {340, 0, 350},
         .Placement = {0.05f, 0.5f, -0.15f},
         .Texture = "TexMushroom"},
        {.Slot = &MushroomStems[2],
         .Name = "MushroomStems[2]",
         .Generator = TGenerator::Cylinder,
         .Params = {6, 0.5f, 0.04f, 0.04f, 1},
         .Align = 4,
         .Rotation = {340, 0, 353},
         .Placement = {0, 0.1f, 0},
         .Texture = "TexHouseRoof"},
        {.Slot = &MushroomCaps[3],
         .Name = "MushroomCaps[3]",
         .Generator = TGenerator::Sphere,
         .Params = {10, 20, 0.5f, 0.6f, 0.5f},
         .Half = true,
         .CullMode = D3DCULL_NONE,
         .Rotation = {15, 0, 335},
         .Placement = {0.2f, 0.8f, 0},
         .Texture = "TexMushroom"},
        {.Slot = &MushroomStems[3],
         .Name = "MushroomStems[3]",
         .Generator = TGenerator::Cylinder,
         .Params = {6, 0.8f, 0.08f, 0.08f, 1},
         .Align = 4,
         .Rotation = {0, 0, 340},
         .Placement = {-0.05f, 0.1f, 0},
         .Texture = "TexHouseRoof"},
    });
    // Entry 0 is unused. Set k pairs cap k with stem k; set 1 sits at x −0.2, set 2 at z −0.2 and
    // set 3 at z 0.3.
    const std::array<D3DXVECTOR3, 4> SetPositions = {
        D3DXVECTOR3{}, {-0.2f, 0, 0}, {0, 0, -0.2f}, {0, 0, 0.3f}};
    for (std::size_t k = 1; k <= 3; ++k) {
        NewSet(MushroomSets[k], Indexed("MushroomSets", k), {&MushroomCaps[k], &MushroomStems[k]},
               SetPositions[k]);
    }
}

// The stones use Place Alone, so their Placement becomes a world position; they belong to no set.
void BuildCloseGround() {
    // 15 × 15 cells of one unit, random heights up to 0.25 (the generator draws them).
    BuildRows({
        {.Slot = &CloseGround,
         .Name = "CloseGround",
         .Generator = TGenerator::Terrain,
         .Params = {1, 1, 15, 15, 0.25f},
         .Texture = "TexGround1"},
        {.Slot = &Stones[1],
         .Name = "Stones[1]",
         .Generator = TGenerator::Sphere,
         .Params = {10, 20, 0.4f, 0.2f, 0.32f},
         .Align = 4,
         .Placement = {1.3f, -0.08f, -0.4f},
         .Place = TPlace::Alone,
         .Texture = "TexStone"},
        {.Slot = &Stones[2],
         .Name = "Stones[2]",
         .Generator = TGenerator::Sphere,
         .Params = {10, 20, 0.35f, 0.15f, 0.32f},
         .Align = 4,
         .Rotation = {0, 150, 0},
         .Placement = {-1.4f, -0.1f, 2.5f},
         .Place = TPlace::Alone,
         .Texture = "TexStone"},
    });
}

void BuildClusters() {
    struct TLeaf {
        float Yaw;
        D3DXVECTOR3 Placement;
    };
    // Entry 0 is unused. Each entry holds a leaf's yaw in degrees and its offset inside the
    // cluster sets.
    const std::array<TLeaf, 6> Leaves = {TLeaf{},
                                         {50, {0.05f, 0.1f, 0}},
                                         {0, {0, 0.1f, 0.05f}},
                                         {310, {-0.05f, 0.1f, 0}},
                                         {220, {0, 0.1f, -0.05f}},
                                         {120, {0.05f, 0.1f, -0.05f}}};
    // Five identical bent leaf planes, each pitched 100° and turned by its own yaw.
    for (std::size_t i = 1; i <= 5; ++i)
        BuildRow({.Slot = &ClusterLeaves[i],
                  .Name = Indexed("ClusterLeaves", i),
                  .Generator = TGenerator::Plane,
                  .Params = {0.1f, 0.02f, 1, 10, -1.6f, 0.5f},
                  .Align = 4,
                  .StretchTexture = true,
                  .Transparent = true,
                  .Rotation = {100, Leaves[i].Yaw, 0},
                  .Placement = Leaves[i].Placement,
                  .Texture = "TexBladeOfGrass"});

    // Thin stalks about one unit long, bent over.
    const std::array<float, 4> StalkSpacing = {0, 0.05f, 0.04f, 0.05f};
    // Entry 0 is unused; yaws are in degrees.
    const std::array<float, 4> StalkYaw = {0, 0, 180, 290};
    for (std::size_t j = 1; j <= 3; ++j) {
        // Judging by the flower stem's rows, Param2 is the ring spacing and Param5 the ring count:
        // 20 × 0.05 makes stalks 1 and 3 one unit long and stalk 2, at 0.04, 0.8 long. The stalks
        // are untextured.
        BuildRow({.Slot = &ClusterStalks[j],
                  .Name = Indexed("ClusterStalks", j),
                  .Generator = TGenerator::Cylinder,
                  .Params = {6, StalkSpacing[j], 0.01f, 0.01f, 20, 2.3f},
                  .Align = 4,
                  .Rotation = {0, StalkYaw[j], 70}});
    }

    // Small caps turned on a lathe from a profile of six rings, bottom ring first.
    constexpr std::array<TProfileRing, 6> CapProfile = {
        TProfileRing{0.15f, 0.15f, 0}, {0.125f, 0.125f, 0.0375f}, {0.0875f, 0.0875f, 0.1375f},
        {0.0625f, 0.0625f, 0.0375f},   {0.03f, 0.03f, 0.02f},     {0, 0, 0.005f}};
    struct TCap {
        D3DXVECTOR3 Rotation;
        D3DXVECTOR3 Placement;
    };
    // Entry 0 is unused. Each entry is a cap's rotation in degrees and its offset inside a set,
    // near the tip of a stalk.
    const std::array<TCap, 4> Caps = {TCap{},
                                      {{40, 0, 350}, {-0.23f, 1.05f, -0.62f}},
                                      {{0, 0, 45}, {0.5f, 0.97f, 0}},
                                      {{0, 0, 320}, {-0.67f, 1.05f, 0}}};
    // The caps are built by hand rather than from rows, because the lathe needs its Profile filled
    // before it builds.
    for (std::size_t k = 1; k <= 3; ++k) {
        ClusterCaps[k] = NewObject();
        TcvnObject& Cap = *ClusterCaps[k];
        Cap.Param1 = 6;
        Cap.Param2 = 15;
        // Only the first six profile rings are written.
        std::copy(CapProfile.begin(), CapProfile.end(), Cap.Profile.begin());
        Cap.CullMode = D3DCULL_NONE;
        Cap.Align = 2;
        Cap.StretchTexture = true;
        // true keeps the profile and settings just written; BuildStump shows that a false build
        // resets the profile to its defaults.
        Cap.BuildLathe(true);
        ApplyTexture(Cap, "TexMushroom");
        Cap.Rotation = Radians(Caps[k].Rotation);
        Cap.LocalPosition = Caps[k].Placement;
        NameDumpedObject(Indexed("ClusterCaps", k), &Cap, "BuildLathe", "TexMushroom");
    }

    // Set 1 is a tuft of leaves only; sets 2 and 3 also carry the three capped stalks.
    struct TClusterSet {
        D3DXVECTOR3 Position;
        float Yaw;
    };
    // Entry 0 is unused. Each entry is a set's world position and its yaw in degrees.
    const std::array<TClusterSet, 4> Sets = {
        TClusterSet{}, {{-0.8f, 0, -1.5f}, 180}, {{-2.0f, 0, 1.0f}, 310}, {{1.3f, 0, -1.3f}, 20}};
    for (std::size_t l = 1; l <= 3; ++l) {
        auto& Set =
            NewSet(ClusterSets[l], Indexed("ClusterSets", l), {}, Sets[l].Position, {0, Sets[l].Yaw, 0});
        if (l >= 2)
            for (std::size_t k = 1; k <= 3; ++k) {
                // Sets 2 and 3 hold the very same cap and stalk objects, so a change to one of
                // these objects shows in both clusters.
                Set->Add(ClusterCaps[k].get());
                Set->Add(ClusterStalks[k].get());
            }
        for (std::size_t i = 1; i <= 5; ++i)
            Set->Add(ClusterLeaves[i].get());
    }
}

// One set of three leaves serves all thirty plants; PlantSpots gives each drawn copy its place and
// turn.
void BuildPlants() {
    const std::array<float, 4> LeafYaw = {0, 0, 245, 125};
    for (std::size_t i = 1; i <= 3; ++i) {
        BuildRow({.Slot = &PlantLeaves[i],
                  .Name = Indexed("PlantLeaves", i),
                  .Generator = TGenerator::Plane,
                  .Params = {0.07f, 0.07f, 3, 4, -2.17f, 0.2f},
                  .Align = 4,
                  .StretchTexture = true,
                  .Transparent = true,
                  .Rotation = {95, LeafYaw[i], 0},
                  .Placement = {0, 0.1f, 0},
                  .Texture = "TexPlant"});
    }
    // The set stays at the origin; each plant's position comes from its PlantSpots entry.
    NewSet(PlantSet, "PlantSet", {&PlantLeaves[1], &PlantLeaves[2], &PlantLeaves[3]}, {});
    // Yaws of 0° to 89.9° in steps of 0.1°.
    for (std::size_t i = 1; i <= 30; ++i)
        PlantSpots[i] = {PlantX[i], D3DXToRadian(static_cast<float>(RandomInt(900)) / 10), PlantZ[i]};
}

void BuildFlower() {
    // The head and its centre share the offset (0, 3.0, 0.6), so the centre sits on the head at
    // the top of the three-unit stem.
    BuildRows({
        {.Slot = &FlowerHead,
         .Name = "FlowerHead",
         .Generator = TGenerator::Plane,
         .Params = {1.5f, 1.5f, 1, 1},
         .CullMode = D3DCULL_CCW,
         .Transparent = true,
         .Rotation = {45, 0, 0},
         .Placement = {0, 3.0f, 0.6f},
         .Texture = "TexFlower"},
        {.Slot = &FlowerCenter,
         .Name = "FlowerCenter",
         .Generator = TGenerator::Sphere,
         .Params = {15, 15, 0.2f, 0.2f, 0.2f},
         .Placement = {0, 3.0f, 0.6f},
         .Texture = "TexMushroom"},
        // 60 rings of 0.05: three units tall, bent.
        {.Slot = &FlowerStem,
         .Name = "FlowerStem",
         .Generator = TGenerator::Cylinder,
         .Params = {6, 0.05f, 0.06f, 0.06f, 60, 2.5f},
         .Align = 4,
         .Rotation = {0, 270, 0}},
        {.Slot = &FlowerLeaves[1],
         .Name = "FlowerLeaves[1]",
         .Generator = TGenerator::Plane,
         .Params = {0.7f, 0.2f, 1, 10, -2.4f, 1.0f},
         .Align = 4,
         .StretchTexture = true,
         .Transparent = true,
         .Rotation = {70, 60, 0},
         .Placement = {0.05f, 0.1f, 0},
         .Texture = "TexLeaf"},
        {.Slot = &FlowerLeaves[2],
         .Name = "FlowerLeaves[2]",
         .Generator = TGenerator::Plane,
         .Params = {0.7f, 0.2f, 1, 10, -2.4f, 1.0f},
         .Align = 4,
         .StretchTexture = true,
         .Transparent = true,
         .Rotation = {70, 300, 0},
         .Placement = {0, 0.1f, 0.15f},
         .Texture = "TexLeaf"},
    });
    // Placed one unit toward −z.
    NewSet(FlowerSet, "FlowerSet",
           {&FlowerStem, &FlowerLeaves[1], &FlowerLeaves[2], &FlowerCenter, &FlowerHead}, {0, 0, -1});
}

void BuildStump() {
    StumpBody = NewObject();
    TcvnObject& Body = *StumpBody;
    // These values persist through both lathe builds below.
    Body.Param1 = 5;
    Body.Param2 = 15;
    // The first build only resets the profile to its defaults; the second one is the stump.
    Body.BuildLathe(false);
    // Roots flaring to radius 3.5 at the bottom, a top of radius 1.6, three units tall.
    constexpr std::array<TProfileRing, 5> StumpProfile = {TProfileRing{3.5f, 3.5f, 0},
                                                          {1.85f, 1.85f, 2.4f},
                                                          {1.72f, 1.72f, 0.2f},
                                                          {1.64f, 1.64f, 0.2f},
                                                          {1.6f, 1.6f, 0.2f}};
    // Written after the resetting build, so the second build, with true, uses this profile.
    std::copy(StumpProfile.begin(), StumpProfile.end(), Body.Profile.begin());
    Body.Align = 0;
    Body.StretchTexture = true;
    Body.BuildLathe(true);
    // Set after the build, as BuildRow does for its rows, so it overrides the generator's cull
    // mode.
    Body.CullMode = D3DCULL_CCW;
    // The body starts half a unit below the set's origin.
    Body.LocalPosition = {0, -0.5f, 0};
    ApplyTexture(Body, "TexBark");
    NameDumpedObject("StumpBody", &Body, "BuildLathe", "TexBark");

    // A disc of radius 1.6, the radius of the profile's top ring.
    BuildRow({.Slot = &StumpTop,
              .Name = "StumpTop",
              .Generator = TGenerator::Disc,
              .Params = {20, 1.6f, 1.6f},
              .Rotation = {90, 0, 0},
              .Placement = {0, 1.0f, 0},
              .Texture = "TexWoodRings"});
    // The set is tilted by its roll, not turned.
    NewSet(StumpSet, "StumpSet", {&StumpBody, &StumpTop}, {-4, 0, 2}, {0, 0, 350});
}

void BuildGrass() {
    // Three groups of four blades: the group decides how far the blade waves and how it is
    // turned, the place in the group turns it by a further quarter.
    const std::array<float, 3> WaveSpan = {-1.2f, -0.5f, -0.1f};
    const std::array<float, 3> GroupYaw = {-90, -60, -85};
    for (std::size_t i = 1; i <= 12; ++i) {
        // g is the group and r the place in it. Blade 6, for example, has g 1 and r 1: it waves by
        // −0.5 and is turned by 1 × 90 − 60 = 30°.
        const std::size_t g = (i - 1) / 4;
        const std::size_t r = (i - 1) % 4;
        BuildRow({.Slot = &GrassBlades[i],
                  .Name = Indexed("GrassBlades", i),
                  .Generator = TGenerator::Plane,
                  .Params = {0.2f, 0.25f, 1, 4, WaveSpan[g], 1.0f},
                  .Align = 4,
                  .StretchTexture = true,
                  .Transparent = true,
                  .Rotation = {60, static_cast<float>(r) * 90 + GroupYaw[g], 0},
                  .Texture = "TexBladeOfGrass"});
    }
    struct TTuft {
        D3DXVECTOR3 Position;
        float Yaw;
        std::size_t Blades;
    };
    // Entry 0 is unused. Each tuft takes the first Blades blades: tufts 1 to 4 have all twelve,
    // and tufts 5 to 8 take theirs only from group 0, which waves by −1.2 at a base yaw of −90°.
    const std::array<TTuft, 9> Tufts = {TTuft{},
                                        {{-4.5f, 0, -0.5f}, 0, 12},
                                        {{4, 0, -2.5f}, 70, 12},
                                        {{-1.5f, 0, 3.5f}, 190, 12},
                                        {{2, 0, 2}, 0, 12},
                                        {{-2.5f, 0, -2.5f}, 0, 4},
                                        {{4, 0, 0.5f}, 70, 3},
                                        {{-1, 0, 1.5f}, 240, 2},
                                        {{2, 0, -0.1f}, 190, 3}};
    for (std::size_t k = 1; k <= 8; ++k) {
        auto& Set =
            NewSet(GrassSets[k], Indexed("GrassSets", k), {}, Tufts[k].Position, {0, Tufts[k].Yaw, 0});
        // The blades are shared the same way as the pole parts, so all eight tufts show the same
        // blade objects.
        for (std::size_t i = 1; i <= Tufts[k].Blades; ++i)
            Set->Add(GrassBlades[i].get());
    }
}

// This terrain is built after the grass, so its random heights come after the grass's draws.
void BuildWideGround() {
    // 60 × 60 units in cells of two, random heights up to 0.35.
    BuildRow({.Slot = &WideGround,
              .Name = "WideGround",
              .Generator = TGenerator::Terrain,
              .Params = {2, 2, 30, 30, 0.35f},
              .Texture = "TexGround3"});
}

void BuildPoles() {
    // One pole of seven parts; the post stands from 0 to 4.
    BuildRows({
        {.Slot = &PoleParts[1],
         .Name = "PoleParts[1]",
         .Generator = TGenerator::Cylinder,
         .Params = {8, 1.0f, 0.15f, 0.15f, 4},
         .Capped = true,
         .CullMode = D3DCULL_CCW,
         .Placement = {0, 2.0f, 0},
         .Texture = "TexWood"},
        {.Slot = &PoleParts[2],
         .Name = "PoleParts[2]",
         .Generator = TGenerator::Cylinder,
         .Params = {8, 0.1f, 0.2f, 0.2f, 1},
         .Capped = true,
         .Material = TMaterial::Diffuse,
         .Brightness = 0.6f,
         .Placement = {0, 3.85f, 0}},
        {.Slot = &PoleParts[3],
         .Name = "PoleParts[3]",
         .Generator = TGenerator::Cylinder,
         .Params = {4, 0.47f, 0.08f, 0.08f, 1},
         .Capped = true,
         .Material = TMaterial::Reset,
         .Brightness = 0.5f,
         .Rotation = {135, 180, 90},
         .Placement = {0.08f, 0.95f, 0}},
        {.Slot = &PoleParts[4],
         .Name = "PoleParts[4]",
         .Generator = TGenerator::Cylinder,
         .Params = {4, 0.47f, 0.08f, 0.08f, 1},
         .Capped = true,
         .Material = TMaterial::Reset,
         .Brightness = 0.5f,
         .Rotation = {135, 180, 90},
         .Placement = {0.08f, 0.4f, 0}},
        {.Slot = &PoleParts[5],
         .Name = "PoleParts[5]",
         .Generator = TGenerator::Cylinder,
         .Params = {6, 0.51f, 0.03f, 0.03f, 1},
         .Capped = true,
         .Material = TMaterial::Reset,
         .Brightness = 0.1f,
         .Rotation = {90, 90, 0},
         .Placement = {0.08f, 0.95f, 0}},
        {.Slot = &PoleParts[6],
         .Name = "PoleParts[6]",
         .Generator = TGenerator::Cylinder,
         .Params = {6, 0.51f, 0.03f, 0.03f, 1},
         .Capped = true,
         .Material = TMaterial::Reset,
         .Brightness = 0.1f,
         .Rotation = {90, 90, 0},
         .Placement = {0.08f, 0.4f, 0}},
        {.Slot = &PoleParts[7],
         .Name = "PoleParts[7]",
         .Generator = TGenerator::Box,
         .Params = {0.2f, 1.0f, 0.35f},
         .Placement = {0.2f, 0.65f, 0}},
    });
    // Poles at x = −35, −21, −7, 7, 21, 35, all sharing the same seven parts.
    for (std::size_t i = 1; i <= 6; ++i)
        NewSet(PoleSets[i], Indexed("PoleSets", i),
               {&PoleParts[1], &PoleParts[2], &PoleParts[3], &PoleParts[4], &PoleParts[5], &PoleParts[6],
                &PoleParts[7]},
               {14.0f * static_cast<float>(i - 1) - 35, 0, 0});
}

void BuildWires() {
    // Creates the wire and writes its plain sag, so it is drawable before any effect moves it.
    CreateWire(Wire);
    Wire->Position.y = 3.9f;
    for (std::size_t k = 1; k <= 5; ++k)
        WireX[k] = 14.0f * static_cast<float>(k) - 42;
    WirePhase = 3.1415927f;
    NameDumpedObject("Wire", Wire.get(), "CreateWire", "");
}

// The set stays at the origin, so the local offsets of the walls and the roof are also their world
// positions.
void BuildHouse() {
    // A box and a four-sided cone turned by 45°: a pyramid roof over the walls.
    BuildRows({
        {.Slot = &HouseBody,
         .Name = "HouseBody",
         .Generator = TGenerator::Box,
         .Params = {3.9f, 3.0f, 3.0f},
         .Align = 4,
         .Placement = {-9, -0.3f, 15},
         .Texture = "TexHouseWall"},
        {.Slot = &HouseRoof,
         .Name = "HouseRoof",
         .Generator = TGenerator::Cone,
         .Params = {4, 2.1f, 3.3f, 3.3f},
         .Align = 4,
         .Rotation = {0, 45, 0},
         .Placement = {-9, 2.5f, 15},
         .Texture = "TexHouseWall"},
    });
    NewSet(HouseSet, "HouseSet", {&HouseBody, &HouseRoof}, {});
}

void BuildTrees() {
    // One quad for all thirty trees, with one random height of 4.0 to 5.9.
    TreeQuad = NewObject();
    TreeQuad->Param1 = 4.0f;
    // RandomInt(20) / 10 runs from 0 to 1.9, giving the height range of 4.0 to 5.9 stated above.
    TreeQuad->Param2 = 4 + static_cast<float>(RandomInt(20)) / 10;
    TreeQuad->Param3 = 1;
    TreeQuad->Param4 = 1;
    TreeQuad->Align = 4;
    TreeQuad->BuildPlane(false);
    // Starts with the first tree picture.
    ApplyTexture(*TreeQuad, "TexTree[1]");
    NameDumpedObject("TreeQuad", TreeQuad.get(), "BuildPlane", "TexTree[1]");

    // The lean's sign is drawn first, then the step to the next tree, then its depth.
    auto Lean = [] { return RandomInt(2) == 1 ? -20.0f : 20.0f; };

    // Rows A (spots 1–10, z 17 to 18) and B (spots 11–20, z 10 to 11).
    float x = -25, z = 17;
    for (std::size_t n = 1; n <= 20; ++n) {
        // Spot 1 stands at x −25 and z 17. Spot 16 is fixed at z 10; the depth drawn for it after
        // spot 15 is still taken and then ignored.
        TreeSpots[n] = {x, 0, n == 16 ? 10.0f : z, 0, 0};
        TreeSpots[n].MaxTilt = Lean();
        x = x + 4 + static_cast<float>(RandomInt(30)) / 10;
        // Row A depths run from 17 to about 17.97, and row B depths from 10 to about 10.99.
        if (n <= 9)
            z = 17 + static_cast<float>(RandomInt(30)) / 30;
        else
            z = 10 + static_cast<float>(RandomInt(80)) / 80;
        // The step drawn after spot 10 is still taken, but the reset discards it, so spot 11
        // starts row B at x −25.
        if (n == 10) x = -25;
    }
    // Row C (spots 21–30, z −21 to −20).
    x = -25;
    // The first tree of row C stands at exactly z −20; later trees get −21 plus up to 0.975, with
    // steps of 3 to 5.9 in x.
    z = -20;
    for (std::size_t n = 21; n <= 30; ++n) {
        TreeSpots[n] = {x, 0, z, 0, 0};
        TreeSpots[n].MaxTilt = Lean();
        x = x + 3 + static_cast<float>(RandomInt(30)) / 10;
        z = -21 + static_cast<float>(RandomInt(40)) / 40;
    }
}

void BuildCrow() {
    // By the middle wire span.
    BuildRow({.Slot = &Crow,
              .Name = "Crow",
              .Generator = TGenerator::Plane,
              .Params = {1.2f, 2.25f, 1, 1},
              .Align = 4,
              .Transparent = true,
              .Rotation = {0, 0, 353},
              .Placement = {-3.2f, 2.58f, -0.1f},
              .Place = TPlace::Alone,
              .Texture = "TexCrow[1]"});
    // The picture counter starts at the first crow picture, the one the row gives the crow.
    CrowFrame = 1;
}

// ---- The whole construction --------------------------------------------------------------------

void BuildPartOne() {
    // Cleared first, so the dump holds only the names given in this build.
    ClearDumpNames();
    TkreD3D& D3D = *Engine->D3D;
    IDirect3DDevice9* Device = D3D.Device.Get();

    SetupLight();
    // The shadow volumes take the unnormalised vector, so this must follow SetupLight.
    ShadowVolume->LightDirection = LightVector;
    // Stage 0 multiplies the texture's colour by the lit vertex colour.
    Device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    Device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    Device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);

    // The letterbox bar keeps alpha 255; the fade and the flash start invisible.
    BarSprite = NewOverlay(D3D.Width, D3D.Height / 8, 0);
    FadeSprite = NewOverlay(D3D.Width, D3D.Height, 0);
    FadeSprite->SetAlpha(0);
    FlashSprite = NewOverlay(D3D.Width, D3D.Height, 255);
    FlashSprite->SetAlpha(0);

    // 1 unit wide, as high as the screen's height-to-width ratio, centred on the origin.
    TitlePlane = NewObject();
    TitlePlane->Param1 = 1.0f;
    // Example: 600 / 800 gives a plane 0.75 high, which the line below raises by 0.375.
    TitlePlane->Param2 = static_cast<float>(D3D.Height) / static_cast<float>(D3D.Width);
    TitlePlane->Param3 = 1;
    TitlePlane->Param4 = 1;
    TitlePlane->Align = 2;
    TitlePlane->BuildPlane(false);
    TitlePlane->Position.y = TitlePlane->Param2 / 2;
    ApplyTexture(*TitlePlane, "TexTitle");
    NameDumpedObject("TitlePlane", TitlePlane.get(), "BuildPlane", "TexTitle");

    LoadDustSprites();

    struct TBuilder {
        const char* Name;
        void (*Build)();
    };
    // Several of these draw random numbers: this order is the scene's layout.
    constexpr std::array<TBuilder, 13> Builders = {{
        {"BuildMushrooms", BuildMushrooms},
        {"BuildCloseGround", BuildCloseGround},
        {"BuildClusters", BuildClusters},
        {"BuildPlants", BuildPlants},
        {"BuildFlower", BuildFlower},
        {"BuildStump", BuildStump},
        {"BuildGrass", BuildGrass},
        {"BuildWideGround", BuildWideGround},
        {"BuildPoles", BuildPoles},
        {"BuildWires", BuildWires},
        {"BuildHouse", BuildHouse},
        {"BuildTrees", BuildTrees},
        {"BuildCrow", BuildCrow},
    }};
    // Each builder runs to its end before RecordRandomSeed is called with its name.
    for (const TBuilder& Builder : Builders) {
        Builder.Build();
        RecordRandomSeed(Builder.Name);
    }
}
