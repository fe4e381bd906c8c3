// Outline flattening, cap triangulation with GLU's tessellator, and the side walls.
#include "d3dx/TextMeshGeometry.h"

#include FT_OUTLINE_H
#include <GL/glu.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>

namespace d3dx {

namespace {

struct Point {
    double X = 0, Y = 0;
    bool operator==(const Point&) const = default;
};

using Contour = std::vector<Point>;

// Curves are cut into uniform pieces, as many as it takes for the chord to stay within the
// deviation of the curve: a piece of parameter length h deviates at most |B''| h² / 8. The count
// is capped so that a tiny deviation cannot make the mesh unbounded.
constexpr int MaxPiecesPerCurve = 256;

int PiecesFor(double secondDerivativeBound, double deviation) {
    const double pieces = std::ceil(std::sqrt(secondDerivativeBound / (8.0 * deviation)));
    if (!(pieces >= 1.0)) return 1; // a straight "curve" (or no number at all)
    return static_cast<int>(std::min(pieces, double(MaxPiecesPerCurve)));
}

double Length(double x, double y) {
    return std::sqrt(x * x + y * y);
}

struct Flattener {
    std::vector<Contour> Contours;
    double Scale = 1; // font units to em
    double OffsetX = 0;
    double Deviation = 0.001;
    Point Current;

    Point ToEm(const FT_Vector* v) const { return {OffsetX + v->x * Scale, v->y * Scale}; }

    void Add(const Point& p) {
        if (Contours.empty()) Contours.emplace_back();
        Contours.back().push_back(p);
        Current = p;
    }

    static int MoveTo(const FT_Vector* to, void* user) {
        auto& self = *static_cast<Flattener*>(user);
        self.Contours.emplace_back();
        self.Add(self.ToEm(to));
        return 0;
    }
    static int LineTo(const FT_Vector* to, void* user) {
        auto& self = *static_cast<Flattener*>(user);
        self.Add(self.ToEm(to));
        return 0;
    }
    static int ConicTo(const FT_Vector* control, const FT_Vector* to, void* user) {
        auto& self = *static_cast<Flattener*>(user);
        const Point p0 = self.Current, p1 = self.ToEm(control), p2 = self.ToEm(to);
        // B''(t) = 2 (p0 − 2 p1 + p2)
        const double bound = 2 * Length(p0.X - 2 * p1.X + p2.X, p0.Y - 2 * p1.Y + p2.Y);
        const int pieces = PiecesFor(bound, self.Deviation);
        for (int i = 1; i <= pieces; ++i) {
            const double t = double(i) / pieces, s = 1 - t;
            self.Add(i == pieces ? p2
                                 : Point{s * s * p0.X + 2 * s * t * p1.X + t * t * p2.X,
                                         s * s * p0.Y + 2 * s * t * p1.Y + t * t * p2.Y});
        }
        return 0;
    }
    static int CubicTo(const FT_Vector* control1, const FT_Vector* control2, const FT_Vector* to,
                       void* user) {
        auto& self = *static_cast<Flattener*>(user);
        const Point p0 = self.Current, p1 = self.ToEm(control1), p2 = self.ToEm(control2), p3 = self.ToEm(to);
        // |B''(t)| ≤ 6 max(|p0 − 2 p1 + p2|, |p1 − 2 p2 + p3|)
        const double bound = 6 * std::max(Length(p0.X - 2 * p1.X + p2.X, p0.Y - 2 * p1.Y + p2.Y),
                                          Length(p1.X - 2 * p2.X + p3.X, p1.Y - 2 * p2.Y + p3.Y));
        const int pieces = PiecesFor(bound, self.Deviation);
        for (int i = 1; i <= pieces; ++i) {
            const double t = double(i) / pieces, s = 1 - t;
            const double a = s * s * s, b = 3 * s * s * t, c = 3 * s * t * t, d = t * t * t;
            self.Add(i == pieces ? p3
                                 : Point{a * p0.X + b * p1.X + c * p2.X + d * p3.X,
                                         a * p0.Y + b * p1.Y + c * p2.Y + d * p3.Y});
        }
        return 0;
    }
};

// Drops repeated points and the closing point that repeats the first; contours left with fewer
// than three points enclose nothing.
void CleanContours(std::vector<Contour>& contours) {
    for (Contour& contour : contours) {
        contour.erase(std::unique(contour.begin(), contour.end()), contour.end());
        while (contour.size() > 1 && contour.front() == contour.back())
            contour.pop_back();
    }
    std::erase_if(contours, [](const Contour& c) { return c.size() < 3; });
}

// GLU's tessellator, driven for one glyph's contours at a time. Its output triangles index the
// glyph's points; points it has to add where contours cross are appended to the same list.
struct CapTessellator {
    struct TessVertex {
        std::array<GLdouble, 3> Coords;
        std::uint32_t Index;
    };
    std::vector<Point>* Points = nullptr;
    std::deque<TessVertex> Storage; // GLU keeps pointers into it until the end of the polygon
    std::vector<std::uint32_t> Triangles;
    bool Failed = false;

    static void GLAPIENTRY OnVertex(void* vertex, void* user) {
        static_cast<CapTessellator*>(user)->Triangles.push_back(static_cast<TessVertex*>(vertex)->Index);
    }
    static void GLAPIENTRY OnCombine(GLdouble coords[3], void* [4], GLfloat[4], void** out, void* user) {
        auto& self = *static_cast<CapTessellator*>(user);
        const auto index = static_cast<std::uint32_t>(self.Points->size());
        self.Points->push_back({coords[0], coords[1]});
        self.Storage.push_back({{coords[0], coords[1], 0}, index});
        *out = &self.Storage.back();
    }
    // Its presence makes GLU hand out separate triangles only (no fans or strips).
    static void GLAPIENTRY OnEdgeFlag(GLboolean, void*) {}
    static void GLAPIENTRY OnError(GLenum, void* user) { static_cast<CapTessellator*>(user)->Failed = true; }

    bool Run(const std::vector<Contour>& contours, std::vector<Point>& points,
             const std::vector<std::uint32_t>& contourStarts) {
        Points = &points;
        GLUtesselator* tess = gluNewTess();
        if (!tess) return false;
        gluTessCallback(tess, GLU_TESS_VERTEX_DATA, reinterpret_cast<_GLUfuncptr>(&OnVertex));
        gluTessCallback(tess, GLU_TESS_COMBINE_DATA, reinterpret_cast<_GLUfuncptr>(&OnCombine));
        gluTessCallback(tess, GLU_TESS_EDGE_FLAG_DATA, reinterpret_cast<_GLUfuncptr>(&OnEdgeFlag));
        gluTessCallback(tess, GLU_TESS_ERROR_DATA, reinterpret_cast<_GLUfuncptr>(&OnError));
        // TrueType fills by the non-zero winding rule.
        gluTessProperty(tess, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_NONZERO);
        gluTessNormal(tess, 0, 0, 1);
        gluTessBeginPolygon(tess, this);
        for (std::size_t c = 0; c < contours.size(); ++c) {
            gluTessBeginContour(tess);
            for (std::size_t i = 0; i < contours[c].size(); ++i) {
                const Point& p = contours[c][i];
                Storage.push_back({{p.X, p.Y, 0}, static_cast<std::uint32_t>(contourStarts[c] + i)});
                gluTessVertex(tess, Storage.back().Coords.data(), &Storage.back());
            }
            gluTessEndContour(tess);
        }
        gluTessEndPolygon(tess);
        gluDeleteTess(tess);
        if (Triangles.size() % 3 != 0) Failed = true;
        return !Failed;
    }
};

struct MeshWriter {
    TextMeshGeometry& Out;

    std::uint32_t AddVertex(double x, double y, double z, double nx, double ny, double nz) {
        Out.Vertices.push_back({{float(x), float(y), float(z)}, {float(nx), float(ny), float(nz)}});
        return static_cast<std::uint32_t>(Out.Vertices.size() - 1);
    }
    // Orders a triangle so that (b − a) × (c − a) points along the wanted outward direction.
    void AddTriangle(std::uint32_t a, std::uint32_t b, std::uint32_t c, const double outward[3]) {
        const float* pa = Out.Vertices[a].Position;
        const float* pb = Out.Vertices[b].Position;
        const float* pc = Out.Vertices[c].Position;
        const double u[3] = {pb[0] - pa[0], pb[1] - pa[1], pb[2] - pa[2]};
        const double v[3] = {pc[0] - pa[0], pc[1] - pa[1], pc[2] - pa[2]};
        const double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
        const bool flip = n[0] * outward[0] + n[1] * outward[1] + n[2] * outward[2] < 0;
        Out.Indices.insert(Out.Indices.end(), {a, flip ? c : b, flip ? b : c});
    }
};

// GLU hands out every triangle of a polygon with the same winding, including the zero-area ones
// it makes along straight runs of collinear points; so the winding is decided once per glyph
// from the total area, never per triangle, or those slivers would come out inconsistent.
void AddCaps(MeshWriter& writer, const std::vector<Point>& points,
             const std::vector<std::uint32_t>& triangles, double extrusion) {
    double twiceArea = 0;
    for (std::size_t t = 0; t + 2 < triangles.size(); t += 3) {
        const Point& a = points[triangles[t]];
        const Point& b = points[triangles[t + 1]];
        const Point& c = points[triangles[t + 2]];
        twiceArea += (b.X - a.X) * (c.Y - a.Y) - (b.Y - a.Y) * (c.X - a.X);
    }
    const bool counterClockwise = twiceArea > 0; // seen from +z, with y up
    for (const double z : {0.0, -extrusion}) {
        const bool front = z == 0.0; // faces +z
        const double normalZ = front ? 1.0 : -1.0;
        const auto base = static_cast<std::uint32_t>(writer.Out.Vertices.size());
        for (const Point& p : points)
            writer.AddVertex(p.X, p.Y, z, 0, 0, normalZ);
        // A cross product along +z is a counter-clockwise turn seen from +z.
        const bool keep = counterClockwise == front;
        for (std::size_t t = 0; t + 2 < triangles.size(); t += 3) {
            const std::uint32_t a = base + triangles[t], b = base + triangles[t + 1],
                                c = base + triangles[t + 2];
            writer.Out.Indices.insert(writer.Out.Indices.end(), {a, keep ? b : c, keep ? c : b});
        }
    }
}

// Side walls: one quad per contour edge. A wall's normal is the edge's outward normal, blended
// with the neighbouring edge's at shared corners where the outline turns gently (a flattened
// curve), so curved sides light smoothly and sharp corners stay sharp.
void AddWalls(MeshWriter& writer, const std::vector<Contour>& contours, bool fillOnRight, double extrusion) {
    constexpr double SmoothCosine = 0.7071; // corners under 45 degrees are smoothed
    for (const Contour& contour : contours) {
        const std::size_t n = contour.size();
        std::vector<std::array<double, 2>> normals(n);
        for (std::size_t i = 0; i < n; ++i) {
            const Point& p = contour[i];
            const Point& q = contour[(i + 1) % n];
            const double dx = q.X - p.X, dy = q.Y - p.Y, length = Length(dx, dy);
            // Outwards is the side that is not filled.
            normals[i] = fillOnRight ? std::array<double, 2>{-dy / length, dx / length}
                                     : std::array<double, 2>{dy / length, -dx / length};
        }
        auto blended = [&](std::size_t edge, std::size_t neighbour) {
            const auto& a = normals[edge];
            const auto& b = normals[neighbour];
            if (a[0] * b[0] + a[1] * b[1] < SmoothCosine) return a;
            const double x = a[0] + b[0], y = a[1] + b[1], length = Length(x, y);
            return std::array<double, 2>{x / length, y / length};
        };
        for (std::size_t i = 0; i < n; ++i) {
            const Point& p = contour[i];
            const Point& q = contour[(i + 1) % n];
            const auto np = blended(i, (i + n - 1) % n);
            const auto nq = blended(i, (i + 1) % n);
            const std::uint32_t p0 = writer.AddVertex(p.X, p.Y, 0, np[0], np[1], 0);
            const std::uint32_t q0 = writer.AddVertex(q.X, q.Y, 0, nq[0], nq[1], 0);
            const std::uint32_t p1 = writer.AddVertex(p.X, p.Y, -extrusion, np[0], np[1], 0);
            const std::uint32_t q1 = writer.AddVertex(q.X, q.Y, -extrusion, nq[0], nq[1], 0);
            const double outward[3] = {normals[i][0], normals[i][1], 0};
            writer.AddTriangle(p0, q0, q1, outward);
            writer.AddTriangle(p0, q1, p1, outward);
        }
    }
}

} // namespace

bool BuildTextMeshGeometry(FT_Face face, const std::string& text, float deviation, float extrusion,
                           TextMeshGeometry& geometry) {
    geometry = TextMeshGeometry{};
    if (!face || face->units_per_EM == 0 || !FT_IS_SCALABLE(face)) return false;
    const double scale = 1.0 / face->units_per_EM;
    MeshWriter writer{geometry};
    double penX = 0;

    for (const char ch : text) {
        // The text is in the ANSI code page; its first 256 code points are Latin-1's.
        const FT_ULong code = static_cast<unsigned char>(ch);
        GlyphPlacement placement;
        if (FT_Load_Char(face, code, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) {
            geometry.Glyphs.push_back(placement);
            continue;
        }
        const FT_GlyphSlot slot = face->glyph;
        placement.CellIncX = float(slot->metrics.horiAdvance * scale);
        placement.BlackBoxX = float(slot->metrics.width * scale);
        placement.BlackBoxY = float(slot->metrics.height * scale);
        placement.OriginX = float(slot->metrics.horiBearingX * scale);
        placement.OriginY = float(slot->metrics.horiBearingY * scale);
        geometry.Glyphs.push_back(placement);

        if (slot->format == FT_GLYPH_FORMAT_OUTLINE && slot->outline.n_contours > 0) {
            Flattener flattener;
            flattener.Scale = scale;
            flattener.OffsetX = penX;
            flattener.Deviation = deviation > 0 ? double(deviation) : scale;
            FT_Outline_Funcs funcs{};
            funcs.move_to = &Flattener::MoveTo;
            funcs.line_to = &Flattener::LineTo;
            funcs.conic_to = &Flattener::ConicTo;
            funcs.cubic_to = &Flattener::CubicTo;
            if (FT_Outline_Decompose(&slot->outline, &funcs, &flattener) == 0) {
                CleanContours(flattener.Contours);
                std::vector<Point> points;
                std::vector<std::uint32_t> starts;
                for (const Contour& contour : flattener.Contours) {
                    starts.push_back(static_cast<std::uint32_t>(points.size()));
                    points.insert(points.end(), contour.begin(), contour.end());
                }
                CapTessellator tessellator;
                if (!points.empty() && tessellator.Run(flattener.Contours, points, starts)) {
                    // TrueType outer contours run clockwise (filled on their right); PostScript
                    // outlines run the other way.
                    const bool fillOnRight =
                        FT_Outline_Get_Orientation(&slot->outline) == FT_ORIENTATION_TRUETYPE;
                    AddCaps(writer, points, tessellator.Triangles, extrusion);
                    AddWalls(writer, flattener.Contours, fillOnRight, extrusion);
                }
            }
        }
        penX += slot->metrics.horiAdvance * scale;
    }
    return true;
}

} // namespace d3dx
