#include "d3d9/GlContext.h"

#include <SDL.h>
#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include <cstdlib>
#include <cstring>

namespace d3d9 {
namespace {

GlContext* Current = nullptr;

// A surfaceless context kept for reuse (GlContext::KeepForReuse), of SpareProfile. Like the
// display it is a handle only, never destroyed at exit; a window context, which the show uses
// instead, ends it.
EGLContext SpareContext = EGL_NO_CONTEXT;
GlProfile SpareProfile = GlProfile::Desktop33;

std::optional<GlProfile> RequestedProfile; // see d3d9test::RequestGlProfile

GlProfile SurfacelessProfile() {
    if (RequestedProfile) return *RequestedProfile;
    const char* choice = std::getenv("QUEN_GL");
    return choice && std::strcmp(choice, "es3") == 0 ? GlProfile::Es30 : GlProfile::Desktop33;
}

EGLenum ApiOf(GlProfile profile) {
    return profile == GlProfile::Es30 ? EGL_OPENGL_ES_API : EGL_OPENGL_API;
}

// The surfaceless display is initialised once and kept: terminating it would end every context
// made on it, and contexts come and go with devices and the capability probe.
EGLDisplay SurfacelessDisplay(std::string& error) {
    static EGLDisplay display = EGL_NO_DISPLAY;
    static bool tried = false;
    if (tried) {
        if (display == EGL_NO_DISPLAY) error = "EGL surfaceless platform unavailable";
        return display;
    }
    tried = true;
    EGLDisplay candidate =
        eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0, minor = 0;
    if (candidate == EGL_NO_DISPLAY || !eglInitialize(candidate, &major, &minor)) {
        error = "EGL surfaceless platform unavailable";
        return EGL_NO_DISPLAY;
    }
    display = candidate;
    return display;
}

bool HasGl33() {
    return epoxy_gl_version() >= 33;
}

bool HasGles30() {
    return !epoxy_is_desktop_gl() && epoxy_gl_version() >= 30;
}

// EGL keeps one current context per API: the one going out is released under its own API.
void ReleaseEgl(GlProfile profile) {
    std::string ignored;
    eglBindAPI(ApiOf(profile));
    eglMakeCurrent(SurfacelessDisplay(ignored), EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

} // namespace

std::shared_ptr<GlContext> GlContext::CreateSurfaceless(std::string& error) {
    EGLDisplay display = SurfacelessDisplay(error);
    if (display == EGL_NO_DISPLAY) return nullptr;
    const GlProfile profile = SurfacelessProfile();
    const bool es = profile == GlProfile::Es30;
    if (!eglBindAPI(ApiOf(profile))) {
        error = es ? "EGL has no OpenGL ES" : "EGL has no desktop OpenGL";
        return nullptr;
    }
    const EGLint desktop[] = {EGL_CONTEXT_MAJOR_VERSION,
                              3,
                              EGL_CONTEXT_MINOR_VERSION,
                              3,
                              EGL_CONTEXT_OPENGL_PROFILE_MASK,
                              EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                              EGL_NONE};
    const EGLint embedded[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 0, EGL_NONE};
    EGLContext context = EGL_NO_CONTEXT;
    if (SpareContext != EGL_NO_CONTEXT && SpareProfile == profile) {
        context = SpareContext;
        SpareContext = EGL_NO_CONTEXT;
    }
    if (context == EGL_NO_CONTEXT)
        context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, es ? embedded : desktop);
    if (context == EGL_NO_CONTEXT) {
        error = es ? "no OpenGL ES 3.0 context from EGL" : "no OpenGL 3.3 core context from EGL";
        return nullptr;
    }
    auto result = std::make_shared<GlContext>();
    result->EglContext = context;
    result->ContextProfile = profile;
    result->MakeCurrent();
    if (es ? !HasGles30() : !HasGl33()) {
        error = es ? "OpenGL ES 3.0 is not available" : "OpenGL 3.3 is not available";
        return nullptr;
    }
    return result;
}

std::shared_ptr<GlContext> GlContext::CreateForWindow(SDL_Window* window, std::string& error) {
    if (SpareContext != EGL_NO_CONTEXT) {
        std::string ignored;
        eglBindAPI(ApiOf(SpareProfile));
        eglDestroyContext(SurfacelessDisplay(ignored), SpareContext);
        SpareContext = EGL_NO_CONTEXT;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context) {
        error = SDL_GetError();
        return nullptr;
    }
    auto result = std::make_shared<GlContext>();
    result->SdlWindow = window;
    result->SdlContext = context;
    Current = nullptr;
    result->MakeCurrent();
    if (!HasGl33()) {
        error = "OpenGL 3.3 is not available";
        return nullptr;
    }
    return result;
}

GlContext::~GlContext() {
    if (Current == this) Current = nullptr;
    if (SdlContext) {
        SDL_GL_DeleteContext(static_cast<SDL_GLContext>(SdlContext));
    }
    if (EglContext) {
        std::string ignored;
        EGLDisplay display = SurfacelessDisplay(ignored);
        eglBindAPI(ApiOf(ContextProfile));
        if (eglGetCurrentContext() == static_cast<EGLContext>(EglContext)) ReleaseEgl(ContextProfile);
        if (Reusable && SpareContext == EGL_NO_CONTEXT) {
            SpareContext = static_cast<EGLContext>(EglContext);
            SpareProfile = ContextProfile;
        } else {
            eglDestroyContext(display, static_cast<EGLContext>(EglContext));
        }
    }
}

void GlContext::MakeCurrent() {
    if (Current == this) return;
    // A window context and a surfaceless one belong to different APIs (GLX or EGL): the one
    // going out is released, so that exactly one context is current for GL calls.
    if (Current && Current->SdlContext && !SdlContext) SDL_GL_MakeCurrent(Current->SdlWindow, nullptr);
    // So is a surfaceless one of the other API, which EGL would keep current beside this one.
    if (Current && Current->EglContext && (!EglContext || Current->ContextProfile != ContextProfile))
        ReleaseEgl(Current->ContextProfile);
    if (SdlContext) {
        SDL_GL_MakeCurrent(SdlWindow, static_cast<SDL_GLContext>(SdlContext));
    } else {
        std::string ignored;
        eglBindAPI(ApiOf(ContextProfile));
        eglMakeCurrent(SurfacelessDisplay(ignored), EGL_NO_SURFACE, EGL_NO_SURFACE,
                       static_cast<EGLContext>(EglContext));
    }
    Current = this;
    SetCurrentGlProfile(ContextProfile);
}

void GlContext::DrawableSize(int& width, int& height) const {
    width = height = 0;
    if (SdlWindow) SDL_GL_GetDrawableSize(SdlWindow, &width, &height);
}

void GlContext::SetSwapInterval(int interval) {
    if (!SdlWindow || interval == SwapInterval) return;
    SwapInterval = interval;
    SDL_GL_SetSwapInterval(interval);
}

void GlContext::SwapWindow() {
    if (SdlWindow) SDL_GL_SwapWindow(SdlWindow);
}

// A native context keeps its objects; only a test makes it pretend otherwise.
ContextState GlContext::State() const {
    return Simulated;
}

void GlContext::ObjectsRemade() {
    if (Simulated == ContextState::Restored) Simulated = ContextState::Live;
}

void GlContext::SimulateLoss(bool lost) {
    if (lost)
        Simulated = ContextState::Lost;
    else if (Simulated == ContextState::Lost)
        Simulated = ContextState::Restored;
}

// Desktop GL and OpenGL ES 3.0 take attachments of different sizes (drawing into their common area).
bool AttachmentsOfOneSize() {
    return false;
}

bool HasCurrentGlContext() {
    if (SDL_WasInit(SDL_INIT_VIDEO) && SDL_GL_GetCurrentContext()) return true;
    if (!epoxy_has_egl()) return false;
    // EGL answers for the bound API only: both are asked, and the bound one is put back.
    const EGLenum bound = eglQueryAPI();
    bool current = false;
    for (EGLenum api : {EGL_OPENGL_API, EGL_OPENGL_ES_API}) {
        eglBindAPI(api);
        current = current || eglGetCurrentContext() != EGL_NO_CONTEXT;
    }
    eglBindAPI(bound);
    return current;
}

} // namespace d3d9

namespace d3d9test {

void RequestGlProfile(std::optional<d3d9::GlProfile> profile) {
    d3d9::RequestedProfile = profile;
}

} // namespace d3d9test
