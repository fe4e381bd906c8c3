// The SDL side of the windows: an SDL window of exactly the client size for every live window,
// the desktop and its display modes, full-screen modes and the system cursor.
#include "win32/Platform.h"
#include "win32/Win32Internal.h"

#include <SDL.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The desktop GetSystemMetrics(SM_CXSCREEN/SM_CYSCREEN) reports in the headless back end.
constexpr int HeadlessDesktopWidth = 1920;
constexpr int HeadlessDesktopHeight = 1080;
bool SdlVideoUp = false;

// SDL windows of destroyed windows. A Direct3D device may outlive its window (the engine
// frees its device after the loop has ended), and its GL context lives on the SDL window, so
// the window is only hidden here and really destroyed when the window system shuts down.
std::vector<SDL_Window*>& RetiredSdlWindows() {
    static std::vector<SDL_Window*> retired;
    return retired;
}

bool Live() {
    return platform::GetDisplayBackend() == platform::DisplayBackend::Sdl;
}

// A window with a display is kept on the desktop's usable area (the screen less its panels),
// as window systems keep a new window: one that does not fit is shown smaller, keeping its
// shape (its client size, which the Direct3D back buffer takes, stays as asked; the picture is
// scaled into it as after a resize), and moved so that all of it is on the screen. Left, Top,
// Width and Height are the client area's, as SDL places it.
void KeepOnScreen(const RECT& nc, int& left, int& top, int& width, int& height) {
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0 && SDL_GetDisplayBounds(0, &usable) != 0) return;
    const int frameWidth = nc.left + nc.right;
    const int frameHeight = nc.top + nc.bottom;
    int outerLeft = left - nc.left;
    int outerTop = top - nc.top;
    if (width + frameWidth > usable.w || height + frameHeight > usable.h) {
        const double scale = std::min(static_cast<double>(usable.w - frameWidth) / width,
                                      static_cast<double>(usable.h - frameHeight) / height);
        width = std::max(1, static_cast<int>(width * scale));
        height = std::max(1, static_cast<int>(height * scale));
        // Where it was asked to go it did not fit: the middle of the screen.
        outerLeft = usable.x + (usable.w - (width + frameWidth)) / 2;
        outerTop = usable.y + (usable.h - (height + frameHeight)) / 2;
    }
    left = std::max(usable.x, std::min(outerLeft, usable.x + usable.w - (width + frameWidth))) + nc.left;
    top = std::max(usable.y, std::min(outerTop, usable.y + usable.h - (height + frameHeight))) + nc.top;
}

} // namespace

namespace win32 {

bool EnsureSdlVideo() {
    if (SdlVideoUp) return true;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        SetWindowError(std::string("cannot open a display: ") + SDL_GetError());
        return false;
    }
    SdlVideoUp = true;
    // Once SDL has opened the display, and so set up Xlib.
    WatchForDisplayLoss();
    return true;
}

void ShutdownSdlVideo() {
    if (!SdlVideoUp) return;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SdlVideoUp = false;
}

Window* FindWindowBySdlId(unsigned sdlWindowId) {
    for (HWND handle : AllWindows()) {
        Window* w = FindWindow(handle);
        if (w && w->sdl && SDL_GetWindowID(w->sdl) == sdlWindowId) return w;
    }
    return nullptr;
}

bool CreateSystemWindow(Window& w, int left, int top, const RECT& nc) {
    if (!EnsureSdlVideo()) return false;
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI;
    if (w.fullScreen)
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_BORDERLESS;
    else if (!(w.style & WS_CAPTION))
        flags |= SDL_WINDOW_BORDERLESS;
    if (w.style & WS_THICKFRAME) flags |= SDL_WINDOW_RESIZABLE;
    int width = std::max(1, w.clientWidth), height = std::max(1, w.clientHeight);
    if (!w.fullScreen) KeepOnScreen(nc, left, top, width, height);
    w.sdl = SDL_CreateWindow(w.title.c_str(), left, top, width, height, flags);
    if (!w.sdl) {
        SetWindowError(std::string("cannot create a window: ") + SDL_GetError());
        return false;
    }
    return true;
}

void ShowSystemWindow(Window& w) {
    if (w.visible) {
        SDL_ShowWindow(w.sdl);
        SDL_RaiseWindow(w.sdl);
    } else {
        SDL_HideWindow(w.sdl);
    }
}

void RetireSystemWindow(Window& w) {
    SDL_HideWindow(w.sdl);
    RetiredSdlWindows().push_back(w.sdl);
    w.sdl = nullptr;
}

void ShutdownSystemWindows() {
    for (SDL_Window* sdl : RetiredSdlWindows()) SDL_DestroyWindow(sdl);
    RetiredSdlWindows().clear();
    ShutdownSdlVideo();
}

void DesktopSize(int& width, int& height) {
    width = HeadlessDesktopWidth;
    height = HeadlessDesktopHeight;
    if (Live() && EnsureSdlVideo()) {
        SDL_DisplayMode mode;
        if (SDL_GetDesktopDisplayMode(0, &mode) == 0) {
            width = mode.w;
            height = mode.h;
        }
    }
}

int DesktopBitsPerPixel() {
    // The desktop's depth where a display exists (Windows counts a 32-bit desktop as 32, SDL as
    // 24 bits in 4 bytes, hence bytes × 8); a headless desktop is true colour.
    SDL_DisplayMode mode;
    if (Live() && EnsureSdlVideo() && SDL_GetDesktopDisplayMode(0, &mode) == 0)
        return static_cast<int>(SDL_BYTESPERPIXEL(mode.format)) * 8;
    return 32;
}

bool DesktopMode(DisplayMode& mode) {
    SDL_DisplayMode desktop;
    if (!Live() || !SDL_WasInit(SDL_INIT_VIDEO) || SDL_GetDesktopDisplayMode(0, &desktop) != 0) return false;
    mode = {desktop.w, desktop.h, desktop.refresh_rate, static_cast<int>(SDL_BITSPERPIXEL(desktop.format))};
    return true;
}

bool DisplayModes(std::vector<DisplayMode>& modes) {
    modes.clear();
    if (!Live() || !EnsureSdlVideo()) return false;
    const int count = SDL_GetNumDisplayModes(0);
    for (int i = 0; i < count; ++i) {
        SDL_DisplayMode mode;
        if (SDL_GetDisplayMode(0, i, &mode) != 0) continue;
        modes.push_back({mode.w, mode.h, mode.refresh_rate, static_cast<int>(SDL_BITSPERPIXEL(mode.format))});
    }
    return true;
}

// The nearest mode the display offers, at the asked refresh rate where there is one. SDL puts the
// desktop's mode back when the window leaves full screen, is hidden or is destroyed, so every way
// out of the program restores it. Where no mode can be set the window stays over the desktop.
void EnterFullScreenMode(HWND window, int width, int height, int refreshRate) {
    SDL_Window* sdl = SdlWindow(window);
    if (!sdl) return;
    SDL_DisplayMode wanted{};
    wanted.w = width;
    wanted.h = height;
    wanted.refresh_rate = refreshRate;
    SDL_DisplayMode closest{};
    const int display = std::max(0, SDL_GetWindowDisplayIndex(sdl));
    if (!SDL_GetClosestDisplayMode(display, &wanted, &closest)) return;
    if (closest.w != wanted.w || closest.h != wanted.h) return;
    if (SDL_SetWindowDisplayMode(sdl, &closest) != 0) return;
    SDL_SetWindowFullscreen(sdl, SDL_WINDOW_FULLSCREEN);
}

bool ShowSystemCursor(bool show) {
    return SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE) == SDL_ENABLE;
}

} // namespace win32
