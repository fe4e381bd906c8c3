/*
 * Lists the Direct3D formats that textures can take, each with its size as locks see it, its GL
 * storage and any per-texel rewrite needed before upload. ConvertTexels performs the rewrite named
 * by a format's Portable.Conversion. Depth formats map to GL renderbuffer formats, and two
 * predicates tell depth and back-buffer formats apart.
 */
#include "d3d9/Formats.h"

#include "d3d9/GlProfile.h"

#include <GlApi.h>

namespace d3d9 {
namespace {

// GL_DEPTH_COMPONENT32, which only desktop GL has.
constexpr GLenum kDepthComponent32 = 0x81A7;

// Bundles one table row; the upload description goes into Portable, which FindTextureFormat's
// callers read.
TextureFormat Make(D3DFORMAT format, GLenum internal, GLenum pixelFormat, GLenum type, int bytes,
                   TexelConversion conversion, bool renderTarget) {
    TextureFormat f;
    f.Format = format;
    f.BytesPerPixel = bytes;
    f.Portable = {internal, pixelFormat, type, conversion};
    f.RenderTarget = renderTarget;
    return f;
}

using C = TexelConversion;

// The 16-bit ARGB formats become ES's RGBA packed types (alpha in the lowest bits); A8, L8 and A8L8
// are ES's alpha and luminance formats, which read as Direct3D's do without a swizzle.
const TextureFormat kFormats[] = {
    Make(D3DFMT_A8R8G8B8, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 4, C::BgraToRgba, true),
    Make(D3DFMT_X8R8G8B8, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 4, C::BgrxToRgbOpaque, true),
    Make(D3DFMT_A8B8G8R8, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 4, C::None, false),
    Make(D3DFMT_X8B8G8R8, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 4, C::RgbxToRgbOpaque, false),
    // The 24-bit fallback of a full-screen back buffer; render targets copy the back buffer's format.
    Make(D3DFMT_R8G8B8, GL_RGB8, GL_RGB, GL_UNSIGNED_BYTE, 3, C::BgrToRgb, true),
    Make(D3DFMT_R5G6B5, GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 2, C::None, true),
    Make(D3DFMT_A1R5G5B5, GL_RGB5_A1, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, 2, C::Argb1555ToRgba5551, false),
    Make(D3DFMT_X1R5G5B5, GL_RGB5_A1, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, 2, C::Xrgb1555ToRgba5551, false),
    Make(D3DFMT_A4R4G4B4, GL_RGBA4, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, 2, C::Argb4444ToRgba4444, false),
    Make(D3DFMT_X4R4G4B4, GL_RGBA4, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, 2, C::Xrgb4444ToRgba4444, false),
    Make(D3DFMT_A8, GL_ALPHA, GL_ALPHA, GL_UNSIGNED_BYTE, 1, C::None, false),
    Make(D3DFMT_L8, GL_LUMINANCE, GL_LUMINANCE, GL_UNSIGNED_BYTE, 1, C::None, false),
    Make(D3DFMT_A8L8, GL_LUMINANCE_ALPHA, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, 2, C::None, false),
    Make(D3DFMT_A16B16G16R16F, GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT, 8, C::None, true),
    Make(D3DFMT_A32B32G32R32F, GL_RGBA32F, GL_RGBA, GL_FLOAT, 16, C::None, true),
};

// Reads the two bytes as a little-endian 16-bit value, the order Direct3D's packed texels are laid
// out in.
std::uint16_t Read16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
void Write16(std::uint8_t* p, unsigned v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

// Bytes per texel for a conversion, both read and written, since no conversion changes a texel's
// size. None gives 0, so ConvertTexels leaves out empty for it.
int BytesOf(TexelConversion conversion) {
    switch (conversion) {
    case C::None:
        return 0;
    case C::BgrToRgb:
        return 3;
    case C::Argb1555ToRgba5551:
    case C::Xrgb1555ToRgba5551:
    case C::Argb4444ToRgba4444:
    case C::Xrgb4444ToRgba4444:
        return 2;
    default:
        return 4;
    }
}

} // namespace

void ConvertTexels(TexelConversion conversion, const std::uint8_t* texels, std::size_t count,
                   std::vector<std::uint8_t>& out) {
    // Sized before writing, so out holds exactly count converted texels and any earlier contents
    // are dropped.
    out.resize(count * static_cast<std::size_t>(BytesOf(conversion)));
    std::uint8_t* o = out.data();
    const std::uint8_t* t = texels;
    switch (conversion) {
    case C::None:
        break;
    case C::BgraToRgba:
    case C::BgrxToRgbOpaque:
        for (std::size_t i = 0; i < count; ++i, t += 4, o += 4) {
            o[0] = t[2];
            o[1] = t[1];
            o[2] = t[0];
            // X8R8G8B8's unused byte is replaced by 0xFF, so the texture samples as opaque.
            o[3] = conversion == C::BgraToRgba ? t[3] : 0xFF;
        }
        break;
    case C::RgbxToRgbOpaque:
        for (std::size_t i = 0; i < count; ++i, t += 4, o += 4) {
            o[0] = t[0];
            o[1] = t[1];
            o[2] = t[2];
            o[3] = 0xFF;
        }
        break;
    case C::BgrToRgb:
        for (std::size_t i = 0; i < count; ++i, t += 3, o += 3) {
            o[0] = t[2];
            o[1] = t[1];
            o[2] = t[0];
        }
        break;
    case C::Argb1555ToRgba5551:
    case C::Xrgb1555ToRgba5551:
        for (std::size_t i = 0; i < count; ++i, t += 2, o += 2) {
            const unsigned v = Read16(t);
            // The colour bits move up one place and alpha takes the lowest bit. Example: 0xFC00
            // (alpha 1, red 31) gives 0xF800 | 1 = 0xF801. The X format forces alpha 1.
            const unsigned alpha = conversion == C::Argb1555ToRgba5551 ? v >> 15 : 1u;
            Write16(o, ((v << 1) & 0xFFFEu) | alpha);
        }
        break;
    case C::Argb4444ToRgba4444:
    case C::Xrgb4444ToRgba4444:
        for (std::size_t i = 0; i < count; ++i, t += 2, o += 2) {
            const unsigned v = Read16(t);
            // The same move by four bits. Example: 0xF800 (alpha 15, red 8) gives 0x8000 | 0xF =
            // 0x800F. The X format forces alpha 15.
            const unsigned alpha = conversion == C::Argb4444ToRgba4444 ? v >> 12 : 0xFu;
            Write16(o, ((v << 4) & 0xFFF0u) | alpha);
        }
        break;
    }
}

// A linear search over the fixed table, which returns the address of a static row valid for the
// program's lifetime.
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
        // On OpenGL ES, D32 falls back to a 32-bit float depth buffer, because the integer 32-bit
        // format exists only on desktop GL.
        return {format, GlIsEs() ? GLenum{GL_DEPTH_COMPONENT32F} : kDepthComponent32, false};
    case D3DFMT_D32F_LOCKABLE:
        return {format, GL_DEPTH_COMPONENT32F, false};
    default:
        // Every other format, including D24S8, D15S1, D24X4S4 and D24FS8, gets a 24-bit depth plus
        // 8-bit stencil buffer with HasStencil set.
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
    // D3DFMT_UNKNOWN is accepted alongside the real formats.
    case D3DFMT_UNKNOWN:
        return true;
    default:
        return false;
    }
}

} // namespace d3d9
