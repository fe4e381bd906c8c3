// A small headless device for the pixel tests: a 64 × 64 back buffer with D24S8, and helpers to
// read pixels back and draw pre-transformed or transformed triangles.
#pragma once

#include "d3d9/FaultInjection.h"
#include "d3d9/FrameHook.h"
#include "d3d9/RefPtr.h"
#include "d3d9/d3d9.h"
#include "win32/Platform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace d3d9testing {

// Channels are held as int in 0 … 255, and the defaulted == compares all four, alpha included, so
// EXPECT_EQ on two colours fails on an alpha difference alone.
struct Rgba {
    int r = 0, g = 0, b = 0, a = 0;
    bool operator==(const Rgba&) const = default;
};

// Lets gtest print a failing colour as "(r, g, b, a)" rather than as raw bytes.
inline std::ostream& operator<<(std::ostream& out, const Rgba& c) {
    return out << "(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
}

// True when every channel is within tolerance (in 0 … 255 steps).
inline bool Near(const Rgba& a, const Rgba& b, int tolerance = 1) {
    // Alpha counts like the other channels: at tolerance 2, (253, 0, 0, 255) is near (255, 0, 0,
    // 255), but (252, 0, 0, 255) is not.
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance && std::abs(a.a - b.a) <= tolerance;
}

inline int ToByte(float v) {
    // Clamps to [0, 1] first and then rounds to nearest: 0.5 gives 127.5, which becomes 128, and
    // -0.2 gives 0.
    return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

// Pixels are packed four bytes per pixel, rows top first, in the r, g, b, a order that At reads.
struct Frame {
    int Width = 0, Height = 0;
    std::vector<std::uint8_t> Pixels;
    Rgba At(int x, int y) const {
        // No bounds check: x and y must lie inside Width × Height. For (32, 32) in a 64-wide frame
        // the offset is (32 × 64 + 32) × 4 = 8320.
        const std::uint8_t* p = Pixels.data() + (static_cast<std::size_t>(y) * Width + x) * 4;
        return {p[0], p[1], p[2], p[3]};
    }
};

// Each test gets a new Direct3D object and device from SetUp, and TearDown releases them.
class DeviceTest : public ::testing::Test {
protected:
    static constexpr UINT kSize = 64;

    void SetUp() override {
        // The headless backend is chosen before Direct3DCreate9 runs. Faults are cleared here and
        // again in TearDown, so none carry from one test into the next.
        platform::SetDisplayBackend(platform::DisplayBackend::Headless);
        d3d9test::ClearFaults();
        Direct3D = RefPtr<IDirect3D9>(Direct3DCreate9(D3D_SDK_VERSION));
        ASSERT_TRUE(Direct3D);
        Params = {};
        Params.BackBufferWidth = kSize;
        Params.BackBufferHeight = kSize;
        // X8R8G8B8 has no alpha channel in the back buffer. D24S8 gives the depth and stencil
        // states something to test against.
        Params.BackBufferFormat = D3DFMT_X8R8G8B8;
        Params.BackBufferCount = 1;
        Params.SwapEffect = D3DSWAPEFFECT_DISCARD;
        Params.Windowed = TRUE;
        Params.EnableAutoDepthStencil = TRUE;
        Params.AutoDepthStencilFormat = D3DFMT_D24S8;
        ASSERT_EQ(Direct3D->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                         &Params, Device.ReleaseAndGetAddressOf()),
                  D3D_OK);
    }

    void TearDown() override {
        // The hook is reset first, because a hook may capture test locals by reference that are
        // gone once the test ends. The device is released before the Direct3D object that created
        // it.
        platform::SetFrameHook({});
        Device = nullptr;
        Direct3D = nullptr;
        d3d9test::ClearFaults();
    }

    Frame ReadBackBuffer() {
        RefPtr<IDirect3DSurface9> surface;
        EXPECT_EQ(Device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, surface.ReleaseAndGetAddressOf()),
                  D3D_OK);
        // The surface reference is dropped when this returns; the Frame holds its own copy of the
        // pixels.
        return ReadSurface(surface.Get());
    }

    static Frame ReadSurface(IDirect3DSurface9* surface) {
        D3DSURFACE_DESC desc{};
        // Width and height come from the surface's description. Frame::At assumes the pixels from
        // ReadSurfacePixels are four bytes each, row-major.
        surface->GetDesc(&desc);
        return {static_cast<int>(desc.Width), static_cast<int>(desc.Height),
                platform::ReadSurfacePixels(surface)};
    }

    RefPtr<IDirect3D9> Direct3D;
    RefPtr<IDirect3DDevice9> Device;
    D3DPRESENT_PARAMETERS Params{};
};

} // namespace d3d9testing

namespace d3d9testing {

// The field order must match kRhwColourFvf: position with rhw, then diffuse. That gives a 20-byte
// stride.
struct RhwColour {
    float x, y, z, rhw;
    D3DCOLOR colour;
};
constexpr DWORD kRhwColourFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE;

// Matches kRhwTexFvf: position with rhw, then one u, v pair, for a 24-byte stride.
struct RhwTex {
    float x, y, z, rhw, u, v;
};
constexpr DWORD kRhwTexFvf = D3DFVF_XYZRHW | D3DFVF_TEX1;

// The models' vertex: position, normal, texture coordinates (FVF 274).
struct ModelVertex {
    // Field order follows kModelFvf: position, normal, then one set of texture coordinates, 32
    // bytes in all.
    float x, y, z, nx, ny, nz, u, v;
};
constexpr DWORD kModelFvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;
static_assert(kModelFvf == 274);

// A screen rectangle as a two-triangle strip, clockwise on screen.
inline std::array<RhwColour, 4> RhwRect(float x1, float y1, float x2, float y2, D3DCOLOR c, float z = 0.5f) {
    // Vertex order is top-left, top-right, bottom-left, bottom-right, each with rhw 1. This lets
    // the strip's two triangles cover the rectangle exactly.
    return {{{x1, y1, z, 1, c}, {x2, y1, z, 1, c}, {x1, y2, z, 1, c}, {x2, y2, z, 1, c}}};
}

inline std::array<RhwTex, 4> RhwTexRect(float x1, float y1, float x2, float y2) {
    // Corners map u, v 0 … 1 onto the rectangle, so the whole texture is stretched once over it,
    // at depth 0.5.
    return {
        {{x1, y1, 0.5f, 1, 0, 0}, {x2, y1, 0.5f, 1, 1, 0}, {x1, y2, 0.5f, 1, 0, 1}, {x2, y2, 0.5f, 1, 1, 1}}};
}

// The whole viewport with identity transforms: x, y in [-1, 1] at depth z, facing -z.
inline std::array<ModelVertex, 4> ModelQuad(float z, float nx, float ny, float nz) {
    // The same corner order as RhwRect, with every vertex sharing one normal.
    return {{{-1, 1, z, nx, ny, nz, 0, 0},
             {1, 1, z, nx, ny, nz, 1, 0},
             {-1, -1, z, nx, ny, nz, 0, 1},
             {1, -1, z, nx, ny, nz, 1, 1}}};
}

template <typename Vertex, std::size_t N>
HRESULT DrawStrip(IDirect3DDevice9* device, DWORD fvf, const std::array<Vertex, N>& vertices) {
    device->SetFVF(fvf);
    // A strip of N vertices has N - 2 triangles, so 4 give 2. The FVF is set on every call so that
    // it matches the stride sizeof(Vertex).
    return device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, N - 2, vertices.data(), sizeof(Vertex));
}

// A texture whose texels are given row by row (top row first) as D3DCOLOR values.
inline RefPtr<IDirect3DTexture9> MakeTexture(IDirect3DDevice9* device, UINT width, UINT height,
                                             const std::vector<D3DCOLOR>& texels) {
    RefPtr<IDirect3DTexture9> texture;
    // One level, A8R8G8B8, managed pool. texels must hold width × height values.
    EXPECT_EQ(device->CreateTexture(width, height, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                    texture.ReleaseAndGetAddressOf(), nullptr),
              D3D_OK);
    D3DLOCKED_RECT locked{};
    EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    // Each row is copied to its own Pitch offset, because Pitch may be larger than width × 4.
    for (UINT y = 0; y < height; ++y)
        std::memcpy(static_cast<std::uint8_t*>(locked.pBits) + y * locked.Pitch, texels.data() + y * width,
                    width * 4);
    EXPECT_EQ(texture->UnlockRect(0), D3D_OK);
    return texture;
}

inline Rgba ColourOf(D3DCOLOR c) {
    // Alpha sits in the top byte of a D3DCOLOR. For example, 0xFF00FF00 becomes (0, 255, 0, 255).
    return {static_cast<int>((c >> 16) & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>(c & 0xFF),
            static_cast<int>(c >> 24)};
}

} // namespace d3d9testing
