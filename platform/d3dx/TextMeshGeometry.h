// The geometry of a 3D text: the glyph outlines of a face flattened to a chordal deviation,
// both caps triangulated (holes respected) and the side walls between them, with normals. Units
// are the em square (em = 1.0); glyphs stand on the baseline y = 0 in the x-y plane, advancing
// along +x; one cap lies at z = 0 and the text is extruded towards negative z. Triangles wind
// clockwise seen from outside (their cross product (b − a) × (c − a) points outwards), so they
// are front faces in Direct3D's left-handed convention.
#pragma once

#include "d3dx/FontFace.h"

#include <cstdint>
#include <string>
#include <vector>

namespace d3dx {

struct TextMeshVertex {
    float Position[3];
    float Normal[3];
};

struct GlyphPlacement {
    float BlackBoxX = 0, BlackBoxY = 0; // extent of the glyph's outline
    float OriginX = 0, OriginY = 0;     // top-left of the black box relative to the glyph's origin
    float CellIncX = 0, CellIncY = 0;   // advance to the next glyph
};

struct TextMeshGeometry {
    std::vector<TextMeshVertex> Vertices;
    std::vector<std::uint32_t> Indices; // three per triangle
    std::vector<GlyphPlacement> Glyphs; // one per character of the text
};

// Deviation 0 means one design unit of the face: D3DX's page is silent on 0, and GDI's outline
// function with the same deviation and extrusion parameters documents it so. Returns false when
// the face has no outlines.
bool BuildTextMeshGeometry(FT_Face face, const std::string& text, float deviation, float extrusion,
                           TextMeshGeometry& geometry);

} // namespace d3dx
