// Part one's camera path through the whole timeline: at the end of every step, the eye, the
// look-at point, the three angles, the fog in force, the close ground's picture and the fade,
// as the step's action, its leaving actions and the effects of the step that follows leave them.
//
// The music plays at its own speed (176.4 bytes a millisecond) from GameTime 0 and an update
// comes every 20 ms, so each step ends on the first update past its cue, as in the show at 50
// frames a second. The values were worked out by hand from the step table and the effects,
// frame by frame where a motion stops at a clamp (steps 23 to 28) or the effects keep their own
// clocks (the dips every 500 ms, the zoom pulses, the shake every 60 ms from a generator that
// starts at 0). Only the update runs: of the drawing, only the title's weave and the end
// credit's swing touch the camera (tested with the rendering), and its film dust would draw
// from the generator the shake uses.
#include "PartOneFixture.h"

#include "d3dx/d3dx9math.h"
#include "engine/kreGlobals.h"
#include "production/qmGlobals.h"
#include "production/qmGlobals_render.h"
#include "production/qmGlobals_textures.h"
#include "sprite/kreSprite.h"

#include <bit>
#include <string>

namespace {

using PartOneCameraPath = PartOneFixture;

struct TStepEnd {
    std::uint32_t Step;
    std::uint32_t GameTime; // of the update in which the step ends
    D3DXVECTOR3 Eye;
    D3DXVECTOR3 Target;
    float Yaw, Pitch, Roll; // degrees, as the steps write them (no wrapping at 360)
    int Fog;                // the preset in force; 0 before the first
    int Ground;             // CloseGround shows TexGround1 or TexGround2
    int Fade;               // alpha of FadeSprite
};

// clang-format off
const TStepEnd StepEnds[] = {
    // The title: step 1 opens from black in 45 ms steps, step 2 closes it.
    { 1,  15040, {0, 0, -0.7f},         {0, 0, 0},          0,        0,        0,        0, 1,   0},
    { 2,  20200, {0, 1, -5},            {0, 0, 0},          330,      340,      0,        1, 1, 255},
    // The mushrooms: the yaw turns 1° every 300 ms; step 4 starts step 5 at 40°.
    { 3,  22680, {0, 1, -5},            {0, 0, 0},          338.2667f, 340,     0,        1, 1,  90},
    { 4,  24960, {0, 1, -5},            {0, 0, 0},          345.8667f, 340,     0,        1, 1, 255},
    { 5,  27500, {0, 1, -5},            {0, 0, 0},          48.4667f, 340,      0,        1, 1,  86},
    { 6,  29940, {0, 1, -3},            {0, 0, 0},          350,      300,      0,        1, 1, 255},
    // The slow zoom of step 7 starts on the update at 32780 ms, the first past its cue.
    { 7,  35160, {0, 1, -3.79333f},     {0, 0, 0},          350,      317.4f,   0,        1, 1,   0},
    { 8,  39980, {0, 1, -11},           {0, 0, 0},          310,      320,      0,        2, 2, 255},
    // The flower: 1° every 130 ms, one way and then the other.
    { 9,  42520, {0, 1, -11},           {0, 0, 0},          329.5385f, 320,     0,        2, 2,   0},
    {10,  45020, {0, 1, -12.5f},        {0, 0, 0},          340,      285,      0,        2, 2, 255},
    {11,  47740, {0, 1, -12.5f},        {0, 0, 0},          319.0769f, 285,     0,        2, 2,   0},
    {12,  50020, {0, 1, -10.5f},        {0, 0, 0},          40,       310,      0,        2, 2, 255},
    {13,  55000, {0, 1, -10.5f},        {0, 0, 0},          1.6923f,  310,      0,        2, 2,   0},
    {14,  59980, {0, 1, -10},           {0, 0, 0},          120,      10,       350,      3, 2, 255},
    // The poles.
    {15,  62360, {0, 1, -12.38f},       {0, 0, 0},          108.1f,   10,       350,      3, 2,   0},
    {16,  64920, {0, 1, -10},           {0, 0, 0},          0,        330,      10,       3, 2, 255},
    {17,  67580, {0, 1, -12.66f},       {0, 0, 0},          0,        343.3f,   10,       3, 2,   0},
    {18,  69960, {0, 1, -20},           {0, 0, 0},          120,      350,      350,      3, 2, 255},
    {19,  75120, {0, 1, -20},           {0, 0, 0},          94.2f,    350,      350,      3, 2,   0},
    // Step 20 turns by E / (235 − E/25): 114.218° in 4820 ms. From here the dips set the eye's
    // y and the shake the look-at point.
    {20,  79940, {0, -0.5f, -20},       {-0.10f, -0.09f, 0}, -20.0180f, 350,    358.7636f, 3, 2,  0},
    {21,  81480, {0, -0.36667f, -20},   {0.12f, -0.02f, 0}, -20.0180f, 350,     358.7636f, 3, 2,  0},
    {22,  83460, {0, -0.5f, -20},       {-0.07f, -0.08f, 0}, 40,      350,      358.7636f, 3, 2,  0},
    // Steps 23 to 28: roll, pitch and z stop on the last update before the yaw reaches its limit.
    {23,  85500, {0, -0.3f, -13.5f},    {-0.08f, 0.24f, 0}, 95,       350,      341.4303f, 3, 2,  0},
    {24,  87540, {0, -0.16667f, -19.5f}, {0, 0.01f, 0},     145,      374,      341.4303f, 3, 2,  0},
    {25,  89980, {0, -0.36667f, -25.5f}, {0.20f, 0.18f, 0}, 20,       350,      341.4303f, 3, 2,  0},
    {26,  91960, {0, -0.5f, -22},       {0.29f, -0.02f, 0}, 92,       343,      348.4302f, 3, 2,  0},
    {27,  93500, {0, -0.3f, -15.5f},    {0.15f, 0.20f, 0},  230,      395,      348.4302f, 3, 2,  0},
    // No shake in step 29: the look-at point keeps its x and takes the dip's y.
    {28,  95980, {0, -0.36667f, -15.5f}, {0.05f, -0.36667f, 0}, 330,  355,      388.4302f, 3, 2,  0},
    // The zoom pulses from here: 280 ms in, 280 ms out, then the waits of 250, 2300, 250, 2300.
    {29, 100060, {0, -0.1f, -19.58f},   {0.11f, 0.10f, 0},  411.6f,   327.8f,   347.6302f, 3, 2,  0},
    {30, 103980, {0, -0.36667f, -10.78f}, {0.25f, 0.11f, 0}, 385.4667f, 350,    347.6302f, 3, 2,  0},
    {31, 104880, {0, 0, -9.18f},        {0.19f, 0.27f, 0},  379.4667f, 350,     347.6302f, 3, 2,  0},
    {32, 107720, {0, 0, -9.18f},        {0.07f, 0.18f, 0},  360.5333f, 350,     347.6302f, 3, 2,  0},
    {33, 109980, {0, 0, -19.58f},       {0.07f, 0.18f, 0},  345.4667f, 350,     358.9302f, 3, 2, 161},
    // The crow.
    {34, 112260, {0, 1, -6},            {-3.2f, 4.08f, 0},  10,       350,      0,        4, 2, 255},
    {90, 119060, {-3.67130f, 4.04094f, -6}, {-3.2f, 4.08f, 0}, 10,    350,      0,        4, 2,   0},
    {91, 122080, {-3.69848f, 3.95002f, -6}, {-3.2f, 4.08f, 0}, 10,    350,      0,        4, 2,   0},
};
// clang-format on

struct TFogRange {
    float Start, End;
};
// SetFog's presets 1 to 4.
constexpr TFogRange FogPresets[] = {{0, 0}, {6, 10}, {9, 14}, {16, 42}, {15, 25}};

// The two ground pictures as textures that can be told apart; the globals are emptied again
// before the device goes.
struct TGroundPictures {
    explicit TGroundPictures(const PartOneFixture& Fixture) {
        TexGround1 = Fixture.SolidTexture(0xFF806040);
        TexGround2 = Fixture.SolidTexture(0xFF408060);
        CloseGround->Texture = TexGround1;
    }
    ~TGroundPictures() {
        CloseGround->Texture = nullptr;
        TexGround1 = nullptr;
        TexGround2 = nullptr;
    }
    TGroundPictures(const TGroundPictures&) = delete;
    TGroundPictures& operator=(const TGroundPictures&) = delete;
};

float FogState(IDirect3DDevice9* Device, D3DRENDERSTATETYPE State) {
    DWORD Value = 0;
    Device->GetRenderState(State, &Value);
    return std::bit_cast<float>(Value);
}

TEST_F(PartOneCameraPath, EveryStepEndsWhereTheTimelineTakesTheCamera) {
    const TGroundPictures Ground(*this);
    RandomSeed = 0; // the shake's draws
    std::size_t Row = 0;
    for (std::uint32_t G = 20; G <= 130000 && Row < std::size(StepEnds); G += 20) {
        ScriptPosition = static_cast<DWORD>(std::uint64_t{G} * 1764 / 10);
        Engine->GameTime = G;
        const std::uint32_t Before = Step;
        PartOneUpdate(0);
        if (Before == 21 && Step == 21 && E() == 300) {
            EXPECT_EQ(FlashSprite->Alpha, 255 - 100) << "the flash fades out by 1 every 3 ms";
        }
        if (Before == 0 || Step == Before) continue;

        const TStepEnd& End = StepEnds[Row++];
        SCOPED_TRACE("end of step " + std::to_string(End.Step));
        ASSERT_EQ(Before, End.Step);
        EXPECT_EQ(G, End.GameTime);
        const D3DXVECTOR3& Eye = D3D().CameraPosition;
        const D3DXVECTOR3& Target = D3D().CameraTarget;
        EXPECT_NEAR(Eye.x, End.Eye.x, 1e-4);
        EXPECT_NEAR(Eye.y, End.Eye.y, 1e-4);
        EXPECT_NEAR(Eye.z, End.Eye.z, 1e-4);
        EXPECT_NEAR(Target.x, End.Target.x, 1e-4);
        EXPECT_NEAR(Target.y, End.Target.y, 1e-4);
        EXPECT_NEAR(Target.z, End.Target.z, 1e-4);
        EXPECT_NEAR(Degrees(D3D().CameraYaw), End.Yaw, 2e-3);
        EXPECT_NEAR(Degrees(D3D().CameraPitch), End.Pitch, 2e-3);
        EXPECT_NEAR(Degrees(D3D().CameraRoll), End.Roll, 2e-3);
        if (End.Fog > 0) {
            EXPECT_EQ(FogState(Device(), D3DRS_FOGSTART), FogPresets[End.Fog].Start);
            EXPECT_EQ(FogState(Device(), D3DRS_FOGEND), FogPresets[End.Fog].End);
        }
        EXPECT_EQ(CloseGround->Texture.Get(), (End.Ground == 1 ? TexGround1 : TexGround2).Get());
        EXPECT_EQ(FadeSprite->Alpha, End.Fade);
        EXPECT_EQ(FlashSprite->Alpha, 0);
    }
    EXPECT_EQ(Row, std::size(StepEnds));
    EXPECT_EQ(Step, 0u) << "step 91 hands over to part two";
}

} // namespace
