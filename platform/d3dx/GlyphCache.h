// Glyphs of one font at one pixel size, rendered by the font face on first use into atlas pages of
// 8-bit coverage, and the layout of a text into placed glyph rectangles. Pure computation: the
// D3DX font turns the pages into textures and draws the placed glyphs with a sprite.
#pragma once

#include "d3dx/FontFace.h"
#include "win32/win32.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace d3dx {

constexpr int AtlasPageSize = 256;

struct AtlasPage {
    std::vector<std::uint8_t> Coverage = std::vector<std::uint8_t>(AtlasPageSize * AtlasPageSize, 0);
    bool Dirty = true; // changed since its texture was last written
    int ShelfX = 1, ShelfY = 1, ShelfHeight = 0;
};

struct CachedGlyph {
    int Page = -1;    // -1: nothing to draw (a space)
    int X = 0, Y = 0; // top-left in the page
    int Width = 0, Height = 0;
    int BearingX = 0; // from the pen to the bitmap's left edge
    int BearingY = 0; // from the baseline up to the bitmap's top edge
    int Advance = 0;  // pen movement in pixels
};

struct PlacedGlyph {
    int Page = 0;
    RECT Source{};    // in the page
    int X = 0, Y = 0; // screen position of the source rectangle's top-left
};

struct TextLayout {
    std::vector<PlacedGlyph> Glyphs;
    int Width = 0;  // widest line
    int Height = 0; // lines × line height
};

class GlyphCache {
public:
    // height follows LOGFONT: > 0 the character cell height, < 0 the em height, 0 a default.
    GlyphCache(std::unique_ptr<FontFace> face, int height);

    int Ascent() const { return AscentPixels; }
    int LineHeight() const { return LineHeightPixels; }
    const CachedGlyph& Glyph(unsigned char character);
    std::vector<AtlasPage>& Pages() { return AtlasPages; }

private:
    bool Place(int width, int height, int& page, int& x, int& y);

    std::unique_ptr<FontFace> Face;
    std::array<std::optional<CachedGlyph>, 256> Glyphs;
    std::vector<AtlasPage> AtlasPages;
    int AscentPixels = 0;
    int LineHeightPixels = 0;
};

// DrawText's formats that change the layout.
constexpr DWORD LayoutCenter = 0x1, LayoutRight = 0x2, LayoutVCenter = 0x4, LayoutBottom = 0x8,
                LayoutSingleLine = 0x20, LayoutNoClip = 0x100;

// Lays out count characters (−1: up to the terminating zero) in the rectangle. Lines break at
// "\n" (a "\r" before it is dropped) unless single-line is asked for. Unless no-clip is asked for,
// glyphs are cut at the rectangle's edges and those wholly outside are left out.
TextLayout LayoutText(GlyphCache& cache, const char* text, int count, const RECT& rect, DWORD format);

} // namespace d3dx
