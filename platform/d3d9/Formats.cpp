#include "d3d9/Formats.h"

#include <epoxy/gl.h>

namespace d3d9 {
namespace {

constexpr GLenum kRGBA[4] = {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA};

TextureFormat Make(D3DFORMAT format, GLenum internal, GLenum pixelFormat, GLenum type, int bytes,
                   const GLenum (&swizzle)[4], bool renderTarget) {
    TextureFormat f;
    f.Format = format;
    f.InternalFormat = internal;
    f.PixelFormat = pixelFormat;
    f.PixelType = type;
    f.BytesPerPixel = bytes;
    for (int i = 0; i < 4; ++i)
        f.Swizzle[i] = swizzle[i];
    f.RenderTarget = renderTarget;
    return f;
}

// Direct3D's A8R8G8B8 is a little-endian DWORD 0xAARRGGBB: bytes B, G, R, A, which is GL's BGRA.
const TextureFormat kFormats[] = {
    Make(D3DFMT_A8R8G8B8, GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, 4, kRGBA, true),
    Make(D3DFMT_X8R8G8B8, GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, 4,
         {GL_RED, GL_GREEN, GL_BLUE, GL_ONE}, true),
    Make(D3DFMT_A8B8G8R8, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 4, kRGBA, false),
    Make(D3DFMT_X8B8G8R8, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 4, {GL_RED, GL_GREEN, GL_BLUE, GL_ONE}, false),
    // The 24-bit fallback of a full-screen back buffer; render targets copy the back buffer's format.
    Make(D3DFMT_R8G8B8, GL_RGB8, GL_BGR, GL_UNSIGNED_BYTE, 3, {GL_RED, GL_GREEN, GL_BLUE, GL_ONE}, true),
    Make(D3DFMT_R5G6B5, GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 2, {GL_RED, GL_GREEN, GL_BLUE, GL_ONE},
         true),
    Make(D3DFMT_A1R5G5B5, GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, 2, kRGBA, false),
    Make(D3DFMT_X1R5G5B5, GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, 2,
         {GL_RED, GL_GREEN, GL_BLUE, GL_ONE}, false),
    Make(D3DFMT_A4R4G4B4, GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, 2, kRGBA, false),
    Make(D3DFMT_X4R4G4B4, GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, 2,
         {GL_RED, GL_GREEN, GL_BLUE, GL_ONE}, false),
    Make(D3DFMT_A8, GL_R8, GL_RED, GL_UNSIGNED_BYTE, 1, {GL_ZERO, GL_ZERO, GL_ZERO, GL_RED}, false),
    Make(D3DFMT_L8, GL_R8, GL_RED, GL_UNSIGNED_BYTE, 1, {GL_RED, GL_RED, GL_RED, GL_ONE}, false),
    Make(D3DFMT_A8L8, GL_RG8, GL_RG, GL_UNSIGNED_BYTE, 2, {GL_RED, GL_RED, GL_RED, GL_GREEN}, false),
    Make(D3DFMT_A16B16G16R16F, GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT, 8, kRGBA, true),
    Make(D3DFMT_A32B32G32R32F, GL_RGBA32F, GL_RGBA, GL_FLOAT, 16, kRGBA, true),
};

} // namespace

const TextureFormat* FindTextureFormat(D3DFORMAT format) {
    for (const TextureFormat& f : kFormats)
        if (f.Format == format) return &f;
    return nullptr;
}

DepthFormat DepthFormatFor(D3DFORMAT format) {
    switch (format) {
    case D3DFMT_D16:
    case D3DFMT_D16_LOCKABLE:
        return {format, GL_DEPTH_COMPONENT16, false};
    case D3DFMT_D24X8:
        return {format, GL_DEPTH_COMPONENT24, false};
    case D3DFMT_D32:
        return {format, GL_DEPTH_COMPONENT32, false};
    case D3DFMT_D32F_LOCKABLE:
        return {format, GL_DEPTH_COMPONENT32F, false};
    default:
        return {format, GL_DEPTH24_STENCIL8, true}; // D24S8 and the stencil formats GL lacks
    }
}

bool IsDepthFormat(D3DFORMAT format) {
    switch (format) {
    case D3DFMT_D16_LOCKABLE:
    case D3DFMT_D32:
    case D3DFMT_D15S1:
    case D3DFMT_D24S8:
    case D3DFMT_D24X8:
    case D3DFMT_D24X4S4:
    case D3DFMT_D16:
    case D3DFMT_D32F_LOCKABLE:
    case D3DFMT_D24FS8:
        return true;
    default:
        return false;
    }
}

bool IsBackBufferFormat(D3DFORMAT format) {
    switch (format) {
    case D3DFMT_R8G8B8: // the 24-bit fallback of full-screen device creation; stored as 32 bits
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_UNKNOWN:
        return true;
    default:
        return false;
    }
}

} // namespace d3d9
