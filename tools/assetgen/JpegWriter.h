#pragma once

#include <cstdint>
#include <vector>

// Baseline JPEG of RGB pixels (rows top-down).
std::vector<std::uint8_t> EncodeJpeg(const std::vector<std::uint8_t>& Rgb, int Width, int Height, int Quality);
