// JPEG in a page: the header read here from the markers up to the first scan, as libjpeg reads
// it natively before any pixel; the pixels from the bridge (libjpeg-turbo compiled to
// WebAssembly), which refuses what libjpeg would warn about.
#include "PictureBridge.h"

namespace d3dx {

namespace {

constexpr std::uint8_t Marker = 0xFF;
constexpr std::uint8_t StartOfImage = 0xD8, EndOfImage = 0xD9, StartOfScan = 0xDA;

std::uint16_t ReadU16(const std::uint8_t* p) {
    return std::uint16_t((p[0] << 8) | p[1]);
}

// The frame kinds libjpeg decodes: baseline, extended and progressive, Huffman or arithmetic.
bool IsDecodableFrame(std::uint8_t marker) {
    return marker == 0xC0 || marker == 0xC1 || marker == 0xC2 || marker == 0xC9 || marker == 0xCA;
}
// Any other start of frame (lossless, hierarchical) is one it refuses.
bool IsOtherFrame(std::uint8_t marker) {
    return marker >= 0xC3 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC &&
           !IsDecodableFrame(marker);
}

} // namespace

HRESULT ReadJpegHeader(const std::uint8_t* data, std::size_t size, PictureHeader& header) {
    if (size < 4 || data[0] != Marker || data[1] != StartOfImage) return D3DXERR_INVALIDDATA;
    bool haveFrame = false;
    std::size_t at = 2;
    while (at + 4 <= size) {
        if (data[at] != Marker) return D3DXERR_INVALIDDATA;
        const std::uint8_t marker = data[at + 1];
        if (marker == Marker) { // fill bytes before a marker
            ++at;
            continue;
        }
        if (marker == EndOfImage || marker == StartOfImage) return D3DXERR_INVALIDDATA;
        if (marker >= 0xD0 && marker <= 0xD7) return D3DXERR_INVALIDDATA; // a restart outside a scan
        const std::size_t length = ReadU16(data + at + 2);
        if (length < 2 || at + 2 + length > size) return D3DXERR_INVALIDDATA;
        const std::uint8_t* segment = data + at + 4;
        if (IsOtherFrame(marker)) return D3DXERR_INVALIDDATA;
        if (IsDecodableFrame(marker)) {
            if (haveFrame || length < 8) return D3DXERR_INVALIDDATA;
            const UINT height = ReadU16(segment + 1), width = ReadU16(segment + 3);
            const unsigned components = segment[5];
            if (width == 0 || height == 0 || components < 1 || components > 4 || length != 8 + 3 * components)
                return D3DXERR_INVALIDDATA;
            header.Width = width;
            header.Height = height;
            haveFrame = true;
        }
        if (marker == StartOfScan) {
            if (!haveFrame) return D3DXERR_INVALIDDATA;
            header.FileFormat = PictureFileFormat::Jpeg;
            header.HasAlpha = false;
            return D3D_OK;
        }
        at += 2 + length;
    }
    return D3DXERR_INVALIDDATA;
}

HRESULT DecodeJpeg(const std::uint8_t* data, std::size_t size, const PictureLimits& limits,
                   Picture& picture) {
    PictureHeader header;
    if (HRESULT result = ReadJpegHeader(data, size, header); FAILED(result)) return result;
    if (!FitsLimits(header, limits)) return D3DXERR_INVALIDDATA;
    return DecodeThroughBridge(data, size, header, picture);
}

} // namespace d3dx
