// The caps' triangulation by GLU's tessellator.
#include "d3dx/CapTessellator.h"

#include <GL/glu.h>

#include <array>
#include <deque>

namespace d3dx {

namespace {

// GLU's tessellator, driven for one glyph's contours at a time. Its output triangles index the
// glyph's points; points it has to add where contours cross are appended to the same list.
struct CapTessellator {
    struct TessVertex {
        std::array<GLdouble, 3> Coords;
        std::uint32_t Index;
    };
    std::vector<CapPoint>* Points = nullptr;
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

    bool Run(const std::vector<std::vector<CapPoint>>& contours, std::vector<CapPoint>& points,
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
                const CapPoint& p = contours[c][i];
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

} // namespace

bool TessellateCaps(const std::vector<std::vector<CapPoint>>& contours, std::vector<CapPoint>& points,
                    std::vector<std::uint32_t>& triangles) {
    std::vector<std::uint32_t> starts;
    std::uint32_t next = 0;
    for (const auto& contour : contours) {
        starts.push_back(next);
        next += static_cast<std::uint32_t>(contour.size());
    }
    CapTessellator tessellator;
    if (!tessellator.Run(contours, points, starts)) return false;
    triangles = std::move(tessellator.Triangles);
    return true;
}

} // namespace d3dx
