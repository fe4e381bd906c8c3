/*
 * Implements the desktop-only OpenGL calls as thin wrappers. It also holds a table of upload
 * layouts for Direct3D texture formats that desktop GL can take in Direct3D's own byte order,
 * which DesktopLayoutOf looks formats up in.
 */
#include "d3d9/GlDesktop.h"

#include <GlApi.h>

namespace d3d9::gldesktop {

void ProvokeFirstVertex() {
    glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
}

// Any value other than point and wireframe, D3DFILL_SOLID included, fills the polygons.
void FillMode(DWORD fillMode) {
    GLenum mode = GL_FILL;
    if (fillMode == D3DFILL_POINT) mode = GL_POINT;
    if (fillMode == D3DFILL_WIREFRAME) mode = GL_LINE;
    glPolygonMode(GL_FRONT_AND_BACK, mode);
}

void EnableLineOffset(bool on) {
    if (on)
        glEnable(GL_POLYGON_OFFSET_LINE);
    else
        glDisable(GL_POLYGON_OFFSET_LINE);
}

void ClearDepth(float depth) {
    glClearDepth(depth);
}

void DepthRange(float nearZ, float farZ) {
    glDepthRange(nearZ, farZ);
}

void SamplerBorderColour(std::uint32_t sampler, const float colour[4]) {
    glSamplerParameterfv(sampler, GL_TEXTURE_BORDER_COLOR, colour);
}

void SamplerLodBias(std::uint32_t sampler, float bias) {
    glSamplerParameterf(sampler, GL_TEXTURE_LOD_BIAS, bias);
}

std::uint32_t ClampToBorderMode() {
    return GL_CLAMP_TO_BORDER;
}

// epoxy_gl_version answers major × 10 + minor, so 44 is OpenGL 4.4, where mirror-clamp-to-edge is
// core; older contexts get plain mirrored repeat instead.
std::uint32_t MirrorOnceMode() {
    return epoxy_gl_version() >= 44 ? GL_MIRROR_CLAMP_TO_EDGE : GL_MIRRORED_REPEAT;
}

// The swizzle values are GL enums widened to GLint, as glTexParameteriv takes them. They apply to
// the texture bound to GL_TEXTURE_2D on the active unit.
void TextureSwizzle(const std::uint32_t swizzle[4]) {
    const GLint values[4] = {static_cast<GLint>(swizzle[0]), static_cast<GLint>(swizzle[1]),
                             static_cast<GLint>(swizzle[2]), static_cast<GLint>(swizzle[3])};
    glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, values);
}

// indexOffset is a byte offset into the bound element array buffer, handed to GL through its
// pointer argument.
void DrawElementsBaseVertex(std::uint32_t mode, int count, std::uint32_t indexType, std::size_t indexOffset,
                            int baseVertex) {
    glDrawElementsBaseVertex(mode, count, indexType, reinterpret_cast<const void*>(indexOffset), baseVertex);
}

// Reads from the origin of the bound read framebuffer; values must have room for width × height
// bytes.
void ReadStencil(int width, int height, std::uint8_t* values) {
    glReadPixels(0, 0, width, height, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, values);
}

namespace {

// Swizzle source for a channel the format lacks: GL_ONE reads it as 1, so X formats come out
// opaque.
constexpr std::uint32_t kOpaque = GL_ONE;

struct Entry {
    D3DFORMAT Format;
    DesktopTexelLayout Layout;
};

// Direct3D's A8R8G8B8 is a little-endian DWORD 0xAARRGGBB: bytes B, G, R, A, which is GL's BGRA;
// the 16-bit ARGB formats are GL's reversed packed types. X formats read alpha as 1, A8 and L8
// spread their one channel.
const Entry kLayouts[] = {
    {D3DFMT_A8R8G8B8,
     {GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA}}},
    {D3DFMT_X8R8G8B8, {GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, {GL_RED, GL_GREEN, GL_BLUE, kOpaque}}},
    {D3DFMT_X8B8G8R8, {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, {GL_RED, GL_GREEN, GL_BLUE, kOpaque}}},
    {D3DFMT_R8G8B8, {GL_RGB8, GL_BGR, GL_UNSIGNED_BYTE, {GL_RED, GL_GREEN, GL_BLUE, kOpaque}}},
    {D3DFMT_A1R5G5B5,
     {GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA}}},
    {D3DFMT_X1R5G5B5,
     {GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, {GL_RED, GL_GREEN, GL_BLUE, kOpaque}}},
    {D3DFMT_A4R4G4B4,
     {GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA}}},
    {D3DFMT_X4R4G4B4,
     {GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, {GL_RED, GL_GREEN, GL_BLUE, kOpaque}}},
    {D3DFMT_A8, {GL_R8, GL_RED, GL_UNSIGNED_BYTE, {GL_ZERO, GL_ZERO, GL_ZERO, GL_RED}}},
    {D3DFMT_L8, {GL_R8, GL_RED, GL_UNSIGNED_BYTE, {GL_RED, GL_RED, GL_RED, kOpaque}}},
    {D3DFMT_A8L8, {GL_RG8, GL_RG, GL_UNSIGNED_BYTE, {GL_RED, GL_RED, GL_RED, GL_GREEN}}},
};

} // namespace

// A linear search of kLayouts. layout is written only on a match, so it keeps its old contents
// when false is returned.
bool DesktopLayoutOf(D3DFORMAT format, DesktopTexelLayout& layout) {
    for (const Entry& e : kLayouts)
        if (e.Format == format) {
            layout = e.Layout;
            return true;
        }
    return false;
}

} // namespace d3d9::gldesktop
