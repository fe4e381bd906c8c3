// Part two's timeline on the virtual clock: the first update, the steps and their credits, the
// fade, the orbit, the camera shake and the end of the show.
#include "Part2Fixture.h"

#include "production/qmGlobals_state.h"
#include "production/qmGlobals_textures.h"
#include "sprite/kreSprite.h"

using namespace qmPart2;

using Part2Timeline = Part2Fixture;

TEST_F(Part2Timeline, FirstUpdateSetsThePartUp) {
    ShadowVolume->LightDirection = D3DXVECTOR3(0, 0, 0);
    UpdateAt(0);
    TkreD3D& D3D = *Engine->D3D;
    EXPECT_EQ(ActivePart, 2);
    EXPECT_EQ(Step, 1u);
    EXPECT_EQ(PartStart, HandOver);
    EXPECT_EQ(StepStart, HandOver);
    EXPECT_EQ(RenderState(D3DRS_NORMALIZENORMALS), static_cast<DWORD>(TRUE));
    EXPECT_EQ(RenderState(D3DRS_FOGENABLE), static_cast<DWORD>(TRUE));
    EXPECT_NEAR(ShadowVolume->LightDirection.x, -1, 1e-6);
    EXPECT_FLOAT_EQ(ShadowVolume->LightDirection.y, -1);
    EXPECT_NEAR(ShadowVolume->LightDirection.z, 0, 1e-6);
    EXPECT_FLOAT_EQ(D3D.CameraPosition.x, 0);
    EXPECT_FLOAT_EQ(D3D.CameraPosition.y, 2);
    EXPECT_FLOAT_EQ(D3D.CameraPosition.z, -14);
    // The orbit starts at 330° and the pitch is 358°.
    EXPECT_FLOAT_EQ(OrbitYaw, 330);
    EXPECT_FLOAT_EQ(D3D.CameraYaw, D3DXToRadian(330));
    EXPECT_FLOAT_EQ(D3D.CameraPitch, D3DXToRadian(358));
    EXPECT_FLOAT_EQ(D3D.CameraRoll, 0);
    // The shake drew its first offsets at once (LastJitterTime was reset to 0).
    EXPECT_EQ(LastJitterTime, HandOver);
    EXPECT_FLOAT_EQ(D3D.CameraTarget.x, JitterX);
    EXPECT_FLOAT_EQ(D3D.CameraTarget.y, JitterY);
    EXPECT_FLOAT_EQ(D3D.CameraTarget.z, 0);
    // The projection of both scenes.
    D3DXMATRIX Projection;
    D3DXMatrixPerspectiveFovLH(&Projection, D3DX_PI / 4, D3D.Aspect, 0.1f, 100);
    for (int I = 0; I < 16; ++I)
        EXPECT_FLOAT_EQ(D3D.Projection.m[I / 4][I % 4], Projection.m[I / 4][I % 4]);
}

// s = 0 in the first frame: nothing changes, the plane part one left starts at y 0.4 with the
// view rolled by -10°.
TEST_F(Part2Timeline, FirstFrameShowsTheCreditsPlaneAtItsStart) {
    TitlePlane->Texture = TexCode;
    Frame(16);
    EXPECT_EQ(Step, 1u);
    EXPECT_EQ(TitlePlane->Texture.Get(), TexCode.Get());
    EXPECT_FLOAT_EQ(TitlePlane->Position.y, 0.4f);
    TkreD3D& D3D = *Engine->D3D;
    D3DXMATRIX LookAt, Roll, Expected;
    const D3DXVECTOR3 Eye(0, 0, -0.8f), At(0, 0, 0), Up(0, 1, 0);
    D3DXMatrixLookAtLH(&LookAt, &Eye, &At, &Up);
    D3DXMatrixRotationYawPitchRoll(&Roll, 0, 0, D3DXToRadian(-10));
    D3DXMatrixMultiply(&Expected, &Roll, &LookAt);
    for (int I = 0; I < 16; ++I)
        EXPECT_NEAR(D3D.View.m[I / 4][I % 4], Expected.m[I / 4][I % 4], 1e-6) << I;
    // The eye is back where the next update expects it, with the angles cleared.
    EXPECT_FLOAT_EQ(D3D.CameraPosition.z, -14);
    EXPECT_FLOAT_EQ(D3D.CameraRoll, 0);
}

struct TStepCase {
    std::uint32_t T;
    std::uint32_t Step;
    const TTexture* Credit;
};

TEST_F(Part2Timeline, StepsFollowTheirLengthsAndSwapTheCredits) {
    TitlePlane->Texture = TexCode;
    // Updates every 20 ms: a step is entered on the first update after the one before has
    // lasted longer than its length, and its time counts from the exact boundary, so the
    // boundaries stay at 7, 10, 17, 20, 27, 30 and 37 seconds.
    const TStepCase Cases[] = {
        {0, 1, &TexCode},        {7000, 1, &TexCode},     {7020, 2, &TexIdea},     {10000, 2, &TexIdea},
        {10020, 3, &TexIdea},    {17000, 3, &TexIdea},    {17020, 4, &TexMusic},   {20020, 5, &TexMusic},
        {27020, 6, &TexSigil07}, {30020, 7, &TexSigil07}, {37000, 7, &TexSigil07}, {37020, 8, &TexSigil07},
    };
    for (const TStepCase& C : Cases) {
        SCOPED_TRACE(C.T);
        if (C.T == 0)
            UpdateAt(0);
        else
            UpdateUntil(C.T, 20);
        EXPECT_EQ(Step, C.Step);
        EXPECT_EQ(TitlePlane->Texture.Get(), C.Credit->Get());
    }
}

TEST_F(Part2Timeline, CreditTexturesChangeOnlyOnEnteringTheirSteps) {
    // Distinct stand-ins for the three credits, so the swaps can be told apart.
    const auto MakeTexture = [this](TTexture& Texture) {
        Device()->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                Texture.ReleaseAndGetAddressOf(), nullptr);
    };
    TTexture Idea = TexIdea, Music = TexMusic, Sigil = TexSigil07;
    MakeTexture(TexIdea);
    MakeTexture(TexMusic);
    MakeTexture(TexSigil07);
    UpdateAt(0);
    std::uint32_t Swaps = 0;
    IDirect3DTexture9* Shown = TitlePlane->Texture.Get();
    while (PartTimeNow() < 37200) {
        UpdateAt(PartTimeNow() + 50);
        if (TitlePlane->Texture.Get() != Shown) {
            ++Swaps;
            Shown = TitlePlane->Texture.Get();
            EXPECT_TRUE(Step == 2 || Step == 4 || Step == 6) << Step;
            // Entered on the first update past the boundary, which is the step's start.
            EXPECT_EQ(StepStart, HandOver + (Step == 2 ? 7000u : Step == 4 ? 17000u : 27000u));
            EXPECT_LT(Engine->GameTime - StepStart, 51u);
        }
    }
    EXPECT_EQ(Swaps, 3u);
    EXPECT_EQ(Shown, TexSigil07.Get());
    TexIdea = Idea;
    TexMusic = Music;
    TexSigil07 = Sigil;
}

// The part time at which each step of part two begins, and the end of the show.
constexpr std::array<std::uint32_t, 8> StepBoundaries{0, 7000, 10000, 17000, 20000, 27000, 30000, 37000};

TEST_F(Part2Timeline, StepsFallOnTheSameTimesAtEveryFrameRate) {
    // Frame k of a run at F frames a second comes floor(k * 1000 / F) ms after the hand-over.
    for (const std::uint32_t Fps : {60u, 25u, 10u, 7u}) {
        SCOPED_TRACE(Fps);
        Step = 0; // a new hand-over
        const std::uint32_t Period = (1000 + Fps - 1) / Fps;
        std::array<std::uint32_t, 8> EnteredAt{}; // part time of the frame that entered each step
        std::array<std::uint32_t, 8> StartedAt{}; // the step's own start, part time
        std::uint32_t Last = 0;
        for (std::uint32_t K = 0; Step < 8 && K < 100 * Fps; ++K) {
            UpdateAt(K * 1000 / Fps);
            if (Step != Last) {
                Last = Step;
                EnteredAt[Step - 1] = PartTimeNow();
                StartedAt[Step - 1] = StepStart - PartStart;
            }
        }
        ASSERT_EQ(Step, 8u);
        for (std::size_t I = 0; I < StepBoundaries.size(); ++I) {
            SCOPED_TRACE(I + 1);
            EXPECT_EQ(StartedAt[I], StepBoundaries[I]);
            // Seen by the first frame past the boundary, however many steps came before.
            EXPECT_GE(EnteredAt[I], StepBoundaries[I]);
            EXPECT_LE(EnteredAt[I], StepBoundaries[I] + Period);
        }
        // Step 8's first update asks to quit.
        EXPECT_GT(PartTimeNow(), 37000u);
        EXPECT_LE(PartTimeNow(), 37000u + Period);
    }
}

struct TFadeCase {
    std::uint32_t T;
    BYTE Alpha;
};

TEST_F(Part2Timeline, BlackFadesInFromThirtyTwoSeconds) {
    const TFadeCase Cases[] = {
        {31990, 0},   {32000, 0},   {32011, 0},   {32012, 1},   {32120, 10},
        {34000, 166}, {35048, 254}, {35060, 255}, {36000, 255}, {37000, 255},
    };
    UpdateAt(0);
    for (const TFadeCase& C : Cases) {
        SCOPED_TRACE(C.T);
        UpdateUntil(C.T, 10);
        ASSERT_EQ(Step, 7u);
        EXPECT_EQ(FadeSprite->Alpha, C.Alpha);
    }
}

TEST_F(Part2Timeline, OrbitReachesFourHundredFiveAtThirtySecondsAndStays) {
    UpdateAt(0);
    UpdateUntil(15000, 100);
    EXPECT_FLOAT_EQ(OrbitYaw, 15000.0f / 400 + 330);
    UpdateUntil(29990, 10);
    EXPECT_LT(OrbitYaw, 405);
    UpdateAt(30000);
    EXPECT_EQ(OrbitYaw, 405.0f);
    UpdateUntil(36000, 100);
    EXPECT_EQ(OrbitYaw, 405.0f);
    EXPECT_FLOAT_EQ(Engine->D3D->CameraYaw, D3DXToRadian(405));
}

TEST_F(Part2Timeline, ShakeChangesAtMostOnceEveryFortyOneMilliseconds) {
    UpdateAt(0);
    std::uint32_t LastChange = LastJitterTime;
    float X = JitterX, Y = JitterY;
    int Changes = 0;
    for (std::uint32_t T = 1; T <= 2000; ++T) {
        UpdateAt(T);
        if (LastJitterTime != LastChange) {
            EXPECT_GE(LastJitterTime - LastChange, 41u);
            LastChange = LastJitterTime;
            X = JitterX;
            Y = JitterY;
            ++Changes;
        }
        // Between two changes the look-at point stays put.
        EXPECT_EQ(Engine->D3D->CameraTarget.x, X);
        EXPECT_EQ(Engine->D3D->CameraTarget.y, Y);
        EXPECT_GE(JitterX, -0.1f);
        EXPECT_LE(JitterX, 0.09f + 1e-6f);
    }
    EXPECT_EQ(Changes, 2000 / 41);
}

namespace {

// Frames 100 ms apart on the virtual clock; counts the updates from step 8 on.
int UpdatesInStepEight = 0;
bool RanAway = false;

void TimedPartTwoUpdate(std::uint32_t ElapsedMs) {
    platform::AdvanceClock(100); // the next frame comes 100 ms later
    PartTwoUpdate(ElapsedMs);
    if (Step >= 8) ++UpdatesInStepEight;
    // A show that does not end fails the test instead of hanging it.
    if (Engine->GameTime - PartStart > 60000) {
        RanAway = true;
        PostQuitMessage(0);
    }
}

} // namespace

TEST_F(Part2Timeline, QuitRequestAfterThirtySevenSecondsEndsRun) {
    UpdatesInStepEight = 0;
    RanAway = false;
    Engine->SetCallbacks(TimedPartTwoUpdate, nullptr); // the drawing has tests of its own
    Engine->Run();
    EXPECT_FALSE(RanAway);
    EXPECT_EQ(Step, 8u);
    EXPECT_GT(PartTimeNow(), 37000u);
    EXPECT_LT(PartTimeNow(), 38000u);
    EXPECT_GE(UpdatesInStepEight, 1);
    EXPECT_EQ(FadeSprite->Alpha, 255);
}
