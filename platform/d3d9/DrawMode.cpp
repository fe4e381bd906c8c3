/*
 * Keeps one draw mode for the whole program, Full until SetDrawMode changes it.
 */
#include "d3d9/DrawMode.h"

namespace platform {
namespace {
DrawMode Current = DrawMode::Full;
}

void SetDrawMode(DrawMode mode) {
    Current = mode;
}

DrawMode GetDrawMode() {
    return Current;
}

} // namespace platform
