// Format recognition and the colour key. The file format is recognised from the first bytes, as
// D3DX does; the file name (there is none for pictures in memory) plays no part.
#include "d3dx/Picture.h"

#include <algorithm>
#include <cstring>

namespace d3dx {

namespace {

enum class Sniffed { Unknown, Bmp, Jpeg, Png };

// Each signature is compared only when enough bytes are present, so input shorter than a signature
// is never read past its end.
Sniffed SniffFormat(const std::uint8_t* bytes, std::size_t size) {
    static constexpr std::uint8_t PngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (size >= 8 && std::memcmp(bytes, PngSignature, 8) == 0) return Sniffed::Png;
    if (size >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF) return Sniffed::Jpeg;
    if (size >= 2 && bytes[0] == 'B' && bytes[1] == 'M') return Sniffed::Bmp;
    return Sniffed::Unknown;
}

} // namespace

// Zero sizes are refused, and the limits are inclusive: 8192×8192 passes the default limits, 8193
// wide does not.
bool FitsLimits(const PictureHeader& header, const PictureLimits& limits) {
    return header.Width > 0 && header.Height > 0 && header.Width <= limits.MaxWidth &&
           header.Height <= limits.MaxHeight;
}

// Only the header is read. The limits are applied afterwards, so a picture 16385 texels wide fails
// even under TextureDecodeLimits.
HRESULT ReadPictureHeader(const void* data, std::size_t size, const PictureLimits& limits,
                          PictureHeader& header) {
    if (!data || size == 0) return D3DERR_INVALIDCALL;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    HRESULT result = D3DXERR_INVALIDDATA;
    switch (SniffFormat(bytes, size)) {
    case Sniffed::Bmp:
        result = ReadBmpHeader(bytes, size, header);
        break;
    case Sniffed::Jpeg:
        result = ReadJpegHeader(bytes, size, header);
        break;
    case Sniffed::Png:
        result = ReadPngHeader(bytes, size, header);
        break;
    case Sniffed::Unknown:
        break;
    }
    if (FAILED(result)) return result;
    return FitsLimits(header, limits) ? D3D_OK : D3DXERR_INVALIDDATA;
}

// The picture is reset before decoding and again on failure, so a caller never sees partial
// output. Each format's decoder applies the limits itself.
HRESULT DecodePicture(const void* data, std::size_t size, const PictureLimits& limits, Picture& picture) {
    if (!data || size == 0) return D3DERR_INVALIDCALL;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    picture = Picture{};
    HRESULT result = D3DXERR_INVALIDDATA;
    switch (SniffFormat(bytes, size)) {
    case Sniffed::Bmp:
        result = DecodeBmp(bytes, size, limits, picture);
        break;
    case Sniffed::Jpeg:
        result = DecodeJpeg(bytes, size, limits, picture);
        break;
    case Sniffed::Png:
        result = DecodePng(bytes, size, limits, picture);
        break;
    case Sniffed::Unknown:
        break;
    }
    if (FAILED(result)) picture = Picture{};
    return result;
}

// The match is exact, alpha included. Key 0xFFFF0000 clears opaque red but leaves 0x80FF0000.
// Matching texels become 0.
void ApplyColorKey(Picture& picture, D3DCOLOR colorKey) {
    std::replace(picture.Pixels.begin(), picture.Pixels.end(), static_cast<std::uint32_t>(colorKey),
                 std::uint32_t{0});
}

} // namespace d3dx
