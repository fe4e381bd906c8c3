// The sprite: its setters and derived fields as tables, its textures and error texts, and where
// its two draws put the picture on a small headless device.
#include "sprite/kreSprite.h"

#include "SpriteTestSupport.h"

#include "d3d9/FaultInjection.h"
#include "d3dx/d3dx9tex.h"
#include "engine/kreD3D.h"
#include "win32/Platform.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace spritetest;

namespace {

// RegisterClassExA needs a window procedure; every message gets default handling.
LRESULT TestWindowProc(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam) {
    return DefWindowProcA(Window, Message, WParam, LParam);
}

class SpriteTest : public ::testing::Test {
protected:
    static constexpr int Size = 64;

    // Each test gets a 64×64 headless device with a scene already begun. Faults are cleared first,
    // so one injected in an earlier test cannot leak into this one.
    void SetUp() override {
        platform::SetDisplayBackend(platform::DisplayBackend::Headless);
        d3d9test::ClearFaults();
        WNDCLASSEXA Class{};
        Class.lpfnWndProc = TestWindowProc;
        Class.lpszClassName = "kreSpriteTest";
        RegisterClassExA(&Class);
        Window = CreateWindowExA(0, "kreSpriteTest", "Test", 0, 0, 0, Size, Size, nullptr, nullptr, nullptr,
                                 nullptr);
        ASSERT_NE(Window, nullptr);
        D3D =
            std::make_unique<TkreD3D>(Window, Size, Size, 0, true, false, true, true, false, false, true, 0);
        ASSERT_TRUE(D3D->Success) << D3D->ErrorText;
        ASSERT_EQ(D3D->Device->BeginScene(), D3D_OK);
    }

    void TearDown() override {
        // If SetUp stopped early at an ASSERT, D3D or its device may be missing, so EndScene is
        // only called when both exist.
        if (D3D && D3D->Device) D3D->Device->EndScene();
        D3D.reset();
        d3d9test::ClearFaults();
        // The Win32 layer is shut down last, after the device has been released.
        platform::ShutdownWin32();
    }

    void Clear(D3DCOLOR Color) {
        // Both the colour target and the z-buffer are cleared, with the colour given as ARGB.
        D3D->Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, Color, 1.0f, 0);
    }
    Frame Read() { return ReadBackBuffer(D3D->Device.Get()); }

    // Success is checked with EXPECT, not ASSERT, so a failed fill is reported and the test
    // carries on with the sprite it got.
    std::unique_ptr<TkreSprite> Filled(int Width, int Height, BYTE R, BYTE G, BYTE B) {
        auto Sprite = std::make_unique<TkreSprite>(D3D.get());
        Sprite->CreateTexture(Width, Height, D3DFMT_A8R8G8B8);
        Sprite->FillTexture(R, G, B);
        EXPECT_TRUE(Sprite->Success) << Sprite->ErrorText;
        return Sprite;
    }

    HWND Window = nullptr;
    std::unique_ptr<TkreD3D> D3D;
};

TEST_F(SpriteTest, CreateStartsOpaqueWhiteAtTheOriginWithoutPicture) {
    TkreSprite Sprite(D3D.get());
    EXPECT_TRUE(Sprite.Success);
    EXPECT_EQ(Sprite.ErrorText, "");
    EXPECT_TRUE(Sprite.Sprite);
    EXPECT_FALSE(Sprite.Texture);
    EXPECT_EQ(Sprite.Device.Get(), D3D->Device.Get());
    EXPECT_EQ(Sprite.Alpha, 255);
    EXPECT_EQ(Sprite.Color, 0xFFFFFF);
    // DrawColor combines Alpha in the top byte with Color: 255 << 24 plus 0xFFFFFF gives
    // 0xFFFFFFFF.
    EXPECT_EQ(Sprite.DrawColor, 0xFFFFFFFFu);
    EXPECT_EQ(Sprite.Position, D3DXVECTOR2(0, 0));
    EXPECT_EQ(Sprite.Scale, 1.0f);
    EXPECT_EQ(Sprite.ScaleVector, D3DXVECTOR2(1, 1));
    EXPECT_EQ(Sprite.RotationCenter, D3DXVECTOR2(0, 0));
    EXPECT_EQ(Sprite.ScalingCenter, D3DXVECTOR2(0, 0));
    EXPECT_EQ(Sprite.SpriteFlags, 144u);
    EXPECT_TRUE(Sprite.Visible);
    EXPECT_EQ(Sprite.Width, 0);
    EXPECT_EQ(Sprite.Height, 0);
    EXPECT_EQ(Sprite.Rotation, 0.0f);
}

// Each row: what is done to a new sprite and the fields that must follow.
struct SetterCase {
    const char* Name;
    std::function<void(TkreSprite&)> Steps;
    D3DCOLOR DrawColor;
    D3DXVECTOR2 Position;
    D3DXVECTOR2 ScaleVector;
    D3DXVECTOR2 RotationCenter;
    RECT SourceRect;
};

TEST_F(SpriteTest, SettersKeepTheDerivedFieldsInStep) {
    const std::vector<std::uint8_t> Picture = SolidBmp(10, 6, 0x336699);
    // The alpha goes into the top byte of DrawColor: 150 becomes 0x96000000 + 0xFFFFFF.
    // RotationCenter is the picture's size times the scale, halved: 16×8 at 2 gives (16, 8), at
    // 0.5 gives (4, 2), and the 10×6 BMP at 3 gives (15, 9). With no picture it stays (0, 0). The
    // order of scale and texture doesn't change the outcome.
    const std::vector<SetterCase> Cases = {
        {"alpha 0 on white",
         [](TkreSprite& S) { S.SetAlpha(0); },
         0x00FFFFFF,
         {0, 0},
         {1, 1},
         {0, 0},
         {0, 0, 0, 0}},
        {"alpha 150 on white",
         [](TkreSprite& S) { S.SetAlpha(150); },
         0x96FFFFFF,
         {0, 0},
         {1, 1},
         {0, 0},
         {0, 0, 0, 0}},
        {"colour keeps the alpha",
         [](TkreSprite& S) {
             S.SetAlpha(150);
             S.SetColor(0x123456);
         },
         0x96123456,
         {0, 0},
         {1, 1},
         {0, 0},
         {0, 0, 0, 0}},
        {"position",
         [](TkreSprite& S) {
             S.SetX(3.5f);
             S.SetY(-7.0f);
         },
         0xFFFFFFFF,
         {3.5f, -7.0f},
         {1, 1},
         {0, 0},
         {0, 0, 0, 0}},
        {"scale before any picture",
         [](TkreSprite& S) { S.SetScale(2.0f); },
         0xFFFFFFFF,
         {0, 0},
         {2, 2},
         {0, 0},
         {0, 0, 0, 0}},
        {"picture created after the scale",
         [](TkreSprite& S) {
             S.SetScale(2.0f);
             S.CreateTexture(16, 8, D3DFMT_A8R8G8B8);
         },
         0xFFFFFFFF,
         {0, 0},
         {2, 2},
         {16, 8},
         {0, 0, 16, 8}},
        {"scale after the picture",
         [](TkreSprite& S) {
             S.CreateTexture(16, 8, D3DFMT_A8R8G8B8);
             S.SetScale(0.5f);
         },
         0xFFFFFFFF,
         {0, 0},
         {0.5f, 0.5f},
         {4, 2},
         {0, 0, 16, 8}},
        {"picture loaded after the scale",
         [&](TkreSprite& S) {
             S.SetScale(3.0f);
             S.LoadTextureFromMemory(Picture.data(), static_cast<std::int32_t>(Picture.size()), 0,
                                     D3DFMT_UNKNOWN);
         },
         0xFFFFFFFF,
         {0, 0},
         {3, 3},
         {15, 9},
         {0, 0, 10, 6}},
    };
    for (const SetterCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TkreSprite Sprite(D3D.get());
        C.Steps(Sprite);
        EXPECT_TRUE(Sprite.Success) << Sprite.ErrorText;
        EXPECT_EQ(Sprite.DrawColor, C.DrawColor);
        // In every case DrawColor must equal Alpha shifted into the top byte plus Color.
        EXPECT_EQ(Sprite.DrawColor, (D3DCOLOR(Sprite.Alpha) << 24) + D3DCOLOR(Sprite.Color));
        EXPECT_EQ(Sprite.Position, C.Position);
        EXPECT_EQ(Sprite.ScaleVector, C.ScaleVector);
        EXPECT_EQ(Sprite.RotationCenter, C.RotationCenter);
        // RECT has no ==, so its four members are compared one by one.
        EXPECT_EQ(Sprite.SourceRect.left, C.SourceRect.left);
        EXPECT_EQ(Sprite.SourceRect.top, C.SourceRect.top);
        EXPECT_EQ(Sprite.SourceRect.right, C.SourceRect.right);
        EXPECT_EQ(Sprite.SourceRect.bottom, C.SourceRect.bottom);
    }
}

// A setter given the current value must not even recompute: the derived field is spoiled first
// and has to stay spoiled.
TEST_F(SpriteTest, SettingTheCurrentValueChangesNothing) {
    struct Case {
        const char* Name;
        std::function<void(TkreSprite&)> Spoil, Set;
        std::function<bool(const TkreSprite&)> StillSpoiled;
    };
    const std::vector<Case> Cases = {
        {"alpha", [](TkreSprite& S) { S.DrawColor = 1; }, [](TkreSprite& S) { S.SetAlpha(255); },
         [](const TkreSprite& S) { return S.DrawColor == 1; }},
        {"colour", [](TkreSprite& S) { S.DrawColor = 1; }, [](TkreSprite& S) { S.SetColor(0xFFFFFF); },
         [](const TkreSprite& S) { return S.DrawColor == 1; }},
        {"x",
         [](TkreSprite& S) {
             S.Position = {9, 9};
         },
         [](TkreSprite& S) { S.SetX(0.0f); },
         [](const TkreSprite& S) { return S.Position == D3DXVECTOR2(9, 9); }},
        {"y",
         [](TkreSprite& S) {
             S.Position = {9, 9};
         },
         [](TkreSprite& S) { S.SetY(0.0f); },
         [](const TkreSprite& S) { return S.Position == D3DXVECTOR2(9, 9); }},
        {"scale",
         [](TkreSprite& S) {
             S.ScaleVector = {9, 9};
             S.RotationCenter = {9, 9};
         },
         [](TkreSprite& S) { S.SetScale(1.0f); },
         [](const TkreSprite& S) {
             return S.ScaleVector == D3DXVECTOR2(9, 9) && S.RotationCenter == D3DXVECTOR2(9, 9);
         }},
    };
    // Each case overwrites the derived field with a value no setter would produce, then sets the
    // stored value again. The field may only stay spoiled if the setter returned without
    // recomputing.
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        TkreSprite Sprite(D3D.get());
        C.Spoil(Sprite);
        C.Set(Sprite);
        EXPECT_TRUE(C.StillSpoiled(Sprite));
    }
}

TEST_F(SpriteTest, FailuresSetTheirTextAndTheSpriteStaysUsable) {
    const std::vector<std::uint8_t> Garbage = {'n', 'o', 't', ' ', 'a', ' ', 'p',
                                               'i', 'c', 't', 'u', 'r', 'e'};
    {
        SCOPED_TRACE("load");
        TkreSprite Sprite(D3D.get());
        Sprite.CreateTexture(8, 8, D3DFMT_A8R8G8B8);
        Sprite.LoadTextureFromMemory(Garbage.data(), static_cast<std::int32_t>(Garbage.size()), 0,
                                     D3DFMT_UNKNOWN);
        EXPECT_FALSE(Sprite.Success);
        EXPECT_EQ(Sprite.ErrorText, "Sprite load texture from file error.");
        // A failed load also drops the texture that was there before. The two draws afterwards
        // must then do nothing, without crashing.
        EXPECT_FALSE(Sprite.Texture); // the earlier texture is gone too
        Sprite.Draw();
        Sprite.DrawTransformed();
    }
    {
        SCOPED_TRACE("load with a negative size");
        TkreSprite Sprite(D3D.get());
        // A negative size is refused with the same text as unreadable data.
        Sprite.LoadTextureFromMemory(Garbage.data(), -1, 0, D3DFMT_UNKNOWN);
        EXPECT_EQ(Sprite.ErrorText, "Sprite load texture from file error.");
    }
    {
        SCOPED_TRACE("fill without texture");
        TkreSprite Sprite(D3D.get());
        Sprite.FillTexture(0, 0, 0);
        EXPECT_FALSE(Sprite.Success);
        EXPECT_EQ(Sprite.ErrorText, "Sprite fill texture error.");
    }
    {
        SCOPED_TRACE("create on a wrapper without device");
        // The fault makes device creation fail, so this wrapper has no device. Sprite creation
        // then fails, and texture creation and drawing must not crash.
        d3d9test::CurrentFaults().FailCreateDevice = 100;
        TkreD3D NoDevice(Window, Size, Size, 0, true, false, true, true, false, false, true, 0);
        ASSERT_FALSE(NoDevice.Device);
        TkreSprite Sprite(&NoDevice);
        EXPECT_FALSE(Sprite.Success);
        EXPECT_EQ(Sprite.ErrorText, "Sprite create error.");
        Sprite.CreateTexture(8, 8, D3DFMT_A8R8G8B8);
        Sprite.Draw(); // nothing to draw with, and no crash
        Sprite.DrawTransformed();
    }
}

TEST_F(SpriteTest, FillGivesOpaqueBlackAndWhite) {
    for (const auto& [R, Expected] : {std::pair{BYTE(0), Black}, std::pair{BYTE(255), White}}) {
        // The 8×8 sprite at (4, 4) covers pixels 4 to 11. Pixel (12, 12) must therefore still show
        // the grey clear colour 0x80 = 128.
        Clear(0xFF808080);
        auto Sprite = Filled(8, 8, R, R, R);
        Sprite->SetX(4);
        Sprite->SetY(4);
        Sprite->Draw();
        const Frame F = Read();
        EXPECT_EQ(F.At(4, 4), Expected);
        EXPECT_EQ(F.At(11, 11), Expected);
        EXPECT_EQ(F.At(12, 12), (Rgb{128, 128, 128}));
    }
}

// A texture filled with one colour needs no mip chain: drawn as it is and shrunk to a quarter
// (where the full chain's smaller levels are sampled) both give the same pixels.
TEST_F(SpriteTest, AOneLevelFilledTextureDrawsAsTheFullChainDoes) {
    Frame Pictures[2];
    // D3DX_DEFAULT asks for the full chain: 32×16, 16×8, 8×4, 4×2, 2×1 and 1×1, which is 6 levels.
    for (const UINT Levels : {D3DX_DEFAULT, 1u}) {
        Clear(0xFF808080);
        TkreSprite Sprite(D3D.get());
        Sprite.CreateTexture(32, 16, D3DFMT_A8R8G8B8, Levels);
        Sprite.FillTexture(200, 40, 90);
        ASSERT_TRUE(Sprite.Texture);
        EXPECT_EQ(Sprite.Texture->GetLevelCount(), Levels == 1 ? 1u : 6u);
        Sprite.SetAlpha(180);
        Sprite.SetX(2);
        Sprite.SetY(3);
        Sprite.Draw();
        TkreSprite Shrunk(D3D.get());
        Shrunk.CreateTexture(32, 16, D3DFMT_A8R8G8B8, Levels);
        Shrunk.FillTexture(200, 40, 90);
        // At a scale of 0.25 the 32×16 picture shrinks to 8×4 on screen. With the full chain, the
        // smaller levels are sampled there.
        Shrunk.SetScale(0.25f);
        Shrunk.SetX(40);
        Shrunk.SetY(40);
        Shrunk.Rotation = 0.3f;
        Shrunk.DrawTransformed();
        // Pictures[0] holds the full chain and Pictures[1] the single level.
        Pictures[Levels == 1 ? 1 : 0] = Read();
    }
    EXPECT_EQ(Pictures[0].At(10, 10), Pictures[1].At(10, 10));
    EXPECT_NE(Pictures[0].At(10, 10), (Rgb{128, 128, 128}));
    // Pixel (43, 41) lies inside the shrunk, turned sprite, so the check proves it was actually
    // drawn.
    EXPECT_NE(Pictures[0].At(43, 41), (Rgb{128, 128, 128}));
    EXPECT_TRUE(Pictures[0].Pixels == Pictures[1].Pixels);
}

// The fill writes each level directly: the texels of every level are those the D3DX fill
// routine computes texel by texel for the same colour.
TEST_F(SpriteTest, FillWritesTheTexelsTheFillRoutineDoes) {
    struct Colour {
        BYTE R, G, B;
    };
    // A width of 37 gives a full chain of 37×12, 18×6, 9×3, 4×1, 2×1 and 1×1, so every level size
    // that is rounded down is covered. The colour 1, 128, 254 tests how a float converts to a byte
    // near the ends and the middle.
    for (const UINT Levels : {D3DX_DEFAULT, 1u})
        for (const Colour C :
             {Colour{0, 0, 0}, Colour{255, 255, 255}, Colour{200, 40, 90}, Colour{1, 128, 254}}) {
            SCOPED_TRACE(std::to_string(Levels) + " levels, " + std::to_string(C.R) + "," +
                         std::to_string(C.G) + "," + std::to_string(C.B));
            TkreSprite Sprite(D3D.get());
            Sprite.CreateTexture(37, 12, D3DFMT_A8R8G8B8, Levels);
            Sprite.FillTexture(C.R, C.G, C.B);
            ASSERT_TRUE(Sprite.Success) << Sprite.ErrorText;
            RefPtr<IDirect3DTexture9> Routine;
            ASSERT_EQ(D3DXCreateTexture(D3D->Device.Get(), 37, 12, Levels, 0, D3DFMT_A8R8G8B8,
                                        D3DPOOL_DEFAULT, Routine.ReleaseAndGetAddressOf()),
                      D3D_OK);
            // The callback ignores the texel position and size, and returns the colour scaled to
            // 0..1 with full alpha.
            const auto Fill = [](D3DXVECTOR4* Out, const D3DXVECTOR2*, const D3DXVECTOR2*, void* Data) {
                const auto& C = *static_cast<const Colour*>(Data);
                *Out = D3DXVECTOR4(C.R / 255.0f, C.G / 255.0f, C.B / 255.0f, 1.0f);
            };
            Colour Data = C;
            ASSERT_EQ(D3DXFillTexture(Routine.Get(), Fill, &Data), D3D_OK);
            ASSERT_EQ(Sprite.Texture->GetLevelCount(), Routine->GetLevelCount());
            for (DWORD Level = 0; Level < Routine->GetLevelCount(); ++Level) {
                D3DSURFACE_DESC Desc{};
                Routine->GetLevelDesc(Level, &Desc);
                D3DLOCKED_RECT A{}, B{};
                ASSERT_EQ(Sprite.Texture->LockRect(Level, &A, nullptr, D3DLOCK_READONLY), D3D_OK);
                ASSERT_EQ(Routine->LockRect(Level, &B, nullptr, D3DLOCK_READONLY), D3D_OK);
                // Each row is addressed with its own lock's Pitch, and only Width*4 bytes are
                // compared, so padding at the end of a row never counts.
                for (UINT Y = 0; Y < Desc.Height; ++Y)
                    EXPECT_EQ(std::memcmp(static_cast<const BYTE*>(A.pBits) + Y * A.Pitch,
                                          static_cast<const BYTE*>(B.pBits) + Y * B.Pitch, Desc.Width * 4),
                              0)
                        << "level " << Level << ", row " << Y;
                Sprite.Texture->UnlockRect(Level);
                Routine->UnlockRect(Level);
            }
        }
}

TEST_F(SpriteTest, DrawPutsTheTopLeftCornerAtXY) {
    Clear(0xFF000000);
    // The 8×6 sprite at (10, 20) covers x 10 to 17 and y 20 to 25. Each edge is then checked one
    // pixel outside.
    auto Sprite = Filled(8, 6, 255, 0, 0);
    Sprite->SetX(10);
    Sprite->SetY(20);
    Sprite->Draw();
    const Frame F = Read();
    const Rgb Red{255, 0, 0};
    EXPECT_EQ(F.At(10, 20), Red);
    EXPECT_EQ(F.At(17, 25), Red);
    EXPECT_EQ(F.At(9, 20), Black);
    EXPECT_EQ(F.At(10, 19), Black);
    EXPECT_EQ(F.At(18, 25), Black);
    EXPECT_EQ(F.At(17, 26), Black);
}

TEST_F(SpriteTest, DrawTransformedWithoutTurnOrScaleLandsWhereDrawDoes) {
    std::vector<std::uint32_t> Pattern;
    for (int Y = 0; Y < 7; ++Y)
        for (int X = 0; X < 9; ++X)
            Pattern.push_back(std::uint32_t(X * 28) << 16 | std::uint32_t(Y * 36) << 8 | 0x40);
    const std::vector<std::uint8_t> Picture = EncodeBmp(9, 7, Pattern);
    TkreSprite Sprite(D3D.get());
    Sprite.LoadTextureFromMemory(Picture.data(), static_cast<std::int32_t>(Picture.size()), 0,
                                 D3DFMT_UNKNOWN);
    ASSERT_TRUE(Sprite.Success) << Sprite.ErrorText;
    Sprite.SetX(13);
    Sprite.SetY(17);

    Clear(0xFF000000);
    Sprite.Draw();
    const Frame Drawn = Read();
    Clear(0xFF000000);
    Sprite.DrawTransformed();
    const Frame Transformed = Read();

    EXPECT_EQ(Drawn.At(13, 17), (Rgb{0, 0, 0x40}));
    EXPECT_EQ(Drawn.At(21, 23), (Rgb{8 * 28, 6 * 36, 0x40}));
    // The whole frames must be equal, not just sample pixels.
    EXPECT_TRUE(Drawn == Transformed);
}

TEST_F(SpriteTest, DrawTransformedScalesFromTheCornerAndTurnsAboutTheCentre) {
    auto Sprite = Filled(8, 4, 255, 0, 0);
    Sprite->SetX(20);
    Sprite->SetY(20);
    // A scale of 2 makes the 8×4 sprite 16×8 and moves RotationCenter to (8, 4), the middle of the
    // scaled picture.
    Sprite->SetScale(2.0f);
    const Rgb Red{255, 0, 0};

    Clear(0xFF000000);
    Sprite->DrawTransformed(); // 16 × 8 from (20, 20)
    Frame F = Read();
    EXPECT_EQ(F.At(20, 20), Red);
    EXPECT_EQ(F.At(35, 27), Red);
    EXPECT_EQ(F.At(36, 27), Black);
    EXPECT_EQ(F.At(35, 28), Black);

    Sprite->Rotation = D3DX_PI / 2; // a quarter turn about (28, 24): 8 wide, 16 high
    Clear(0xFF000000);
    Sprite->DrawTransformed();
    F = Read();
    // Turned a quarter turn about (28, 24), the sprite covers x 24 to 31 and y 16 to 31. So (28,
    // 17) is inside, (28, 14) is above it, and x 22 and 34 are outside on either side.
    EXPECT_EQ(F.At(28, 17), Red);
    EXPECT_EQ(F.At(25, 30), Red);
    EXPECT_EQ(F.At(22, 24), Black);
    EXPECT_EQ(F.At(34, 24), Black);
    EXPECT_EQ(F.At(28, 14), Black);
}

TEST_F(SpriteTest, AlphaFadesAndTheColourKeyCutsOut) {
    Clear(0xFF000000);
    auto Faded = Filled(8, 8, 255, 255, 255);
    Faded->SetAlpha(150);
    Faded->Draw();
    // White at alpha 150 over black blends to about 150 per channel. Near allows one step of
    // rounding.
    EXPECT_TRUE(Near(Read().At(3, 3), Rgb{150, 150, 150}));

    // White keyed out, blue kept.
    std::vector<std::uint32_t> Pixels(8 * 8, 0xFFFFFF);
    for (int Y = 0; Y < 4; ++Y)
        for (int X = 0; X < 4; ++X)
            Pixels[Y * 8 + X] = 0x0000FF;
    const std::vector<std::uint8_t> Picture = EncodeBmp(8, 8, Pixels);
    TkreSprite Keyed(D3D.get());
    // The colour key 0xFFFFFFFF makes opaque white pixels transparent. Only the blue 4×4 corner at
    // (30, 30) to (33, 33) should cover the green clear colour.
    Keyed.LoadTextureFromMemory(Picture.data(), static_cast<std::int32_t>(Picture.size()), 0xFFFFFFFF,
                                D3DFMT_UNKNOWN);
    ASSERT_TRUE(Keyed.Success) << Keyed.ErrorText;
    Keyed.SetX(30);
    Keyed.SetY(30);
    Clear(0xFF00FF00);
    Keyed.Draw();
    const Frame F = Read();
    // The sprite samples through linear filters: the inner texels are exact, the border ones
    // may take a little from their keyed neighbours.
    EXPECT_EQ(F.At(31, 31), (Rgb{0, 0, 255}));
    EXPECT_EQ(F.At(36, 36), (Rgb{0, 255, 0}));
    EXPECT_EQ(F.At(31, 36), (Rgb{0, 255, 0}));
}

TEST_F(SpriteTest, AnInvisibleSpriteDrawsNothing) {
    Clear(0xFF000000);
    auto Sprite = Filled(8, 8, 255, 255, 255);
    // Visible is checked by both draw paths, so the cleared black must remain.
    Sprite->Visible = false;
    Sprite->Draw();
    Sprite->DrawTransformed();
    EXPECT_EQ(Read().At(2, 2), Black);
}

TEST_F(SpriteTest, ANewTextureReplacesAndReleasesTheOldOne) {
    auto Sprite = Filled(8, 8, 0, 0, 0);
    RefPtr<IDirect3DTexture9> First = Sprite->Texture;
    Sprite->CreateTexture(4, 2, D3DFMT_A8R8G8B8);
    ASSERT_TRUE(Sprite->Texture);
    EXPECT_NE(Sprite->Texture.Get(), First.Get());
    // AddRef followed by Release returns the remaining count. A count of 1 means the sprite
    // released its own reference to the old texture when the new one replaced it.
    First->AddRef();
    EXPECT_EQ(First->Release(), 1u); // only the test holds it now
    // Width and Height follow the new texture.
    EXPECT_EQ(Sprite->Width, 4);
    EXPECT_EQ(Sprite->Height, 2);
}

} // namespace
