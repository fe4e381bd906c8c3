// WebGL 2 has none of the desktop-only calls: the device takes its OpenGL ES path before ever
// reaching one of these (GlIsEs() is always true on the web).
#include "d3d9/GlDesktop.h"

#include <cstdlib>

namespace d3d9::gldesktop {

namespace {
[[noreturn]] void Unreachable() {
    std::abort();
}
} // namespace

void ProvokeFirstVertex() {
    Unreachable();
}
void FillMode(DWORD) {
    Unreachable();
}
void EnableLineOffset(bool) {
    Unreachable();
}
void ClearDepth(float) {
    Unreachable();
}
void DepthRange(float, float) {
    Unreachable();
}
void SamplerBorderColour(std::uint32_t, const float*) {
    Unreachable();
}
void SamplerLodBias(std::uint32_t, float) {
    Unreachable();
}
std::uint32_t ClampToBorderMode() {
    Unreachable();
}
std::uint32_t MirrorOnceMode() {
    Unreachable();
}
void TextureSwizzle(const std::uint32_t*) {
    Unreachable();
}
void DrawElementsBaseVertex(std::uint32_t, int, std::uint32_t, std::size_t, int) {
    Unreachable();
}
void ReadStencil(int, int, std::uint8_t*) {
    Unreachable();
}
bool DesktopLayoutOf(D3DFORMAT, DesktopTexelLayout&) {
    return false;
}

} // namespace d3d9::gldesktop
