// Stencil values read through colour, for OpenGL ES, whose glReadPixels reads no stencil.
#pragma once

#include <cstdint>
#include <vector>

namespace d3d9 {

// The stencil values of the depth-stencil renderbuffer, width × height, bottom row first as
// glReadPixels gives them. Each of the eight bits is drawn where the stencil has it, as its
// value added into a scratch colour buffer that shares the renderbuffer; the colour read back
// is the stencil. Keeps the bound program, vertex array and framebuffers; changes the fixed
// state (blend, depth, stencil, scissor, cull, colour mask, viewport), which the caller's
// pipeline must take as unknown.
std::vector<std::uint8_t> ReadStencilThroughColour(std::uint32_t depthStencil, int width, int height);

} // namespace d3d9
