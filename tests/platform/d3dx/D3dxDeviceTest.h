// A small headless device for the D3DX pixel tests: 64 × 64 X8R8G8B8 back buffer with D24S8,
// and the reading of pixels back.
#pragma once

#include "d3d9/FrameHook.h"
#include "d3d9/RefPtr.h"
#include "d3d9/d3d9.h"
#include "win32/Platform.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <vector>

namespace d3dxtesting {

struct Rgb {
    int r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Rgb& c) {
    return out << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

// Each channel may differ by up to tolerance, 1 by default, to allow for rounding; there is no
// alpha to compare.
inline bool Near(const Rgb& a, const Rgb& b, int tolerance = 1) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
}

// Reads a D3DCOLOR laid out as ARGB and drops alpha: 0xFF336699 gives (0x33, 0x66, 0x99).
inline Rgb RgbOf(std::uint32_t argb) {
    return {int((argb >> 16) & 0xFF), int((argb >> 8) & 0xFF), int(argb & 0xFF)};
}

struct Frame {
    int Width = 0, Height = 0;
    std::vector<std::uint8_t> Pixels; // top-down RGBA
    // Four bytes per pixel, top row first, so (x, y) starts at (y × Width + x) × 4, computed in
    // size_t; there is no bounds check, so x and y must lie inside the frame.
    Rgb At(int x, int y) const {
        const std::uint8_t* p = Pixels.data() + (static_cast<std::size_t>(y) * Width + x) * 4;
        return {p[0], p[1], p[2]};
    }
};

class D3dxDeviceTest : public ::testing::Test {
protected:
    static constexpr int kSize = 64;

    // Selects the headless backend before anything is created, makes a 64 × 64 windowed device and
    // opens a scene so each test can draw at once; TearDown closes it.
    void SetUp() override {
        platform::SetDisplayBackend(platform::DisplayBackend::Headless);
        Direct3D = RefPtr<IDirect3D9>(Direct3DCreate9(D3D_SDK_VERSION));
        ASSERT_TRUE(Direct3D);
        D3DPRESENT_PARAMETERS params{};
        params.BackBufferWidth = kSize;
        params.BackBufferHeight = kSize;
        params.BackBufferFormat = D3DFMT_X8R8G8B8;
        params.BackBufferCount = 1;
        params.SwapEffect = D3DSWAPEFFECT_DISCARD;
        params.Windowed = TRUE;
        params.EnableAutoDepthStencil = TRUE;
        params.AutoDepthStencilFormat = D3DFMT_D24S8;
        ASSERT_EQ(Direct3D->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                         &params, Device.ReleaseAndGetAddressOf()),
                  D3D_OK);
        ASSERT_EQ(Device->BeginScene(), D3D_OK);
    }

    void TearDown() override {
        // Device is null when SetUp stopped at an assertion; the device is released before the
        // Direct3D object that made it.
        if (Device) Device->EndScene();
        Device = nullptr;
        Direct3D = nullptr;
    }

    // Also resets depth to 1.0 and stencil to 0.
    void Clear(D3DCOLOR color) {
        Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, color, 1.0f, 0);
    }

    Frame ReadBackBuffer() {
        RefPtr<IDirect3DSurface9> surface;
        EXPECT_EQ(Device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, surface.ReleaseAndGetAddressOf()),
                  D3D_OK);
        // The frame is taken to be kSize × kSize, the back buffer size chosen in SetUp.
        return {kSize, kSize, platform::ReadSurfacePixels(surface.Get())};
    }

    // Level 0 of a 32-bit texture, row by row.
    static std::vector<std::uint32_t> ReadTexture(IDirect3DTexture9* texture, UINT level = 0) {
        D3DSURFACE_DESC desc{};
        texture->GetLevelDesc(level, &desc);
        D3DLOCKED_RECT locked{};
        std::vector<std::uint32_t> texels;
        // A texture that cannot be locked gives an empty vector.
        if (FAILED(texture->LockRect(level, &locked, nullptr, D3DLOCK_READONLY))) return texels;
        for (UINT y = 0; y < desc.Height; ++y) {
            // Rows are Pitch bytes apart, which may be more than Width × 4, so each row is located
            // through the pitch and only its Width texels are copied.
            const auto* row = reinterpret_cast<const std::uint32_t*>(
                static_cast<const std::uint8_t*>(locked.pBits) + std::size_t(y) * locked.Pitch);
            texels.insert(texels.end(), row, row + desc.Width);
        }
        texture->UnlockRect(level);
        return texels;
    }

    RefPtr<IDirect3D9> Direct3D;
    RefPtr<IDirect3DDevice9> Device;
};

} // namespace d3dxtesting
