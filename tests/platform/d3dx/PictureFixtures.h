// Small pictures encoded in memory for the picture and texture tests. Pixels are D3DCOLOR
// values (0xAARRGGBB), row 0 at the top.
#pragma once

#include <cstdint>
#include <vector>

namespace fixtures {

using Bytes = std::vector<std::uint8_t>;
using Pixels = std::vector<std::uint32_t>;

// A gradient-like pattern with distinct neighbours, opaque.
Pixels Pattern(int width, int height);

Bytes EncodeBmp24(int width, int height, const Pixels& pixels);
Bytes EncodePng(int width, int height, const Pixels& pixels, bool alpha);
Bytes EncodeJpeg(int width, int height, const Pixels& pixels, int quality = 95);
// A four-ink JPEG from C, M, Y, K bytes as they are to be stored, four a texel. ycck: libjpeg
// stores them as YCCK; adobeMarker: with Adobe's marker (YCCK always has it).
Bytes EncodeJpegInks(int width, int height, const Bytes& inks, bool ycck, bool adobeMarker);

} // namespace fixtures
