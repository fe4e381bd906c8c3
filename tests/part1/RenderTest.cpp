// Part one's drawing on the headless device: who draws when, a few strong checks of the picture
// of each view, and the camera changes made while drawing.
#include "PartOneFixture.h"

#include "d3dx/d3dx9math.h"
#include "production/qmGlobals.h"
#include "production/qmGlobals_render.h"
#include "production/qmGlobals_textures.h"
#include "sprite/kreSprite.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

using PartOneRendering = PartOneFixture;

int Grey(const std::uint8_t* P) {
    return (P[0] + P[1] + P[2]) / 3;
}

// The picture area between the bars.
constexpr int Top = PartOneFixture::Height / 8 + 1;
constexpr int Bottom = PartOneFixture::Height - PartOneFixture::Height / 8 - 1;

TEST_F(PartOneRendering, NothingIsDrawnWhileAnotherPartIsActive) {
    Frame();
    D3D().Device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF102030, 1, 0);
    ActivePart = 2;
    const std::uint32_t Bars = BarFrames;
    ASSERT_EQ(Device()->BeginScene(), D3D_OK);
    PartOneRender(0);
    Device()->EndScene();
    EXPECT_EQ(BarFrames, Bars);
    const auto P = Pixels();
    for (int y = 0; y < Height; y += 7)
        for (int x = 0; x < Width; x += 7)
            ASSERT_EQ(Pixel(P, x, y)[2], 0x30) << x << "," << y;
}

TEST_F(PartOneRendering, TheTitleIsNotClearedAndFillsThePictureBetweenTheBars) {
    Frame();
    Frame(45 * 255); // the title has faded in
    ASSERT_EQ(Step, 1u);
    ASSERT_EQ(FadeSprite->Alpha, 0);
    // Out of view, the plane shows what was left in the colour buffer: nothing clears it.
    TitlePlane->Position.y = 100;
    D3D().Device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFF0000, 1, 0);
    ForgetBars(); // the clear reached the bars' rows, outside any frame
    Frame();
    auto P = Pixels();
    EXPECT_EQ(Pixel(P, Width / 2, Height / 2)[0], 255);
    EXPECT_EQ(Pixel(P, Width / 2, Height / 2)[1], 0);
    // In view it covers the whole picture with one lit colour; the bars stay black.
    TitlePlane->Position.y = 0.375f;
    Frame();
    P = Pixels();
    const int Centre = Grey(Pixel(P, Width / 2, Height / 2));
    EXPECT_GT(Centre, 100);
    for (int y = Top; y < Bottom; y += 5)
        for (int x = 0; x < Width; x += 9)
            ASSERT_NEAR(Grey(Pixel(P, x, y)), Centre, 12) << x << "," << y;
    EXPECT_EQ(Grey(Pixel(P, Width / 2, 2)), 0);
    EXPECT_EQ(Grey(Pixel(P, Width / 2, Height - 2)), 0);
}

TEST_F(PartOneRendering, TheMushroomViewClearsToTheFogColour) {
    RunTo(3);
    Frame(15 * 255);
    ASSERT_EQ(FadeSprite->Alpha, 0);
    const auto P = Pixels();
    // The sky above the ground is the clear colour, or ground fogged all the way to it.
    const std::uint8_t* Sky = Pixel(P, Width / 2, Top + 1);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(Sky[c], 0xEE, 2);
    int Other = 0;
    for (int y = Top; y < Bottom; ++y)
        for (int x = 0; x < Width; ++x)
            Other += Grey(Pixel(P, x, y)) < 0xE0;
    EXPECT_GT(Other, 50) << "the ground and the mushrooms show";
}

TEST_F(PartOneRendering, TheFlowerViewShowsTheStumpAndTheFlowerInFog) {
    RunTo(9);
    Frame(5 * 255);
    ASSERT_EQ(FadeSprite->Alpha, 0);
    const auto P = Pixels();
    int Fog = 0, Scene = 0;
    for (int y = Top; y < Bottom; ++y)
        for (int x = 0; x < Width; ++x) {
            const int G = Grey(Pixel(P, x, y));
            Fog += G >= 0xEC && G <= 0xF0;
            Scene += G < 0xE0;
        }
    EXPECT_GT(Fog, 0) << "the background is the fog colour";
    EXPECT_GT(Scene, Width * 4) << "the stump, the flower and the ground show";
}

TEST_F(PartOneRendering, FogFadesTheFarGroundOfThePoleView) {
    RunTo(22);
    Frame(100000);
    // A black ground seen from high above its near edge, the trees out of the way: without fog
    // it would stay black all the way to its far edge.
    WideGround->Material = D3DMATERIAL9{};
    WideGround->Material.Diffuse.a = 1;
    for (std::size_t s = 1; s <= 30; ++s)
        TreeSpots[s].Z = 500;
    const auto Draw = [&] {
        D3D().SetCameraPosition(0, 20, -30);
        D3D().SetCameraTarget(0, 0, 10);
        EXPECT_EQ(Device()->BeginScene(), D3D_OK);
        PartOneRender(0);
        Device()->EndScene();
        return Pixels();
    };
    const auto AsBits = [](float F) {
        DWORD Bits;
        std::memcpy(&Bits, &F, sizeof Bits);
        return Bits;
    };
    Device()->SetRenderState(D3DRS_FOGSTART, AsBits(1000));
    Device()->SetRenderState(D3DRS_FOGEND, AsBits(2000));
    const auto Clear = Draw();
    SetFog(3);
    const auto Fogged = Draw();
    int Faded = 0;
    for (int y = Top; y < Bottom; ++y)
        for (int x = 0; x < Width; ++x)
            Faded += Grey(Pixel(Clear, x, y)) < 0x30 && Grey(Pixel(Fogged, x, y)) >= 0xA0;
    EXPECT_GT(Faded, Width * 3) << "the far ground fades into the fog colour";
    // Beyond the ground the background is the clear colour, which is the fog colour.
    const std::uint8_t* Sky = Pixel(Fogged, 2, Top + 1);
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(Sky[c], 0xEE);
}

TEST_F(PartOneRendering, TheFlashFrameIsNearlyWhite) {
    RunTo(21);
    Frame(0); // the step's fade runs from its first update on
    ASSERT_EQ(FlashSprite->Alpha, 255);
    const auto P = Pixels();
    for (int y = Top; y < Bottom; y += 3)
        for (int x = 0; x < Width; x += 3)
            ASSERT_GE(Grey(Pixel(P, x, y)), 0xF0) << x << "," << y;
    Frame(800);
    EXPECT_EQ(FlashSprite->Alpha, 0);
}

TEST_F(PartOneRendering, TheFlashIsDrawnOnlyInStep21) {
    RunTo(20);
    FlashSprite->SetAlpha(255);
    FadeSprite->SetAlpha(0);
    Frame();
    ASSERT_EQ(Step, 20u);
    const auto P = Pixels();
    int White = 0;
    for (int y = Top; y < Bottom; ++y)
        for (int x = 0; x < Width; ++x)
            White += Grey(Pixel(P, x, y)) >= 0xF0;
    EXPECT_LT(White, (Bottom - Top) * Width);
}

// Trees drawn dark at a spot straight ahead of the camera, the frame drawn without an update.
int DarkPixelsWithTreesAt(PartOneFixture& F, std::size_t First, std::size_t Last) {
    for (std::size_t s = 1; s <= 30; ++s)
        TreeSpots[s] = {0, 0, 500, 0, 20}; // far behind the fog
    for (std::size_t s = First; s <= Last; ++s)
        TreeSpots[s] = {0, -2, 0, 0, 20};
    F.D3D().SetCameraPosition(0, 1, -8);
    F.D3D().SetCameraTarget(0, 0, 0);
    EXPECT_EQ(F.Device()->BeginScene(), D3D_OK);
    PartOneRender(0);
    F.Device()->EndScene();
    const auto P = F.Pixels();
    int Dark = 0;
    for (int y = Top; y < Bottom; ++y)
        for (int x = PartOneFixture::Width / 3; x < 2 * PartOneFixture::Width / 3; ++x)
            Dark += Grey(PartOneFixture::Pixel(P, x, y)) < 0x30;
    return Dark;
}

TEST_F(PartOneRendering, From28OnlyNineteenTreesAreDrawn) {
    for (auto& Tree : TexTree)
        Tree = SolidTexture(0xFF000000);
    RunTo(27);
    ScriptPosition = StepStarts[28]; // step 27 holds
    EXPECT_GT(DarkPixelsWithTreesAt(*this, 20, 20), 20) << "step 27 draws spot 20";
    EXPECT_GT(DarkPixelsWithTreesAt(*this, 30, 30), 20) << "and spot 30";
    ScriptPosition = StepStarts[28] + 1;
    Frame();
    ASSERT_EQ(Step, 28u);
    EXPECT_EQ(DarkPixelsWithTreesAt(*this, 20, 30), 0) << "step 28 draws only spots 1 to 19";
    EXPECT_GT(DarkPixelsWithTreesAt(*this, 19, 19), 20);
    for (auto& Tree : TexTree)
        Tree = nullptr;
}

TEST_F(PartOneRendering, WireShadowsDarkenTheGroundOnlyWithTheShadowPass) {
    RunTo(22);
    Frame(100000);
    // Straight down the middle span, from above.
    D3D().SetCameraPosition(0, 12, -4);
    D3D().SetCameraTarget(0, 0, 1.5f);
    ASSERT_TRUE(ShadowVolume->Enabled);
    ScriptPosition = StepStarts[23];
    Step = 15; // a pole step without effects moving the camera
    StepStart = Engine->GameTime;
    BaseYaw = 0;
    BaseEyeZ = -4;
    const auto Render = [&] {
        EXPECT_EQ(Device()->BeginScene(), D3D_OK);
        PartOneRender(0);
        Device()->EndScene();
        return Pixels();
    };
    ShadowVolume->Enabled = false;
    const auto Without = Render();
    ShadowVolume->Enabled = true;
    const auto With = Render();
    int Darker = 0, Lighter = 0;
    for (int y = Top; y < Bottom; ++y)
        for (int x = 0; x < Width; ++x) {
            const int d = Grey(Pixel(With, x, y)) - Grey(Pixel(Without, x, y));
            Darker += d < -20;
            Lighter += d > 20;
        }
    EXPECT_GT(Darker, 0) << "the middle spans cast shadows";
    EXPECT_EQ(Lighter, 0);
}

TEST_F(PartOneRendering, TheCrowPlaysItsPicturesOnceFrom2200Ms) {
    RunTo(90);
    const std::uint32_t Entered = StepStart;
    ScriptPosition = Step90EndCue - 1;
    while (Engine->GameTime - Entered < 2200)
        Frame(20);
    EXPECT_EQ(CrowFrame, 1u);
    Frame(20);
    EXPECT_EQ(CrowFrame, 1u);
    std::uint32_t Last = 1;
    while (Engine->GameTime - Entered < 3800) {
        Frame(20);
        EXPECT_GE(CrowFrame, Last);
        Last = CrowFrame;
    }
    EXPECT_EQ(CrowFrame, 26u);
    Frame(5000);
    EXPECT_EQ(CrowFrame, 26u);
}

TEST_F(PartOneRendering, TheCrowCatchesUpWholePicturesAfterASlowFrame) {
    RunTo(90);
    ScriptPosition = Step90EndCue - 1;
    Frame(2201);
    ASSERT_EQ(CrowFrame, 1u);
    Frame(250);
    EXPECT_EQ(CrowFrame, 5u); // 250 div 60 pictures at once
}

TEST_F(PartOneRendering, TheEndCreditRestoresTheSceneCameraWithinTheFrame) {
    RunTo(91);
    Frame(1000);
    EXPECT_FLOAT_EQ(D3D().CameraPosition.z, -6);
    EXPECT_FLOAT_EQ(D3D().CameraPosition.x, 0);
    EXPECT_FLOAT_EQ(D3D().CameraPosition.y, 1);
    EXPECT_NEAR(Degrees(D3D().CameraPitch), 350, 1e-3);
    EXPECT_NEAR(Degrees(D3D().CameraYaw), 10, 1e-3);
    EXPECT_EQ(D3D().CameraRoll, 0);
    EXPECT_FLOAT_EQ(D3D().CameraTarget.x, -3.2f);
    EXPECT_FLOAT_EQ(D3D().CameraTarget.y, 4.08f);
    EXPECT_FLOAT_EQ(TitlePlane->Position.y, 0.4f) << "the credit has slid down";
    EXPECT_EQ(TitlePlane->Texture.Get(), TexCode.Get());
    // The next update moves the eye around the crow again.
    PartOneUpdate(0);
    EXPECT_NEAR(D3D().CameraPosition.x, -3.7, 0.051);
}

TEST_F(PartOneRendering, TheCreditCoversThePictureOnceItHasSwungIn) {
    RunTo(90);
    Frame(2000);
    const auto Crow = Pixels();
    ScriptPosition = Step90EndCue;
    Frame();
    ASSERT_EQ(Step, 91u);
    Frame(1000);
    const auto Credit = Pixels();
    // Drawn without fog and facing the eye: one lit colour over the middle of the picture.
    const int Centre = Grey(Pixel(Credit, Width / 2, Height / 2));
    EXPECT_LT(Centre, 0xE0);
    int Changed = 0;
    for (int y = Top + 8; y < Bottom - 8; y += 2)
        for (int x = Width / 5; x < 4 * Width / 5; x += 2) {
            ASSERT_NEAR(Grey(Pixel(Credit, x, y)), Centre, 12) << x << "," << y;
            Changed += std::abs(Grey(Pixel(Credit, x, y)) - Grey(Pixel(Crow, x, y))) > 12;
        }
    EXPECT_GT(Changed, 0) << "the credit is in front of the crow's scene";
}

TEST_F(PartOneRendering, FogPresetsAndTheFlicker) {
    const auto State = [&](D3DRENDERSTATETYPE S) {
        DWORD V = 0;
        Device()->GetRenderState(S, &V);
        return V;
    };
    const auto AsFloat = [](DWORD Bits) {
        float F;
        std::memcpy(&F, &Bits, sizeof F);
        return F;
    };
    struct Preset {
        int Number;
        float Start, End;
    };
    for (const Preset& P : {Preset{1, 6, 10}, Preset{2, 9, 14}, Preset{3, 16, 42}, Preset{4, 15, 25}}) {
        SetFog(P.Number);
        EXPECT_EQ(State(D3DRS_FOGENABLE), TRUE);
        EXPECT_EQ(State(D3DRS_RANGEFOGENABLE), TRUE);
        EXPECT_EQ(State(D3DRS_FOGCOLOR), 0xFFEEEEEEu);
        EXPECT_EQ(State(D3DRS_FOGVERTEXMODE), static_cast<DWORD>(D3DFOG_LINEAR));
        EXPECT_EQ(AsFloat(State(D3DRS_FOGSTART)), P.Start);
        EXPECT_EQ(AsFloat(State(D3DRS_FOGEND)), P.End);
    }
    SetFog(9);
    EXPECT_EQ(AsFloat(State(D3DRS_FOGSTART)), 15.0f) << "another preset sets only the common states";
    StepStart = 1000;
    Engine->GameTime = 1049;
    FlickerLight();
    EXPECT_FLOAT_EQ(Light.Diffuse.r, 0.95f);
    Engine->GameTime = 1050;
    FlickerLight();
    EXPECT_FLOAT_EQ(Light.Diffuse.g, 1.0f);
    EXPECT_EQ(Light.Diffuse.a, 0);
}

} // namespace
