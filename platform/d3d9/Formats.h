// How each Direct3D format is stored in OpenGL: texture formats with their upload layout and
// channel swizzle, render-target formats, and depth/stencil formats.
#pragma once

#include "d3d9/d3d9.h"

#include <cstdint>

namespace d3d9 {

struct TextureFormat {
    D3DFORMAT Format = D3DFMT_UNKNOWN;
    std::uint32_t InternalFormat = 0; // GLenum
    std::uint32_t PixelFormat = 0;    // GLenum of the client data
    std::uint32_t PixelType = 0;      // GLenum of the client data
    int BytesPerPixel = 0;
    // Channel sources as GL swizzle enums (R, G, B, A): X8 formats read alpha as 1, A8 and L8
    // spread their one channel.
    std::uint32_t Swizzle[4] = {};
    bool RenderTarget = false;
};

// Null for a format textures cannot have.
const TextureFormat* FindTextureFormat(D3DFORMAT format);

struct DepthFormat {
    D3DFORMAT Format = D3DFMT_UNKNOWN;
    std::uint32_t InternalFormat = 0; // GLenum of the renderbuffer
    bool HasStencil = false;
};

// The GL storage of a depth format; formats GL has no exact match for map to the nearest
// superset, which is what a device created with them (untested, as a last resort) gets.
DepthFormat DepthFormatFor(D3DFORMAT format);
bool IsDepthFormat(D3DFORMAT format);
bool IsBackBufferFormat(D3DFORMAT format);

} // namespace d3d9
