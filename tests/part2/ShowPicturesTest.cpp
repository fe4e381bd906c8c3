// Part two as the show reaches it: every picture loaded from the production's own archive, part
// one built and played to its hand-over, then part two: the credits in their order and the wall
// picture (told apart by which texture object the models hold), the tile floor in a rendered
// picture, and the credits' motion in a step where the plane falls away and one where it drops
// in. Times within a step are counted from the step's start, StepStart, wherever the update
// that began the step fell.
#include "d3d9/FrameHook.h"
#include "d3dx/d3dx9math.h"
#include "engine/kreD3D.h"
#include "engine/kreEngine.h"
#include "engine/kreGlobals.h"
#include "production/qmFilmDust.h"
#include "production/qmGlobals.h"
#include "production/qmGlobals_state.h"
#include "production/qmGlobals_textures.h"
#include "production/qmPart1.h"
#include "production/qmPart2.h"
#include "production/qmSetup.h"
#include "resource/kreResource.h"
#include "sprite/kreSprite.h"
#include "win32/Platform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using namespace qmPart2;

namespace {

struct Part2ShowPictures : ::testing::Test {
    static constexpr int Width = 160;
    static constexpr int Height = 120;

    void SetUp() override {
        if (!std::filesystem::exists(QUEN_TEST_ARCHIVE)) GTEST_SKIP() << QUEN_TEST_ARCHIVE << " is not built";
        platform::SetDisplayBackend(platform::DisplayBackend::Headless);
        platform::SetClockMode(platform::ClockMode::Virtual);
        platform::SetVirtualTime(1000);
        PostProcess = false;
        Shadows = true;
        HiResTextures = true;
        Engine = std::make_unique<TkreEngine>(nullptr, Width, Height, 0, true, "Part two", PartOneUpdate,
                                              PartOneRender, false, true, true, true, false, false, 0, 0);
        ASSERT_TRUE(Engine->Success) << Engine->ErrorText;

        // Loading as the show does it.
        RandomSeed = 0;
        Resource = std::make_unique<TkreResource>();
        ASSERT_TRUE(Resource->Open(QUEN_TEST_ARCHIVE)) << Resource->ErrorText;
        LoadTextures();
        BuildPartOne();
        SpawnClock = 0;
        NextRow = 1;
        OrbitYaw = 0;
        BuildPartTwo();
        Resource.reset();
        ResetPartOneTimeline();
        ReadMusicPosition = ScriptedPosition;
        Engine->ResetClock();
    }

    void TearDown() override {
        ReadMusicPosition = PlayerMusicPosition;
        FreePartOne();
        FreePartTwo();
        FreeShared();
        Step = 0;
        ActivePart = 0;
        Engine.reset();
        platform::ShutdownWin32();
        platform::SetClockMode(platform::ClockMode::Real);
    }

    // The music as part one hears it: each cue passed on the next frame, then two seconds of
    // step 90, long enough for its fade from black.
    static inline DWORD ScriptPosition = 0;
    static DWORD ScriptedPosition() { return ScriptPosition; }

    // Whole frames through part one, drawing included (its end credit leaves the "Code" picture
    // on the credits plane), until part two's first update has run.
    void PlayToPartTwo() {
        for (int Frame = 0; Frame < 100 && ActivePart != 2; ++Frame) {
            if (Step >= 1 && Step <= 34)
                ScriptPosition = StepStarts[Step + 1] + 1;
            else if (Step == 90)
                ScriptPosition = Engine->GameTime - StepStart < 2000 ? Step90EndCue - 1 : Step90EndCue;
            platform::AdvanceClock(Step >= 90 ? 250 : 20);
            Engine->RenderFrame();
        }
        ASSERT_EQ(ActivePart, 2);
        ASSERT_EQ(Step, 1u);
        ASSERT_EQ(FadeSprite->Alpha, 0);
    }

    // Part two's update with GameTime at part time T.
    void UpdateAt(std::uint32_t T) {
        Engine->GameTime = PartStart + T;
        PartTwoUpdate(0);
    }
    // Updates every 20 ms until the timeline is in step Target.
    void UpdateToStep(std::uint32_t Target) {
        for (int Guard = 0; Guard < 3000 && Step < Target; ++Guard)
            UpdateAt(Engine->GameTime - PartStart + 20);
        ASSERT_EQ(Step, Target);
    }
    // Part two's drawing of the current state, as top-down RGBA rows.
    std::vector<std::uint8_t> Render() const {
        IDirect3DDevice9* Device = Engine->D3D->Device.Get();
        Device->BeginScene();
        PartTwoRender(0);
        Device->EndScene();
        RefPtr<IDirect3DSurface9> BackBuffer;
        Device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, BackBuffer.ReleaseAndGetAddressOf());
        return platform::ReadSurfacePixels(BackBuffer.Get());
    }
};

struct TRgb {
    int R, G, B;
};

TRgb PixelAt(const std::vector<std::uint8_t>& Pixels, int X, int Y) {
    const std::uint8_t* P = &Pixels[(static_cast<std::size_t>(Y) * Part2ShowPictures::Width + X) * 4];
    return {P[0], P[1], P[2]};
}

int Distance(TRgb A, TRgb B) {
    return std::max({std::abs(A.R - B.R), std::abs(A.G - B.G), std::abs(A.B - B.B)});
}

std::string Text(TRgb C) {
    std::string Out = "rgb ";
    for (const int Channel : {C.R, C.G, C.B}) {
        Out += std::to_string(Channel);
        Out += ' ';
    }
    return Out;
}

constexpr TRgb FogColour{0xEE, 0xEE, 0xEE};

TEST_F(Part2ShowPictures, CreditsComeInTheirOrder) {
    PlayToPartTwo();
    const std::vector<IDirect3DTexture9*> Credits = {TexCode.Get(), TexIdea.Get(), TexMusic.Get(),
                                                     TexSigil07.Get()};
    for (std::size_t i = 0; i < Credits.size(); ++i) {
        ASSERT_NE(Credits[i], nullptr) << i;
        for (std::size_t j = 0; j < i; ++j)
            ASSERT_NE(Credits[i], Credits[j]) << i << " " << j;
    }
    // Step by step: code, then each credit from the step in which it drops in.
    IDirect3DTexture9* const ByStep[] = {nullptr,        TexCode.Get(),  TexIdea.Get(),    TexIdea.Get(),
                                         TexMusic.Get(), TexMusic.Get(), TexSigil07.Get(), TexSigil07.Get()};
    std::uint32_t Seen = 0;
    while (Step <= 7) {
        SCOPED_TRACE(Step);
        ASSERT_EQ(TitlePlane->Texture.Get(), ByStep[Step]);
        Seen |= 1u << Step;
        UpdateAt(Engine->GameTime - PartStart + 20);
    }
    EXPECT_EQ(Seen, 0xFEu) << "every step from 1 to 7";
}

TEST_F(Part2ShowPictures, TheWallsShowTheWallPicture) {
    ASSERT_TRUE(TexWall);
    for (const auto* Wall : {&WallLeft, &WallRight}) {
        EXPECT_TRUE((*Wall)->Textured);
        EXPECT_EQ((*Wall)->Texture.Get(), TexWall.Get());
    }
    for (const TTexture* Other : {&TexCode, &TexGround3, &TexHouseWall})
        EXPECT_NE(Other->Get(), TexWall.Get());
}

// Where a point of the world lies in the picture of part two's corridor at part time T (the
// orbit's yaw T / 400 + 330°, the pitch 358°, the eye at (0, 2, −14) looking at the shake's
// point).
struct TPixel {
    int X, Y;
};
TPixel CorridorPixel(std::uint32_t T, D3DXVECTOR3 Point) {
    D3DXMATRIX Rotation, LookAt, Projection, View, ViewProjection;
    D3DXMatrixRotationYawPitchRoll(&Rotation, D3DXToRadian(static_cast<float>(T) / 400 + 330),
                                   D3DXToRadian(358.0f), 0);
    const D3DXVECTOR3 Eye(0, 2, -14), At(JitterX, JitterY, 0), Up(0, 1, 0);
    D3DXMatrixLookAtLH(&LookAt, &Eye, &At, &Up);
    D3DXMatrixPerspectiveFovLH(&Projection, D3DX_PI / 4,
                               static_cast<float>(Part2ShowPictures::Width) / Part2ShowPictures::Height, 0.1f,
                               100);
    D3DXMatrixMultiply(&View, &Rotation, &LookAt);
    D3DXMatrixMultiply(&ViewProjection, &View, &Projection);
    D3DXVECTOR3 Clip;
    D3DXVec3TransformCoord(&Clip, &Point, &ViewProjection);
    return {static_cast<int>((Clip.x + 1) / 2 * Part2ShowPictures::Width),
            static_cast<int>((1 - Clip.y) / 2 * Part2ShowPictures::Height)};
}

TEST_F(Part2ShowPictures, TheTileFloorIsSeenWhereTheTilesLie) {
    PlayToPartTwo();
    // The film dust would cross the probes at random places.
    for (auto& Sprite : DustSprites)
        Sprite->SetAlpha(0);
    // 5 s in: the first credit has fallen out of sight, 17 rows at the far end have left the
    // floor, and the floor near the camera is whole.
    constexpr std::uint32_t T = 5000;
    while (Engine->GameTime - PartStart < T)
        UpdateAt(Engine->GameTime - PartStart + 20);
    ASSERT_EQ(Engine->GameTime - PartStart, T);
    ASSERT_EQ(Step, 1u);
    const std::vector<std::uint8_t> Pixels = Render();

    const auto Probe = [&](D3DXVECTOR3 Point) {
        const TPixel P = CorridorPixel(T, Point);
        // Inside the picture and between the letterbox bars.
        EXPECT_TRUE(P.X >= 0 && P.X < Width && P.Y >= Height / 8 && P.Y < Height - Height / 8)
            << Point.x << " " << Point.y << " " << Point.z << " at " << P.X << ", " << P.Y;
        return PixelAt(Pixels, std::clamp(P.X, 0, Width - 1), std::clamp(P.Y, 0, Height - 1));
    };
    for (const float Z : {10.0f, 5.0f, 0.0f, -5.0f}) {
        SCOPED_TRACE(Z);
        // The strips beside the tiles are the same floor: same material, same light, same fog.
        const TRgb Strip = Probe({-3.0f, 0.05f, Z});
        EXPECT_GT(Distance(Strip, FogColour), 20) << Text(Strip);
        EXPECT_GT(Distance(Strip, TRgb{0, 0, 0}), 100) << Text(Strip);
        EXPECT_LE(Distance(Probe({3.5f, 0.05f, Z}), Strip), 8);
        for (const float X : {-1.0f, 0.0f, 1.0f, 2.0f}) { // the four tiles of the row
            const TRgb Tile = Probe({X, 0.05f, Z});
            EXPECT_LE(Distance(Tile, Strip), 8) << X << ": " << Text(Tile) << " beside " << Text(Strip);
        }
    }
}

// The view DrawCredits leaves: close in front of the plane, rolled by Degrees.
D3DXMATRIX CreditsView(float Degrees) {
    D3DXMATRIX LookAt, Roll, View;
    const D3DXVECTOR3 Eye(0, 0, -0.8f), At(0, 0, 0), Up(0, 1, 0);
    D3DXMatrixLookAtLH(&LookAt, &Eye, &At, &Up);
    D3DXMatrixRotationYawPitchRoll(&Roll, 0, 0, D3DXToRadian(Degrees));
    D3DXMatrixMultiply(&View, &Roll, &LookAt);
    return View;
}

struct TCreditPose {
    std::uint32_t S; // ms since the step began
    float Roll;      // degrees
    float Y;         // of the credits plane
};

TEST_F(Part2ShowPictures, CreditsFallAwayInOddStepsAndDropInInEvenSteps) {
    PlayToPartTwo();
    struct TStepPoses {
        std::uint32_t Step;
        std::vector<TCreditPose> Poses;
    };
    const TStepPoses Steps[] = {
        // Falling away: the roll grows by 1° every 30 ms from −10°, the plane sinks 1 a second.
        {3, {{600, 10, -0.2f}, {1200, 30, -0.8f}, {4500, 140, -4.1f}}},
        // Dropping in: from 40° and y 1 down to −10° and y 0.4, both reached at 900 ms.
        {4, {{450, 15, 0.7f}, {720, 0, 0.52f}, {900, -10, 0.4f}, {2700, -10, 0.4f}}},
    };
    for (const TStepPoses& S : Steps) {
        UpdateToStep(S.Step);
        const std::uint32_t Start = StepStart;
        for (const TCreditPose& Pose : S.Poses) {
            SCOPED_TRACE(std::to_string(S.Step) + " at " + std::to_string(Pose.S) + " ms");
            ASSERT_GE(Pose.S, Engine->GameTime - Start);
            Engine->GameTime = Start + Pose.S;
            PartTwoUpdate(0);
            ASSERT_EQ(Step, S.Step);
            ASSERT_EQ(StepStart, Start);
            Render();
            EXPECT_NEAR(TitlePlane->Position.y, Pose.Y, 1e-5);
            const D3DXMATRIX Expected = CreditsView(Pose.Roll);
            for (int I = 0; I < 16; ++I)
                EXPECT_NEAR(Engine->D3D->View.m[I / 4][I % 4], Expected.m[I / 4][I % 4], 1e-5) << I;
        }
    }
}

} // namespace
