/*
 * Converts 32-bit ARGB texels (alpha in the top byte, blue in the bottom) into the byte layouts of
 * the device's lockable formats. It also builds the next smaller mip level and packs float
 * colours. BytesPerTexel decides how many bytes EncodeRow writes per texel; a format it maps to 0
 * gets no bytes at all. BoxFilterHalf and PackColor both return texels in the same ARGB layout, so
 * their results go straight into EncodeRow.
 */
#include "d3dx/TexelFormat.h"

#include <algorithm>
#include <cstring>

namespace d3dx {

namespace {

// 8 bits to n bits, rounded to nearest.
std::uint32_t Narrow(std::uint32_t value, int bits) {
    // top is the largest n-bit value, so 255 maps to top. Adding 127 before dividing by 255 rounds
    // to nearest: 128 to 5 bits is (128·31 + 127) / 255 = 16. The product stays below 255·63 +
    // 127, far from overflow.
    const std::uint32_t top = (1u << bits) - 1;
    return (value * top + 127) / 255;
}

// shift 24, 16, 8 or 0 selects alpha, red, green or blue.
std::uint32_t Channel(std::uint32_t argb, int shift) {
    return (argb >> shift) & 0xFF;
}

} // namespace

// Only these formats can be written; every other format gives 0.
int BytesPerTexel(D3DFORMAT format) {
    switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
    case D3DFMT_A8B8G8R8:
    case D3DFMT_X8B8G8R8:
        return 4;
    case D3DFMT_R5G6B5:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4:
    case D3DFMT_A8L8:
        return 2;
    case D3DFMT_A8:
    case D3DFMT_L8:
        return 1;
    default:
        return 0;
    }
}

void EncodeRow(D3DFORMAT format, const std::uint32_t* argb, std::size_t count, std::uint8_t* out) {
    // The pictures' own layout, and the same with alpha forced opaque, are most textures: those
    // rows are copied whole rather than texel by texel through the format switch.
    if (format == D3DFMT_A8R8G8B8) {
        // On a little-endian machine the bytes of each uint32 already are A8R8G8B8's, so count·4
        // bytes are copied unchanged.
        std::memcpy(out, argb, count * sizeof(std::uint32_t));
        return;
    }
    if (format == D3DFMT_X8R8G8B8) {
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint32_t value = argb[i] | 0xFF000000u;
            std::memcpy(out + i * sizeof(value), &value, sizeof(value));
        }
        return;
    }
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t p = argb[i];
        const std::uint32_t a = Channel(p, 24), r = Channel(p, 16), g = Channel(p, 8), b = Channel(p, 0);
        // Rec. 601 luma, as D3DX converts colour to luminance.
        const std::uint32_t luminance = (r * 299 + g * 587 + b * 114 + 500) / 1000;
        std::uint32_t value = 0;
        switch (format) {
        case D3DFMT_A8R8G8B8:
            value = p;
            break;
        case D3DFMT_X8R8G8B8:
            value = p | 0xFF000000u;
            break;
        case D3DFMT_A8B8G8R8:
            // Same channels as ARGB with red and blue swapped, so red lands in the lowest byte.
            value = (a << 24) | (b << 16) | (g << 8) | r;
            break;
        case D3DFMT_X8B8G8R8:
            value = 0xFF000000u | (b << 16) | (g << 8) | r;
            break;
        case D3DFMT_R5G6B5:
            value = (Narrow(r, 5) << 11) | (Narrow(g, 6) << 5) | Narrow(b, 5);
            break;
        case D3DFMT_A1R5G5B5:
            // One alpha bit: 128 and above is opaque, 127 and below is transparent.
            value = ((a >= 128 ? 1u : 0u) << 15) | (Narrow(r, 5) << 10) | (Narrow(g, 5) << 5) | Narrow(b, 5);
            break;
        case D3DFMT_X1R5G5B5:
            value = 0x8000u | (Narrow(r, 5) << 10) | (Narrow(g, 5) << 5) | Narrow(b, 5);
            break;
        case D3DFMT_A4R4G4B4:
            value = (Narrow(a, 4) << 12) | (Narrow(r, 4) << 8) | (Narrow(g, 4) << 4) | Narrow(b, 4);
            break;
        case D3DFMT_X4R4G4B4:
            value = 0xF000u | (Narrow(r, 4) << 8) | (Narrow(g, 4) << 4) | Narrow(b, 4);
            break;
        case D3DFMT_A8L8:
            value = (a << 8) | luminance;
            break;
        case D3DFMT_A8:
            value = a;
            break;
        case D3DFMT_L8:
            value = luminance;
            break;
        default:
            break;
        }
        // For a format outside the switch, bytes is 0, so nothing is written for that texel.
        const int bytes = BytesPerTexel(format);
        std::memcpy(out + i * bytes, &value, std::size_t(bytes)); // little-endian, as Direct3D's formats are
    }
}

std::vector<std::uint32_t> BoxFilterHalf(const std::vector<std::uint32_t>& pixels, UINT width, UINT height,
                                         UINT& halfWidth, UINT& halfHeight) {
    // A side of 1 stays 1. The min clamps below then read its single row or column twice, so the
    // four-texel average still holds.
    halfWidth = std::max(1u, width / 2);
    halfHeight = std::max(1u, height / 2);
    std::vector<std::uint32_t> half(std::size_t(halfWidth) * halfHeight);
    // Two channels at a time in 16-bit lanes: four 8-bit values and the rounding 2 stay below
    // 1024, so no lane carries into the next and each channel is (sum + 2) / 4 exactly.
    constexpr std::uint32_t Lanes = 0x00FF00FFu, Round = 0x00020002u;
    for (UINT y = 0; y < halfHeight; ++y) {
        const UINT y0 = std::min(2 * y, height - 1), y1 = std::min(2 * y + 1, height - 1);
        const std::uint32_t* row0 = pixels.data() + std::size_t(y0) * width;
        const std::uint32_t* row1 = pixels.data() + std::size_t(y1) * width;
        std::uint32_t* out = half.data() + std::size_t(y) * halfWidth;
        for (UINT x = 0; x < halfWidth; ++x) {
            const UINT x0 = std::min(2 * x, width - 1), x1 = std::min(2 * x + 1, width - 1);
            const std::uint32_t t0 = row0[x0], t1 = row0[x1], t2 = row1[x0], t3 = row1[x1];
            const std::uint32_t blueRed = (t0 & Lanes) + (t1 & Lanes) + (t2 & Lanes) + (t3 & Lanes) + Round;
            const std::uint32_t greenAlpha =
                ((t0 >> 8) & Lanes) + ((t1 >> 8) & Lanes) + ((t2 >> 8) & Lanes) + ((t3 >> 8) & Lanes) + Round;
            // After the shift right by 2, each upper lane's two low bits spill into the top of the
            // lane below. The mask clears them. Example: four alphas of 255 give 1020 + 2 = 1022,
            // and 1022 >> 2 = 255.
            out[x] = ((blueRed >> 2) & Lanes) | (((greenAlpha >> 2) & Lanes) << 8);
        }
    }
    return half;
}

std::uint32_t PackColor(float red, float green, float blue, float alpha) {
    auto byte = [](float v) {
        const float clamped = std::clamp(v, 0.0f, 1.0f);
        // The 0.5 rounds to nearest: 0.5 gives 127.5 + 0.5 = 128, and 1.0 gives 255.
        return static_cast<std::uint32_t>(clamped * 255.0f + 0.5f);
    };
    return (byte(alpha) << 24) | (byte(red) << 16) | (byte(green) << 8) | byte(blue);
}

} // namespace d3dx
