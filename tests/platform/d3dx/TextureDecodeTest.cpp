// Pictures decoded on a thread of their own while the loader goes on: the texture holds what a
// picture decoded at once would give, at every level and when drawn; what can fail at once still
// fails in the call; data broken inside a sound frame leaves an empty texture; the lower levels,
// made only when first needed, are those of the picture as loaded.
#include "D3dxDeviceTest.h"
#include "PictureFixtures.h"
#include "d3dx/Picture.h"
#include "d3dx/TexelFormat.h"
#include "d3dx/d3dx9tex.h"

#include <algorithm>
#include <cstring>

using namespace d3dxtesting;
using namespace fixtures;

namespace {

constexpr int kSide = 64; // the back buffer's size: drawn 1:1 a texel is a pixel

struct TexVertex {
    float X, Y, Z, Rhw, U, V;
};

class TextureDecodeTest : public D3dxDeviceTest {
protected:
    // Loaded as the production loads its pictures: the size and format of the file.
    HRESULT Load(const Bytes& bytes, D3DCOLOR key, RefPtr<IDirect3DTexture9>& texture) {
        return D3DXCreateTextureFromFileInMemoryEx(
            Device.Get(), bytes.data(), UINT(bytes.size()), D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0,
            D3DFMT_UNKNOWN, D3DPOOL_DEFAULT, D3DX_FILTER_NONE, D3DX_FILTER_NONE, key, nullptr, nullptr,
            texture.ReleaseAndGetAddressOf());
    }
    // The same picture decoded at once, as every picture was: a size of its own asked for.
    HRESULT LoadAtOnce(const Bytes& bytes, D3DCOLOR key, RefPtr<IDirect3DTexture9>& texture) {
        return D3DXCreateTextureFromFileInMemoryEx(Device.Get(), bytes.data(), UINT(bytes.size()), kSide,
                                                   kSide, D3DX_DEFAULT, 0, D3DFMT_UNKNOWN, D3DPOOL_DEFAULT,
                                                   D3DX_FILTER_NONE, D3DX_FILTER_NONE, key, nullptr, nullptr,
                                                   texture.ReleaseAndGetAddressOf());
    }

    // The texture drawn with point filtering over a square of side texels from the top left: a
    // square of kSide >> level with the point mip filter shows exactly level `level`.
    Frame Draw(IDirect3DTexture9* texture, UINT level) {
        Clear(0xFF0000FF);
        const float side = float(kSide >> level) - 0.5f;
        const TexVertex quad[4] = {{-0.5f, -0.5f, 0, 1, 0, 0},
                                   {side, -0.5f, 0, 1, 1, 0},
                                   {-0.5f, side, 0, 1, 0, 1},
                                   {side, side, 0, 1, 1, 1}};
        Device->SetFVF(D3DFVF_XYZRHW | D3DFVF_TEX1);
        Device->SetTexture(0, texture);
        Device->SetRenderState(D3DRS_LIGHTING, FALSE);
        Device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
        Device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
        Device->SetSamplerState(0, D3DSAMP_MIPFILTER, level > 0 ? D3DTEXF_POINT : D3DTEXF_NONE);
        Device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        Device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        EXPECT_EQ(Device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(TexVertex)), D3D_OK);
        Device->SetTexture(0, nullptr);
        return ReadBackBuffer();
    }

    static std::vector<std::uint32_t> Levels(IDirect3DTexture9* texture) {
        std::vector<std::uint32_t> all;
        for (UINT level = 0; level < texture->GetLevelCount(); ++level) {
            const std::vector<std::uint32_t> one = ReadTexture(texture, level);
            all.insert(all.end(), one.begin(), one.end());
        }
        return all;
    }
};

// A picture with its own texels everywhere, opaque unless said otherwise.
Pixels Picture(bool alpha) {
    Pixels pixels = Pattern(kSide, kSide);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        if (alpha) pixels[i] = (pixels[i] & 0x00FFFFFFu) | (std::uint32_t(i * 37 % 256) << 24);
        if (i % 7 == 3) pixels[i] = 0xFFFFFFFFu; // the key below, where one is given
    }
    return pixels;
}

struct Kind {
    const char* Name;
    Bytes File;
    D3DCOLOR Key;
};

std::vector<Kind> Kinds() {
    return {{"JPEG", EncodeJpeg(kSide, kSide, Picture(false)), 0},
            {"PNG with alpha", EncodePng(kSide, kSide, Picture(true), true), 0},
            {"BMP with a colour key", EncodeBmp24(kSide, kSide, Picture(false)), 0xFFFFFFFFu}};
}

TEST_F(TextureDecodeTest, DecodedElsewhereTheTextureHoldsWhatDecodingAtOnceGives) {
    for (const Kind& kind : Kinds()) {
        RefPtr<IDirect3DTexture9> later, atOnce;
        ASSERT_EQ(Load(kind.File, kind.Key, later), D3D_OK) << kind.Name;
        ASSERT_EQ(LoadAtOnce(kind.File, kind.Key, atOnce), D3D_OK) << kind.Name;
        ASSERT_EQ(later->GetLevelCount(), atOnce->GetLevelCount()) << kind.Name;

        // Drawn first, so the picture is put in by the draw; the top level and level 2.
        for (UINT level : {0u, 2u}) {
            const Frame drawnLater = Draw(later.Get(), level);
            const Frame drawnAtOnce = Draw(atOnce.Get(), level);
            EXPECT_EQ(drawnLater.Pixels, drawnAtOnce.Pixels) << kind.Name << ", level " << level;
            EXPECT_NE(drawnLater.At(3, 3), (Rgb{0, 0, 255})) << kind.Name << ": drawn";
        }
        EXPECT_EQ(Levels(later.Get()), Levels(atOnce.Get())) << kind.Name << ": every level's bytes";

        // And as the decoder gives it, with the key and the opaque alpha of X8R8G8B8.
        d3dx::Picture picture;
        ASSERT_EQ(d3dx::DecodePicture(kind.File.data(), kind.File.size(), d3dx::TextureDecodeLimits, picture),
                  D3D_OK);
        if (kind.Key) d3dx::ApplyColorKey(picture, kind.Key);
        D3DSURFACE_DESC desc{};
        later->GetLevelDesc(0, &desc);
        if (desc.Format == D3DFMT_X8R8G8B8)
            for (std::uint32_t& texel : picture.Pixels)
                texel |= 0xFF000000u;
        EXPECT_EQ(ReadTexture(later.Get(), 0), picture.Pixels) << kind.Name;
        UINT w = kSide, h = kSide;
        const std::vector<std::uint32_t> half = d3dx::BoxFilterHalf(picture.Pixels, w, h, w, h);
        EXPECT_EQ(ReadTexture(later.Get(), 1), half) << kind.Name;
    }
}

TEST_F(TextureDecodeTest, WhatFailsAtOnceFailsInTheCallWhileOthersDecode) {
    const std::vector<Kind> kinds = Kinds();
    std::vector<RefPtr<IDirect3DTexture9>> pending(kinds.size());
    for (std::size_t i = 0; i < kinds.size(); ++i)
        ASSERT_EQ(Load(kinds[i].File, kinds[i].Key, pending[i]), D3D_OK);

    Bytes cut = kinds[0].File; // a JPEG without its end: told at once, as before
    cut.resize(cut.size() - 200);
    Bytes notAPicture(300, 0x5A);
    Bytes pngCut = kinds[1].File;
    pngCut.resize(pngCut.size() - 20);
    for (const Bytes* bad : {&cut, &notAPicture, &pngCut}) {
        RefPtr<IDirect3DTexture9> texture;
        EXPECT_EQ(Load(*bad, 0, texture), D3DXERR_INVALIDDATA);
        EXPECT_FALSE(texture);
    }

    // The others are whole, and one let go before anything needed it waits for its decoder.
    pending.back() = nullptr;
    for (std::size_t i = 0; i + 1 < kinds.size(); ++i) {
        RefPtr<IDirect3DTexture9> atOnce;
        ASSERT_EQ(LoadAtOnce(kinds[i].File, kinds[i].Key, atOnce), D3D_OK);
        EXPECT_EQ(Levels(pending[i].Get()), Levels(atOnce.Get())) << kinds[i].Name;
    }
}

TEST_F(TextureDecodeTest, DataBrokenInsideASoundFrameLeavesTheTextureEmpty) {
    Bytes jpeg = EncodeJpeg(kSide, kSide, Picture(false));
    // Past the headers, before the end marker: the entropy-coded data becomes nonsense.
    for (std::size_t i = jpeg.size() / 2; i + 2 < jpeg.size(); i += 5)
        jpeg[i] = 0xFF;
    d3dx::Picture check;
    ASSERT_NE(d3dx::DecodePicture(jpeg.data(), jpeg.size(), d3dx::TextureDecodeLimits, check), D3D_OK)
        << "the fixture is not broken";
    RefPtr<IDirect3DTexture9> texture;
    ASSERT_EQ(Load(jpeg, 0, texture), D3D_OK);
    ::testing::internal::CaptureStderr();
    const Frame drawn = Draw(texture.Get(), 0);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "D3DX: a 64x64 picture is damaged inside; its texture stays empty\n");
    EXPECT_EQ(drawn.At(10, 10), (Rgb{0, 0, 0})); // transparent black, as a texture never written
    const std::vector<std::uint32_t> top = ReadTexture(texture.Get(), 0);
    EXPECT_TRUE(std::all_of(top.begin(), top.end(), [](std::uint32_t t) { return t == 0; }));
}

TEST_F(TextureDecodeTest, TheLowerLevelsComeFromTheTopLevelAsLoaded) {
    const Bytes bmp = EncodeBmp24(kSide, kSide, Picture(false));
    RefPtr<IDirect3DTexture9> texture, atOnce;
    ASSERT_EQ(Load(bmp, 0, texture), D3D_OK);
    ASSERT_EQ(LoadAtOnce(bmp, 0, atOnce), D3D_OK);
    // Drawn without a mip filter: only the top level is made in GL.
    Draw(texture.Get(), 0);
    // The top level written over before anything asked for a lower one.
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    for (int y = 0; y < kSide; ++y)
        std::memset(static_cast<std::uint8_t*>(locked.pBits) + y * locked.Pitch, 0xFF, kSide * 4);
    ASSERT_EQ(texture->UnlockRect(0), D3D_OK);
    for (UINT level = 1; level < texture->GetLevelCount(); ++level) {
        EXPECT_EQ(ReadTexture(texture.Get(), level), ReadTexture(atOnce.Get(), level)) << level;
        EXPECT_EQ(Draw(texture.Get(), level).Pixels, Draw(atOnce.Get(), level).Pixels) << level;
    }
    EXPECT_EQ(Draw(texture.Get(), 0).At(5, 5), (Rgb{255, 255, 255}));
}

} // namespace
