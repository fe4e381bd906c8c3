// The OpenGL context behind a device: OpenGL 3.3 core from an SDL window (live) or from EGL's
// surfaceless platform (headless, tests, capture; no display needed). Shared by the device and
// every resource it made, so the context lives until the last platform object is released.
//
// What the device needs from a context, and so what another back end (the web page's WebGL 2
// canvas, web/) provides under the same names: CreateSurfaceless and CreateForWindow, MakeCurrent
// (which also sets CurrentGlProfile, GlProfile.h), Window, DrawableSize, SetSwapInterval,
// SwapWindow, KeepForReuse, State and ObjectsRemade, and HasCurrentGlContext below. The default
// framebuffer is used only by Present, which copies the device's own framebuffer into it.
//
// QUEN_GL=es3 (or d3d9test::RequestGlProfile) makes surfaceless contexts OpenGL ES 3.0 instead,
// the API WebGL 2 offers, so that the native program draws as the web page does.
#pragma once

#include "d3d9/GlProfile.h"

#include <memory>
#include <optional>
#include <string>

struct SDL_Window;

namespace d3d9 {

// Whether a context still holds what was made in it. A browser may take a page's WebGL context
// away (Lost: nothing is drawn, and every GL object made in it is gone) and later give it back
// empty (Restored: it draws again, but none of the old objects exist). Natively a context is
// always Live; tests simulate the rest (d3d9test::LoseContext).
enum class ContextState { Live, Lost, Restored };

class GlContext {
public:
    // A context without any window. Null (with the reason in error) if EGL or GL 3.3 (ES 3.0) is missing.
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
    GlProfile Profile() const { return ContextProfile; }
    // Where the context stands (see ContextState). The page's context answers Lost for as long
    // as the browser keeps it; given up after a while, the program ends with an error.
    ContextState State() const;
    // The device has made its GL objects again in the restored context: it is Live once more.
    void ObjectsRemade();
    // For tests: the context loses (true) or gets back (false) its objects, as a page's may.
    void SimulateLoss(bool lost);

private:
    SDL_Window* SdlWindow = nullptr;
    void* SdlContext = nullptr; // SDL_GLContext
    void* EglContext = nullptr; // EGLContext
    int SwapInterval = -1;
    bool Reusable = false;
    GlProfile ContextProfile = GlProfile::Desktop33;
    ContextState Simulated = ContextState::Live;
};

// True when any GL context is current on this thread (the device's or one made elsewhere).
bool HasCurrentGlContext();

// True where a framebuffer is complete only with all its attachments of one size: WebGL 2 keeps
// that rule of WebGL 1, which desktop GL and OpenGL ES 3.0 dropped. The device then gives a render
// target of another size than the back buffer a depth/stencil buffer of the target's own size.
bool AttachmentsOfOneSize();

} // namespace d3d9

namespace d3d9test {

// The profile of the surfaceless contexts made from now on, over QUEN_GL; empty goes back to it.
void RequestGlProfile(std::optional<d3d9::GlProfile> profile);

} // namespace d3d9test
