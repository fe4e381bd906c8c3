// Font faces for the D3DX font and text mesh: fontconfig chooses the file for a Windows-style
// font description (face name, weight, italic), FreeType opens it. Only scalable outline faces
// are chosen, since both the glyph atlas and the 3D text need outlines at any size. A name the
// system does not have falls back to what fontconfig substitutes for it (its default sans).
// The web build has a face of its own with the same calls (web/d3dx/FontFace.h).
#pragma once

#include "d3dx/FontOutline.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <memory>
#include <string>

namespace d3dx {

// The file fontconfig picks for the request; empty Path when no scalable font is installed.
FontFile MatchFontFile(const FontRequest& request);

// One opened FreeType face, closed with the object.
class FontFace {
public:
    static std::unique_ptr<FontFace> Open(const FontRequest& request);
    // Takes ownership of an opened face.
    FontFace(FT_Face face, FontFile file) : Handle(face), Source(std::move(file)) {}
    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    FT_Face Face() const { return Handle; }
    const FontFile& File() const { return Source; }
    int UnitsPerEm() const { return Handle->units_per_EM; }
    // GDI's cell: ascent and descent in font units (the OS/2 Windows metrics where present).
    int CellAscent() const;
    int CellDescent() const;

    // The character's glyph (Latin-1 code point; the font's glyph 0 where it has none), unhinted
    // and unscaled. False when the glyph cannot be loaded.
    bool LoadOutline(unsigned character, GlyphOutline& outline) const;

    // Renders at an em of `emPixels` pixels, anti-aliased.
    void SetPixelSize(double emPixels);
    // False when the glyph cannot be loaded; a glyph without coverage (a space) has an empty bitmap.
    bool RenderGlyph(unsigned character, GlyphBitmap& bitmap);

private:
    FT_Face Handle;
    FontFile Source;
};

} // namespace d3dx
