// The GL context behind a device on the page: WebGL 2 (OpenGL ES 3.0) on the page's canvas. A
// canvas has only one WebGL context, so the "surfaceless" contexts of the adapter probe and the
// window's context are all that one; it is made on first use and lives as long as the page.
//
// Its default framebuffer only receives Present's copy of the device's own back buffer (which has
// the depth and stencil): no alpha, depth, stencil or multisampling of its own, and not kept after
// the browser has shown it.
#include "d3d9/GlContext.h"

#include "win32/web/Canvas.h"

#include <emscripten/em_js.h>
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>
#include <emscripten/html5_webgl.h>

#include <cstdint>
#include <stdexcept>
#include <string>

namespace d3d9 {
namespace {

// How long a lost context may stay lost before the show gives up: a GPU reset or a browser
// freeing contexts gives it back within a second or two.
constexpr double GiveUpMs = 8000.0;

GlContext* Current = nullptr;
EMSCRIPTEN_WEBGL_CONTEXT_HANDLE PageContext = 0;
ContextState PageState = ContextState::Live;
double LostAt = 0;           // the page's time (ms) when the loss was seen
bool HeldUntilShown = false; // remade: the show goes on once the next frame is on the canvas

void SeeLoss() {
    if (PageState == ContextState::Lost) return;
    PageState = ContextState::Lost;
    LostAt = emscripten_get_now();
    win32::page::HoldShow(true);
}

// Taking the default action away (true: preventDefault) is what lets the browser restore it.
EM_BOOL OnContextLost(int, const void*, void*) {
    SeeLoss();
    return EM_TRUE;
}

EM_BOOL OnContextRestored(int, const void*, void*) {
    if (PageState == ContextState::Lost) PageState = ContextState::Restored;
    return EM_FALSE;
}

// A canvas keeps the context it was first given, with the state and objects an earlier run of
// the program on the same page left in it. Such a canvas is replaced by a fresh copy of itself
// (same id, classes and attributes), so that every run starts from a new context.
// clang-format off
EM_JS(void, PageUseFreshCanvas, (const char* selector), {
    const canvas = document.querySelector(UTF8ToString(selector));
    if (!canvas) return;
    if (canvas.dataset.glContextTaken) {
        const fresh = canvas.cloneNode(false);
        canvas.replaceWith(fresh);
        if (Module['canvas'] === canvas) Module['canvas'] = fresh;
        return;
    }
    canvas.dataset.glContextTaken = '1';
});
// clang-format on

EMSCRIPTEN_WEBGL_CONTEXT_HANDLE PageGlContext(std::string& error) {
    if (PageContext > 0) return PageContext;
    const char* selector = win32::page::Canvas()->Selector;
    PageUseFreshCanvas(selector);
    EmscriptenWebGLContextAttributes attributes;
    emscripten_webgl_init_context_attributes(&attributes);
    attributes.majorVersion = 2;
    attributes.minorVersion = 0;
    attributes.alpha = EM_FALSE;
    attributes.depth = EM_FALSE;
    attributes.stencil = EM_FALSE;
    attributes.antialias = EM_FALSE;
    attributes.premultipliedAlpha = EM_FALSE;
    attributes.preserveDrawingBuffer = EM_FALSE;
    attributes.failIfMajorPerformanceCaveat = EM_FALSE; // software WebGL is slow, not wrong
    attributes.powerPreference = EM_WEBGL_POWER_PREFERENCE_HIGH_PERFORMANCE;
    const EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = emscripten_webgl_create_context(selector, &attributes);
    if (context <= 0) {
        error = "the browser offers no WebGL 2 on the page's canvas";
        return 0;
    }
    PageContext = context;
    PageState = ContextState::Live;
    emscripten_set_webglcontextlost_callback(selector, nullptr, EM_FALSE, OnContextLost);
    emscripten_set_webglcontextrestored_callback(selector, nullptr, EM_FALSE, OnContextRestored);
    return PageContext;
}

} // namespace

std::shared_ptr<GlContext> GlContext::CreateSurfaceless(std::string& error) {
    if (PageGlContext(error) <= 0) return nullptr;
    auto result = std::make_shared<GlContext>();
    result->EglContext = reinterpret_cast<void*>(static_cast<std::intptr_t>(PageContext));
    result->ContextProfile = GlProfile::Es30;
    result->MakeCurrent();
    return result;
}

std::shared_ptr<GlContext> GlContext::CreateForWindow(SDL_Window* window, std::string& error) {
    if (!window) {
        error = "no canvas to draw into";
        return nullptr;
    }
    if (PageGlContext(error) <= 0) return nullptr;
    auto result = std::make_shared<GlContext>();
    result->SdlWindow = window;
    result->SdlContext = reinterpret_cast<void*>(static_cast<std::intptr_t>(PageContext));
    result->ContextProfile = GlProfile::Es30;
    result->MakeCurrent();
    return result;
}

GlContext::~GlContext() {
    if (Current == this) Current = nullptr;
}

void GlContext::MakeCurrent() {
    if (Current == this) return;
    // The window's context and the probe's are the page's one context.
    void* context = SdlContext ? SdlContext : EglContext;
    emscripten_webgl_make_context_current(
        static_cast<EMSCRIPTEN_WEBGL_CONTEXT_HANDLE>(reinterpret_cast<std::intptr_t>(context)));
    Current = this;
    SetCurrentGlProfile(ContextProfile);
}

void GlContext::DrawableSize(int& width, int& height) const {
    width = height = 0;
    if (SdlWindow) emscripten_get_canvas_element_size(SdlWindow->Selector, &width, &height);
}

// The browser shows frames at its own pace; the interval only decides how long Present lets the
// browser run (win32::page::FramePresented).
void GlContext::SetSwapInterval(int interval) {
    SwapInterval = interval;
}

void GlContext::SwapWindow() {
    if (!SdlWindow) return;
    if (HeldUntilShown) {
        HeldUntilShown = false;
        win32::page::HoldShow(false);
    }
    win32::page::FramePresented(SwapInterval < 0 ? 1 : SwapInterval);
}

// The events may come late (the browser sends them after the current task): a context that
// answers lost is lost from then on.
ContextState GlContext::State() const {
    if (Simulated != ContextState::Live) return Simulated;
    if (PageState != ContextState::Lost && PageContext > 0 && emscripten_is_webgl_context_lost(PageContext))
        SeeLoss();
    if (PageState == ContextState::Lost && emscripten_get_now() - LostAt > GiveUpMs) {
        win32::page::HoldShow(false);
        throw std::runtime_error(
            "WebGL: the browser lost the show's drawing context and did not restore it within " +
            std::to_string(static_cast<int>(GiveUpMs / 1000)) + " seconds");
    }
    return PageState;
}

// The show goes on only once the first frame after the loss is on the canvas: the objects get
// their contents and programs as that frame draws, which may take a while on a slow machine,
// and the music would go on without the picture meanwhile.
void GlContext::ObjectsRemade() {
    if (Simulated == ContextState::Restored) Simulated = ContextState::Live;
    if (PageState != ContextState::Restored) return;
    PageState = ContextState::Live;
    HeldUntilShown = SdlWindow != nullptr;
    if (!HeldUntilShown) win32::page::HoldShow(false);
}

// As natively, for tests; the browser's own loss goes by the events above.
void GlContext::SimulateLoss(bool lost) {
    if (lost)
        Simulated = ContextState::Lost;
    else if (Simulated == ContextState::Lost)
        Simulated = ContextState::Restored;
}

bool HasCurrentGlContext() {
    return emscripten_webgl_get_current_context() > 0;
}

// WebGL 2 reports a framebuffer whose attachments differ in size as incomplete
// (FRAMEBUFFER_INCOMPLETE_DIMENSIONS), and then draws and clears nothing.
bool AttachmentsOfOneSize() {
    return true;
}

} // namespace d3d9

namespace d3d9test {

// WebGL 2 is always OpenGL ES 3.0.
void RequestGlProfile(std::optional<d3d9::GlProfile>) {}

} // namespace d3d9test
