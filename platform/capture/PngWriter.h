// One captured frame as a PNG file: 8-bit RGB, the alpha of the back buffer dropped (it means
// nothing on screen).
#pragma once

#include <cstdint>
#include <string>

namespace capture {

// Rgba: Height top-down rows of Width × 4 bytes. Answers the bytes written; throws
// CaptureError naming the file and the reason.
std::uint64_t WritePng(const std::string& Path, int Width, int Height, const std::uint8_t* Rgba);

} // namespace capture
