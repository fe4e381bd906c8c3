// Lettering for the pictures: text rendered with FreeType from a font that fontconfig finds among
// the installed Debian fonts (scripts/install-deps). A font other than the one asked for would
// change the pictures from machine to machine, so a missing font is an error, not a fallback.
#pragma once

#include "Raster.h"

#include <memory>
#include <string>
#include <vector>

struct Mask {
    int Width = 0, Height = 0;
    std::vector<float> Alpha; // coverage 0..1, rows top-down
    float At(int X, int Y) const { return Alpha[static_cast<std::size_t>(Y) * Width + X]; }
};

class Font {
public:
    // Family and style as fontconfig names them ("P052", "Italic"). Throws std::runtime_error when
    // that exact family is not installed.
    Font(const std::string& Family, const std::string& Style);
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // The text at an em size of PixelSize pixels, its letters squeezed horizontally by XScale
    // (pictures that are stretched on screen carry their lettering pre-squashed), with Tracking
    // extra pixels between letters. The mask is cut to the inked area.
    Mask Render(const std::string& Text, float PixelSize, float XScale = 1.0f, float Tracking = 0.0f) const;

private:
    struct Face;
    std::unique_ptr<Face> Impl;
};

// Paints the mask with its centre at (CX, CY), rotated by Angle radians about that centre.
void DrawMask(Image& Target, const Mask& Text, float CX, float CY, Colour Ink, float Angle = 0.0f);
