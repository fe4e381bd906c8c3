// Part two's picture: the callbacks' drawing order and states, the fog, the flicker of the
// light, the word as it passes the camera and the shadows of the flying tiles.
#include "Part2Fixture.h"

#include "production/qmGlobals_state.h"
#include "sprite/kreSprite.h"

#include <bit>

using namespace qmPart2;

using Part2Render = Part2Fixture;

namespace {

int CountBrighterThan(const std::vector<std::uint8_t>& Pixels, std::uint8_t Level) {
    int Count = 0;
    for (std::size_t I = 0; I < Pixels.size(); I += 4)
        if (Pixels[I] > Level || Pixels[I + 1] > Level || Pixels[I + 2] > Level) ++Count;
    return Count;
}

} // namespace

// The hand-over frame: the engine already calls part two's render, which draws nothing until
// part two's first update has run.
TEST_F(Part2Render, NothingIsDrawnBeforeTheFirstUpdate) {
    Engine->D3D->Clear(0xFF102030);
    PartTwoRender(0);
    const std::vector<std::uint8_t> Pixels = BackBufferPixels();
    EXPECT_EQ(Pixels[0], 0x10);
    EXPECT_EQ(Pixels[1], 0x20);
    EXPECT_EQ(Pixels[2], 0x30);
}

struct TStateCase {
    D3DRENDERSTATETYPE State;
    DWORD Value;
};

TEST_F(Part2Render, CorridorFogIsLinearRangeFogInTheFogColour) {
    SetCorridorFog();
    const TStateCase Cases[] = {
        {D3DRS_FOGENABLE, TRUE},
        {D3DRS_RANGEFOGENABLE, TRUE},
        {D3DRS_FOGCOLOR, 0xFFEEEEEE},
        {D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR},
        {D3DRS_FOGSTART, std::bit_cast<DWORD>(10.0f)},
        {D3DRS_FOGEND, std::bit_cast<DWORD>(55.0f)},
    };
    for (const TStateCase& C : Cases)
        EXPECT_EQ(RenderState(C.State), C.Value) << C.State;
}

TEST_F(Part2Render, AFrameClearsToTheFogColourAndLeavesFogOff) {
    Frame(16);
    Frame(16);
    EXPECT_EQ(RenderState(D3DRS_FOGENABLE), static_cast<DWORD>(FALSE));
    // Where nothing is drawn the clear shows the fog colour, into which the corridor fades.
    const std::vector<std::uint8_t> Pixels = BackBufferPixels();
    int FogPixels = 0;
    for (std::size_t I = 0; I < Pixels.size(); I += 4)
        if (Pixels[I] == 0xEE && Pixels[I + 1] == 0xEE && Pixels[I + 2] == 0xEE) ++FogPixels;
    EXPECT_GT(FogPixels, 0);
}

struct TFlickerCase {
    std::uint32_t S;
    float Level;
};

TEST_F(Part2Render, LightFlickersWithTheStepTime) {
    UpdateAt(0);
    const TFlickerCase Cases[] = {{0, 0.95f},   {49, 0.95f},   {50, 1.0f},  {99, 1.0f},
                                  {100, 0.95f}, {1234, 0.95f}, {1250, 1.0f}};
    for (const TFlickerCase& C : Cases) {
        SCOPED_TRACE(C.S);
        Engine->GameTime = StepStart + C.S;
        FlickerLight();
        D3DLIGHT9 Set{};
        Device()->GetLight(0, &Set);
        EXPECT_FLOAT_EQ(Light.Diffuse.r, C.Level);
        EXPECT_FLOAT_EQ(Set.Diffuse.r, C.Level);
        EXPECT_FLOAT_EQ(Set.Diffuse.g, C.Level);
        EXPECT_FLOAT_EQ(Set.Diffuse.b, C.Level);
    }
}

// Seen from the side of the corridor, unlit and unfogged: the word's pixels are white on black
// where it passes, and nothing is drawn there without the mesh.
TEST_F(Part2Render, TheWordIsDrawnWhereItPassesTheCamera) {
    UpdateAt(0);
    UpdateAt(28000); // the word is at z = 0 now
    ASSERT_NEAR(50 - 28000.0f / 560, 0, 1e-4);
    TkreD3D& D3D = *Engine->D3D;
    const auto DrawWord = [&] {
        D3D.Device->BeginScene();
        D3D.Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        D3D.SetCameraPosition(-30, 2, 0);
        D3D.SetCameraTarget(-1, 2, 0);
        D3D.UpdateView();
        D3D.Device->SetRenderState(D3DRS_LIGHTING, FALSE);
        D3D.Device->SetRenderState(D3DRS_FOGENABLE, FALSE);
        D3D.Device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        DrawBirdText();
        D3D.Device->EndScene();
        return BackBufferPixels();
    };
    const int Lit = CountBrighterThan(DrawWord(), 200);
    EXPECT_GT(Lit, 30);
    EXPECT_FLOAT_EQ(BirdText.Position.z, 0);

    BirdText.Mesh = nullptr;
    EXPECT_EQ(CountBrighterThan(DrawWord(), 200), 0);
}

// The flying tiles cast shadows onto the floor; with shadows off the same frame is lighter.
TEST_F(Part2Render, FlyingTilesCastShadows) {
    UpdateAt(0);
    UpdateAt(10);
    for (std::uint32_t T = 290; T < 4000; T += 280)
        UpdateAt(T);
    const auto Brightness = [this] {
        Engine->D3D->Device->BeginScene();
        PartTwoRender(0);
        Engine->D3D->Device->EndScene();
        long Sum = 0;
        for (std::uint8_t V : BackBufferPixels())
            Sum += V;
        return Sum;
    };
    const long WithShadows = Brightness();
    ShadowVolume->Enabled = false;
    const long WithoutShadows = Brightness();
    ShadowVolume->Enabled = true;
    EXPECT_LT(WithShadows, WithoutShadows);
}

TEST_F(Part2Render, FadeSpriteIsDrawnOnlyWhenVisible) {
    UpdateAt(0);
    UpdateUntil(37000, 100);
    ASSERT_EQ(FadeSprite->Alpha, 255);
    Engine->D3D->Device->BeginScene();
    PartTwoRender(0);
    Engine->D3D->Device->EndScene();
    const std::vector<std::uint8_t> Pixels = BackBufferPixels();
    EXPECT_EQ(CountBrighterThan(Pixels, 2), 0);
}
