// Window classes and windows. A window is a record (procedure, title, client size) and, in the
// live back end, a window of the window system of exactly that client size (SdlWindows.cpp; the
// page's canvas on the web); non-client metrics are our own fixed numbers, applied consistently
// by AdjustWindowRectEx and CreateWindowExA so that the client area is always the size the
// caller asked for.
#include "win32/Platform.h"
#include "win32/Win32Internal.h"
#include "win32/Gdi.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {

// Only the Sdl backend makes CreateWindowExA build a system window; any other backend keeps
// windows as records alone.
platform::DisplayBackend Backend = platform::DisplayBackend::Sdl;
// Cleared at the start of each CreateWindowExA and set there for an unknown class, or through
// SetWindowError when CreateSystemWindow fails; LastWindowError hands it out.
std::string WindowError;

struct WindowClass {
    WNDPROC proc = nullptr;
    UINT style = 0;
};

// Keys are upper-cased names, so class lookup ignores ASCII case.
std::map<std::string, WindowClass>& Classes() {
    static std::map<std::string, WindowClass> classes;
    return classes;
}

// Handles are small integers, never reused, so a stale handle can never reach a new window.
std::map<std::uintptr_t, win32::Window>& Windows() {
    // The map is ordered by handle, and handles only grow, so iterating it goes in creation order;
    // AllWindows and WindowNeedingPaint depend on that.
    static std::map<std::uintptr_t, win32::Window> windows;
    return windows;
}
// Taken before CreateSystemWindow is tried, so a failed creation still uses up a handle.
std::uintptr_t NextHandle = 0x100;

// Non-client metrics of the classic Windows look.
constexpr int CaptionHeight = 23;
constexpr int BorderSize = 1;
constexpr int SizingFrame = 4;
constexpr int DialogFrame = 3;

std::string UpperAscii(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// Only a style holding every WS_CAPTION bit gets the caption height on top. For example,
// WS_THICKFRAME with WS_CAPTION gives 4 on the left, right and bottom and 4 + 23 = 27 on top.
RECT NonClientInsets(DWORD style) {
    RECT r; // amounts added on each side
    int frame = 0;
    if (style & WS_THICKFRAME)
        frame = SizingFrame;
    else if ((style & WS_CAPTION) || (style & WS_DLGFRAME))
        frame = DialogFrame;
    else if (style & WS_BORDER)
        frame = BorderSize;
    r.left = r.right = r.bottom = frame;
    r.top = frame + (((style & WS_CAPTION) == WS_CAPTION) ? CaptionHeight : 0);
    return r;
}

} // namespace

namespace platform {

void SetDisplayBackend(DisplayBackend backend) { Backend = backend; }
DisplayBackend GetDisplayBackend() { return Backend; }
const char* LastWindowError() { return WindowError.c_str(); }

// Windows go first, while their procedures can still take WM_DESTROY. The queue is reset next, so
// nothing posted during destruction survives. System windows are freed last, because retiring only
// hid them.
void ShutdownWin32() {
    win32::DestroyAllWindows();
    win32::ResetQueue();
    win32::ResetKeyState();
    win32::ResetCursors();
    Classes().clear();
    win32::ShutdownSystemWindows();
}

} // namespace platform

namespace win32 {

void SetWindowError(std::string error) {
    WindowError = std::move(error);
}

Window* FindWindow(HWND handle) {
    auto it = Windows().find(reinterpret_cast<std::uintptr_t>(handle));
    return it == Windows().end() ? nullptr : &it->second;
}

SDL_Window* SdlWindow(HWND handle) {
    Window* w = FindWindow(handle);
    return w ? w->sdl : nullptr;
}

HWND WindowNeedingPaint(HWND filter) {
    for (auto& [id, w] : Windows())
        if (w.visible && w.needsPaint && (!filter || filter == w.handle)) return w.handle;
    return nullptr;
}

std::vector<HWND> AllWindows() {
    std::vector<HWND> handles;
    for (const auto& [id, w] : Windows())
        handles.push_back(w.handle);
    return handles;
}

// Re-reads begin() on each pass because DestroyWindow erases from the map, and a procedure may
// destroy other windows too; the oldest window goes first.
void DestroyAllWindows() {
    while (!Windows().empty()) {
        HWND handle = Windows().begin()->second.handle;
        DestroyWindow(handle);
    }
}

} // namespace win32

HINSTANCE GetModuleHandleA(const char*) { return reinterpret_cast<HINSTANCE>(0x400000); }

ATOM RegisterClassExA(const WNDCLASSEXA* windowClass) {
    if (!windowClass || !windowClass->lpszClassName || !windowClass->lpfnWndProc) return 0;
    const std::string name = UpperAscii(windowClass->lpszClassName);
    if (Classes().count(name)) return 0; // already registered, as Win32 answers
    Classes()[name] = WindowClass{windowClass->lpfnWndProc, windowClass->style};
    // Atoms count up from 0xC000 with the number of classes. A repeated name was refused above, so
    // each new class gets a new atom until ShutdownWin32 clears the map.
    return static_cast<ATOM>(0xC000 + Classes().size());
}

// The width and height given are the outer size, and the client size is that less the insets,
// never below 0. For example, 640 x 480 with WS_THICKFRAME and WS_CAPTION gives a client area of
// 632 x 449.
HWND CreateWindowExA(DWORD exStyle, const char* className, const char* windowName, DWORD style, int x, int y,
                     int width, int height, HWND, HMENU, HINSTANCE, void*) {
    WindowError.clear();
    auto cls = Classes().find(UpperAscii(className ? className : ""));
    if (cls == Classes().end()) {
        WindowError = "window class not registered";
        return nullptr;
    }

    win32::Window w;
    w.handle = reinterpret_cast<HWND>(NextHandle++);
    w.proc = cls->second.proc;
    w.classStyle = cls->second.style;
    // Keeps the caller's spelling, not the upper-cased key.
    w.className = className;
    w.title = windowName ? windowName : "";
    w.style = style;
    w.exStyle = exStyle;
    const RECT nc = NonClientInsets(style);
    w.clientWidth = std::max(0, width - nc.left - nc.right);
    w.clientHeight = std::max(0, height - nc.top - nc.bottom);
    int desktopWidth = 0, desktopHeight = 0;
    win32::DesktopSize(desktopWidth, desktopHeight);
    // A borderless popup covering the desktop is how a full-screen program starts.
    w.fullScreen = (style & WS_POPUP) && width >= desktopWidth && height >= desktopHeight;

    // The system window is placed by its client area's top-left corner, x and y moved in by the
    // frame. On failure the reason is already in WindowError.
    if (Backend == platform::DisplayBackend::Sdl &&
        !win32::CreateSystemWindow(w, x + nc.left, y + nc.top, nc))
        return nullptr;

    const HWND handle = w.handle;
    // Stored before WM_CREATE, so calls the procedure makes with this handle find the record.
    Windows()[reinterpret_cast<std::uintptr_t>(handle)] = std::move(w);
    SendMessageA(handle, WM_CREATE, 0, 0);
    // Going through ShowWindow also shows the system window and marks the client area for
    // painting.
    if (style & WS_VISIBLE) ShowWindow(handle, SW_SHOW);
    return handle;
}

BOOL DestroyWindow(HWND handle) {
    win32::Window* w = win32::FindWindow(handle);
    if (!w) return FALSE;
    SendMessageA(handle, WM_DESTROY, 0, 0);
    w = win32::FindWindow(handle); // the procedure may have destroyed it itself
    if (!w) return TRUE;
    if (w->sdl) win32::RetireSystemWindow(*w);
    Windows().erase(reinterpret_cast<std::uintptr_t>(handle));
    return TRUE;
}

BOOL IsWindow(HWND handle) { return win32::FindWindow(handle) ? TRUE : FALSE; }

BOOL ShowWindow(HWND handle, int command) {
    win32::Window* w = win32::FindWindow(handle);
    if (!w) return FALSE;
    const bool wasVisible = w->visible;
    // Every command except SW_HIDE shows the window; the return says whether it was visible
    // before.
    w->visible = command != SW_HIDE;
    if (w->sdl) win32::ShowSystemWindow(*w);
    if (w->visible) w->needsPaint = true;
    return wasVisible ? TRUE : FALSE;
}

BOOL UpdateWindow(HWND handle) {
    win32::Window* w = win32::FindWindow(handle);
    if (!w) return FALSE;
    // needsPaint is left as it was here.
    if (w->visible && w->needsPaint) SendMessageA(handle, WM_PAINT, 0, 0);
    return TRUE;
}

BOOL GetClientRect(HWND handle, RECT* rect) {
    win32::Window* w = win32::FindWindow(handle);
    if (!w || !rect) return FALSE;
    *rect = RECT{0, 0, w->clientWidth, w->clientHeight};
    return TRUE;
}

// The inverse of CreateWindowExA's client size. A client rect {0,0,640,480} with WS_THICKFRAME and
// WS_CAPTION becomes {-4,-27,644,484}, which CreateWindowExA turns back into a 640 x 480 client
// area.
BOOL AdjustWindowRectEx(RECT* rect, DWORD style, BOOL, DWORD) {
    if (!rect) return FALSE;
    const RECT nc = NonClientInsets(style);
    rect->left -= nc.left;
    rect->top -= nc.top;
    rect->right += nc.right;
    rect->bottom += nc.bottom;
    return TRUE;
}

int GetSystemMetrics(int index) {
    switch (index) {
    case SM_CXSCREEN:
    case SM_CYSCREEN: {
        int width = 0, height = 0;
        win32::DesktopSize(width, height);
        return index == SM_CXSCREEN ? width : height;
    }
    case SM_CYCAPTION: return CaptionHeight;
    case SM_CXBORDER:
    case SM_CYBORDER: return BorderSize;
    case SM_CXFRAME:
    case SM_CYFRAME: return SizingFrame;
    // Metrics not listed here answer 0.
    default: return 0;
    }
}

HDC GetDC(HWND handle) {
    if (handle && !win32::FindWindow(handle)) return nullptr;
    // The DC is the window's own handle, or 1 for a null handle (the screen), so every accepted
    // request gets a non-null DC.
    return reinterpret_cast<HDC>(handle ? handle : reinterpret_cast<HWND>(1));
}

int ReleaseDC(HWND, HDC dc) { return dc ? 1 : 0; }

int GetDeviceCaps(HDC dc, int index) {
    if (!dc) return 0;
    if (index == BITSPIXEL) return win32::DesktopBitsPerPixel();
    if (index == LOGPIXELSY) return 96; // GDI's logical inch: 96 pixels at the default scale
    return 0;
}
