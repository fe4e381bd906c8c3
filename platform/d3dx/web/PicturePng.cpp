// PNG in a page: the header read here from the chunks before the image data, as libpng's
// simplified reader reads it natively before any pixel; the pixels from the bridge.
#include "PictureBridge.h"

#include <cstring>

namespace d3dx {

namespace {

std::uint32_t ReadU32(const std::uint8_t* p) {
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

constexpr std::size_t SignatureSize = 8;
constexpr std::uint32_t LargestSize = 0x7FFFFFFF; // PNG's sizes are 31-bit numbers

// Bit depths each colour type allows.
bool ValidDepth(unsigned colourType, unsigned depth) {
    switch (colourType) {
    case 0: // grey
        return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
    case 3: // palette
        return depth == 1 || depth == 2 || depth == 4 || depth == 8;
    case 2: // RGB
    case 4: // grey and alpha
    case 6: // RGBA
        return depth == 8 || depth == 16;
    default:
        return false;
    }
}

} // namespace

HRESULT ReadPngHeader(const std::uint8_t* data, std::size_t size, PictureHeader& header) {
    // The header chunk comes first and is 13 bytes long.
    if (size < SignatureSize + 8 + 13 + 4) return D3DXERR_INVALIDDATA;
    const std::uint8_t* ihdr = data + SignatureSize;
    if (ReadU32(ihdr) != 13 || std::memcmp(ihdr + 4, "IHDR", 4) != 0) return D3DXERR_INVALIDDATA;
    const std::uint32_t width = ReadU32(ihdr + 8), height = ReadU32(ihdr + 12);
    const unsigned depth = ihdr[16], colourType = ihdr[17];
    if (width == 0 || height == 0 || width > LargestSize || height > LargestSize) return D3DXERR_INVALIDDATA;
    if (!ValidDepth(colourType, depth) || ihdr[18] != 0 || ihdr[19] != 0 || ihdr[20] > 1)
        return D3DXERR_INVALIDDATA;
    // Alpha comes from the colour type or from a transparency chunk before the image data.
    bool alpha = (colourType & 4) != 0;
    std::size_t at = SignatureSize + 8 + 13 + 4;
    for (;;) {
        if (at + 8 > size) return D3DXERR_INVALIDDATA;
        const std::uint32_t length = ReadU32(data + at);
        if (length > LargestSize || at + 12 + std::size_t(length) > size) return D3DXERR_INVALIDDATA;
        const std::uint8_t* type = data + at + 4;
        if (std::memcmp(type, "IDAT", 4) == 0) break;
        if (std::memcmp(type, "IEND", 4) == 0) return D3DXERR_INVALIDDATA;
        if (std::memcmp(type, "tRNS", 4) == 0) alpha = true;
        at += 12 + std::size_t(length);
    }
    header.Width = width;
    header.Height = height;
    header.FileFormat = PictureFileFormat::Png;
    header.HasAlpha = alpha;
    return D3D_OK;
}

HRESULT DecodePng(const std::uint8_t* data, std::size_t size, const PictureLimits& limits, Picture& picture) {
    PictureHeader header;
    if (HRESULT result = ReadPngHeader(data, size, header); FAILED(result)) return result;
    if (!FitsLimits(header, limits)) return D3DXERR_INVALIDDATA;
    return DecodeThroughBridge(data, size, header, picture);
}

} // namespace d3dx
