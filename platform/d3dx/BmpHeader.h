// The BMP header as both builds read it before any pixel: the size must fit the limits and, for
// uncompressed pictures, the pixel rows must fit inside the bytes we were given.
#pragma once

#include "d3dx/Picture.h"

namespace d3dx {

struct BmpLayout {
    PictureHeader Header;
    std::uint32_t PixelOffset = 0;
    std::uint32_t BitsPerPixel = 0;
    std::uint32_t Compression = 0; // BI_RGB
};

HRESULT ReadBmpLayout(const std::uint8_t* data, std::size_t size, BmpLayout& layout);
// Uncompressed rows are padded to 4 bytes; all of them must be present.
bool BmpRowsFitData(const BmpLayout& layout, std::size_t size);

} // namespace d3dx
