// The window system of the page: a live window is the page's canvas (#canvas). Its drawing buffer
// takes the window's client size, and the page's style shows it (the page fills its window with
// it, the picture scaled and kept in shape). A full-screen window also asks the browser's
// Fullscreen API, which needs a recent user gesture (the setup form's Run is one); refused, the
// canvas fills the page's window as before. The desktop is the page's window; its modes are the
// usual sizes.
//
// The canvas carries data-window="windowed" or "fullscreen" while a window is on it, and is
// unhidden when the window is shown (Module.quenShowStarted is called then, if the page has it).
#include "win32/web/Canvas.h"
#include "win32/Platform.h"
#include "win32/Win32Internal.h"

#include <emscripten/em_js.h>
#include <emscripten/emscripten.h>

#include <algorithm>
#include <vector>

namespace {

// The desktop GetSystemMetrics(SM_CXSCREEN/SM_CYSCREEN) reports in the headless back end, as
// natively.
constexpr int HeadlessDesktopWidth = 1920;
constexpr int HeadlessDesktopHeight = 1080;

// A browser shows any size full screen (it scales the canvas), so the modes are the usual ones
// and the screen's own, all at the common refresh rate.
constexpr win32::DisplayMode kPageModes[] = {
    {640, 480, 60, 32},  {800, 600, 60, 32},   {1024, 768, 60, 32},
    {1280, 720, 60, 32}, {1280, 1024, 60, 32}, {1920, 1080, 60, 32},
};
constexpr int kPageRefreshRate = 60;

SDL_Window PageCanvas;

bool Live() {
    return platform::GetDisplayBackend() == platform::DisplayBackend::Sdl;
}

// clang-format off
EM_JS(int, PageCanvasExists, (const char* selector), {
    return document.querySelector(UTF8ToString(selector)) ? 1 : 0;
});

EM_JS(void, PagePlaceCanvas, (const char* selector, int width, int height, int fullScreen), {
    const canvas = document.querySelector(UTF8ToString(selector));
    if (!canvas) return;
    canvas.width = width;
    canvas.height = height;
    canvas.dataset.window = fullScreen ? "fullscreen" : "windowed";
});

// The page learns that the show is on the canvas (Module.quenShowStarted), once per window.
EM_JS(void, PageShowCanvas, (const char* selector, int visible), {
    const canvas = document.querySelector(UTF8ToString(selector));
    if (!canvas) return;
    const wasHidden = canvas.hidden;
    canvas.hidden = !visible;
    if (visible && wasHidden && Module["quenShowStarted"]) Module["quenShowStarted"]();
});

// Refused without a user gesture or where the page may not go full screen; the canvas then
// fills the page's window, which it does already. In full screen the page keeps Escape where the
// browser lets it (the Keyboard Lock API): a short press is then a key for the show and no
// longer leaves full screen (a long press still does), so that Escape ends the show and any
// other way out of full screen leaves it playing in the window (PageEvents.cpp).
// Module.quenEscapeLocked says whether the lock holds (the browser drops it with full screen, and
// PageEvents.cpp forgets it then).
EM_JS(void, PageRequestFullScreen, (const char* selector), {
    const canvas = document.querySelector(UTF8ToString(selector));
    if (!canvas || document.fullscreenElement === canvas || !document.fullscreenEnabled) return;
    const lockEscape = () => {
        Module["quenEscapeLocked"] = false;
        if (document.fullscreenElement !== canvas || !navigator.keyboard || !navigator.keyboard.lock) return;
        navigator.keyboard.lock(["Escape"]).then(() => {
            Module["quenEscapeLocked"] = document.fullscreenElement === canvas;
        }, () => {});
    };
    try {
        const request = canvas.requestFullscreen({navigationUI: 'hide'});
        if (request) request.then(lockEscape, () => {});
    } catch (e) {
    }
});

EM_JS(void, PageReleaseCanvas, (const char* selector), {
    const canvas = document.querySelector(UTF8ToString(selector));
    if (!canvas) return;
    if (navigator.keyboard && navigator.keyboard.unlock) navigator.keyboard.unlock();
    Module["quenEscapeLocked"] = false;
    if (document.fullscreenElement === canvas) document.exitFullscreen().catch(() => {});
    delete canvas.dataset.window;
});

EM_JS(void, PageSetCanvasBufferSize, (const char* selector, int width, int height), {
    const canvas = document.querySelector(UTF8ToString(selector));
    if (!canvas) return;
    canvas.width = width;
    canvas.height = height;
});

EM_JS(int, PageWindowWidth, (), { return window.innerWidth | 0; });
EM_JS(int, PageWindowHeight, (), { return window.innerHeight | 0; });
EM_JS(int, PageScreenWidth, (), { return screen.width | 0; });
EM_JS(int, PageScreenHeight, (), { return screen.height | 0; });
// clang-format on

} // namespace

namespace win32 {

namespace page {
SDL_Window* Canvas() {
    return &PageCanvas;
}
void WatchCanvasEvents(bool on); // PageEvents.cpp
} // namespace page

bool CreateSystemWindow(Window& w, int, int, const RECT&) {
    if (!PageCanvasExists(PageCanvas.Selector)) {
        SetWindowError("the page has no canvas (#canvas) to show the window on");
        return false;
    }
    w.sdl = &PageCanvas;
    PagePlaceCanvas(PageCanvas.Selector, std::max(1, w.clientWidth), std::max(1, w.clientHeight),
                    w.fullScreen);
    page::WatchCanvasEvents(true);
    return true;
}

void ShowSystemWindow(Window& w) {
    PageShowCanvas(PageCanvas.Selector, w.visible);
    if (w.visible && w.fullScreen) PageRequestFullScreen(PageCanvas.Selector);
}

void RetireSystemWindow(Window& w) {
    w.sdl = nullptr;
    for (HWND handle : AllWindows()) {
        const Window* other = FindWindow(handle);
        if (other && other != &w && other->sdl) return; // the canvas still shows another window
    }
    page::WatchCanvasEvents(false);
    PageReleaseCanvas(PageCanvas.Selector);
}

void ShutdownSystemWindows() {
    page::WatchCanvasEvents(false);
}

void DesktopSize(int& width, int& height) {
    width = HeadlessDesktopWidth;
    height = HeadlessDesktopHeight;
    if (!Live()) return;
    width = std::max(1, PageWindowWidth());
    height = std::max(1, PageWindowHeight());
}

int DesktopBitsPerPixel() {
    return 32;
}

bool DesktopMode(DisplayMode& mode) {
    if (!Live()) return false;
    mode = {PageScreenWidth(), PageScreenHeight(), kPageRefreshRate, 32};
    return true;
}

bool DisplayModes(std::vector<DisplayMode>& modes) {
    modes.clear();
    if (!Live()) return false;
    modes.assign(std::begin(kPageModes), std::end(kPageModes));
    modes.push_back(
        {PageScreenWidth(), PageScreenHeight(), kPageRefreshRate, 32}); // Direct3D9 drops a repeat
    return true;
}

// The browser scales the canvas to the screen, keeping its shape: the display's "mode" is the
// canvas's drawing buffer, of the back buffer's size.
void EnterFullScreenMode(HWND window, int width, int height, int) {
    const Window* w = FindWindow(window);
    if (!w || !w->sdl || width <= 0 || height <= 0) return;
    PageSetCanvasBufferSize(w->sdl->Selector, width, height);
}

} // namespace win32
