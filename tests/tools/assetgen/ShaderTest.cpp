// The blur shader from the archive, compiled through our D3DX stand-in on a real (headless)
// device and drawn as the frame finish draws it: over the whole target from a texture of the
// same size, Direct3D's pixel centres falling on the corners between texels, with fBlurLevel 4.
// What it must do to a picture: keep a flat one flat (its weights sum to 1), brighten only what
// is bright, soften an edge alike in every direction without moving it, and keep to the
// picture at its sides.
#include "tests/platform/d3dx/D3dxDeviceTest.h"

#include "d3dx/d3dx9shader.h"
#include "resource/kreResource.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

using namespace d3dxtesting;

namespace {

constexpr float BlurLevel = 4.0f; // what the program gives "fBlurLevel" every frame

// Every tap samples on a texel corner, where the filter's weights are a half each way; the
// rasteriser's interpolated coordinate lands within a hundredth of a texel of it, which moves a
// pixel by up to 3 of 255 where neighbouring texels differ fully.
constexpr int Rounding = 3;

class BlurShaderTest : public D3dxDeviceTest {
protected:
    void SetUp() override {
        D3dxDeviceTest::SetUp();
        TkreResource Resource;
        TkreResourceEntry Entry;
        ASSERT_TRUE(Resource.Open(std::string(QUEN_ASSET_DIR) + "/Quenmere.krr"));
        ASSERT_TRUE(Resource.ReadByName("pshBlur", Entry));
        RefPtr<ID3DXBuffer> Errors;
        const HRESULT Result =
            D3DXCompileShader(reinterpret_cast<const char*>(Entry.Data.data()), UINT(Entry.Data.size()),
                              nullptr, nullptr, "BlurShader", "ps_2_0", 0, Code.ReleaseAndGetAddressOf(),
                              Errors.ReleaseAndGetAddressOf(), Constants.ReleaseAndGetAddressOf());
        ASSERT_EQ(Result, D3D_OK) << (Errors ? static_cast<const char*>(Errors->GetBufferPointer()) : "");
        ASSERT_TRUE(Constants);
    }

    void TearDown() override {
        if (Device) Device->SetPixelShader(nullptr);
        Shader = nullptr;
        Constants = nullptr;
        Code = nullptr;
        D3dxDeviceTest::TearDown();
    }

    // The picture (kSize × kSize texels, 0x00RRGGBB, row 0 at the top) through the shader onto
    // the whole back buffer, with the sampler state and the constant the program sets.
    Frame Blur(const std::function<std::uint32_t(int X, int Y)>& Picture) {
        RefPtr<IDirect3DTexture9> Texture;
        EXPECT_EQ(Device->CreateTexture(kSize, kSize, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED,
                                        Texture.ReleaseAndGetAddressOf(), nullptr),
                  D3D_OK);
        D3DLOCKED_RECT Locked{};
        EXPECT_EQ(Texture->LockRect(0, &Locked, nullptr, 0), D3D_OK);
        for (int Y = 0; Y < kSize; ++Y) {
            auto* Row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(Locked.pBits) +
                                                         std::size_t(Y) * Locked.Pitch);
            for (int X = 0; X < kSize; ++X)
                Row[X] = 0xFF000000 | Picture(X, Y);
        }
        Texture->UnlockRect(0);

        if (!Shader) {
            EXPECT_EQ(Device->CreatePixelShader(static_cast<const DWORD*>(Code->GetBufferPointer()),
                                                Shader.ReleaseAndGetAddressOf()),
                      D3D_OK);
        }
        Clear(0xFF000000);
        Device->SetTexture(0, Texture.Get());
        Device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
        Device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
        EXPECT_EQ(Constants->SetFloat(Device.Get(), "fBlurLevel", BlurLevel), D3D_OK);
        Device->SetPixelShader(Shader.Get());
        struct Vertex {
            float X, Y, Z, Rhw, U, V;
        };
        const Vertex Quad[4] = {
            {0, 0, 0, 1, 0, 0}, {kSize, 0, 0, 1, 1, 0}, {0, kSize, 0, 1, 0, 1}, {kSize, kSize, 0, 1, 1, 1}};
        Device->SetFVF(D3DFVF_XYZRHW | D3DFVF_TEX1);
        Device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        EXPECT_EQ(Device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, Quad, sizeof(Vertex)), D3D_OK);
        Device->SetTexture(0, nullptr);
        return ReadBackBuffer();
    }

    RefPtr<ID3DXBuffer> Code;
    RefPtr<ID3DXConstantTable> Constants;
    RefPtr<IDirect3DPixelShader9> Shader;
};

std::uint32_t Grey(int Level) {
    return std::uint32_t(Level) * 0x010101;
}

TEST_F(BlurShaderTest, CompilesWithTheBlurLevelConstant) {
    EXPECT_NE(Constants->GetConstantByName(nullptr, "fBlurLevel"), nullptr);
    EXPECT_EQ(Constants->SetFloat(Device.Get(), "fBlurLevel", BlurLevel), D3D_OK);
    EXPECT_EQ(Device->CreatePixelShader(static_cast<const DWORD*>(Code->GetBufferPointer()),
                                        Shader.ReleaseAndGetAddressOf()),
              D3D_OK);
}

// Flat pictures: the blur of a flat colour is that colour only when the weights sum to 1, and
// the glow brightens channels above 0.6 of full (by 0.165 of the excess) and no others.
TEST_F(BlurShaderTest, AFlatPictureStaysFlatAndOnlyItsBrightChannelsGlow) {
    struct Case {
        std::uint32_t Colour;
        Rgb Expected;
    };
    for (const Case& C :
         {Case{0x000000, {0, 0, 0}}, Case{0x204060, {32, 64, 96}}, Case{0x808080, {128, 128, 128}},
          Case{0x999999, {153, 153, 153}}, Case{0xCC3399, {212, 51, 153}}, Case{0xE6E6E6, {243, 243, 243}},
          Case{0xFFFFFF, {255, 255, 255}}}) {
        const Frame F = Blur([&](int, int) { return C.Colour; });
        int Off = 0;
        for (int Y = 0; Y < kSize; ++Y)
            for (int X = 0; X < kSize; ++X)
                if (!Near(F.At(X, Y), C.Expected)) ++Off;
        EXPECT_EQ(Off, 0) << std::hex << C.Colour << std::dec << ": " << F.At(32, 32) << ", expected "
                          << C.Expected;
    }
}

// One lit texel on black: its light is spread over twenty pixels (five taps of four texels
// each), within four pixels of it each way, neither lost nor added (the pixels sum to what went
// in, up to the rounding of each), and the same after a quarter-turn about the texel's centre,
// so nothing drifts to a side.
TEST_F(BlurShaderTest, ALitTexelSpreadsEvenlyAndKeepsItsLight) {
    constexpr int I = 30, J = 33; // the lit texel; its centre lies at pixel (I + 0.5, J + 0.5)
    const Frame F = Blur([](int X, int Y) { return X == I && Y == J ? Grey(255) : 0; });
    int Sum = 0, Lit = 0;
    for (int Y = 0; Y < kSize; ++Y)
        for (int X = 0; X < kSize; ++X) {
            const int Value = F.At(X, Y).r;
            if (Value == 0) continue;
            Sum += Value;
            ++Lit;
            EXPECT_LE(std::max(std::abs(X - I - 0.5), std::abs(Y - J - 0.5)), 3.5) << X << ", " << Y;
            // The quarter-turn about (I + 0.5, J + 0.5) takes pixel (X, Y) to this one.
            EXPECT_NEAR(F.At(I + J + 1 - Y, J + X - I).r, Value, Rounding) << X << ", " << Y;
        }
    EXPECT_EQ(Lit, 20);
    EXPECT_NEAR(Sum, 255, Lit / 2);
}

// An edge between grey and black, upright and lying: softened over four texels each way alike,
// from the flat grey down to the flat black without a bump, and centred where the edge is.
TEST_F(BlurShaderTest, AnEdgeIsSoftenedAlikeBothWaysAndStaysInPlace) {
    constexpr int Edge = 32, Level = 128; // grey before column (row) 32, black from it on
    const Frame Upright = Blur([](int X, int) { return X < Edge ? Grey(Level) : 0; });
    const Frame Lying = Blur([](int, int Y) { return Y < Edge ? Grey(Level) : 0; });
    for (int Line = 12; Line < 52; Line += 13) {
        std::vector<int> Profile, Across;
        for (int At = Edge - 8; At <= Edge + 8; ++At) {
            Profile.push_back(Upright.At(At, Line).r);
            Across.push_back(Lying.At(Line, At).r);
        }
        for (std::size_t K = 0; K < Profile.size(); ++K)
            EXPECT_NEAR(Profile[K], Across[K], Rounding)
                << "upright and lying alike, line " << Line << ", " << K;
        for (int K = 0; K <= 8; ++K) {
            const int Before = Profile[std::size_t(8 - K)], After = Profile[std::size_t(8 + K)];
            if (K >= 4) {
                EXPECT_EQ(Before, Level) << "column " << Edge - K;
                EXPECT_EQ(After, 0) << "column " << Edge + K;
            } else {
                EXPECT_GT(Before, 0) << "column " << Edge - K;
                EXPECT_LT(After, Level) << "column " << Edge + K;
            }
            EXPECT_NEAR(Before + After, Level, Rounding) << "the softening is centred on the edge, " << K;
        }
        EXPECT_TRUE(std::is_sorted(Profile.rbegin(), Profile.rend())) << "no bump across the edge";
        EXPECT_LT(Profile[5], Level) << "softened three texels before the edge";
        EXPECT_GT(Profile[11], 0) << "softened three texels after it";
    }
}

// The sampler wraps, but the blur does not reach round the picture: a white picture with a black
// band along its right side and its bottom stays white at its left side and its top.
TEST_F(BlurShaderTest, ThePicturesSidesBlurOnlyWithThemselves) {
    const Frame F = Blur([](int X, int Y) { return X >= kSize - 6 || Y >= kSize - 6 ? 0 : Grey(255); });
    const Rgb White{255, 255, 255};
    for (int Along = 0; Along < kSize / 2; ++Along)
        for (int Inward = 0; Inward < 8; ++Inward) {
            EXPECT_EQ(F.At(Inward, Along), White) << "left side, " << Inward << ", " << Along;
            EXPECT_EQ(F.At(Along, Inward), White) << "top, " << Along << ", " << Inward;
        }
    EXPECT_EQ(F.At(kSize - 1, kSize - 1), (Rgb{0, 0, 0})) << "the black corner blurs with itself";
}

} // namespace
