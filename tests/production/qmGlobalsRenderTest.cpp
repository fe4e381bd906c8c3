// The shared frame: the render target and screen quad at two screen heights, the letterbox bars
// with and without post-processing (drawn only on the frames that need them), the blur shader
// from the archive (a small one of the tests' own) and the frame's start.
#include "ShowDeviceFixture.h"

#include "d3d9/DrawMode.h"
#include "d3d9/FaultInjection.h"
#include "d3d9/FrameHook.h"
#include "models/kreModells.h"
#include "production/DynamicResolution.h"
#include "production/qmSetup.h"
#include "tests/sprite/SpriteTestSupport.h"
#include "win32/Platform.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

using namespace spritetest;

namespace {

// Shows the level it is given: red = fBlurLevel / 8.
const char* const LevelSource = R"(
uniform float fBlurLevel;
vec4 BlurShader(vec2 TexCoord0) { return vec4(fBlurLevel / 8.0, 0.0, 0.0, 1.0); }
)";

constexpr Rgb Red{255, 0, 0};

std::vector<std::uint8_t> Text(const char* Source) {
    return BytesOf(Source);
}

// A render callback: the scene is white on the left half and black on the right. Before the first
// frame the back buffer is red, as a new one may hold anything.
void RenderHalves(std::uint32_t) {
    IDirect3DDevice9* Device = Engine->D3D->Device.Get();
    if (BarFrames == 0) Device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFF0000, 1.0f, 0);
    PrepareFrame();
    const int Width = Engine->D3D->Width, Height = Engine->D3D->Height;
    const D3DRECT Left{0, 0, Width / 2, Height}, Right{Width / 2, 0, Width, Height};
    Device->Clear(1, &Left, D3DCLEAR_TARGET, 0xFFFFFFFF, 1.0f, 0);
    Device->Clear(1, &Right, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    FinishFrame();
}

class FrameTest : public ShowDeviceFixture {
protected:
    // One render callback, read back from the back buffer.
    Frame RenderFrame() {
        Device()->BeginScene();
        RenderHalves(0);
        Frame Result = ReadBackBuffer(Device());
        Device()->EndScene();
        return Result;
    }
};

struct QuadCase {
    int Width, Height;
    float Bar, Bottom;
};

TEST_F(FrameTest, ScreenQuadSpansThePictureBetweenTheBars) {
    for (const QuadCase& C : {QuadCase{800, 600, 75, 526}, QuadCase{1024, 768, 96, 673}}) {
        SCOPED_TRACE(C.Height);
        CreateEngine(C.Width, C.Height);
        CreateRenderTarget();
        const float W = static_cast<float>(C.Width);
        const TScreenVertex Expected[4] = {{0, C.Bar, 0, 1, 0, 0.125f},
                                           {W, C.Bar, 0, 1, 1, 0.125f},
                                           {0, C.Bottom, 0, 1, 0, 0.875f},
                                           {W, C.Bottom, 0, 1, 1, 0.875f}};
        for (int V = 0; V < 4; ++V) {
            SCOPED_TRACE(V);
            EXPECT_EQ(ScreenQuad[V].X, Expected[V].X);
            EXPECT_EQ(ScreenQuad[V].Y, Expected[V].Y);
            EXPECT_EQ(ScreenQuad[V].Z, 0.0f);
            EXPECT_EQ(ScreenQuad[V].RHW, 1.0f);
            EXPECT_EQ(ScreenQuad[V].U, Expected[V].U);
            EXPECT_EQ(ScreenQuad[V].V, Expected[V].V);
        }
        ASSERT_TRUE(RenderTexture);
        D3DSURFACE_DESC Target{}, BackBuffer{};
        RenderTexture->GetLevelDesc(0, &Target);
        Engine->D3D->GetBackBufferDesc(BackBuffer);
        EXPECT_EQ(RenderTexture->GetLevelCount(), 1u);
        EXPECT_EQ(Target.Width, UINT(C.Width));
        EXPECT_EQ(Target.Height, UINT(C.Height));
        EXPECT_EQ(Target.Format, BackBuffer.Format);
        EXPECT_EQ(Target.Usage, DWORD(D3DUSAGE_RENDERTARGET));
        ReleaseRenderTarget();
        Engine.reset();
    }
}

TEST_F(FrameTest, WithoutPostProcessTheBarsFrameEveryFrameAt600Lines) {
    CreateEngine(800, 600);
    CreateRenderTarget();
    CreateBarSprite();
    PostProcess = false;
    for (int Number = 1; Number <= 11; ++Number) {
        SCOPED_TRACE(Number);
        const Frame F = RenderFrame();
        EXPECT_EQ(BarFrames, std::uint32_t(Number));
        for (int X : {0, 399, 400, 799}) {
            EXPECT_EQ(F.At(X, 0), Black);
            EXPECT_EQ(F.At(X, 74), Black);
            EXPECT_EQ(F.At(X, 75), X < 400 ? White : Black);
            EXPECT_EQ(F.At(X, 525), X < 400 ? White : Black);
            EXPECT_EQ(F.At(X, 526), Black);
            EXPECT_EQ(F.At(X, 599), Black);
        }
        EXPECT_EQ(F.At(100, 300), White); // drawn straight into the back buffer
    }
}

TEST_F(FrameTest, WithPostProcessTheBarsFrameEveryFrame) {
    CreateEngine(64, 64);
    CreateRenderTarget();
    CreateBarSprite();
    PostProcess = true; // no shader loaded: the quad copies the picture
    for (int Number = 1; Number <= 12; ++Number) {
        SCOPED_TRACE(Number);
        const Frame F = RenderFrame();
        EXPECT_EQ(F.At(10, 0), Black);
        EXPECT_EQ(F.At(10, 7), Black);
        EXPECT_EQ(F.At(50, 57), Black);
        EXPECT_EQ(F.At(50, 63), Black);
        // The quad always covers rows 8 to 56 between the bars.
        EXPECT_EQ(F.At(10, 8), White);
        EXPECT_EQ(F.At(10, 56), White);
        EXPECT_EQ(F.At(50, 32), Black);
    }
}

TEST_F(FrameTest, ThePictureGoesThroughTheTextureWhilePostProcessing) {
    CreateEngine(64, 64);
    CreateRenderTarget();
    PostProcess = true;
    Device()->BeginScene();
    PrepareFrame();
    RefPtr<IDirect3DSurface9> Target;
    Device()->GetRenderTarget(0, Target.ReleaseAndGetAddressOf());
    EXPECT_EQ(Target.Get(), RenderSurface.Get());
    FinishFrame();
    Device()->GetRenderTarget(0, Target.ReleaseAndGetAddressOf());
    EXPECT_EQ(Target.Get(), SavedBackBuffer.Get());
    RefPtr<IDirect3DPixelShader9> Shader;
    Device()->GetPixelShader(Shader.ReleaseAndGetAddressOf());
    EXPECT_FALSE(Shader); // unbound again after the quad
    Device()->EndScene();

    // Without post-processing the texture exists but the frame never leaves the back buffer.
    PostProcess = false;
    Device()->BeginScene();
    RefPtr<IDirect3DSurface9> BackBuffer;
    Device()->GetRenderTarget(0, BackBuffer.ReleaseAndGetAddressOf());
    PrepareFrame();
    Device()->GetRenderTarget(0, Target.ReleaseAndGetAddressOf());
    EXPECT_EQ(Target.Get(), BackBuffer.Get());
    FinishFrame();
    Device()->EndScene();
}

// With the fill savings the scene's clears and draws reach only the rows the screen shows (at
// height 160 the quad shows rows 20 to 140, the blur reads 8 more each side), the overlays are
// drawn without depth work, and after the frame the scissor test is off and the depth states are
// the scene's again. Without them the clear fills the whole texture and no state changes.
TEST_F(FrameTest, TheSceneIsBoundedToThePictureRowsAndTheStatesComeBack) {
    CreateEngine(64, 160);
    CreateRenderTarget();
    PostProcess = true;
    for (const bool Savings : {true, false}) {
        SCOPED_TRACE(Savings ? "with the savings" : "without");
        FillSavings = Savings;
        Device()->BeginScene();
        Device()->SetRenderState(D3DRS_ZWRITEENABLE, FALSE); // a scene state of its own to come back
        PrepareFrame();
        DWORD Scissor = FALSE;
        Device()->GetRenderState(D3DRS_SCISSORTESTENABLE, &Scissor);
        EXPECT_EQ(Scissor, Savings ? TRUE : FALSE);
        RECT Rows{};
        Device()->GetScissorRect(&Rows);
        if (Savings) {
            EXPECT_EQ(Rows.top, 12);
            EXPECT_EQ(Rows.bottom, 149);
            EXPECT_EQ(Rows.right, 64);
        }
        Device()->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFFFFFF, 1.0f, 0);
        const Frame Scene = ReadRenderTarget(Device());
        BeginOverlays();
        DWORD ZEnable = 0, ZWrite = 0;
        Device()->GetRenderState(D3DRS_ZENABLE, &ZEnable);
        EXPECT_EQ(ZEnable, Savings ? DWORD{D3DZB_FALSE} : DWORD{D3DZB_TRUE});
        FinishFrame();
        Device()->GetRenderState(D3DRS_SCISSORTESTENABLE, &Scissor);
        Device()->GetRenderState(D3DRS_ZENABLE, &ZEnable);
        Device()->GetRenderState(D3DRS_ZWRITEENABLE, &ZWrite);
        EXPECT_EQ(Scissor, FALSE);
        EXPECT_EQ(ZEnable, DWORD{D3DZB_TRUE});
        EXPECT_EQ(ZWrite, DWORD{FALSE});
        Device()->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
        Device()->EndScene();

        EXPECT_EQ(Scene.At(5, 12), White);
        EXPECT_EQ(Scene.At(60, 148), White);
        EXPECT_EQ(Scene.At(5, 11) == White, !Savings);
        EXPECT_EQ(Scene.At(5, 149) == White, !Savings);
        // Fresh each round: the next frame's rows outside start as they were made.
        CreateRenderTarget();
    }
    FillSavings = true;
}

// Blur: which picture a frame shows for each shader situation. Column 20 is deep in the white
// half, 44 deep in the black one; 30 and 33 lie within four texels of the edge at 32.
struct BlurCase {
    const char* Name;
    const char* Source; // null: no "pshBlur" entry
    bool BlurEnabled;
    bool Blurred;
};

TEST_F(FrameTest, TheBlurShaderChangesThePictureOnlyWhenBoundAndEnabled) {
    const char* const Broken =
        "uniform float fBlurLevel;\nvec4 BlurShader(vec2 t) { return vec4(fBlurLevel 1.0); }\n";
    const char* const WrongName = "uniform float fBlurLevel;\nvec4 Blur(vec2 t) { return vec4(1.0); }\n";
    for (const BlurCase& C :
         {BlurCase{"blurred", TestBlurSource, true, true},
          BlurCase{"blur disabled", TestBlurSource, false, false}, BlurCase{"no entry", nullptr, true, false},
          BlurCase{"does not compile", Broken, true, false},
          BlurCase{"no BlurShader function", WrongName, true, false}}) {
        SCOPED_TRACE(C.Name);
        CreateEngine(64, 64);
        std::vector<TkreResourceItem> Items{Item("Other", Text("x"))};
        if (C.Source) Items.push_back(Item("PSHBLUR", Text(C.Source), true));
        OpenArchive(Items);
        LoadBlurShader();
        EXPECT_EQ(bool(BlurShader), C.Blurred || (C.Source == TestBlurSource));
        EXPECT_EQ(bool(BlurConstants), bool(BlurShader));
        CreateRenderTarget();
        CreateBarSprite();
        PostProcess = true;
        BlurEnabled = C.BlurEnabled;
        BarFrames = 0;
        const Frame F = RenderFrame();
        EXPECT_EQ(F.At(20, 32), White);
        EXPECT_EQ(F.At(44, 32), Black);
        if (C.Blurred) {
            EXPECT_TRUE(Near(F.At(30, 32), Rgb{128, 128, 128}, 2)) << F.At(30, 32);
            EXPECT_TRUE(Near(F.At(33, 32), Rgb{128, 128, 128}, 2)) << F.At(33, 32);
        } else {
            EXPECT_EQ(F.At(30, 32), White);
            EXPECT_EQ(F.At(33, 32), Black);
        }
        EXPECT_EQ(F.At(20, 2), Black); // still framed by the bars
        EXPECT_EQ(F.At(44, 60), Black);
        TearDown();
        SetUp();
    }
}

TEST_F(FrameTest, TheShaderIsGivenBlurLevelFour) {
    CreateEngine(64, 64);
    OpenArchive({Item("pshBlur", Text(LevelSource))});
    LoadBlurShader();
    ASSERT_TRUE(BlurShader);
    CreateRenderTarget();
    PostProcess = true;
    const Frame F = RenderFrame();
    EXPECT_TRUE(Near(F.At(32, 32), Rgb{128, 0, 0})) << F.At(32, 32);
}

TEST_F(FrameTest, PrepareFrameClearsTheStencilWhenShadowsAreOnAndSetsTheView) {
    CreateEngine(64, 64, true);
    ASSERT_TRUE(ShadowVolume && ShadowVolume->Enabled);
    Device()->BeginScene();
    Device()->Clear(0, nullptr, D3DCLEAR_STENCIL, 0, 1.0f, 7);
    ASSERT_EQ(platform::ReadStencilBuffer(Device()).at(100), 7);
    Engine->D3D->SetCameraPosition(1, 2, -3);
    PrepareFrame();
    const std::vector<std::uint8_t> Stencil = platform::ReadStencilBuffer(Device());
    EXPECT_EQ(std::count(Stencil.begin(), Stencil.end(), 0), std::ptrdiff_t(Stencil.size()));
    D3DMATRIX View{};
    Device()->GetTransform(D3DTS_VIEW, &View);
    EXPECT_EQ(std::memcmp(&View, &Engine->D3D->View, sizeof View), 0);
    FinishFrame();
    Device()->EndScene();
}

// The screen quad spans the picture area, but the render texture is missing: the scene stays on
// the back buffer and nothing is put over it; the bars frame it where the sprite exists.
TEST_F(FrameTest, MissingPiecesLeaveTheFrameOnTheBackBuffer) {
    for (const bool WithBars : {false, true}) {
        SCOPED_TRACE(WithBars ? "with the bar sprite" : "without the bar sprite");
        CreateEngine(64, 64);
        OpenArchive({Item("pshBlur", BytesOf(TestBlurSource))});
        LoadBlurShader();
        CreateRenderTarget();
        ASSERT_EQ(ScreenQuad[3].X, 64.0f);
        ASSERT_EQ(ScreenQuad[3].Y, 57.0f);
        RenderTexture = nullptr;
        if (WithBars) CreateBarSprite();
        PostProcess = true;
        for (int Number = 1; Number <= 2; ++Number) {
            const Frame F = RenderFrame();
            for (int Y : {8, 32, 56}) {
                EXPECT_EQ(F.At(10, Y), White) << Y;
                EXPECT_EQ(F.At(31, Y), White) << Y; // sharp: no blur either
                EXPECT_EQ(F.At(32, Y), Black) << Y;
                EXPECT_EQ(F.At(50, Y), Black) << Y;
            }
            // Without bars the rows outside the picture keep what the back buffer held.
            EXPECT_EQ(F.At(10, 2), WithBars ? Black : Red);
            EXPECT_EQ(F.At(10, 60), WithBars ? Black : Red);
            EXPECT_EQ(BarFrames, std::uint32_t(Number));
        }
        // Drawing goes on where it began: no target was switched, none is switched back.
        RefPtr<IDirect3DSurface9> Target, BackBuffer;
        Device()->GetRenderTarget(0, Target.ReleaseAndGetAddressOf());
        Device()->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, BackBuffer.ReleaseAndGetAddressOf());
        EXPECT_EQ(Target.Get(), BackBuffer.Get());
        TearDown();
        SetUp();
    }
}

// "SHOWFPS" over a post-processed frame: the text the engine draws over the top bar after each
// frame is the only text there, long after the first frames.
TEST_F(FrameTest, TheFrameRateTextIsDrawnOnCleanBars) {
    CreateEngine(64, 64);
    CreateRenderTarget();
    CreateBarSprite();
    PostProcess = true;
    Frame Presented;
    platform::SetFrameHook([&Presented](int Width, int Height, const std::uint8_t* Pixels) {
        Presented = {Width, Height,
                     std::vector<std::uint8_t>(Pixels, Pixels + std::size_t(Width) * Height * 4)};
    });
    Engine->SetCallbacks(nullptr, RenderHalves);
    Engine->ShowFPS = true;
    // The rate is measured once a second; within the first the tests set it themselves.
    const auto FrameWithRate = [&](std::uint32_t Rate) {
        platform::AdvanceClock(16);
        Engine->FPS = Rate;
        Engine->RenderFrame();
        return Presented;
    };
    for (int Number = 1; Number <= 10; ++Number)
        FrameWithRate(0);
    const Frame Before = FrameWithRate(88);
    const Frame After = FrameWithRate(1);
    platform::SetFrameHook({});
    ASSERT_EQ(BarFrames, 12u);

    // What "FPS:1" alone looks like on black.
    Device()->BeginScene();
    Engine->D3D->Clear(0xFF000000u);
    Engine->D3D->DrawText(0, 0, "FPS:1", 0xFFFFFFFF);
    const Frame Alone = ReadBackBuffer(Device());
    Device()->EndScene();

    int Lit = 0, Differing = 0;
    for (int Y = 0; Y < 8; ++Y)
        for (int X = 0; X < 64; ++X) {
            if (After.At(X, Y) != Black) ++Lit;
            if (After.At(X, Y) != Alone.At(X, Y)) ++Differing;
        }
    EXPECT_GT(Lit, 10);
    EXPECT_EQ(Differing, 0) << "the top bar shows more than the last frame's text";
    int Changed = 0;
    for (int Y = 0; Y < 8; ++Y)
        for (int X = 0; X < 64; ++X)
            if (Before.At(X, Y) != After.At(X, Y)) ++Changed;
    EXPECT_GT(Changed, 0) << "88 and 1 look alike";
    // The picture itself is what the frame drew.
    EXPECT_EQ(After.At(10, 32), White);
    EXPECT_EQ(After.At(50, 32), Black);
    EXPECT_EQ(After.At(50, 60), Black);
}

// The bars are drawn again only on the frames where something may have changed their rows; every
// presented frame is byte for byte the one drawn with the bars every frame (no fill savings).
// Whether a frame drew them shows in a red pixel put into each bar before it: a frame that draws
// them covers it. For the scene drawn straight onto the back buffer, through the blurred render
// texture, and at half the resolution.
struct BarStep {
    const char* Name;
    bool Drawn;
};

constexpr BarStep BarSteps[] = {
    {"the first frame", true},
    {"a frame like the one before", false},
    {"the frame-rate text turned on", false}, // it is drawn over the bars after this frame
    {"the frame after the text", true},
    {"the text turned off", true}, // the last frame's text is still there
    {"a frame like the one before", false},
    {"a frame without the fill savings", true},
    {"the fill savings again", false},
    {"the context lost and given back", true}, // the device's back buffer is made anew
    {"a frame like the one before", false},
    {"after frames run draw-less", false},
    {"the bars forgotten", true}, // as by drawing on the back buffer outside the frames
    {"a frame like the one before", false},
};

struct BarsCase {
    const char* Name;
    bool PostProcess;
    float Scale;
};

// Puts back what the bars' test changes, however it ends.
struct BarsTestGuard {
    ~BarsTestGuard() {
        platform::SetFrameHook({});
        platform::SetDrawMode(platform::DrawMode::Full);
        FillSavings = true;
        ResetDynamicResolution();
    }
};

TEST_F(FrameTest, TheBarsAreDrawnOnlyOnTheFramesThatNeedThemAndEveryFrameIsTheSame) {
    constexpr int Width = 160, Height = 120;
    const BarsTestGuard Guard;
    for (const BarsCase& C :
         {BarsCase{"onto the back buffer", false, 1.0f}, BarsCase{"through the blur", true, 1.0f},
          BarsCase{"at half the resolution", false, 0.5f}}) {
        SCOPED_TRACE(C.Name);
        // Run 0 with the bars every frame, run 1 as the show draws, run 2 with the red pixels.
        std::vector<Frame> Runs[3];
        std::vector<bool> Drawn;
        for (int Run = 0; Run < 3; ++Run) {
            SetUp();
            CreateEngine(Width, Height);
            OpenArchive({Item("pshBlur", Text(TestBlurSource))});
            LoadBlurShader();
            CreateRenderTarget();
            CreateBarSprite();
            PostProcess = C.PostProcess;
            ForceInternalScale(C.Scale);
            const bool Always = Run == 0;
            FillSavings = !Always;
            Frame Presented;
            platform::SetFrameHook([&Presented](int W, int H, const std::uint8_t* Pixels) {
                if (Pixels)
                    Presented = {W, H, std::vector<std::uint8_t>(Pixels, Pixels + std::size_t(W) * H * 4)};
            });
            Engine->SetCallbacks(nullptr, RenderHalves);
            const auto RunFrame = [&] {
                platform::AdvanceClock(100);
                Engine->RenderFrame();
            };
            for (const BarStep& Step : BarSteps) {
                SCOPED_TRACE(Step.Name);
                const std::string Name = Step.Name;
                if (Name == "the frame-rate text turned on") Engine->ShowFPS = true;
                if (Name == "the text turned off") Engine->ShowFPS = false;
                if (Name == "a frame without the fill savings") FillSavings = false;
                if (Name == "the fill savings again") FillSavings = !Always;
                if (Name == "the context lost and given back") {
                    d3d9test::LoseContext(Device());
                    RunFrame(); // drawn into the lost context, not shown
                    ASSERT_TRUE(Engine->DeviceLost);
                    d3d9test::RestoreContext(Device());
                    RunFrame(); // the reset
                    ASSERT_FALSE(Engine->DeviceLost);
                }
                if (Name == "after frames run draw-less") {
                    platform::SetDrawMode(platform::DrawMode::Drawless);
                    RunFrame();
                    RunFrame();
                    platform::SetDrawMode(platform::DrawMode::Full);
                }
                if (Name == "the bars forgotten") ForgetBars();
                const D3DRECT Top{Width - 4, 1, Width - 3, 2},
                    Bottom{Width - 4, Height - 2, Width - 3, Height - 1};
                if (Run == 2) {
                    Device()->Clear(1, &Top, D3DCLEAR_TARGET, 0xFFFF0000, 1.0f, 0);
                    Device()->Clear(1, &Bottom, D3DCLEAR_TARGET, 0xFFFF0000, 1.0f, 0);
                }
                Presented = {};
                RunFrame();
                ASSERT_EQ(Presented.Width, Width);
                Runs[Run].push_back(Presented);
                if (Run == 2) {
                    const Rgb TopPixel = Presented.At(Width - 4, 1),
                              BottomPixel = Presented.At(Width - 4, Height - 2);
                    EXPECT_EQ(TopPixel, BottomPixel);
                    EXPECT_TRUE(TopPixel == Black || TopPixel == Red) << TopPixel;
                    Drawn.push_back(TopPixel == Black);
                }
            }
            platform::SetFrameHook({});
            ResetDynamicResolution();
            TearDown();
        }
        ASSERT_EQ(Runs[1].size(), std::size(BarSteps));
        for (std::size_t K = 0; K < std::size(BarSteps); ++K) {
            SCOPED_TRACE(BarSteps[K].Name);
            EXPECT_EQ(Drawn.at(K), BarSteps[K].Drawn);
            EXPECT_TRUE(Runs[1][K] == Runs[0][K])
                << "frame " << K + 1 << " differs from the one with the bars drawn";
            EXPECT_EQ(Runs[1][K].At(20, 0), Black);
            EXPECT_EQ(Runs[1][K].At(20, Height - 1), Black);
            EXPECT_EQ(Runs[1][K].At(20, 60), White);
        }
        // The text is there on the frames that have it.
        EXPECT_NE(Runs[1][3].Pixels, Runs[1][5].Pixels);
    }
    SetUp();
}

TEST_F(FrameTest, ReleaseEmptiesTheRenderTargetAndTheShader) {
    CreateEngine(64, 64);
    OpenArchive({Item("pshBlur", Text(TestBlurSource))});
    LoadBlurShader();
    CreateRenderTarget();
    PostProcess = true;
    RenderFrame();
    ASSERT_TRUE(RenderTexture && RenderSurface && SavedBackBuffer && BlurShader && BlurConstants);
    ReleaseRenderTarget();
    EXPECT_FALSE(RenderTexture || RenderSurface || SavedBackBuffer || BlurShader || BlurConstants);
}

} // namespace
