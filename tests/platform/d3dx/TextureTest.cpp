/*
 * Tests a D3DX-style texture layer on a test device. It covers loading PNG, BMP and JPEG pictures
 * from memory (sizes, formats, colour keys, mip chains, bad input and the device's size limit),
 * creating blank textures with defaults, and filling textures through a per-texel callback. The
 * fixture's Load fixes every loader argument except the bytes, key, info and format, so each test
 * changes only what it checks. Results are read back with ReadTexture, one level at a time.
 */
#include "D3dxDeviceTest.h"
#include "PictureFixtures.h"
#include "d3d9/FaultInjection.h"
#include "d3dx/Picture.h"
#include "d3dx/d3dx9tex.h"

#include <functional>

using namespace d3dxtesting;
using namespace fixtures;

namespace {

class TextureTest : public D3dxDeviceTest {
protected:
    // Width, height and level count are D3DX_DEFAULT, so the picture decides them.
    // ReleaseAndGetAddressOf empties the pointer before the call, and
    // BadPicturesFailWithoutATexture expects it to stay null when the load fails.
    HRESULT Load(const Bytes& bytes, D3DCOLOR key, RefPtr<IDirect3DTexture9>& texture,
                 D3DXIMAGE_INFO* info = nullptr, D3DFORMAT format = D3DFMT_UNKNOWN) {
        return D3DXCreateTextureFromFileInMemoryEx(Device.Get(), bytes.data(), UINT(bytes.size()),
                                                   D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0, format,
                                                   D3DPOOL_DEFAULT, D3DX_FILTER_NONE, D3DX_FILTER_NONE, key,
                                                   info, nullptr, texture.ReleaseAndGetAddressOf());
    }
};

TEST_F(TextureTest, PictureSizeFormatAndColorKey) {
    Pixels pixels = Pattern(5, 3);
    // Indices 2 and 9 are row 0 column 2 and row 1 column 4 of the 5 × 3 picture. They are set to
    // opaque red, the same value passed as the key, so exactly those two texels must come back as
    // 0.
    pixels[2] = pixels[9] = 0xFFFF0000u;
    RefPtr<IDirect3DTexture9> texture;
    D3DXIMAGE_INFO info{};
    ASSERT_EQ(Load(EncodePng(5, 3, pixels, false), 0xFFFF0000u, texture, &info), D3D_OK);
    EXPECT_EQ(info.Width, 5u);
    EXPECT_EQ(info.Height, 3u);
    EXPECT_EQ(info.ImageFileFormat, D3DXIFF_PNG);
    D3DSURFACE_DESC desc{};
    texture->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Width, 5u);
    EXPECT_EQ(desc.Height, 3u);
    EXPECT_EQ(desc.Format, D3DFMT_A8R8G8B8); // a key needs alpha
    EXPECT_EQ(texture->GetLevelCount(), 3u); // 5×3, 2×1, 1×1
    const std::vector<std::uint32_t> texels = ReadTexture(texture.Get());
    // Texel indices are compared with picture indices directly, so ReadTexture must return level 0
    // row by row at width 5 with no padding.
    for (std::size_t i = 0; i < pixels.size(); ++i)
        EXPECT_EQ(texels[i], pixels[i] == 0xFFFF0000u ? 0u : pixels[i]) << i;
}

TEST_F(TextureTest, OpaquePicturesWithoutKeyAreX8R8G8B8AndLevelsAreBoxFiltered) {
    // Black, blue, green and red, all opaque. Passing key 0 means no colour is keyed, so nothing
    // needs alpha.
    const Pixels pixels = {0xFF000000u, 0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u};
    RefPtr<IDirect3DTexture9> texture;
    ASSERT_EQ(Load(EncodeBmp24(2, 2, pixels), 0, texture), D3D_OK);
    D3DSURFACE_DESC desc{};
    texture->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Format, D3DFMT_X8R8G8B8);
    // A 2 × 2 picture gives a chain of two levels, 2 × 2 and 1 × 1.
    ASSERT_EQ(texture->GetLevelCount(), 2u);
    const std::vector<std::uint32_t> level1 = ReadTexture(texture.Get(), 1);
    ASSERT_EQ(level1.size(), 1u);
    EXPECT_EQ(level1[0], 0xFF404040u); // (0 + 0 + 0 + 255) / 4, rounded
}

TEST_F(TextureTest, DefaultLoaderTakesTheFileAsItIs) {
    // The short loader takes no size arguments, so the texture must come out at the picture's own
    // 16 × 8.
    const Bytes jpeg = EncodeJpeg(16, 8, Pixels(16 * 8, 0xFF808080u));
    RefPtr<IDirect3DTexture9> texture;
    ASSERT_EQ(D3DXCreateTextureFromFileInMemory(Device.Get(), jpeg.data(), UINT(jpeg.size()),
                                                texture.ReleaseAndGetAddressOf()),
              D3D_OK);
    D3DSURFACE_DESC desc{};
    texture->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Width, 16u);
    EXPECT_EQ(desc.Height, 8u);
    D3DXIMAGE_INFO info{};
    // Image information is read from the same bytes without creating a texture.
    ASSERT_EQ(D3DXGetImageInfoFromFileInMemory(jpeg.data(), UINT(jpeg.size()), &info), D3D_OK);
    EXPECT_EQ(info.Width, 16u);
    EXPECT_EQ(info.ImageFileFormat, D3DXIFF_JPG);
}

TEST_F(TextureTest, BadPicturesFailWithoutATexture) {
    Bytes huge = EncodeBmp24(2, 2, Pattern(2, 2));
    // BMP's info header holds width at byte offset 18 and height at 22, each as a little-endian
    // 32-bit value. Each pass writes byte i of 100000 (0x000186A0) into both fields.
    for (int i = 0; i < 4; ++i)
        huge[18 + i] = huge[22 + i] = std::uint8_t(100000 >> (8 * i)); // 100000 × 100000
    Bytes truncated = EncodePng(8, 8, Pattern(8, 8), true);
    // Cutting the PNG at half its length leaves its header intact but its image data incomplete.
    truncated.resize(truncated.size() / 2);
    Bytes garbage(64, 0x5A);
    // All three inputs must fail the same way, with D3DXERR_INVALIDDATA and no texture.
    for (Bytes* bytes : {&huge, &truncated, &garbage}) {
        RefPtr<IDirect3DTexture9> texture;
        EXPECT_EQ(Load(*bytes, 0, texture), D3DXERR_INVALIDDATA);
        EXPECT_FALSE(texture);
    }
    const UINT tooWide = d3dx::TextureDecodeLimits.MaxWidth + 1;
    Bytes wide = EncodeBmp24(1, 1, Pattern(1, 1));
    // Declared one texel wider than the loaders decode; the rows would not fit the data either,
    // but the size is checked first.
    for (int i = 0; i < 4; ++i)
        wide[18 + i] = std::uint8_t(tooWide >> (8 * i));
    RefPtr<IDirect3DTexture9> texture;
    EXPECT_EQ(Load(wide, 0, texture), D3DXERR_INVALIDDATA);
}

// On a card whose textures are at most 32 texels a side, default sizes take the picture's size
// limited to 32, and a larger picture is scaled down: each texel the average of the picture
// texels it covers. The image information still reports the picture.
TEST_F(TextureTest, PicturesLargerThanTheDeviceAllowsAreScaledDownToIt) {
    // The lowered limit only affects the device created next. ClearFaults runs before the ASSERT
    // so that a failed creation cannot leave the fault set for later tests.
    d3d9test::CurrentFaults().MaxTextureSize = 32;
    RefPtr<IDirect3DDevice9> small;
    D3DPRESENT_PARAMETERS params{};
    params.BackBufferWidth = params.BackBufferHeight = 16;
    params.BackBufferFormat = D3DFMT_X8R8G8B8;
    params.SwapEffect = D3DSWAPEFFECT_DISCARD;
    params.Windowed = TRUE;
    const HRESULT created =
        Direct3D->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &params,
                               small.ReleaseAndGetAddressOf());
    d3d9test::ClearFaults();
    ASSERT_EQ(created, D3D_OK);

    // 64 × 64 in 2 × 2 blocks of four different texels: each becomes their average.
    Pixels blocks(64 * 64);
    // Red is (x%2)·200 + (y%2)·40, so each 2 × 2 block holds 0, 200, 40 and 240. Green is 3x (at
    // most 189) and blue is y (at most 63), so every channel fits in a byte.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            blocks[std::size_t(y) * 64 + x] = 0xFF000000u |
                                              std::uint32_t((x % 2) * 200 + (y % 2) * 40) << 16 |
                                              std::uint32_t(x * 3) << 8 | std::uint32_t(y);
    // 100 × 40, red left half and blue right half: the texture's columns 0-15 cover only red
    // texels (up to 49), 16-31 only blue ones (from 50).
    Pixels halves(100 * 40);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 100; ++x)
            halves[std::size_t(y) * 100 + x] = x < 50 ? 0xFFFF0000u : 0xFF0000FFu;
    // Red 0, 200, 40 and 240 averaged; green 3·2x and 3·(2x+1); blue 2y and 2y+1.
    const auto blockAverage = [](UINT x, UINT y) {
        // Texture texel (x, y) covers picture columns 2x and 2x+1 and rows 2y and 2y+1. Red
        // averages to 480/4 = 120 = 0x78. Green averages to 6x + 1.5 and blue to 2y + 0.5, and
        // halves round up, so texel (0, 0) is 0xFF780201.
        return 0xFF780000u | std::uint32_t(6 * x + 2) << 8 | std::uint32_t(2 * y + 1);
    };
    // Each of the 32 columns spans 100/32 = 3.125 picture columns. Column 15 ends at 16 × 3.125 =
    // 50, so no column mixes red and blue.
    const auto redOrBlue = [](UINT x, UINT) { return x < 16 ? 0xFFFF0000u : 0xFF0000FFu; };
    struct Case {
        const char* Name;
        Bytes File;
        UINT Width, Height, TextureWidth, TextureHeight;
        std::function<std::uint32_t(UINT x, UINT y)> Texel; // null: not looked at
    };
    // "tall and narrow" keeps its width of 20 and only its height is limited to 32, so sizes are
    // not rounded to powers of two. The two cases with a null Texel are only checked for size.
    const Case cases[] = {
        {"twice the limit", EncodePng(64, 64, blocks, false), 64, 64, 32, 32, blockAverage},
        {"wide", EncodeBmp24(100, 40, halves), 100, 40, 32, 32, redOrBlue},
        {"tall and narrow", EncodeJpeg(20, 80, Pixels(20 * 80, 0xFF808080u)), 20, 80, 20, 32, nullptr},
        {"within the limit", EncodePng(32, 8, Pattern(32, 8), false), 32, 8, 32, 8, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        RefPtr<IDirect3DTexture9> texture;
        D3DXIMAGE_INFO info{};
        ASSERT_EQ(D3DXCreateTextureFromFileInMemoryEx(
                      small.Get(), c.File.data(), UINT(c.File.size()), D3DX_DEFAULT, D3DX_DEFAULT,
                      D3DX_DEFAULT, 0, D3DFMT_UNKNOWN, D3DPOOL_DEFAULT, D3DX_FILTER_NONE, D3DX_FILTER_NONE,
                      0xFFFFFFFFu, &info, nullptr, texture.ReleaseAndGetAddressOf()),
                  D3D_OK);
        // The image information reports the picture as stored, not the texture made from it.
        EXPECT_EQ(info.Width, c.Width);
        EXPECT_EQ(info.Height, c.Height);
        D3DSURFACE_DESC desc{};
        texture->GetLevelDesc(0, &desc);
        EXPECT_EQ(desc.Width, c.TextureWidth);
        EXPECT_EQ(desc.Height, c.TextureHeight);
        const std::vector<std::uint32_t> texels = ReadTexture(texture.Get());
        // The size is asserted before any texel is indexed. The ASSERT inside the loop stops at
        // the first wrong texel instead of reporting up to 1024 of them.
        ASSERT_EQ(texels.size(), std::size_t(c.TextureWidth) * c.TextureHeight);
        if (!c.Texel) continue;
        for (UINT y = 0; y < c.TextureHeight; ++y)
            for (UINT x = 0; x < c.TextureWidth; ++x)
                ASSERT_EQ(texels[std::size_t(y) * c.TextureWidth + x], c.Texel(x, y)) << x << "," << y;
    }
    // The default loader too.
    RefPtr<IDirect3DTexture9> texture;
    ASSERT_EQ(D3DXCreateTextureFromFileInMemory(small.Get(), cases[0].File.data(), UINT(cases[0].File.size()),
                                                texture.ReleaseAndGetAddressOf()),
              D3D_OK);
    D3DSURFACE_DESC desc{};
    texture->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Width, 32u);
    // A 32-wide top level gives 32, 16, 8, 4, 2 and 1, which is six levels.
    EXPECT_EQ(texture->GetLevelCount(), 6u);
}

TEST_F(TextureTest, CreateTextureDefaults) {
    RefPtr<IDirect3DTexture9> texture;
    // Arguments: the width is D3DX_DEFAULT, the height is 0, and the level count is D3DX_DEFAULT.
    // The test expects 256 × 256 with a full chain of nine levels, 256 down to 1.
    ASSERT_EQ(D3DXCreateTexture(Device.Get(), D3DX_DEFAULT, 0, D3DX_DEFAULT, 0, D3DFMT_UNKNOWN,
                                D3DPOOL_DEFAULT, texture.ReleaseAndGetAddressOf()),
              D3D_OK);
    D3DSURFACE_DESC desc{};
    texture->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Width, 256u);
    EXPECT_EQ(desc.Height, 256u);
    EXPECT_EQ(desc.Format, D3DFMT_A8R8G8B8);
    EXPECT_EQ(texture->GetLevelCount(), 9u);
}

// The arguments of one fill callback call: the texel-centre coordinate and the texel size.
struct FillCall {
    float U, V, SizeU, SizeV;
};

// data must point to a std::vector<FillCall>. The colour written is (u, v, 0, 1), so the stored
// texel records its own coordinate in red and green.
void RecordFill(D3DXVECTOR4* out, const D3DXVECTOR2* texCoord, const D3DXVECTOR2* texelSize, void* data) {
    static_cast<std::vector<FillCall>*>(data)->push_back(
        {texCoord->x, texCoord->y, texelSize->x, texelSize->y});
    *out = D3DXVECTOR4(texCoord->x, texCoord->y, 0, 1);
}

TEST_F(TextureTest, FillTextureCallsOncePerTexelWithCentreAndSize) {
    RefPtr<IDirect3DTexture9> texture;
    ASSERT_EQ(D3DXCreateTexture(Device.Get(), 4, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                texture.ReleaseAndGetAddressOf()),
              D3D_OK);
    std::vector<FillCall> calls;
    ASSERT_EQ(D3DXFillTexture(texture.Get(), RecordFill, &calls), D3D_OK);
    // Calls are indexed y·4 + x, so the test requires one call per texel in rows from top to
    // bottom, each row from left to right. For x = 1, u is 1.5/4 = 0.375.
    ASSERT_EQ(calls.size(), 8u);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) {
            const FillCall& call = calls[std::size_t(y) * 4 + x];
            EXPECT_FLOAT_EQ(call.U, (x + 0.5f) / 4);
            EXPECT_FLOAT_EQ(call.V, (y + 0.5f) / 2);
            EXPECT_FLOAT_EQ(call.SizeU, 0.25f);
            EXPECT_FLOAT_EQ(call.SizeV, 0.5f);
        }
    const std::vector<std::uint32_t> texels = ReadTexture(texture.Get());
    EXPECT_EQ(texels[0], 0xFF200000u | 0x4000u); // u 0.125 → 32, v 0.25 → 64 (rounded)
}

TEST_F(TextureTest, FillTextureVisitsEveryLevel) {
    RefPtr<IDirect3DTexture9> texture;
    ASSERT_EQ(D3DXCreateTexture(Device.Get(), 4, 4, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                texture.ReleaseAndGetAddressOf()),
              D3D_OK);
    std::vector<FillCall> calls;
    ASSERT_EQ(D3DXFillTexture(texture.Get(), RecordFill, &calls), D3D_OK);
    // Zero levels on a 4 × 4 texture gives 4 × 4, 2 × 2 and 1 × 1. The last call must come from
    // the 1 × 1 level, whose texel spans the whole coordinate range.
    EXPECT_EQ(calls.size(), 16u + 4u + 1u);
    EXPECT_FLOAT_EQ(calls.back().SizeU, 1.0f);
}

// The centre of texel (c, r) is ((c+0.5)/16, (r+0.5)/16). Multiplying by 16 and truncating gives c
// and r back, so texel (3, 2) gives i = 3 + 32 = 35.
void FillByte(D3DXVECTOR4* out, const D3DXVECTOR2* texCoord, const D3DXVECTOR2*, void*) {
    // Texel i of 256 asks for the byte value i in every channel, as a sprite's fill routine
    // asks for R / 255.
    const int i = int(texCoord->x * 16) + 16 * int(texCoord->y * 16);
    *out = D3DXVECTOR4(i / 255.0f, i / 255.0f, i / 255.0f, 1.0f);
}

TEST_F(TextureTest, FilledBytesComeBackExactly) {
    RefPtr<IDirect3DTexture9> texture;
    ASSERT_EQ(D3DXCreateTexture(Device.Get(), 16, 16, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                texture.ReleaseAndGetAddressOf()),
              D3D_OK);
    ASSERT_EQ(D3DXFillTexture(texture.Get(), FillByte, nullptr), D3D_OK);
    const std::vector<std::uint32_t> texels = ReadTexture(texture.Get());
    // Every value 0 to 255 written as i/255 must convert back to exactly i in red, green and blue.
    for (std::uint32_t i = 0; i < 256; ++i)
        EXPECT_EQ(texels[i], 0xFF000000u | i << 16 | i << 8 | i) << i;
}

} // namespace
