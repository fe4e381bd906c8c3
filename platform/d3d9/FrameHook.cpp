#include "d3d9/FrameHook.h"

#include "d3d9/Device.h"

namespace platform {
namespace {
// The hook lives in a function so that no static object outlives the program's shutdown with
// anything of the device inside it.
FrameHook& Hook() {
    static FrameHook hook;
    return hook;
}
} // namespace

void SetFrameHook(FrameHook hook) {
    Hook() = std::move(hook);
}
bool HasFrameHook() {
    return static_cast<bool>(Hook());
}
void CallFrameHook(int width, int height, const std::uint8_t* pixels) {
    if (Hook()) Hook()(width, height, pixels);
}

std::vector<std::uint8_t> ReadSurfacePixels(IDirect3DSurface9* surface) {
    if (!surface) return {};
    IDirect3DDevice9* device = nullptr;
    if (FAILED(surface->GetDevice(&device))) return {};
    auto* d = static_cast<d3d9::Device*>(device);
    std::vector<std::uint8_t> pixels = d->ReadSurface(static_cast<d3d9::Surface*>(surface));
    device->Release();
    return pixels;
}

std::vector<std::uint8_t> ReadStencilBuffer(IDirect3DDevice9* device) {
    if (!device) return {};
    return static_cast<d3d9::Device*>(device)->ReadStencil();
}

} // namespace platform
