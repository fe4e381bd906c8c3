// The geometry of a 3D text: the glyph outlines of a face flattened to a chordal deviation,
// both caps triangulated (holes respected) and the side walls between them, with normals. Units
// are the em square (em = 1.0); glyphs stand on the baseline y = 0 in the x-y plane, advancing
// along +x; one cap lies at z = 0 and the text is extruded towards negative z. Triangles wind
// clockwise seen from outside (their cross product (b − a) × (c − a) points outwards), so they
// are front faces in Direct3D's left-handed convention. The same code builds the mesh in both
// builds; the outlines come from the font face and the caps' triangles from the tessellator
// (CapTessellator.h), each over its own library.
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
bool BuildTextMeshGeometry(FontFace& face, const std::string& text, float deviation, float extrusion,
                           TextMeshGeometry& geometry);

// An outline's contours as segments, in font units, the way FreeType's decomposition hands them
// out: a contour starting on a conic control starts at its last point (if on the curve) or midway
// between the two; two conic controls in a row have an implied point midway (integer halves,
// rounded towards zero); each contour closes with a line back to its start unless an arc ends
// there.
struct OutlineVector {
    long X = 0, Y = 0;
    bool operator==(const OutlineVector&) const = default;
};
class OutlineWalker {
public:
    virtual ~OutlineWalker() = default;
    virtual void MoveTo(OutlineVector to) = 0;
    virtual void LineTo(OutlineVector to) = 0;
    virtual void ConicTo(OutlineVector control, OutlineVector to) = 0;
    virtual void CubicTo(OutlineVector control1, OutlineVector control2, OutlineVector to) = 0;
};
// Sets an outline's box and fill side from its points, where the face gives only the points and
// the advance: the box of all points, control points included; the fill on the right when the
// contours' signed area (summed over all points) is negative, as TrueType's clockwise outer
// contours give it, and on the left when it is positive or nothing is enclosed.
void MeasureOutline(GlyphOutline& outline);

// False for an outline no font has (a contour starting on a cubic control, a lone cubic control).
bool WalkOutline(const GlyphOutline& outline, OutlineWalker& walker);

} // namespace d3dx
