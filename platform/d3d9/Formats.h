// How each Direct3D format is stored in OpenGL: texture formats with their upload layout,
// render-target formats, and depth/stencil formats.
#pragma once

#include "d3d9/d3d9.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace d3d9 {

// How a level's texels are rewritten for OpenGL ES, which takes neither BGRA nor the reversed
// packed types nor a channel swizzle (WebGL 2): into the order its upload type reads.
enum class TexelConversion : std::uint8_t {
    None,
    BgraToRgba,      // A8R8G8B8
    BgrxToRgbOpaque, // X8R8G8B8: alpha 1
    RgbxToRgbOpaque, // X8B8G8R8: alpha 1
    BgrToRgb,        // R8G8B8
    Argb1555ToRgba5551,
    Xrgb1555ToRgba5551,
    Argb4444ToRgba4444,
    Xrgb4444ToRgba4444,
};

// The GL storage of a level and the layout of the data handed to GL.
struct TexelUpload {
    std::uint32_t InternalFormat = 0; // GLenum
    std::uint32_t PixelFormat = 0;    // GLenum of the client data
    std::uint32_t PixelType = 0;      // GLenum of the client data
    TexelConversion Conversion = TexelConversion::None;
};

struct TextureFormat {
    D3DFORMAT Format = D3DFMT_UNKNOWN;
    int BytesPerPixel = 0; // in Direct3D's layout, as locks see it
    // What OpenGL ES 3.0 takes (desktop GL as well); desktop GL uploads some formats straight
    // from Direct3D's layout instead (GlDesktop.h).
    TexelUpload Portable;
    bool RenderTarget = false;
};

// Direct3D texels (width × height, in format's layout) rewritten as conversion says, into out.
// The rewritten texels have as many bytes as the originals.
void ConvertTexels(TexelConversion conversion, const std::uint8_t* texels, std::size_t count,
                   std::vector<std::uint8_t>& out);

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
