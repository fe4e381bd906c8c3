// What the sprite and overlay tests share: small BMP pictures written in memory, reading the
// back buffer, and colours.
#pragma once

#include "d3d9/FrameHook.h"
#include "d3d9/RefPtr.h"
#include "d3d9/d3d9.h"

#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <vector>

namespace spritetest {

struct Rgb {
    // The channels are int, so the differences in Near cannot wrap as unsigned bytes would.
    int R = 0, G = 0, B = 0;
    bool operator==(const Rgb&) const = default;
};

inline std::ostream& operator<<(std::ostream& Out, const Rgb& C) {
    return Out << "(" << C.R << ", " << C.G << ", " << C.B << ")";
}

// Each channel must be within Tolerance. The default of 1 allows a rounding step, for example 150
// against 151.
inline bool Near(const Rgb& A, const Rgb& B, int Tolerance = 1) {
    return std::abs(A.R - B.R) <= Tolerance && std::abs(A.G - B.G) <= Tolerance &&
           std::abs(A.B - B.B) <= Tolerance;
}

constexpr Rgb Black{0, 0, 0};
constexpr Rgb White{255, 255, 255};

struct Frame {
    int Width = 0, Height = 0;
    std::vector<std::uint8_t> Pixels; // top-down RGBA
    // Rows are packed with no padding, 4 bytes per pixel. At a width of 64, pixel (2, 1) starts at
    // byte (1*64 + 2)*4 = 264. The alpha byte is ignored and there is no bounds check.
    Rgb At(int X, int Y) const {
        const std::uint8_t* P = Pixels.data() + (static_cast<std::size_t>(Y) * Width + X) * 4;
        return {P[0], P[1], P[2]};
    }
    bool operator==(const Frame&) const = default;
};

inline Frame ReadRenderTarget(IDirect3DDevice9* Device) {
    RefPtr<IDirect3DSurface9> Surface;
    // The result of this call is not checked, and Surface is used right after, so a failed call
    // would dereference a null pointer.
    Device->GetRenderTarget(0, Surface.ReleaseAndGetAddressOf());
    D3DSURFACE_DESC Desc{};
    Surface->GetDesc(&Desc);
    return {static_cast<int>(Desc.Width), static_cast<int>(Desc.Height),
            platform::ReadSurfacePixels(Surface.Get())};
}

inline Frame ReadBackBuffer(IDirect3DDevice9* Device) {
    RefPtr<IDirect3DSurface9> Surface;
    // This reads the first back buffer of swap chain 0. Like ReadRenderTarget, it relies on the
    // call succeeding.
    Device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, Surface.ReleaseAndGetAddressOf());
    D3DSURFACE_DESC Desc{};
    Surface->GetDesc(&Desc);
    return {static_cast<int>(Desc.Width), static_cast<int>(Desc.Height),
            platform::ReadSurfacePixels(Surface.Get())};
}

// A 24-bit BMP of Width × Height pixels given as 0x00RRGGBB, row 0 at the top.
inline std::vector<std::uint8_t> EncodeBmp(int Width, int Height, const std::vector<std::uint32_t>& Pixels) {
    // Each BMP row is padded to a multiple of 4 bytes. A width of 9 gives 27 bytes, rounded up to
    // 28, and a width of 10 gives 30, rounded up to 32.
    const int RowBytes = (Width * 3 + 3) & ~3;
    const std::uint32_t DataSize = static_cast<std::uint32_t>(RowBytes * Height);
    std::vector<std::uint8_t> Out;
    auto Put16 = [&](std::uint32_t V) {
        Out.push_back(V & 0xFF);
        Out.push_back((V >> 8) & 0xFF);
    };
    auto Put32 = [&](std::uint32_t V) {
        Put16(V & 0xFFFF);
        Put16(V >> 16);
    };
    Out.push_back('B');
    Out.push_back('M');
    // The 14-byte file header plus the 40-byte info header put the pixel data at offset 54, so the
    // file size is 54 + DataSize.
    Put32(54 + DataSize);
    Put32(0);
    Put32(54);
    // This is the info header: its size, width, height, one plane, 24 bits per pixel, no
    // compression, the data size, the two resolution fields, then zero for the palette counts.
    Put32(40);
    Put32(static_cast<std::uint32_t>(Width));
    Put32(static_cast<std::uint32_t>(Height)); // positive: bottom-up rows
    Put16(1);
    Put16(24);
    Put32(0);
    Put32(DataSize);
    Put32(2835);
    Put32(2835);
    Put32(0);
    Put32(0);
    // Rows are written from the last one up, because a positive height means bottom-up. Each pixel
    // is written as B, G, R from its 0x00RRGGBB value.
    for (int Y = Height - 1; Y >= 0; --Y) {
        for (int X = 0; X < Width; ++X) {
            const std::uint32_t P = Pixels.at(static_cast<std::size_t>(Y) * Width + X);
            Out.push_back(P & 0xFF);
            Out.push_back((P >> 8) & 0xFF);
            Out.push_back((P >> 16) & 0xFF);
        }
        // The pad bytes make each row exactly RowBytes long.
        for (int Pad = Width * 3; Pad < RowBytes; ++Pad)
            Out.push_back(0);
    }
    return Out;
}

// This builds a Width × Height picture filled with one 0x00RRGGBB colour.
inline std::vector<std::uint8_t> SolidBmp(int Width, int Height, std::uint32_t Rgb) {
    return EncodeBmp(Width, Height,
                     std::vector<std::uint32_t>(static_cast<std::size_t>(Width) * Height, Rgb));
}

} // namespace spritetest
