/*
 * Reads a BMP's little-endian file header and info header into a BmpLayout, checking the size, bit
 * depth and pixel offset, then checks that uncompressed pixel rows fit in the given bytes.
 * ReadBmpHeader runs these two steps in that order and copies out only the PictureHeader. The
 * order matters because BmpRowsFitData trusts the width, height and bit depth that ReadBmpLayout
 * has already accepted.
 */
#include "d3dx/BmpHeader.h"

namespace d3dx {

namespace {

// Assembles four bytes, least significant first; the caller must make sure all four lie within the
// data.
std::uint32_t ReadU32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
           (std::uint32_t(p[3]) << 24);
}
std::uint16_t ReadU16(const std::uint8_t* p) {
    return std::uint16_t(p[0] | (p[1] << 8));
}

constexpr std::size_t FileHeaderSize = 14;
constexpr std::uint32_t BiRgb = 0, BiBitfields = 3, BiAlphaBitfields = 6;

} // namespace

HRESULT ReadBmpLayout(const std::uint8_t* data, std::size_t size, BmpLayout& layout) {
    // 26 bytes is the smallest header any variant needs: 14 for the file header and 12 for the
    // core info header. PixelOffset at 10 and the info size at 14 both lie inside it.
    if (size < FileHeaderSize + 12) return D3DXERR_INVALIDDATA;
    layout.PixelOffset = ReadU32(data + 10);
    const std::uint32_t infoSize = ReadU32(data + 14);
    std::int64_t width = 0, height = 0;
    // Compression keeps its default of 0 here, so core-header pictures count as uncompressed.
    if (infoSize == 12) { // OS/2 core header: 16-bit sizes
        width = ReadU16(data + 18);
        height = ReadU16(data + 20);
        layout.BitsPerPixel = ReadU16(data + 24);
    } else {
        // Any info size other than 12 is read as the 40-byte layout, so sizes from 13 to 39 are
        // rejected, as are files too short to hold it.
        if (infoSize < 40 || size < FileHeaderSize + 40) return D3DXERR_INVALIDDATA;
        width = static_cast<std::int32_t>(ReadU32(data + 18));
        height = static_cast<std::int32_t>(ReadU32(data + 22)); // negative: rows stored top-down
        layout.BitsPerPixel = ReadU16(data + 28);
        layout.Compression = ReadU32(data + 30);
    }
    // Width and height are held in 64 bits, so negating the smallest int32 cannot overflow:
    // -2147483648 becomes 2147483648, which the next check rejects as above 0x7FFFFFFF.
    if (height < 0) height = -height;
    if (width <= 0 || height <= 0 || width > 0x7FFFFFFF || height > 0x7FFFFFFF) return D3DXERR_INVALIDDATA;
    switch (layout.BitsPerPixel) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
        break;
    default:
        return D3DXERR_INVALIDDATA;
    }
    // The pixel data must start inside the buffer; whether it ends inside is checked separately.
    if (layout.PixelOffset >= size) return D3DXERR_INVALIDDATA;
    layout.Header.Width = static_cast<UINT>(width);
    layout.Header.Height = static_cast<UINT>(height);
    layout.Header.FileFormat = PictureFileFormat::Bmp;
    // Only 32-bit pictures with a non-BI_RGB compression, such as bitfields, report alpha.
    layout.Header.HasAlpha = layout.BitsPerPixel == 32 && layout.Compression != BiRgb;
    return D3D_OK;
}

bool BmpRowsFitData(const BmpLayout& layout, std::size_t size) {
    if (layout.Compression != BiRgb && layout.Compression != BiBitfields &&
        layout.Compression != BiAlphaBitfields)
        return true; // run-length data has no fixed size; SDL stops at its end
    // Each row is rounded up to whole 32-bit words. For example, width 3 at 24 bits gives
    // (72+31)/32 = 3 words, which is 12 bytes; 64-bit arithmetic keeps large widths from wrapping.
    const std::uint64_t stride = (std::uint64_t(layout.Header.Width) * layout.BitsPerPixel + 31) / 32 * 4;
    return std::uint64_t(layout.PixelOffset) + stride * layout.Header.Height <= size;
}

HRESULT ReadBmpHeader(const std::uint8_t* data, std::size_t size, PictureHeader& header) {
    BmpLayout layout;
    if (HRESULT result = ReadBmpLayout(data, size, layout); FAILED(result)) return result;
    if (!BmpRowsFitData(layout, size)) return D3DXERR_INVALIDDATA;
    header = layout.Header;
    return D3D_OK;
}

} // namespace d3dx
