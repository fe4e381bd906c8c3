// The caps' triangulation through the page's bridge (QuenBridge.tessellate: GLU's tessellator
// ported to JavaScript, driven as natively).
#include "d3dx/CapTessellator.h"

#include <emscripten.h>

#include <cstdlib>
#include <memory>

namespace {

// The JavaScript below is not C++.
// clang-format off
// The contours come as their point counts and the points' x, y doubles. Returns a malloc'ed
// block: the number of added points and of triangle indices (two 32-bit numbers), the added
// points' x, y doubles, then the indices; 0 when the tessellator fails.
EM_JS(std::uint32_t*, quen_tessellate, (const std::uint32_t* counts, int contourCount, const double* coords),
      {
          const contours = [];
          let at = coords >> 3;
          for (let c = 0; c < contourCount; ++c) {
              const contour = [];
              for (let i = 0, n = HEAPU32[(counts >> 2) + c]; i < n; ++i, at += 2)
                  contour.push({x : HEAPF64[at], y : HEAPF64[at + 1]});
              contours.push(contour);
          }
          let result;
          try {
              result = globalThis.QuenBridge.tessellate(contours, 'nonzero');
          } catch (error) {
              return 0;
          }
          const added = result.added, triangles = result.triangles;
          const block = _malloc(8 + added.length * 16 + triangles.length * 4);
          if (!block) return 0;
          HEAPU32[block >> 2] = added.length;
          HEAPU32[(block >> 2) + 1] = triangles.length;
          for (let i = 0; i < added.length; ++i) {
              HEAPF64[(block >> 3) + 1 + i * 2] = added[i].x;
              HEAPF64[(block >> 3) + 2 + i * 2] = added[i].y;
          }
          HEAPU32.set(triangles, (block + 8 + added.length * 16) >> 2);
          return block;
      });
// clang-format on

} // namespace

namespace d3dx {

bool TessellateCaps(const std::vector<std::vector<CapPoint>>& contours, std::vector<CapPoint>& points,
                    std::vector<std::uint32_t>& triangles) {
    std::vector<std::uint32_t> counts;
    std::vector<double> coords;
    for (const auto& contour : contours) {
        counts.push_back(static_cast<std::uint32_t>(contour.size()));
        for (const CapPoint& p : contour) {
            coords.push_back(p.X);
            coords.push_back(p.Y);
        }
    }
    const std::unique_ptr<std::uint32_t, decltype(&std::free)> block(
        quen_tessellate(counts.data(), static_cast<int>(counts.size()), coords.data()), &std::free);
    if (!block) return false;
    const std::uint32_t added = block.get()[0], indices = block.get()[1];
    const auto* addedCoords = reinterpret_cast<const double*>(block.get() + 2);
    for (std::uint32_t i = 0; i < added; ++i)
        points.push_back({addedCoords[i * 2], addedCoords[i * 2 + 1]});
    const auto* first = reinterpret_cast<const std::uint32_t*>(addedCoords + std::size_t(added) * 2);
    triangles.assign(first, first + indices);
    if (triangles.size() % 3 != 0) return false;
    for (const std::uint32_t index : triangles)
        if (index >= points.size()) return false;
    return true;
}

} // namespace d3dx
