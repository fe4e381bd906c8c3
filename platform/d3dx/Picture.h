// Pictures decoded from the bytes of an image file: BMP (SDL2's reader), JPEG (libjpeg) and PNG
// (libpng). The result is always 32-bit ARGB, row 0 at the top; formats without alpha decode as
// opaque (alpha 0xFF), which is what a colour key such as 0xFFFF0000 is compared against.
#pragma once

#include "d3dx/d3dx9err.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace d3dx {

enum class PictureFileFormat { Bmp, Jpeg, Png };

struct PictureHeader {
    UINT Width = 0;
    UINT Height = 0;
    PictureFileFormat FileFormat = PictureFileFormat::Bmp;
    bool HasAlpha = false;
};

struct Picture {
    PictureHeader Header;
    std::vector<std::uint32_t> Pixels; // Width × Height texels, D3DCOLOR layout
};

// The largest picture the decoders accept; anything bigger is refused before its pixels are
// allocated.
struct PictureLimits {
    UINT MaxWidth = 8192;
    UINT MaxHeight = 8192;
};

// What the texture loaders decode: up to 16384 texels a side (1 GiB of texels at most). A picture
// larger than the device's textures is then scaled down to fit them.
inline constexpr PictureLimits TextureDecodeLimits{16384, 16384};

// Reads only the header: format, size and whether the picture carries alpha. Fails with
// D3DXERR_INVALIDDATA for anything that is not a readable BMP, JPEG or PNG, or whose size does not
// fit the limits or the data.
HRESULT ReadPictureHeader(const void* data, std::size_t size, const PictureLimits& limits,
                          PictureHeader& header);

// Decodes the whole picture. Never throws and never allocates more than the limits allow;
// truncated or corrupt streams fail with D3DXERR_INVALIDDATA.
HRESULT DecodePicture(const void* data, std::size_t size, const PictureLimits& limits, Picture& picture);

// Every texel equal to the key, alpha included, becomes transparent black.
void ApplyColorKey(Picture& picture, D3DCOLOR colorKey);

// The per-format readers behind DecodePicture. Each checks the size against the limits before it
// allocates anything.
HRESULT ReadBmpHeader(const std::uint8_t* data, std::size_t size, PictureHeader& header);
HRESULT DecodeBmp(const std::uint8_t* data, std::size_t size, const PictureLimits& limits, Picture& picture);
HRESULT ReadJpegHeader(const std::uint8_t* data, std::size_t size, PictureHeader& header);
HRESULT DecodeJpeg(const std::uint8_t* data, std::size_t size, const PictureLimits& limits, Picture& picture);
HRESULT ReadPngHeader(const std::uint8_t* data, std::size_t size, PictureHeader& header);
HRESULT DecodePng(const std::uint8_t* data, std::size_t size, const PictureLimits& limits, Picture& picture);

bool FitsLimits(const PictureHeader& header, const PictureLimits& limits);

// Decoding on threads of the caller's own: PrepareDecoderThreads once on the loading thread
// before the first decoder thread starts, EndDecoderThread at the end of each such thread (the
// decoders' per-thread state goes with it). False where the decoders cannot run on other
// threads (the web page has none): the caller decodes on its own thread then.
bool PrepareDecoderThreads();
void EndDecoderThread();

} // namespace d3dx
