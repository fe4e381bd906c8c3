// What the D3DX font and text mesh take from a font face, in terms of their own: the font
// request, the file it gets, a glyph's outline in font units and a rendered glyph's coverage.
// The face itself (FontFace.h) is FreeType's natively and the page's bridge in the web build.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace d3dx {

struct FontRequest {
    std::string FaceName;
    int Weight = 0; // Windows weight: 0 (don't care, = normal), 100 … 900
    bool Italic = false;
};

struct FontFile {
    std::string Path;
    int Index = 0;
};

// One point of an outline as the font stores it: on the curve, or a control point of a
// quadratic (conic) or cubic arc. Two conic control points in a row have an implied on-curve
// point midway between them.
enum class OutlinePointKind : std::uint8_t { On, Conic, Cubic };

struct OutlinePoint {
    long X = 0, Y = 0; // font units
    OutlinePointKind Kind = OutlinePointKind::On;
};

// A glyph unhinted and unscaled: its closed contours and its metrics, in font units.
struct GlyphOutline {
    std::vector<OutlinePoint> Points;
    std::vector<int> ContourEnds; // index of each contour's last point
    long Advance = 0;
    long Width = 0, Height = 0;      // the outline's box
    long BearingX = 0, BearingY = 0; // its left edge and its top, from the glyph's origin
    bool FillOnRight = true;         // TrueType's outer contours run clockwise
};

// A glyph rendered at the face's pixel size: 8-bit coverage, rows top-down.
struct GlyphBitmap {
    int Width = 0, Rows = 0;
    int Left = 0;                       // from the pen to the bitmap's left edge
    int Top = 0;                        // from the baseline up to the bitmap's top edge
    int Advance = 0;                    // pen movement in whole pixels
    std::vector<std::uint8_t> Coverage; // Width × Rows
};

} // namespace d3dx
