// What the adapter can do: the capabilities of a Direct3D 9 HAL device with vertex and pixel
// shader 2.0 and two-sided stencil, texture limits and depth formats read from OpenGL.
#pragma once

#include "d3d9/d3d9.h"

#include <string>
#include <vector>

namespace d3d9 {

struct AdapterInfo {
    D3DCAPS9 Caps{};
    std::vector<D3DFORMAT> DepthFormats; // the depth formats a framebuffer can really use
    std::string Renderer, Vendor;        // GL_RENDERER and GL_VENDOR
};

// Answers from a short-lived surfaceless context of its own, so that capabilities and formats
// are known before any window or device exists. False (with the reason) without GL 3.3.
bool ProbeAdapter(AdapterInfo& info, std::string& error);

D3DCAPS9 BuildCaps(int maxTextureSize);

} // namespace d3d9
