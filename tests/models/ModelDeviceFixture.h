// A headless engine with a 64 × 64 back buffer, depth and stencil, on the virtual clock: the
// device the model tests draw with.
#pragma once

#include "engine/kreD3D.h"
#include "engine/kreEngine.h"
#include "models/kreModells.h"
#include "win32/Platform.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

struct ModelDeviceFixture : ::testing::Test {
    static constexpr int Size = 64;

    void SetUp() override;
    void TearDown() override;

    TkreD3D* D3D() const { return Engine->D3D.get(); }
    IDirect3DDevice9* Device() const { return Engine->D3D->Device.Get(); }

    DWORD RenderState(D3DRENDERSTATETYPE State) const;
    DWORD StageState(D3DTEXTURESTAGESTATETYPE State) const;

    // Camera at (0, 0, −10) looking along +Z with a 45-degree field of view; no lighting, so
    // every model shows opaque white unless a test says otherwise.
    void SetCamera() const;
    // Clears colour, depth and stencil.
    void ClearAll(D3DCOLOR Color) const;
    // The back buffer as top-down RGBA rows.
    std::vector<std::uint8_t> BackBufferPixels() const;
    static std::uint8_t Red(const std::vector<std::uint8_t>& Pixels, int X, int Y) {
        return Pixels[(static_cast<std::size_t>(Y) * Size + static_cast<std::size_t>(X)) * 4];
    }
};
