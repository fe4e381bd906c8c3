// qmPart1: part one of the show, the outdoor scene: a title, close views of mushrooms, plants
// and a flower, then a row of poles with vibrating wires, billboard trees and a crow, cut to
// the music. Construction (qmPart1_build.cpp), the music-cued timeline (qmPart1_timeline.cpp),
// drawing (qmPart1_render.cpp) and the effects of the later steps (qmPart1_effects.cpp).
#pragma once

#include "d3d9/d3d9.h"
#include "models/kreModells.h"
#include "production/qmGlobals_state.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

// ---- The scene (built once by BuildPartOne, freed by FreePartOne) ----------------------------

// Arrays indexed as the scene numbers its objects: element 0 is unused, so MushroomCaps[1] is
// the first cap.
template <std::size_t Count>
using TObjects = std::array<std::unique_ptr<TcvnObject>, Count + 1>;
template <std::size_t Count>
using TObjectSets = std::array<std::unique_ptr<TcvnObjectSet>, Count + 1>;

// One billboard tree: the foot, the current lean (roll, radians) and the lean it reaches after
// 27.8 s of wind (degrees, +20 or −20).
struct TTreeSpot {
    float X = 0, Y = 0, Z = 0;
    float Tilt = 0;
    float MaxTilt = 0;
};

// One drawn plant: where it stands and how it is turned (radians).
struct TPlantSpot {
    float X = 0;
    float Yaw = 0;
    float Z = 0;
};

extern std::unique_ptr<TcvnObject> CloseGround;
extern TObjects<2> Stones;
extern TObjects<3> MushroomCaps, MushroomStems;
extern TObjectSets<3> MushroomSets;
extern TObjects<5> ClusterLeaves;
extern TObjects<3> ClusterStalks, ClusterCaps;
extern TObjectSets<3> ClusterSets;
extern TObjects<3> PlantLeaves;
extern std::unique_ptr<TcvnObjectSet> PlantSet;
extern std::array<TPlantSpot, 31> PlantSpots; // [1..30]
extern std::unique_ptr<TcvnObject> FlowerHead, FlowerCenter, FlowerStem;
extern TObjects<2> FlowerLeaves;
extern std::unique_ptr<TcvnObjectSet> FlowerSet;
extern std::unique_ptr<TcvnObject> StumpBody, StumpTop;
extern std::unique_ptr<TcvnObjectSet> StumpSet;
extern TObjects<12> GrassBlades;
extern TObjectSets<8> GrassSets;
extern std::unique_ptr<TcvnObject> WideGround;
extern TObjects<7> PoleParts;
extern TObjectSets<6> PoleSets;
extern std::unique_ptr<TcvnObject> Wire;
extern std::array<float, 6> WireX; // [1..5]: the middles between neighbouring poles
extern float WirePhase;
extern std::unique_ptr<TcvnObject> HouseBody, HouseRoof;
extern std::unique_ptr<TcvnObjectSet> HouseSet;
extern std::unique_ptr<TcvnObject> TreeQuad;
extern std::array<TTreeSpot, 31> TreeSpots; // [1..30]
extern std::unique_ptr<TcvnObject> Crow;
extern std::uint32_t CrowFrame;

// Which of the three tree pictures each tree shows, [1..30].
extern const std::array<std::uint8_t, 31> TreeKind;

// ---- Construction ------------------------------------------------------------------------------

// Builds the light, the overlays, the title plane, the dust sprites and every model, in the one
// order that gives the scene its random layout.
void BuildPartOne();

void SetupLight();
void BuildMushrooms();
void BuildCloseGround();
void BuildClusters();
void BuildPlants();
void BuildFlower();
void BuildStump();
void BuildGrass();
void BuildWideGround();
void BuildPoles();
void BuildWires();
void BuildHouse();
void BuildTrees();
void BuildCrow();
// Creates W when it is null and (re)writes its 1000 vertices with the plain sag.
void CreateWire(std::unique_ptr<TcvnObject>& W);

// The wire span is a four-sided tube of radius 0.025 from x = −7 to +7: 100 segments of five
// ring places, two vertices each (the ring's left and right end), drawn as one strip.
inline constexpr std::int32_t WireVertexCount = 1000;
// The plain sag of ring n (0 … 100): 0.4 at the middle of the span.
float WireSag(std::int32_t n);
// Writes W's vertices with the height of the tube's axis given by Height(segment, ring) for the
// rings n = segment and n = segment + 1 of each segment. Nothing happens when W has no vertex
// buffer or it cannot be locked.
void WriteWire(TcvnObject& W, const std::function<float(std::int32_t Segment, std::int32_t Ring)>& Height);

// The texture global the build tables name ("TexMushroom", "TexTree[2]", …); an empty
// reference for a name that is not one.
const RefPtr<IDirect3DTexture9>& TextureGlobal(std::string_view Name);
// TexTree[Kind] (1 … 3) and TexCrow[Frame] (1 … 26).
const RefPtr<IDirect3DTexture9>& TreeTexture(std::uint32_t Kind);
const RefPtr<IDirect3DTexture9>& CrowTexture(std::uint32_t Frame);

// ---- Timeline ----------------------------------------------------------------------------------

// Music byte positions at which steps 2 … 34 begin and step 34 ends, [1..35]; entry 1 is never
// consulted (step 1 begins with the first update).
extern const std::array<std::uint32_t, 36> StepStarts;
// The slow zoom of step 7 starts once the music has passed this position.
inline constexpr std::uint32_t Step7ZoomCue = 5780000;
// Step 90 ends when the music reaches this position.
inline constexpr std::uint32_t Step90EndCue = 21000000;

// Timeline state of part one besides the shared globals of qmGlobals_state.h.
extern std::uint8_t FadeStartAlpha;
extern float BaseYaw, BasePitch, BaseRoll; // degrees
extern float BaseEyeZ;
extern std::uint32_t ZoomStart;
extern std::uint32_t BobStart;
extern std::uint32_t TreeTiltStart;

// The update callback: reads the music, advances the step machine, moves the camera and runs
// the effects of the current step.
void PartOneUpdate(std::uint32_t ElapsedMs);

// Puts part one's timeline at its start: part 1, step 0, and every motion and effect at its
// start value. Loading calls it once; tests call it before each run.
void ResetPartOneTimeline();

// Where part one reads the music. The player by default; tests put a script in their place.
// The player's position counts the music played since it started, across its loops (the
// player's own goes back to 0 at each loop), so a file shorter than the cues keeps them,
// however long the show was paused between two readings. With no player the position reads
// as 0xFFFFFFFF and the level as 0, as the player answers when it has no music.
using TMusicReader = DWORD (*)();
extern TMusicReader ReadMusicPosition;
extern TMusicReader ReadMusicLevel;
DWORD PlayerMusicPosition();
DWORD PlayerMusicLevel();

// ---- Rendering ---------------------------------------------------------------------------------

void PartOneRender(std::uint32_t ElapsedMs);
void SetFog(std::int32_t Preset);
void FlickerLight();
void DrawPolesAndWires();
void DrawTrees();
void DrawGrass(std::int32_t First);
void DrawClusters();
void DrawPlants();
void DrawCrow();
void DrawEndCredit();
void DrawWireShadows();
// Frees every sprite, model and set of part one; safe when nothing was built.
void FreePartOne();

// Time up to which the crow's pictures have been counted.
extern std::uint32_t CrowTime;

// ---- Effects -----------------------------------------------------------------------------------

void TickWire();
void RefillWire(TcvnObject* W);
void BobCamera();
void LeanTrees();
void StraightenTrees();
void PulseZoom();
void JitterCamera();

extern std::uint32_t WireTime;
extern std::uint8_t PulseState; // 0 zooming in, 1 zooming out, 2 waiting
extern std::uint32_t PulseIndex;
extern const std::array<std::uint32_t, 5> PulseGaps; // [1..4]

// The wire's amplitude for a music level (left channel, 0 … 32768): what RefillWire swings by.
float WireAmplitude(std::uint32_t Level);
