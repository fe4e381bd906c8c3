// The caps of a 3D text triangulated, one glyph at a time: GLU's tessellator natively
// (CapTessellator.cpp), the same algorithm through the page's bridge in the web build.
#pragma once

#include <cstdint>
#include <vector>

namespace d3dx {

struct CapPoint {
    double X = 0, Y = 0;
    bool operator==(const CapPoint&) const = default;
};

// Fills by the non-zero winding rule (TrueType's), with the normal fixed at +z, into separate
// triangles only. `points` holds the contours' points, contour after contour; the triangles
// index it, and points the tessellator has to add where contours cross are appended to it in
// the order it makes them. False when the tessellator fails.
bool TessellateCaps(const std::vector<std::vector<CapPoint>>& contours, std::vector<CapPoint>& points,
                    std::vector<std::uint32_t>& triangles);

} // namespace d3dx
