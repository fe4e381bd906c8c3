// The OpenGL calls and enums desktop OpenGL 3.3 core has and OpenGL ES 3.0 (WebGL 2) lacks, kept in
// GlDesktop.cpp so that the web build, whose headers do not even declare them, replaces that one
// file (web/GlDesktop.cpp). Call them only when !GlIsEs(); the ES path is in the callers.
#pragma once

#include "d3d9/d3d9types.h"

#include <cstddef>
#include <cstdint>

namespace d3d9::gldesktop {

// Flat shading takes the first vertex of a primitive, as Direct3D's does (ES takes the last).
void ProvokeFirstVertex();
// D3DFILL_POINT, D3DFILL_WIREFRAME or D3DFILL_SOLID for both faces, with polygon offset for lines.
void FillMode(DWORD fillMode);
void EnableLineOffset(bool on);
void ClearDepth(float depth);
void DepthRange(float nearZ, float farZ);
// Sampler parameters: the border colour (r, g, b, a) and the level-of-detail bias.
void SamplerBorderColour(std::uint32_t sampler, const float colour[4]);
void SamplerLodBias(std::uint32_t sampler, float bias);
// The wrap modes only desktop GL has; 0 when the context lacks mirror-once.
std::uint32_t ClampToBorderMode();
std::uint32_t MirrorOnceMode();
// The bound texture's channel sources (GL swizzle enums for R, G, B, A).
void TextureSwizzle(const std::uint32_t swizzle[4]);
void DrawElementsBaseVertex(std::uint32_t mode, int count, std::uint32_t indexType, std::size_t indexOffset,
                            int baseVertex);
// Stencil values of the bound framebuffer, bottom row first (tests only).
void ReadStencil(int width, int height, std::uint8_t* values);

// How a Direct3D texture format is uploaded on desktop GL when that differs from OpenGL ES:
// straight from Direct3D's byte order (BGRA and the reversed packed types), with the channel
// swizzle for X, A and L formats. False when the format uploads as on ES.
struct DesktopTexelLayout {
    std::uint32_t InternalFormat, PixelFormat, PixelType;
    std::uint32_t Swizzle[4];
};
bool DesktopLayoutOf(D3DFORMAT format, DesktopTexelLayout& layout);

} // namespace d3d9::gldesktop
