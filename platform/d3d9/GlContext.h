// The OpenGL 3.3 core context behind a device: from an SDL window (live) or from EGL's
// surfaceless platform (headless, tests, capture; no display needed). Shared by the device and
// every resource it made, so the context lives until the last platform object is released.
#pragma once

#include <memory>
#include <string>

struct SDL_Window;

namespace d3d9 {

class GlContext {
public:
    // A context without any window. Null (with the reason in error) if EGL or GL 3.3 is missing.
    static std::shared_ptr<GlContext> CreateSurfaceless(std::string& error);
    // A context drawing into the window (created with SDL_WINDOW_OPENGL).
    static std::shared_ptr<GlContext> CreateForWindow(SDL_Window* window, std::string& error);

    GlContext() = default;
    ~GlContext();
    GlContext(const GlContext&) = delete;
    GlContext& operator=(const GlContext&) = delete;

    // Makes this context current on the calling thread; cheap when it already is.
    void MakeCurrent();
    SDL_Window* Window() const { return SdlWindow; }
    // The window's drawable size in pixels; 0 x 0 without a window.
    void DrawableSize(int& width, int& height) const;
    void SetSwapInterval(int interval);
    void SwapWindow();
    // For a surfaceless context whose GL state is still the default one when it ends: instead of
    // being destroyed it serves the next CreateSurfaceless (the adapter probe's context becomes
    // the device's; making a context costs more than reusing one).
    void KeepForReuse() { Reusable = true; }

private:
    SDL_Window* SdlWindow = nullptr;
    void* SdlContext = nullptr; // SDL_GLContext
    void* EglContext = nullptr; // EGLContext
    int SwapInterval = -1;
    bool Reusable = false;
};

} // namespace d3d9
