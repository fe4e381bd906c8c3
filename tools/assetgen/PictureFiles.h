// The file formats the archive's pictures are stored in: PNG for pictures with transparency,
// JPEG for opaque surfaces, BMP for opaque pictures whose colour key must survive exactly.
#pragma once

#include "Raster.h"

#include <cstdint>
#include <vector>

std::vector<std::uint8_t> EncodePng(const Image& Picture, bool WithAlpha);
std::vector<std::uint8_t> EncodeBmp(const Image& Picture); // 24-bit, no alpha
std::vector<std::uint8_t> EncodeJpegPicture(const Image& Picture, int Quality = 90);
