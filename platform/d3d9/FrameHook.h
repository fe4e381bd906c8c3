// Where presented frames go besides the window: the capture mode's frame sink and the tests
// install a hook that receives every presented back buffer.
#pragma once

#include "d3d9/d3d9.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace platform {

// Pixels: Height rows of Width × 4 bytes (R, G, B, A), the top row first, as the picture
// appears on screen (alpha 255 unless the back buffer has an alpha channel). The data is valid
// only during the call. A draw-less device (DrawMode.h) still calls the hook at every Present,
// with null Pixels: a frame was run, but there is no picture of it.
using FrameHook = std::function<void(int Width, int Height, const std::uint8_t* Pixels)>;

// Installs the hook (an empty function removes it). Present reads the back buffer back only
// while a hook is installed.
void SetFrameHook(FrameHook Hook);

// Reads a surface (the back buffer or a render-target level) as top-down RGBA rows. Empty if
// the surface cannot be read.
std::vector<std::uint8_t> ReadSurfacePixels(IDirect3DSurface9* Surface);

// Reads the stencil values of the device's depth/stencil buffer, top-down, one byte a pixel.
std::vector<std::uint8_t> ReadStencilBuffer(IDirect3DDevice9* Device);

// For the device: whether a hook is installed, and the call that hands it a frame.
bool HasFrameHook();
void CallFrameHook(int Width, int Height, const std::uint8_t* Pixels);

} // namespace platform
