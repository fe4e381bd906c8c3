// JPEG to RGB pixels for the form's picture control.
#pragma once

#include <cstdint>
#include <vector>

namespace forms {

struct TRgbPicture {
    int Width = 0;
    int Height = 0;
    std::vector<unsigned char> Pixels; // rows top-down, 3 bytes a pixel
};

// An empty picture (Width 0) when the bytes are not a JPEG picture.
TRgbPicture DecodeJpeg(const std::vector<std::uint8_t>& Bytes);

} // namespace forms
