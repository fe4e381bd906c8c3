// Outline walking and flattening, the caps from the tessellator, and the side walls.
#include "d3dx/TextMeshGeometry.h"

#include "d3dx/CapTessellator.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace d3dx {

namespace {

using Point = CapPoint;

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

struct Flattener final : OutlineWalker {
    std::vector<Contour> Contours;
    double Scale = 1; // font units to em
    double OffsetX = 0;
    double Deviation = 0.001;
    Point Current;

    Point ToEm(OutlineVector v) const { return {OffsetX + v.X * Scale, v.Y * Scale}; }

    void Add(const Point& p) {
        if (Contours.empty()) Contours.emplace_back();
        Contours.back().push_back(p);
        Current = p;
    }

    void MoveTo(OutlineVector to) override {
        Contours.emplace_back();
        Add(ToEm(to));
    }
    void LineTo(OutlineVector to) override { Add(ToEm(to)); }
    void ConicTo(OutlineVector control, OutlineVector to) override {
        const Point p0 = Current, p1 = ToEm(control), p2 = ToEm(to);
        // B''(t) = 2 (p0 − 2 p1 + p2)
        const double bound = 2 * Length(p0.X - 2 * p1.X + p2.X, p0.Y - 2 * p1.Y + p2.Y);
        const int pieces = PiecesFor(bound, Deviation);
        for (int i = 1; i <= pieces; ++i) {
            const double t = double(i) / pieces, s = 1 - t;
            Add(i == pieces ? p2
                            : Point{s * s * p0.X + 2 * s * t * p1.X + t * t * p2.X,
                                    s * s * p0.Y + 2 * s * t * p1.Y + t * t * p2.Y});
        }
    }
    void CubicTo(OutlineVector control1, OutlineVector control2, OutlineVector to) override {
        const Point p0 = Current, p1 = ToEm(control1), p2 = ToEm(control2), p3 = ToEm(to);
        // |B''(t)| ≤ 6 max(|p0 − 2 p1 + p2|, |p1 − 2 p2 + p3|)
        const double bound = 6 * std::max(Length(p0.X - 2 * p1.X + p2.X, p0.Y - 2 * p1.Y + p2.Y),
                                          Length(p1.X - 2 * p2.X + p3.X, p1.Y - 2 * p2.Y + p3.Y));
        const int pieces = PiecesFor(bound, Deviation);
        for (int i = 1; i <= pieces; ++i) {
            const double t = double(i) / pieces, s = 1 - t;
            const double a = s * s * s, b = 3 * s * s * t, c = 3 * s * t * t, d = t * t * t;
            Add(i == pieces ? p3
                            : Point{a * p0.X + b * p1.X + c * p2.X + d * p3.X,
                                    a * p0.Y + b * p1.Y + c * p2.Y + d * p3.Y});
        }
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

void MeasureOutline(GlyphOutline& outline) {
    outline.Width = outline.Height = outline.BearingX = outline.BearingY = 0;
    outline.FillOnRight = false;
    if (outline.Points.empty()) return;
    long xMin = outline.Points[0].X, xMax = xMin, yMin = outline.Points[0].Y, yMax = yMin;
    for (const OutlinePoint& p : outline.Points) {
        xMin = std::min(xMin, p.X);
        xMax = std::max(xMax, p.X);
        yMin = std::min(yMin, p.Y);
        yMax = std::max(yMax, p.Y);
    }
    outline.Width = xMax - xMin;
    outline.Height = yMax - yMin;
    outline.BearingX = xMin;
    outline.BearingY = yMax;
    if (xMin == xMax || yMin == yMax) return;
    long long area = 0;
    int first = 0;
    for (const int last : outline.ContourEnds) {
        if (last < first || last >= int(outline.Points.size())) break;
        const OutlinePoint* previous = &outline.Points[std::size_t(last)];
        for (int i = first; i <= last; ++i) {
            const OutlinePoint& current = outline.Points[std::size_t(i)];
            area += (long long)(current.Y - previous->Y) * (current.X + previous->X);
            previous = &current;
        }
        first = last + 1;
    }
    outline.FillOnRight = area < 0;
}

bool WalkOutline(const GlyphOutline& outline, OutlineWalker& walker) {
    const auto& points = outline.Points;
    const auto at = [&](int i) { return OutlineVector{points[std::size_t(i)].X, points[std::size_t(i)].Y}; };
    const auto kind = [&](int i) { return points[std::size_t(i)].Kind; };
    const auto middle = [](OutlineVector a, OutlineVector b) {
        return OutlineVector{(a.X + b.X) / 2, (a.Y + b.Y) / 2};
    };
    int first = 0;
    for (const int last : outline.ContourEnds) {
        if (last < first || last >= int(points.size())) return false;
        if (kind(first) == OutlinePointKind::Cubic) return false;
        OutlineVector start = at(first);
        int index = first;
        int limit = last;
        if (kind(first) == OutlinePointKind::Conic) {
            // Start at the last point if it is on the curve, else midway between first and last.
            if (kind(last) == OutlinePointKind::On) {
                start = at(last);
                --limit;
            } else {
                start = middle(start, at(last));
            }
            --index; // the first point is read again below, as a control point
        }
        walker.MoveTo(start);
        bool closed = false;
        while (index < limit && !closed) {
            ++index;
            switch (kind(index)) {
            case OutlinePointKind::On:
                walker.LineTo(at(index));
                break;
            case OutlinePointKind::Conic: {
                OutlineVector control = at(index);
                for (;;) {
                    if (index >= limit) {
                        walker.ConicTo(control, start);
                        closed = true;
                        break;
                    }
                    ++index;
                    const OutlineVector next = at(index);
                    if (kind(index) == OutlinePointKind::On) {
                        walker.ConicTo(control, next);
                        break;
                    }
                    if (kind(index) != OutlinePointKind::Conic) return false;
                    walker.ConicTo(control, middle(control, next));
                    control = next;
                }
                break;
            }
            case OutlinePointKind::Cubic: {
                if (index + 1 > limit || kind(index + 1) != OutlinePointKind::Cubic) return false;
                const OutlineVector control1 = at(index), control2 = at(index + 1);
                index += 2;
                if (index <= limit) {
                    walker.CubicTo(control1, control2, at(index));
                } else {
                    walker.CubicTo(control1, control2, start);
                    closed = true;
                }
                break;
            }
            }
        }
        if (!closed) walker.LineTo(start);
        first = last + 1;
    }
    return true;
}

bool BuildTextMeshGeometry(FontFace& face, const std::string& text, float deviation, float extrusion,
                           TextMeshGeometry& geometry) {
    geometry = TextMeshGeometry{};
    if (face.UnitsPerEm() == 0) return false;
    const double scale = 1.0 / face.UnitsPerEm();
    MeshWriter writer{geometry};
    double penX = 0;

    for (const char ch : text) {
        // The text is in the ANSI code page; its first 256 code points are Latin-1's.
        const unsigned code = static_cast<unsigned char>(ch);
        GlyphPlacement placement;
        GlyphOutline outline;
        if (!face.LoadOutline(code, outline)) {
            geometry.Glyphs.push_back(placement);
            continue;
        }
        placement.CellIncX = float(outline.Advance * scale);
        placement.BlackBoxX = float(outline.Width * scale);
        placement.BlackBoxY = float(outline.Height * scale);
        placement.OriginX = float(outline.BearingX * scale);
        placement.OriginY = float(outline.BearingY * scale);
        geometry.Glyphs.push_back(placement);

        if (!outline.ContourEnds.empty()) {
            Flattener flattener;
            flattener.Scale = scale;
            flattener.OffsetX = penX;
            flattener.Deviation = deviation > 0 ? double(deviation) : scale;
            if (WalkOutline(outline, flattener)) {
                CleanContours(flattener.Contours);
                std::vector<Point> points;
                for (const Contour& contour : flattener.Contours)
                    points.insert(points.end(), contour.begin(), contour.end());
                std::vector<std::uint32_t> triangles;
                if (!points.empty() && TessellateCaps(flattener.Contours, points, triangles)) {
                    AddCaps(writer, points, triangles, extrusion);
                    AddWalls(writer, flattener.Contours, outline.FillOnRight, extrusion);
                }
            }
        }
        penX += outline.Advance * scale;
    }
    return true;
}

} // namespace d3dx
