// Font faces in a web page, with the calls of the native face (platform/d3dx/FontFace.h), which
// this header stands in for. A page has no fonts of its own to match a request against: every
// request gets the face the native build's font mapper gives the show's requests, DejaVu Sans,
// shipped beside the page (DejaVuSans.ttf). Outlines come from the page's bridge (opentype.js)
// and glyphs are rendered by the browser's canvas from the same outlines.
#pragma once

#include "d3dx/FontOutline.h"

#include <memory>
#include <string>

namespace d3dx {

FontFile MatchFontFile(const FontRequest& request);

class FontFace {
public:
    // The font's bytes are read from the program's file system, or else fetched from beside the
    // page; null when neither has them or they are no font.
    static std::unique_ptr<FontFace> Open(const FontRequest& request);
    FontFace(int id, FontFile file, int unitsPerEm, int cellAscent, int cellDescent);
    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    const FontFile& File() const { return Source; }
    int UnitsPerEm() const { return Units; }
    int CellAscent() const { return Ascent; }
    int CellDescent() const { return Descent; }

    bool LoadOutline(unsigned character, GlyphOutline& outline) const;

    void SetPixelSize(double emPixels) { EmPixels = emPixels; }
    // Without a canvas (no browser), glyphs have their advance and no coverage.
    bool RenderGlyph(unsigned character, GlyphBitmap& bitmap);

private:
    int Id; // the font's bytes on the JavaScript side
    FontFile Source;
    int Units;
    int Ascent;
    int Descent;
    double EmPixels = 16;
};

} // namespace d3dx
