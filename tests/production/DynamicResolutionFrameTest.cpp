// Frames drawn at a lower internal resolution: the scene (clears, 3D, overlays in screen pixels)
// lands scaled, not cropped, in the picture between the bars, blurred over the same distance on
// the screen; and a run on the virtual clock, as a capture runs, never scales.
#include "ShowDeviceFixture.h"

#include "production/DynamicResolution.h"
#include "production/qmSetup.h"
#include "tests/sprite/SpriteTestSupport.h"
#include "win32/Platform.h"

#include <cstdlib>
#include <memory>
#include <vector>

using namespace spritetest;

namespace {

struct TColourVertex {
    float X, Y, Z;
    D3DCOLOR Colour;
};

class DynamicResolutionFrame : public ShowDeviceFixture {
protected:
    int Width = 160, Height = 120, Bar = 15;

    void SetUp() override {
        ShowDeviceFixture::SetUp();
        CreateEngine(Width, Height);
        OpenArchive({Item("pshBlur", BytesOf(TestBlurSource), true)});
        LoadBlurShader();
        Resource->Close();
        Resource->FreeEntry(ResourceEntry);
        CreateBarSprite();
        Device()->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
        Device()->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
        CreateRenderTarget();
        Engine->D3D->SetProjection(static_cast<float>(Width) / Height, 1.0f, 100.0f, 0.8f);
        Engine->D3D->SetCameraPosition(0.0f, 0.0f, -10.0f);
        Engine->D3D->SetCameraTarget(0.0f, 0.0f, 0.0f);
        Engine->ResetClock();
    }

    void TearDown() override {
        Overlay.reset();
        ResetDynamicResolution();
        ShowDeviceFixture::TearDown();
    }

    // An overlay in screen pixels: a picture of the screen's size, white on the left half and
    // black on the right, but for a block of four colours at the bottom right.
    void CreateOverlay() {
        std::vector<std::uint32_t> Pixels(static_cast<std::size_t>(Width) * Height);
        for (int Y = 0; Y < Height; ++Y)
            for (int X = 0; X < Width; ++X) {
                std::uint32_t C = X < Width / 2 ? 0xFFFFFF : 0x000000;
                if (X >= 100 && X < 140 && Y >= 60 && Y < 100)
                    C = Y < 80 ? (X < 120 ? 0xFF0000 : 0x00FF00) : (X < 120 ? 0x0000FF : 0xFFFF00);
                Pixels[static_cast<std::size_t>(Y) * Width + X] = C;
            }
        const std::vector<std::uint8_t> Bmp = EncodeBmp(Width, Height, Pixels);
        Overlay = std::make_unique<TkreSprite>(Engine->D3D.get());
        Overlay->LoadTextureFromMemory(Bmp.data(), static_cast<std::int32_t>(Bmp.size()), 0, D3DFMT_UNKNOWN);
        ASSERT_TRUE(Overlay->Success) << Overlay->ErrorText;
    }

    // A frame as a render callback draws it, 100 ms after the one before (late for a live show):
    // the fog colour cleared, then either the overlay or a square in 3D about the middle (2 units
    // a side's half, magenta, 10 units from the eye unless told otherwise).
    Frame Render(bool With3D, float Depth = 0.0f, D3DCOLOR SquareColour = 0xFFFF00FF, float Size = 2.0f) {
        platform::AdvanceClock(100);
        Engine->UpdateTiming();
        Device()->BeginScene();
        PrepareFrame();
        Engine->D3D->Clear(0xFF404040);
        if (With3D) {
            Device()->SetRenderState(D3DRS_LIGHTING, FALSE);
            Device()->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
            Device()->SetTexture(0, nullptr);
            Device()->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
            D3DXMATRIX World;
            Device()->SetTransform(D3DTS_WORLD, D3DXMatrixIdentity(&World));
            const float Z = Depth;
            const TColourVertex Square[4] = {{-Size, Size, Z, SquareColour},
                                             {Size, Size, Z, SquareColour},
                                             {-Size, -Size, Z, SquareColour},
                                             {Size, -Size, Z, SquareColour}};
            Device()->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, Square, sizeof(TColourVertex));
        } else {
            Overlay->Draw();
        }
        FinishFrame();
        Frame Result = ReadBackBuffer(Device());
        Device()->EndScene();
        return Result;
    }

    // Pixels of the picture between the bars that differ by more than Tolerance in a channel.
    int Differing(const Frame& A, const Frame& B, int Tolerance) {
        int Count = 0;
        for (int Y = Bar; Y < Height - Bar; ++Y)
            for (int X = 0; X < Width; ++X)
                if (!Near(A.At(X, Y), B.At(X, Y), Tolerance)) ++Count;
        return Count;
    }

    // The magenta square's rows and columns: left, top, right, bottom (inclusive).
    std::array<int, 4> SquareBounds(const Frame& F) {
        std::array<int, 4> Bounds{Width, Height, -1, -1};
        for (int Y = 0; Y < Height; ++Y)
            for (int X = 0; X < Width; ++X)
                if (const Rgb C = F.At(X, Y); C.R > 160 && C.G < 100 && C.B > 160) {
                    Bounds = {std::min(Bounds[0], X), std::min(Bounds[1], Y), std::max(Bounds[2], X),
                              std::max(Bounds[3], Y)};
                }
        return Bounds;
    }

    void ExpectBarsBlack(const Frame& F) {
        for (int X : {0, Width / 2, Width - 1})
            for (int Y : {0, Bar - 1, Height - Bar + 1, Height - 1})
                EXPECT_EQ(F.At(X, Y), Black) << X << ", " << Y;
    }

    std::unique_ptr<TkreSprite> Overlay;
};

TEST_F(DynamicResolutionFrame, AtHalfSizeTheSceneFillsThePictureScaledNotCropped) {
    CreateOverlay();
    for (const bool Post : {true, false}) {
        SCOPED_TRACE(Post ? "post-processing, blur off" : "no post-processing");
        PostProcess = Post;
        BlurEnabled = false;
        const Frame FullOverlay = Render(false);
        const Frame Full3D = Render(true);
        ForceInternalScale(0.5f);
        const Frame HalfOverlay = Render(false);
        const Frame Half3D = Render(true);
        ForceInternalScale(0.0f);

        for (const Frame* F : {&HalfOverlay, &Half3D})
            ExpectBarsBlack(*F);
        // Each colour where the full frame has it, away from the edges, which soften.
        for (const auto& [X, Y] :
             {std::pair{10, 20}, {70, 100}, {90, 20}, {150, 100}, {110, 70}, {130, 70}, {110, 90}, {130, 90}})
            EXPECT_TRUE(Near(HalfOverlay.At(X, Y), FullOverlay.At(X, Y), 8))
                << X << ", " << Y << ": " << HalfOverlay.At(X, Y) << " for " << FullOverlay.At(X, Y);
        // Only pixels along the edges differ (a picture cropped to its top-left quarter and
        // enlarged would differ in more than a third).
        const int Picture = Width * (Height - 2 * Bar);
        EXPECT_LT(Differing(HalfOverlay, FullOverlay, 40), Picture / 10);
        // The square in 3D covers the same pixels to within a texel of the half-size picture and,
        // without post-processing, where the full frame is drawn straight onto the back buffer,
        // the row more the screen quad stretches the picture over.
        const std::array<int, 4> Full = SquareBounds(Full3D), Half = SquareBounds(Half3D);
        ASSERT_GT(Full[2], Full[0]);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(Half[i], Full[i], Post ? 2 : 3) << "side " << i;
        EXPECT_LT(Differing(Half3D, Full3D, 40), Picture / 10);
    }
    // One texture of the lower resolution, made once and kept however often the scale changes.
    ASSERT_EQ(ScaledRenderTextures.size(), 1u);
    EXPECT_EQ(ScaledRenderTextures[0].Width, Width / 2);
    EXPECT_EQ(ScaledRenderTextures[0].Height, Height / 2);
    EXPECT_FLOAT_EQ(Engine->D3D->TargetScale, 1.0f);
}

// The tests' blur averages the texels fBlurLevel to the left and to the right. At half size it
// is given half the level, so it reaches four screen pixels each way as at the full size.
TEST_F(DynamicResolutionFrame, TheBlurReachesAsFarOnTheScreen) {
    CreateOverlay();
    PostProcess = true;
    BlurEnabled = true;
    const Frame Full = Render(false);
    ForceInternalScale(0.5f);
    const Frame Half = Render(false);
    for (const Frame* F : {&Full, &Half}) {
        EXPECT_TRUE(Near(F->At(72, 40), White, 24)) << F->At(72, 40);              // both taps on the white
        EXPECT_TRUE(Near(F->At(79, 40), Rgb{128, 128, 128}, 24)) << F->At(79, 40); // one on each side
        EXPECT_TRUE(Near(F->At(88, 40), Black, 24)) << F->At(88, 40);
    }
}

// A capture's clock is the virtual one: however late its frames, the show wants the scaling and
// the renderer is a software one, every frame is drawn at the full resolution, byte for byte.
TEST_F(DynamicResolutionFrame, OnTheVirtualClockFramesKeepTheFullResolution) {
    CreateOverlay();
    PostProcess = true;
    const Frame Before = Render(true);
    SetDynamicResolution(true);
    EXPECT_FALSE(StartDynamicResolution("llvmpipe (LLVM 15.0.6, 256 bits)"));
    Frame Last;
    for (int i = 0; i < 40; ++i)
        Last = Render(true);
    EXPECT_FLOAT_EQ(InternalScale(), 1.0f);
    EXPECT_TRUE(ScaledRenderTextures.empty());
    EXPECT_TRUE(Last == Before);
}

// A larger screen, where the rows the screen's depth clear leaves out (the bars but a margin)
// reach into the picture of a half-size target.
class DynamicResolutionLargeFrame : public DynamicResolutionFrame {
protected:
    DynamicResolutionLargeFrame() {
        Width = 320;
        Height = 240;
        Bar = 30;
    }
};

// Each frame at a lower resolution starts with the depth (and stencil) of its own target
// cleared: a far square drawn after a near one in the frame before shows in every row.
TEST_F(DynamicResolutionLargeFrame, EachScaledFrameStartsWithItsDepthCleared) {
    PostProcess = true;
    BlurEnabled = false;
    ForceInternalScale(0.5f);
    Render(true, -8.0f, 0xFFFF00FF, 3.0f); // near: covers the whole picture
    const Frame Far = Render(true, 5.0f, 0xFF00FFFF, 30.0f);
    for (int Y = Bar; Y < Height - Bar; Y += 4)
        for (int X : {2, Width / 2, Width - 3})
            ASSERT_TRUE(Near(Far.At(X, Y), Rgb{0, 255, 255}, 8)) << X << ", " << Y << ": " << Far.At(X, Y);
}

} // namespace
