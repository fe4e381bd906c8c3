/*
 * Checks the text mesh builder against geometric properties, and the outline walker and measure
 * against FreeType. Most tests build a word through Build and inspect its positions, normals,
 * index triangles and glyph advances: closure after welding, outward winding, em-unit bounds with
 * extrusion along negative z, open holes, curve density and empty spaces. The last test loads
 * every glyph code from 32 to 255 and compares the walked segments and re-measured box and fill
 * side with FreeType's decomposition and the loaded values.
 */
#include "d3dx/TextMeshGeometry.h"

#include FT_OUTLINE_H

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>

namespace {

using Geometry = d3dx::TextMeshGeometry;

// Returns a default-constructed geometry when the face cannot be opened; a failed open or build is
// only a non-fatal failure, so later assertions still run on what results.
Geometry Build(const char* text, float deviation = 0.001f, float extrusion = 0.5f,
               const char* face = "Currier New") {
    const auto font = d3dx::FontFace::Open({face, 0, false});
    EXPECT_NE(font, nullptr);
    Geometry geometry;
    if (font) {
        EXPECT_TRUE(d3dx::BuildTextMeshGeometry(*font, text, deviation, extrusion, geometry));
    }
    return geometry;
}

// Positions that are equal become one vertex, as a weld does.
std::vector<int> Weld(const Geometry& g) {
    // Positions match only as exact float triples; ids go out in first-seen order and emplace
    // keeps the existing id, so (0,0,0), (1,0,0), (0,0,0) weld to 0, 1, 0.
    std::map<std::array<float, 3>, int> ids;
    std::vector<int> welded;
    for (const auto& v : g.Vertices) {
        const std::array<float, 3> key{v.Position[0], v.Position[1], v.Position[2]};
        welded.push_back(ids.emplace(key, int(ids.size())).first->second);
    }
    return welded;
}

// Returns (b − a) × (c − a) in double; its direction follows the winding a, b, c and its length is
// twice the triangle's area.
std::array<double, 3> Cross(const float* a, const float* b, const float* c) {
    const double u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const double v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    return {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
}

TEST(TextMesh, BirdIsClosedOnceWelded) {
    const Geometry g = Build("bird");
    ASSERT_GT(g.Indices.size(), 0u);
    ASSERT_EQ(g.Indices.size() % 3, 0u);
    const std::vector<int> welded = Weld(g);
    // Every directed edge once, and its reverse once: each edge is shared by exactly two
    // triangles that agree on orientation.
    std::map<std::pair<int, int>, int> directed;
    for (std::size_t t = 0; t < g.Indices.size(); t += 3)
        for (int k = 0; k < 3; ++k) {
            const int a = welded[g.Indices[t + k]], b = welded[g.Indices[t + (k + 1) % 3]];
            ASSERT_NE(a, b) << "degenerate triangle " << t / 3;
            ++directed[{a, b}];
        }
    // A count above 1 means an edge is used twice in one direction; a missing reverse means a
    // boundary edge, a hole in the surface.
    for (const auto& [edge, count] : directed) {
        ASSERT_EQ(count, 1) << edge.first << "-" << edge.second;
        ASSERT_EQ(directed.count({edge.second, edge.first}), 1u) << edge.first << "-" << edge.second;
    }
}

TEST(TextMesh, NormalsPointOutwards) {
    const Geometry g = Build("bird");
    double volume = 0;
    for (std::size_t t = 0; t < g.Indices.size(); t += 3) {
        const auto& a = g.Vertices[g.Indices[t]];
        const auto& b = g.Vertices[g.Indices[t + 1]];
        const auto& c = g.Vertices[g.Indices[t + 2]];
        const auto n = Cross(a.Position, b.Position, c.Position);
        const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        // Near-zero cross products come from slivers with no reliable direction, so their vertex
        // normals are not checked.
        if (length > 1e-9) {
            for (const auto* v : {&a, &b, &c}) {
                // Dividing by the face normal's length gives the cosine between it and a unit
                // vertex normal, which must be positive at all three corners.
                EXPECT_GT((n[0] * v->Normal[0] + n[1] * v->Normal[1] + n[2] * v->Normal[2]) / length, 0.0)
                    << "triangle " << t / 3;
            }
        }
        // Adds a·(b×c)/6, the signed volume of the tetrahedron from the origin to the triangle;
        // over a closed mesh the origin cancels and the sum is the enclosed volume.
        volume += (a.Position[0] * (b.Position[1] * c.Position[2] - b.Position[2] * c.Position[1]) -
                   a.Position[1] * (b.Position[0] * c.Position[2] - b.Position[2] * c.Position[0]) +
                   a.Position[2] * (b.Position[0] * c.Position[1] - b.Position[1] * c.Position[0])) /
                  6;
    }
    // The cross products point outwards, so the enclosed volume comes out positive.
    EXPECT_GT(volume, 0.0);
    for (const auto& v : g.Vertices)
        EXPECT_NEAR(v.Normal[0] * v.Normal[0] + v.Normal[1] * v.Normal[1] + v.Normal[2] * v.Normal[2], 1.0,
                    1e-5);
}

TEST(TextMesh, BoundsAreInEmUnitsAndExtrudedTowardsNegativeZ) {
    const Geometry g = Build("bird", 0.001f, 0.5f);
    float lo[3] = {1e9f, 1e9f, 1e9f}, hi[3] = {-1e9f, -1e9f, -1e9f};
    for (const auto& v : g.Vertices)
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::min(lo[k], v.Position[k]);
            hi[k] = std::max(hi[k], v.Position[k]);
        }
    // With extrusion 0.5 one cap lies at z = 0 and the other at z = −0.5.
    EXPECT_FLOAT_EQ(hi[2], 0.0f);
    EXPECT_FLOAT_EQ(lo[2], -0.5f);
    EXPECT_GT(lo[1], -0.05f); // no descenders in "bird": the glyphs stand on the baseline
    EXPECT_GT(hi[1], 0.6f);   // ascenders of b and d reach most of the em
    EXPECT_LT(hi[1], 1.0f);
    float advance = 0;
    for (const auto& glyph : g.Glyphs)
        advance += glyph.CellIncX;
    ASSERT_EQ(g.Glyphs.size(), 4u);
    EXPECT_GE(lo[0], -0.05f);
    EXPECT_LE(hi[0], advance);
    EXPECT_GT(advance, 1.5f); // four letters of about half an em each
    EXPECT_LT(advance, 3.5f);
}

TEST(TextMesh, HolesOfOAreLeftOpen) {
    const Geometry g = Build("o");
    float lo[2] = {1e9f, 1e9f}, hi[2] = {-1e9f, -1e9f};
    for (const auto& v : g.Vertices)
        for (int k = 0; k < 2; ++k) {
            lo[k] = std::min(lo[k], v.Position[k]);
            hi[k] = std::max(hi[k], v.Position[k]);
        }
    const float centre[2] = {(lo[0] + hi[0]) / 2, (lo[1] + hi[1]) / 2};
    // A point 0.01 in from the leftmost x at centre height lies on the ring's stroke, while the
    // centre lies in the hole.
    const float ring[2] = {lo[0] + 0.01f, centre[1]}; // inside the stroke of the ring
    auto covered = [&](const float p[2]) {
        for (std::size_t t = 0; t < g.Indices.size(); t += 3) {
            const auto* a = g.Vertices[g.Indices[t]].Position;
            const auto* b = g.Vertices[g.Indices[t + 1]].Position;
            const auto* c = g.Vertices[g.Indices[t + 2]].Position;
            // Only triangles with all three corners exactly at z = 0 count, so walls and the other
            // cap are skipped.
            if (a[2] != 0 || b[2] != 0 || c[2] != 0) continue; // the cap at z = 0 only
            auto side = [&](const float* u, const float* v) {
                return (v[0] - u[0]) * (p[1] - u[1]) - (v[1] - u[1]) * (p[0] - u[0]);
            };
            const float s1 = side(a, b), s2 = side(b, c), s3 = side(c, a);
            // Inside, the three edge functions agree in sign for either winding; a zero counts as
            // inside, so a point on an edge is covered.
            if ((s1 >= 0 && s2 >= 0 && s3 >= 0) || (s1 <= 0 && s2 <= 0 && s3 <= 0)) return true;
        }
        return false;
    };
    EXPECT_FALSE(covered(centre));
    EXPECT_TRUE(covered(ring));
}

TEST(TextMesh, SmallerDeviationGivesFinerCurvesAndZeroMeansOneDesignUnit) {
    // A larger deviation flattens curves with fewer points, so 0.05 must give fewer vertices than
    // 0.001, while 0 must give at least as many and stay bounded.
    const std::size_t coarse = Build("o", 0.05f).Vertices.size();
    const std::size_t fine = Build("o", 0.001f).Vertices.size();
    const std::size_t designUnit = Build("o", 0.0f).Vertices.size();
    EXPECT_LT(coarse, fine);
    EXPECT_LE(fine, designUnit);
    EXPECT_LT(designUnit, 100000u);
}

TEST(TextMesh, SpacesAdvanceWithoutGeometry) {
    const Geometry g = Build(" ");
    EXPECT_TRUE(g.Indices.empty());
    ASSERT_EQ(g.Glyphs.size(), 1u);
    EXPECT_GT(g.Glyphs[0].CellIncX, 0.0f);
}

// The outline walk and measure are what the web build has in place of FreeType's: for every
// Latin-1 glyph of the show's face they must give FreeType's own segments, box and fill side,
// so the text mesh is the same in both builds.
struct Segment {
    char Kind;
    std::array<long, 6> Coords;
    // Unused coordinates are zero from aggregate initialisation, so the defaulted equality also
    // compares those trailing zeros.
    bool operator==(const Segment&) const = default;
};

// Records the library's walk in the same Segment form that FreeTypeSegments builds, so the two
// lists compare with ==.
struct Recorder final : d3dx::OutlineWalker {
    std::vector<Segment> Segments;
    void MoveTo(d3dx::OutlineVector to) override { Segments.push_back({'M', {to.X, to.Y}}); }
    void LineTo(d3dx::OutlineVector to) override { Segments.push_back({'L', {to.X, to.Y}}); }
    void ConicTo(d3dx::OutlineVector c, d3dx::OutlineVector to) override {
        Segments.push_back({'Q', {c.X, c.Y, to.X, to.Y}});
    }
    void CubicTo(d3dx::OutlineVector c1, d3dx::OutlineVector c2, d3dx::OutlineVector to) override {
        Segments.push_back({'C', {c1.X, c1.Y, c2.X, c2.Y, to.X, to.Y}});
    }
};

std::vector<Segment> FreeTypeSegments(FT_Outline& outline) {
    std::vector<Segment> segments;
    // Zero-initialising the table leaves shift and delta at 0, so FreeType passes coordinates
    // through unscaled, matching the walker's raw values.
    FT_Outline_Funcs funcs{};
    // Captureless lambdas convert to the plain function pointers FreeType expects; user is the
    // segments vector, and returning 0 continues the decomposition.
    funcs.move_to = [](const FT_Vector* to, void* user) {
        static_cast<std::vector<Segment>*>(user)->push_back({'M', {to->x, to->y}});
        return 0;
    };
    funcs.line_to = [](const FT_Vector* to, void* user) {
        static_cast<std::vector<Segment>*>(user)->push_back({'L', {to->x, to->y}});
        return 0;
    };
    funcs.conic_to = [](const FT_Vector* c, const FT_Vector* to, void* user) {
        static_cast<std::vector<Segment>*>(user)->push_back({'Q', {c->x, c->y, to->x, to->y}});
        return 0;
    };
    funcs.cubic_to = [](const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
        static_cast<std::vector<Segment>*>(user)->push_back(
            {'C', {c1->x, c1->y, c2->x, c2->y, to->x, to->y}});
        return 0;
    };
    EXPECT_EQ(FT_Outline_Decompose(&outline, &funcs, &segments), 0);
    return segments;
}

TEST(TextMesh, OutlineWalkAndMeasureAreFreeTypes) {
    const auto font = d3dx::FontFace::Open({"Currier New", 0, false});
    ASSERT_NE(font, nullptr);
    int glyphs = 0;
    for (unsigned code = 32; code < 256; ++code) {
        d3dx::GlyphOutline outline;
        // Unloadable codes are skipped; the count checked at the end stops this passing on a face
        // that loads almost nothing.
        if (!font->LoadOutline(code, outline)) continue;
        Recorder walked;
        ASSERT_TRUE(d3dx::WalkOutline(outline, walked)) << code;
        // Reads the face's current glyph slot, so it is compared right after LoadOutline for the
        // same code.
        EXPECT_EQ(walked.Segments, FreeTypeSegments(font->Face()->glyph->outline)) << code;
        d3dx::GlyphOutline measured = outline;
        d3dx::MeasureOutline(measured);
        EXPECT_EQ(measured.Width, outline.Width) << code;
        EXPECT_EQ(measured.Height, outline.Height) << code;
        EXPECT_EQ(measured.BearingX, outline.BearingX) << code;
        EXPECT_EQ(measured.BearingY, outline.BearingY) << code;
        if (!outline.ContourEnds.empty()) {
            EXPECT_EQ(measured.FillOnRight, outline.FillOnRight) << code;
        }
        ++glyphs;
    }
    EXPECT_GT(glyphs, 150);
}

} // namespace
