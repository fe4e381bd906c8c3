// Whether the device puts pixels anywhere. A draw-less device answers every call as a drawing
// one does: state is kept and answered, resources are made, locked and filled, render targets
// are switched, draws and clears are checked. Only the pixel work is left out: draws and clears
// rasterise nothing, and Present neither copies the back buffer to the window nor reads it
// back. The show's own code cannot tell, so a stretch of the show run draw-less leaves every
// state, counter and random draw as a drawn run would, at the cost of that code alone.
#pragma once

namespace platform {

enum class DrawMode {
    Full,     // every draw, clear and Present does its pixel work
    Drawless, // the calls run, the pixels stay as they were
};

// Takes effect from the next call of any device; switch between frames (after a Present).
void SetDrawMode(DrawMode mode);
DrawMode GetDrawMode();

} // namespace platform
