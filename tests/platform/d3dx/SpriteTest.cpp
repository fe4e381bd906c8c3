/*
 * Drives `ID3DXSprite` on the test device and reads the results back from the back buffer, which
 * starts cleared to opaque black. The tests cover placement, source rectangles and centres, 2D
 * transforms, alpha blending, colour modulation, depth sorting and filled textures. They also
 * check the states that Begin sets and that End restores every state Begin changed. Textures are
 * loaded from PNG fixtures with no filtering or resizing, so drawn pixels can be compared with the
 * source texels.
 */
#include "D3dxDeviceTest.h"
#include "PictureFixtures.h"
#include "d3dx/d3dx9core.h"
#include "d3dx/d3dx9tex.h"

#include <map>
#include <utility>

using namespace d3dxtesting;
using namespace fixtures;

namespace {

class SpriteTest : public D3dxDeviceTest {
protected:
    void SetUp() override {
        D3dxDeviceTest::SetUp();
        ASSERT_EQ(D3DXCreateSprite(Device.Get(), Sprite.ReleaseAndGetAddressOf()), D3D_OK);
        // Opaque black lets CoveredIn count every pixel a sprite touched.
        Clear(0xFF000000u);
    }
    void TearDown() override {
        Sprite = nullptr;
        D3dxDeviceTest::TearDown();
    }

    // Filters are NONE and the format is A8R8G8B8, so texels arrive as given. levels defaults to
    // D3DX_DEFAULT; a caller can pass 1 for a single level.
    RefPtr<IDirect3DTexture9> TextureOf(int width, int height, const Pixels& pixels,
                                        UINT levels = D3DX_DEFAULT) {
        const Bytes png = EncodePng(width, height, pixels, true);
        RefPtr<IDirect3DTexture9> texture;
        EXPECT_EQ(D3DXCreateTextureFromFileInMemoryEx(Device.Get(), png.data(), UINT(png.size()),
                                                      D3DX_DEFAULT, D3DX_DEFAULT, levels, 0, D3DFMT_A8R8G8B8,
                                                      D3DPOOL_DEFAULT, D3DX_FILTER_NONE, D3DX_FILTER_NONE, 0,
                                                      nullptr, nullptr, texture.ReleaseAndGetAddressOf()),
                  D3D_OK);
        return texture;
    }

    RefPtr<IDirect3DTexture9> Solid(int width, int height, std::uint32_t color) {
        return TextureOf(width, height, Pixels(std::size_t(width) * height, color));
    }

    // Begin with the production's flags, the draw, End.
    void DrawOnce(IDirect3DTexture9* texture, const D3DXVECTOR3* position, D3DCOLOR color,
                  const D3DXMATRIX* transform = nullptr) {
        ASSERT_EQ(Sprite->Begin(D3DXSPRITE_ALPHABLEND | D3DXSPRITE_SORT_DEPTH_BACKTOFRONT), D3D_OK);
        if (transform) {
            ASSERT_EQ(Sprite->SetTransform(transform), D3D_OK);
        }
        ASSERT_EQ(Sprite->Draw(texture, nullptr, nullptr, position, color), D3D_OK);
        ASSERT_EQ(Sprite->End(), D3D_OK);
    }

    // The pixels that are not the black background.
    static int CoveredIn(const Frame& frame, int x0, int y0, int x1, int y1) {
        int covered = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (!(frame.At(x, y) == Rgb{0, 0, 0})) ++covered;
        return covered;
    }

    RefPtr<ID3DXSprite> Sprite;
};

TEST_F(SpriteTest, DrawPutsTheTopLeftTexelAtThePosition) {
    const Pixels pixels = Pattern(4, 3);
    const RefPtr<IDirect3DTexture9> texture = TextureOf(4, 3, pixels);
    const D3DXVECTOR3 position(10, 20, 0);
    DrawOnce(texture.Get(), &position, 0xFFFFFFFFu);
    const Frame frame = ReadBackBuffer();
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_TRUE(Near(frame.At(10 + x, 20 + y), RgbOf(pixels[std::size_t(y) * 4 + x])))
                << x << "," << y << ": " << frame.At(10 + x, 20 + y);
    // 4 × 3 = 12 pixels covered, so nothing bleeds past the picture.
    EXPECT_EQ(CoveredIn(frame, 0, 0, kSize, kSize), 12);
}

TEST_F(SpriteTest, SourceRectangleAndCentre) {
    const Pixels pixels = Pattern(4, 4);
    const RefPtr<IDirect3DTexture9> texture = TextureOf(4, 4, pixels);
    // RECT is left, top, right, bottom, so this cuts texels 1 … 2 by 2 … 3.
    const RECT source{1, 2, 3, 4}; // 2 × 2 from texel (1, 2)
    const D3DXVECTOR3 centre(1, 1, 0), position(30, 30, 0);
    ASSERT_EQ(Sprite->Begin(D3DXSPRITE_ALPHABLEND), D3D_OK);
    ASSERT_EQ(Sprite->Draw(texture.Get(), &source, &centre, &position, 0xFFFFFFFFu), D3D_OK);
    ASSERT_EQ(Sprite->End(), D3D_OK);
    const Frame frame = ReadBackBuffer();
    // The centre (1, 1) moves the cut one pixel up and left, to (29, 29). That pixel shows texel
    // (1, 2), index 2 × 4 + 1, and (30, 30) shows texel (2, 3), index 3 × 4 + 2.
    EXPECT_TRUE(Near(frame.At(29, 29), RgbOf(pixels[2 * 4 + 1]))) << frame.At(29, 29);
    EXPECT_TRUE(Near(frame.At(30, 30), RgbOf(pixels[3 * 4 + 2]))) << frame.At(30, 30);
    EXPECT_EQ(CoveredIn(frame, 0, 0, kSize, kSize), 4);
}

// The production's DrawTransformed: scaled about the top-left corner, turned about the centre of
// the scaled picture, its corner put at the position.
TEST_F(SpriteTest, TransformationsLandWhereTheMatrixPutsThem) {
    const RefPtr<IDirect3DTexture9> texture = Solid(8, 4, 0xFFFFFFFFu);
    D3DXMATRIX matrix;
    const D3DXVECTOR2 scalingCentre(0, 0), scale(2, 2), translation(10, 20);
    // (8, 4) is the centre of the 8 × 4 picture after scaling by 2 to 16 × 8.
    const D3DXVECTOR2 rotationCentre(8 * 2 / 2.0f, 4 * 2 / 2.0f);
    D3DXMatrixTransformation2D(&matrix, &scalingCentre, 0, &scale, &rotationCentre, 0, &translation);
    DrawOnce(texture.Get(), nullptr, 0xFFFFFFFFu, &matrix);
    Frame frame = ReadBackBuffer();
    // With no rotation, the 16 × 8 picture covers x 10 … 25 and y 20 … 27, that is 128 pixels, and
    // nothing outside them.
    EXPECT_EQ(CoveredIn(frame, 10, 20, 26, 28), 16 * 8);
    EXPECT_EQ(CoveredIn(frame, 0, 0, kSize, kSize), 16 * 8);

    // A quarter turn about the centre (8, 4) of the 16 × 8 picture: it stands 8 wide and 16 high
    // around the same centre, so x 14 … 21 and y 16 … 31 after the translation.
    Clear(0xFF000000u);
    D3DXMatrixTransformation2D(&matrix, &scalingCentre, 0, &scale, &rotationCentre, D3DX_PI / 2,
                               &translation);
    DrawOnce(texture.Get(), nullptr, 0xFFFFFFFFu, &matrix);
    frame = ReadBackBuffer();
    EXPECT_EQ(CoveredIn(frame, 14, 16, 22, 32), 8 * 16);
    EXPECT_EQ(CoveredIn(frame, 0, 0, kSize, kSize), 8 * 16);
}

// A matrix that only translates by (7, 9) must give the same pixels, byte for byte, as drawing at
// position (7, 9).
TEST_F(SpriteTest, UntransformedAndIdentityTransformAgree) {
    const RefPtr<IDirect3DTexture9> texture = TextureOf(5, 5, Pattern(5, 5));
    const D3DXVECTOR3 position(7, 9, 0);
    DrawOnce(texture.Get(), &position, 0xFFFFFFFFu);
    const Frame plain = ReadBackBuffer();
    Clear(0xFF000000u);
    D3DXMATRIX matrix;
    const D3DXVECTOR2 zero(0, 0), one(1, 1), centre(2.5f, 2.5f), translation(7, 9);
    D3DXMatrixTransformation2D(&matrix, &zero, 0, &one, &centre, 0, &translation);
    DrawOnce(texture.Get(), nullptr, 0xFFFFFFFFu, &matrix);
    EXPECT_EQ(ReadBackBuffer().Pixels, plain.Pixels);
}

TEST_F(SpriteTest, AlphaBlendsWithTheBackground) {
    Clear(0xFF204060u);
    const RefPtr<IDirect3DTexture9> texture = Solid(4, 4, 0xFFFFFFFFu);
    const D3DXVECTOR3 position(0, 0, 0);
    DrawOnce(texture.Get(), &position, 0x96FFFFFFu); // alpha 150
    const Frame frame = ReadBackBuffer();
    // Source-alpha blending with alpha 150 weights the background by 105, rounded. Red: (255 × 150
    // + 32 × 105 + 127) / 255 = 163.
    auto blend = [](int source, int destination) { return (source * 150 + destination * 105 + 127) / 255; };
    EXPECT_TRUE(Near(frame.At(1, 1), {blend(255, 0x20), blend(255, 0x40), blend(255, 0x60)}))
        << frame.At(1, 1);
    // (5, 5) lies outside the 4 × 4 sprite, so it keeps the cleared colour.
    EXPECT_EQ(frame.At(5, 5), (Rgb{0x20, 0x40, 0x60}));
}

TEST_F(SpriteTest, ColourModulatesTheTexels) {
    const RefPtr<IDirect3DTexture9> texture = Solid(4, 4, 0xFFFFFFFFu);
    const D3DXVECTOR3 position(3, 3, 0);
    DrawOnce(texture.Get(), &position, 0xFF80FF00u);
    const Frame frame = ReadBackBuffer();
    // White texels times 0xFF80FF00 give 128, 255, 0.
    EXPECT_TRUE(Near(frame.At(4, 4), {128, 255, 0})) << frame.At(4, 4);
}

TEST_F(SpriteTest, TransparentTexelsLeaveTheBackground) {
    Pixels pixels(4, 0xFFFFFFFFu);
    pixels[1] = 0x00000000u; // a keyed texel
    // A single level, so no smaller mip level can mix the transparent texel into its neighbours.
    const RefPtr<IDirect3DTexture9> texture = TextureOf(2, 2, pixels, 1);
    const D3DXVECTOR3 position(3, 3, 0);
    DrawOnce(texture.Get(), &position, 0xFFFFFFFFu);
    const Frame frame = ReadBackBuffer();
    // Texel 1 is at (1, 0) in the picture and lands on (4, 3). It has alpha 0, so the alpha test
    // (greater than 0) lets the black background through unchanged.
    EXPECT_EQ(frame.At(4, 3), (Rgb{0, 0, 0}));
    // Linear filtering at texel centres: the rasteriser's sub-pixel precision lets a trace of
    // the transparent neighbour in, a few steps at most.
    EXPECT_TRUE(Near(frame.At(3, 3), {255, 255, 255}, 6)) << frame.At(3, 3);
}

TEST_F(SpriteTest, BackToFrontDrawsTheFarthestFirst) {
    const RefPtr<IDirect3DTexture9> red = Solid(4, 4, 0xFFFF0000u);
    const RefPtr<IDirect3DTexture9> blue = Solid(4, 4, 0xFF0000FFu);
    // With depth testing off, only the order of drawing decides which sprite ends up on top.
    Device->SetRenderState(D3DRS_ZENABLE, FALSE);
    const D3DXVECTOR3 near(0, 0, 0.2f), far(2, 2, 0.8f);
    ASSERT_EQ(Sprite->Begin(D3DXSPRITE_ALPHABLEND | D3DXSPRITE_SORT_DEPTH_BACKTOFRONT), D3D_OK);
    Sprite->Draw(red.Get(), nullptr, nullptr, &near, 0xFFFFFFFFu);
    Sprite->Draw(blue.Get(), nullptr, nullptr, &far, 0xFFFFFFFFu);
    ASSERT_EQ(Sprite->End(), D3D_OK);
    // The two sprites overlap at 2 … 3. Red has the nearer z, so sorting back to front draws blue
    // first and red last, even though red was queued first.
    EXPECT_EQ(ReadBackBuffer().At(3, 3), (Rgb{255, 0, 0}));
}

TEST_F(SpriteTest, FilledTextureIsExactlyTheColourAsked) {
    RefPtr<IDirect3DTexture9> texture;
    ASSERT_EQ(D3DXCreateTexture(Device.Get(), 64, 8, D3DX_DEFAULT, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT,
                                texture.ReleaseAndGetAddressOf()),
              D3D_OK);
    // The callback ignores the texel position and returns one colour, which must survive the
    // float-to-byte conversion exactly.
    auto fill = [](D3DXVECTOR4* out, const D3DXVECTOR2*, const D3DXVECTOR2*, void*) {
        *out = D3DXVECTOR4(12 / 255.0f, 200 / 255.0f, 77 / 255.0f, 1.0f);
    };
    ASSERT_EQ(D3DXFillTexture(texture.Get(), fill, nullptr), D3D_OK);
    const D3DXVECTOR3 position(0, 56, 0);
    DrawOnce(texture.Get(), &position, 0xFFFFFFFFu);
    const Frame frame = ReadBackBuffer();
    // The 8-row texture covers y 56 … 63, so row 60 lies inside it. Every seventh pixel is checked
    // for an exact match.
    for (int x = 0; x < kSize; x += 7)
        EXPECT_EQ(frame.At(x, 60), (Rgb{12, 200, 77})) << x;
    // Row 55 is just above the sprite and must stay black.
    EXPECT_EQ(frame.At(10, 55), (Rgb{0, 0, 0}));
}

TEST_F(SpriteTest, EndPutsBackEveryStateBeginChanged) {
    // A device state that differs from the sprite's wherever it can.
    RefPtr<IDirect3DTexture9> bound = Solid(2, 2, 0xFF00FF00u);
    Device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
    Device->SetRenderState(D3DRS_ALPHAREF, 77);
    Device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_LESS);
    Device->SetRenderState(D3DRS_FOGENABLE, TRUE);
    Device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    Device->SetRenderState(D3DRS_FILLMODE, D3DFILL_WIREFRAME);
    Device->SetRenderState(D3DRS_STENCILENABLE, TRUE);
    Device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    Device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
    Device->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 1);
    Device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
    Device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    Device->SetTexture(0, bound.Get());
    Device->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL);

    // Keys are a group and a state: 0 render states, 1 and 2 the two texture stages, 3 sampler 0,
    // 4 the FVF and whether the bound texture is still the one set above. Only values whose getter
    // succeeds are recorded, so the scanned ranges can run past the defined states.
    auto snapshot = [&] {
        std::map<std::pair<int, DWORD>, DWORD> states;
        DWORD value = 0;
        for (DWORD s = 1; s <= 209; ++s)
            if (SUCCEEDED(Device->GetRenderState(D3DRENDERSTATETYPE(s), &value))) states[{0, s}] = value;
        for (DWORD stage = 0; stage < 2; ++stage)
            for (DWORD s = 1; s <= 32; ++s)
                if (SUCCEEDED(Device->GetTextureStageState(stage, D3DTEXTURESTAGESTATETYPE(s), &value)))
                    states[{1 + int(stage), s}] = value;
        for (DWORD s = 1; s <= 13; ++s)
            if (SUCCEEDED(Device->GetSamplerState(0, D3DSAMPLERSTATETYPE(s), &value))) states[{3, s}] = value;
        Device->GetFVF(&value);
        states[{4, 0}] = value;
        RefPtr<IDirect3DBaseTexture9> texture;
        Device->GetTexture(0, texture.ReleaseAndGetAddressOf());
        states[{4, 1}] = texture.Get() == bound.Get();
        return states;
    };
    const auto before = snapshot();
    const RefPtr<IDirect3DTexture9> texture = Solid(4, 4, 0xFFFFFFFFu);
    const D3DXVECTOR3 position(1, 1, 0);
    DrawOnce(texture.Get(), &position, 0xFFFFFFFFu);
    EXPECT_EQ(snapshot(), before);
    // The bound texture really was set beforehand, so matching snapshots show it was put back, not
    // merely absent both times.
    EXPECT_EQ(before.at({4, 1}), 1u);
}

TEST_F(SpriteTest, BeginSetsTheDocumentedStates) {
    ASSERT_EQ(Sprite->Begin(D3DXSPRITE_ALPHABLEND | D3DXSPRITE_SORT_DEPTH_BACKTOFRONT), D3D_OK);
    const std::pair<D3DRENDERSTATETYPE, DWORD> expected[] = {
        {D3DRS_ALPHABLENDENABLE, TRUE},
        {D3DRS_SRCBLEND, D3DBLEND_SRCALPHA},
        {D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA},
        {D3DRS_ALPHATESTENABLE, TRUE},
        {D3DRS_ALPHAFUNC, D3DCMP_GREATER},
        {D3DRS_ALPHAREF, 0},
        {D3DRS_CULLMODE, D3DCULL_NONE},
        {D3DRS_LIGHTING, FALSE},
        {D3DRS_FOGENABLE, FALSE},
        {D3DRS_STENCILENABLE, FALSE},
        {D3DRS_FILLMODE, D3DFILL_SOLID},
        {D3DRS_ZENABLE, D3DZB_TRUE},
    };
    for (const auto& [state, value] : expected) {
        // 0xDEAD is left in place if the getter writes nothing, so an unset value can't pass as
        // the expected one.
        DWORD current = 0xDEAD;
        Device->GetRenderState(state, &current);
        EXPECT_EQ(current, value) << state;
    }
    DWORD value = 0;
    Device->GetSamplerState(0, D3DSAMP_MIPFILTER, &value);
    EXPECT_EQ(value, DWORD(D3DTEXF_LINEAR));
    Device->GetSamplerState(0, D3DSAMP_ADDRESSU, &value);
    EXPECT_EQ(value, DWORD(D3DTADDRESS_CLAMP));
    Device->GetTextureStageState(1, D3DTSS_COLOROP, &value);
    EXPECT_EQ(value, DWORD(D3DTOP_DISABLE));
    ASSERT_EQ(Sprite->End(), D3D_OK);
    // A second End with no Begin before it is a bad call.
    EXPECT_EQ(Sprite->End(), D3DERR_INVALIDCALL);
}

TEST_F(SpriteTest, DrawingAnEmptyTextureDrawsNothing) {
    ASSERT_EQ(Sprite->Begin(D3DXSPRITE_ALPHABLEND), D3D_OK);
    // A null texture is refused. End still succeeds, and nothing reaches the back buffer.
    EXPECT_EQ(Sprite->Draw(nullptr, nullptr, nullptr, nullptr, 0xFFFFFFFFu), D3DERR_INVALIDCALL);
    ASSERT_EQ(Sprite->End(), D3D_OK);
    EXPECT_EQ(CoveredIn(ReadBackBuffer(), 0, 0, kSize, kSize), 0);
}

} // namespace
