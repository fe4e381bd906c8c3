// The setup dialog's logo picture: the title art at 200 x 160.
#pragma once

#include <cstdint>
#include <vector>

constexpr int LogoWidth = 200;
constexpr int LogoHeight = 160;

// LogoWidth x LogoHeight RGB pixels, rows top-down.
std::vector<std::uint8_t> PaintLogo();
