// The setup dialog's logo picture.
#pragma once

#include <cstdint>
#include <vector>

// 200 x 160 RGB pixels, rows top-down.
std::vector<std::uint8_t> PaintLogo();
