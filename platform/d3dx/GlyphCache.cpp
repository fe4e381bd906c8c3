/*
 * Sizes one font face to a LOGFONT-style height, renders each of the 256 byte values at most once
 * into 256×256 coverage pages, and lays text out as rectangles over those pages. The constructor
 * sets the face's em size and derives the ascent and line height that layout uses. Glyph caches
 * each result in a fixed array, asks Place for room on a shelf and copies the coverage into the
 * chosen page, marking it Dirty. LayoutText calls Glyph twice per character: once to measure each
 * line for alignment, then to place it. Pages are only appended; nothing is evicted.
 */
#include "d3dx/GlyphCache.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace d3dx {

namespace {

// GDI's size for a LOGFONT height of 0.
constexpr int DefaultCellHeight = 16;

} // namespace

// Example: 2048 units per em, ascent 1854, descent 434, so cellUnits 2288. Height 16 gives
// emPixels 16·2048/2288 ≈ 14.32, ascent lround(12.96) = 13 and line height 16. Height −12 gives
// emPixels 12, ascent lround(10.86) = 11 and line height lround(13.41) = 13.
GlyphCache::GlyphCache(std::unique_ptr<FontFace> face, int height) : Face(std::move(face)) {
    const double unitsPerEm = Face->UnitsPerEm();
    const double ascent = Face->CellAscent(), descent = Face->CellDescent();
    // The floor of 1 keeps a face that reports zero ascent and descent from dividing by zero.
    const double cellUnits = std::max(1.0, ascent + descent);
    // A positive height is the cell (ascent + descent), a negative one the em; GDI sizes both
    // with the font's Windows ascent and descent.
    double emPixels = 0;
    if (height > 0)
        emPixels = height * unitsPerEm / cellUnits;
    else if (height < 0)
        emPixels = -height;
    else
        emPixels = DefaultCellHeight * unitsPerEm / cellUnits;
    const double scale = emPixels / unitsPerEm;
    AscentPixels = static_cast<int>(std::lround(ascent * scale));
    // A positive height is used as given, so the line pitch is exactly the requested cell and not
    // a rounded value.
    LineHeightPixels = height > 0 ? height : static_cast<int>(std::lround(cellUnits * scale));
    Face->SetPixelSize(emPixels);
}

// Only the last page is tried; if the glyph does not fit there, a new page is appended. A fresh
// page starts at (1,1), so any glyph that passed the size check fits on the second attempt.
bool GlyphCache::Place(int width, int height, int& page, int& x, int& y) {
    // Shelves, one texel of space around each glyph so linear filtering never reaches a neighbour.
    if (width + 2 > AtlasPageSize || height + 2 > AtlasPageSize) return false;
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (AtlasPages.empty() || attempt == 1) AtlasPages.emplace_back();
        AtlasPage& p = AtlasPages.back();
        // The row is full, so a new shelf starts below the tallest glyph so far plus one gap row.
        // Example: ShelfX 250 and width 10 gives 250+10+1 > 256.
        if (p.ShelfX + width + 1 > AtlasPageSize) {
            p.ShelfY += p.ShelfHeight + 1;
            p.ShelfX = 1;
            p.ShelfHeight = 0;
        }
        if (p.ShelfY + height + 1 <= AtlasPageSize) {
            page = static_cast<int>(AtlasPages.size() - 1);
            x = p.ShelfX;
            y = p.ShelfY;
            p.ShelfX += width + 1;
            p.ShelfHeight = std::max(p.ShelfHeight, height);
            return true;
        }
    }
    return false;
}

// The slot is filled with an empty glyph before rendering, so every failure is cached and never
// retried. A failed render, an empty bitmap or no atlas room all leave Page −1, and layout skips
// such glyphs.
const CachedGlyph& GlyphCache::Glyph(unsigned char character) {
    std::optional<CachedGlyph>& slot = Glyphs[character];
    if (slot) return *slot;
    slot = CachedGlyph{};
    // The text is in the ANSI code page; its first 256 code points are Latin-1's.
    GlyphBitmap bitmap;
    // If rendering fails, Advance stays 0, so the character takes no room in the line.
    if (!Face->RenderGlyph(character, bitmap)) return *slot;
    slot->Advance = bitmap.Advance;
    // A space keeps its advance but uses no atlas room.
    if (bitmap.Width == 0 || bitmap.Rows == 0) return *slot;
    int page = 0, x = 0, y = 0;
    const int width = bitmap.Width, height = bitmap.Rows;
    if (!Place(width, height, page, x, y)) return *slot;
    AtlasPage& target = AtlasPages[std::size_t(page)];
    // The copy goes row by row because a bitmap row is width bytes while a page row is
    // AtlasPageSize bytes.
    for (int row = 0; row < height; ++row)
        std::memcpy(&target.Coverage[std::size_t(y + row) * AtlasPageSize + std::size_t(x)],
                    &bitmap.Coverage[std::size_t(row) * std::size_t(width)], std::size_t(width));
    // Dirty tells the D3DX font that this page's texture must be written again.
    target.Dirty = true;
    slot->Page = page;
    slot->X = x;
    slot->Y = y;
    slot->Width = width;
    slot->Height = height;
    slot->BearingX = bitmap.Left;
    slot->BearingY = bitmap.Top;
    return *slot;
}

TextLayout LayoutText(GlyphCache& cache, const char* text, int count, const RECT& rect, DWORD format) {
    TextLayout layout;
    if (!text) return layout;
    const std::size_t length = count < 0 ? std::strlen(text) : std::size_t(count);

    // Split into lines first: alignment needs each line's width.
    std::vector<std::string> lines(1);
    // The scan stops at an embedded zero even when count is larger. In single-line mode, both '\r'
    // and '\n' are kept as ordinary characters. Otherwise "a\r\nb" becomes the lines "a" and "b".
    for (std::size_t i = 0; i < length && text[i] != '\0'; ++i) {
        const char c = text[i];
        if (!(format & LayoutSingleLine) && c == '\n') {
            lines.emplace_back();
        } else if (c == '\r' && i + 1 < length && text[i + 1] == '\n' && !(format & LayoutSingleLine)) {
            continue;
        } else {
            lines.back().push_back(c);
        }
    }
    // Only text with no characters returns an empty layout; "\n" alone gives two empty lines and a
    // height of two lines.
    if (lines.size() == 1 && lines[0].empty()) return layout;

    const int lineHeight = cache.LineHeight();
    layout.Height = lineHeight * static_cast<int>(lines.size());
    // Bottom wins over vertical centring. Example: rect top 0, bottom 100 and two lines of 16 give
    // Height 32 and top (100−32)/2 = 34. Text taller than the rectangle gets a top above rect.top.
    int top = rect.top;
    if (format & LayoutBottom)
        top = rect.bottom - layout.Height;
    else if (format & LayoutVCenter)
        top = rect.top + (rect.bottom - rect.top - layout.Height) / 2;

    for (std::size_t line = 0; line < lines.size(); ++line) {
        int width = 0;
        for (const char c : lines[line])
            width += cache.Glyph(static_cast<unsigned char>(c)).Advance;
        layout.Width = std::max(layout.Width, width);
        // Right alignment wins over centring. The width comes from the same advances that move the
        // pen below, so a right-aligned line ends at rect.right.
        int pen = rect.left;
        if (format & LayoutRight)
            pen = rect.right - width;
        else if (format & LayoutCenter)
            pen = rect.left + (rect.right - rect.left - width) / 2;
        const int baseline = top + static_cast<int>(line) * lineHeight + cache.Ascent();
        for (const char c : lines[line]) {
            const CachedGlyph& glyph = cache.Glyph(static_cast<unsigned char>(c));
            // Glyphs with nothing to draw are skipped, but the pen still moves by their advance.
            if (glyph.Page >= 0) {
                PlacedGlyph placed;
                placed.Page = glyph.Page;
                placed.Source = {glyph.X, glyph.Y, glyph.X + glyph.Width, glyph.Y + glyph.Height};
                placed.X = pen + glyph.BearingX;
                placed.Y = baseline - glyph.BearingY;
                if (!(format & LayoutNoClip)) {
                    // Cut the glyph to the rectangle, moving the source edges with the screen ones.
                    const int cutLeft = std::max(0, int(rect.left) - placed.X);
                    const int cutTop = std::max(0, int(rect.top) - placed.Y);
                    const int cutRight = std::max(0, placed.X + glyph.Width - int(rect.right));
                    const int cutBottom = std::max(0, placed.Y + glyph.Height - int(rect.bottom));
                    placed.Source.left += cutLeft;
                    placed.Source.top += cutTop;
                    placed.Source.right -= cutRight;
                    placed.Source.bottom -= cutBottom;
                    placed.X += cutLeft;
                    placed.Y += cutTop;
                }
                // A glyph wholly outside the rectangle has cuts at least as large as its size,
                // which leaves an empty source, so it is dropped here.
                if (placed.Source.right > placed.Source.left && placed.Source.bottom > placed.Source.top)
                    layout.Glyphs.push_back(placed);
            }
            pen += glyph.Advance;
        }
    }
    return layout;
}

} // namespace d3dx
