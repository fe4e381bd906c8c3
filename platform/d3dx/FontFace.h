// Font faces for the D3DX font and text mesh: fontconfig chooses the file for a Windows-style
// font description (face name, weight, italic), FreeType opens it. Only scalable outline faces
// are chosen, since both the glyph atlas and the 3D text need outlines at any size. A name the
// system does not have falls back to what fontconfig substitutes for it (its default sans).
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <memory>
#include <string>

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
    // GDI's cell: ascent and descent in font units (the OS/2 Windows metrics where present).
    int CellAscent() const;
    int CellDescent() const;

private:
    FT_Face Handle;
    FontFile Source;
};

} // namespace d3dx
