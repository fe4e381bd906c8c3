// Writes pixels as a PNG file (screenshots of forms).
#pragma once

#include <string>

namespace forms {

// Rows top-down, Channels 3 (RGB) or 4 (RGBA) bytes a pixel. False when the file cannot be written.
bool WritePng(const std::string& Path, const unsigned char* Pixels, int Width, int Height, int Channels);

} // namespace forms
