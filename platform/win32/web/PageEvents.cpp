// The page's side of the message queue. The browser's events (html5.h callbacks) become the
// messages the native SDL translation gives: keys as the same virtual keys and key messages
// (WM_CHAR comes from TranslateMessage), the mouse on the canvas, focus as WM_ACTIVATEAPP and a
// hidden page as the minimise command. Escape reaches the window procedure as WM_KEYDOWN
// VK_ESCAPE.
//
// In full screen a browser takes Escape to leave full screen, and the page sees neither its
// press nor its release. Where the browser lets a page keep Escape (the Keyboard Lock API,
// Chromium; Canvas.cpp asks for it on entering full screen), Escape arrives as a key and a short
// press leaves full screen no more; leaving full screen is then never Escape (the browser's
// full-screen key, a tab switch, the window manager, a long press of Escape) and the show plays
// on in the page's window. Where it does not (Firefox), leaving full screen is taken as Escape
// unless something else explains it within a moment: the page hidden (a tab switch), its window
// without focus (the window manager, another window), or a release of F11 (the browser's
// full-screen key, whose press the browser keeps). A script's document.exitFullscreen() looks
// like Escape there; the page's own leaving comes after the show has ended.
//
// The program's frame loop is its own (PeekMessage, render, Present), so it lets the browser run
// here: after each frame shown on the canvas (FramePresented), and when a look at the empty queue
// follows no such pause (a loop that draws nothing, a minimised show). The program is suspended
// meanwhile (Asyncify), and the browser's events arrive in the queue. A frame shown waits for the
// browser's next animation frame even without vertical sync: the browser shows no more frames
// than that, and drawing others would only take time from the frames that are shown.
#include "win32/Platform.h"
#include "win32/Win32Internal.h"
#include "win32/web/Canvas.h"

#include <emscripten/em_js.h>
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// A hidden page gets no animation frames: the loop then goes on at this pace.
constexpr int HiddenPageFrameMs = 100;
// In the virtual clock's frame mode the browser runs after this many frames.
constexpr int VirtualFramesPerPause = 4;

bool FrameSinceLastLook = false; // a frame was presented (and the browser let run) since
                                 // the queue was last found empty
int FramesSincePause = 0;
// The canvas left full screen at this page time (ms) and the browser kept Escape: whether that
// was Escape is decided a moment later (ExplainedLeaving); negative when nothing is pending.
double LeftFullScreenAt = -1;
bool FullScreenKeyReleased = false; // F11 was released since the canvas left full screen
bool CanvasFullScreen = false;
// How long a leaving of full screen waits for what may explain it (a release of F11 comes when
// the viewer lets go of the key; hidden and blur come at once).
constexpr double LeavingExplainedWithinMs = 500;

// clang-format off
EM_ASYNC_JS(void, PageWaitForAnimationFrame, (int timeoutMs), {
    await new Promise((resolve) => {
        let timer = 0;
        const frame = requestAnimationFrame(() => { clearTimeout(timer); resolve(); });
        timer = setTimeout(() => { cancelAnimationFrame(frame); resolve(); }, timeoutMs);
    });
});

// Escape is delivered to the page in full screen (the keyboard lock Canvas.cpp takes).
EM_JS(int, PageKeepsEscape, (void), { return Module["quenEscapeLocked"] ? 1 : 0; });
EM_JS(void, PageForgetEscapeLock, (void), { Module["quenEscapeLocked"] = false; });
EM_JS(int, PageShownWithFocus, (void), { return !document.hidden && document.hasFocus() ? 1 : 0; });
// clang-format on

// Lets the browser run: until its next animation frame, or only for its pending work. In the
// virtual clock's frame mode only every few frames; false when it did not run.
bool LetPageRun(bool untilNextFrame) {
    if (platform::GetClockMode() == platform::ClockMode::Virtual) {
        if (++FramesSincePause < VirtualFramesPerPause) return false;
        FramesSincePause = 0;
        emscripten_sleep(0);
        return true;
    }
    if (untilNextFrame)
        PageWaitForAnimationFrame(HiddenPageFrameMs);
    else
        emscripten_sleep(0);
    return true;
}

bool Live() {
    return platform::GetDisplayBackend() == platform::DisplayBackend::Sdl;
}

// The window on the canvas: the newest live one.
win32::Window* CanvasWindow() {
    const std::vector<HWND> windows = win32::AllWindows();
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        win32::Window* w = win32::FindWindow(*it);
        if (w && w->sdl) return w;
    }
    return nullptr;
}

// A key as the browser names its place on the keyboard (KeyboardEvent.code, which does not follow
// the layout, as SDL's scan codes do not), its virtual key, and its scan code (the USB usage, as
// SDL's), which goes into bits 16-23 of lParam.
struct PageKey {
    const char* Code;
    int VirtualKey;
    int ScanCode;
};

// clang-format off
constexpr PageKey kPageKeys[] = {
    {"Escape", VK_ESCAPE, 41}, {"Space", VK_SPACE, 44}, {"Enter", VK_RETURN, 40},
    {"Backspace", VK_BACK, 42}, {"Tab", VK_TAB, 43},
    {"ShiftLeft", VK_SHIFT, 225}, {"ShiftRight", VK_SHIFT, 229},
    {"ControlLeft", VK_CONTROL, 224}, {"ControlRight", VK_CONTROL, 228},
    {"AltLeft", VK_MENU, 226}, {"AltRight", VK_MENU, 230},
    {"Pause", VK_PAUSE, 72}, {"CapsLock", VK_CAPITAL, 57},
    {"PageUp", VK_PRIOR, 75}, {"PageDown", VK_NEXT, 78}, {"End", VK_END, 77}, {"Home", VK_HOME, 74},
    {"ArrowLeft", VK_LEFT, 80}, {"ArrowUp", VK_UP, 82}, {"ArrowRight", VK_RIGHT, 79}, {"ArrowDown", VK_DOWN, 81},
    {"Insert", VK_INSERT, 73}, {"Delete", VK_DELETE, 76},
    {"NumLock", VK_NUMLOCK, 83}, {"ScrollLock", VK_SCROLL, 71},
    {"Numpad0", VK_NUMPAD0, 98}, {"Numpad1", VK_NUMPAD1, 89}, {"Numpad2", VK_NUMPAD2, 90},
    {"Numpad3", VK_NUMPAD3, 91}, {"Numpad4", VK_NUMPAD4, 92}, {"Numpad5", VK_NUMPAD5, 93},
    {"Numpad6", VK_NUMPAD6, 94}, {"Numpad7", VK_NUMPAD7, 95}, {"Numpad8", VK_NUMPAD8, 96},
    {"Numpad9", VK_NUMPAD9, 97},
    {"NumpadMultiply", VK_MULTIPLY, 85}, {"NumpadAdd", VK_ADD, 87}, {"NumpadSubtract", VK_SUBTRACT, 86},
    {"NumpadDecimal", VK_DECIMAL, 99}, {"NumpadDivide", VK_DIVIDE, 84}, {"NumpadEnter", VK_RETURN, 88},
};
// clang-format on

// The virtual key and scan code of a KeyboardEvent.code; false for keys without one (punctuation,
// whose Win32 codes depend on the layout, as natively).
bool KeyOf(const char* code, int& virtualKey, int& scanCode) {
    const std::size_t length = std::strlen(code);
    if (length == 4 && std::strncmp(code, "Key", 3) == 0 && code[3] >= 'A' && code[3] <= 'Z') {
        virtualKey = code[3];
        scanCode = 4 + (code[3] - 'A');
        return true;
    }
    if (length == 6 && std::strncmp(code, "Digit", 5) == 0 && code[5] >= '0' && code[5] <= '9') {
        virtualKey = code[5];
        scanCode = code[5] == '0' ? 39 : 30 + (code[5] - '1');
        return true;
    }
    if ((length == 2 || length == 3) && code[0] == 'F' && code[1] >= '1' && code[1] <= '9') {
        const int number = length == 2 ? code[1] - '0' : (code[1] - '0') * 10 + (code[2] - '0');
        if (number < 1 || number > 12) return false;
        virtualKey = VK_F1 + number - 1;
        scanCode = 58 + number - 1;
        return true;
    }
    for (const PageKey& key : kPageKeys)
        if (std::strcmp(code, key.Code) == 0) {
            virtualKey = key.VirtualKey;
            scanCode = key.ScanCode;
            return true;
        }
    return false;
}

// Key lParam: repeat count 1, scan code in bits 16-23, previous state in bit 30, transition in
// bit 31, as natively.
LPARAM KeyLParam(int scanCode, bool down, bool repeat) {
    DWORD value = 1 | ((static_cast<DWORD>(scanCode) & 0xFF) << 16);
    if (!down || repeat) value |= 1u << 30;
    if (!down) value |= 1u << 31;
    return static_cast<LPARAM>(value);
}

EM_BOOL OnKey(int eventType, const EmscriptenKeyboardEvent* e, void*) {
    win32::Window* w = CanvasWindow();
    int vk = 0, scanCode = 0;
    if (!w || !KeyOf(e->code, vk, scanCode)) return EM_FALSE;
    const bool down = eventType == EMSCRIPTEN_EVENT_KEYDOWN;
    const bool alt = e->altKey && vk != VK_MENU;
    const UINT message = alt ? (down ? WM_SYSKEYDOWN : WM_SYSKEYUP) : (down ? WM_KEYDOWN : WM_KEYUP);
    if (vk == VK_F1 + 10 && !down) FullScreenKeyReleased = true;
    win32::PostSystemMessage(w->handle, message, static_cast<WPARAM>(vk),
                             KeyLParam(scanCode, down, e->repeat));
    // The show's keys do not scroll the page; the browser keeps its own shortcuts.
    const bool browserKey = e->ctrlKey || e->metaKey || (vk >= VK_F1 && vk < VK_F1 + 12);
    return browserKey ? EM_FALSE : EM_TRUE;
}

WPARAM MouseKeyFlags(const EmscriptenMouseEvent& e) {
    WPARAM flags = 0;
    if (e.buttons & 1) flags |= MK_LBUTTON;
    if (e.buttons & 2) flags |= MK_RBUTTON;
    if (e.buttons & 4) flags |= MK_MBUTTON;
    if (e.shiftKey) flags |= MK_SHIFT;
    if (e.ctrlKey) flags |= MK_CONTROL;
    return flags;
}

// clang-format off
// The page's state learns each client position the show is given (window.quen.mouse), for a
// viewer's console and the page's tests: the show itself draws no pointer.
EM_JS(void, PageNoteMousePosition, (int x, int y, double pageX, double pageY), {
    if (globalThis.quen && typeof globalThis.quen === 'object')
        globalThis.quen.mouse = {x : x, y : y, at : pageX + "," + pageY};
});
// clang-format on

// The mouse's place in the client area. The page shows the canvas's picture scaled to the
// element's box and kept in shape (object-fit: contain), centred between bars: the picture's
// shown size is the drawing buffer's scaled by the smaller of the two ratios, and the client
// area (the back buffer, which may be of another size than the drawing buffer in full screen)
// spans that picture. Places on the bars are the picture's nearest edge.
LPARAM ClientPosition(const win32::Window& w, const EmscriptenMouseEvent& e) {
    double cssWidth = 0, cssHeight = 0;
    emscripten_get_element_css_size(w.sdl->Selector, &cssWidth, &cssHeight);
    int bufferWidth = 0, bufferHeight = 0;
    emscripten_get_canvas_element_size(w.sdl->Selector, &bufferWidth, &bufferHeight);
    double x = static_cast<double>(e.targetX), y = static_cast<double>(e.targetY);
    if (cssWidth > 0 && cssHeight > 0 && bufferWidth > 0 && bufferHeight > 0) {
        const double scale = std::min(cssWidth / bufferWidth, cssHeight / bufferHeight);
        const double shownWidth = bufferWidth * scale, shownHeight = bufferHeight * scale;
        x = (x - (cssWidth - shownWidth) / 2) * w.clientWidth / shownWidth;
        y = (y - (cssHeight - shownHeight) / 2) * w.clientHeight / shownHeight;
        x = std::clamp(x, 0.0, std::max(0.0, w.clientWidth - 1.0));
        y = std::clamp(y, 0.0, std::max(0.0, w.clientHeight - 1.0));
    }
    const int clientX = static_cast<int>(x), clientY = static_cast<int>(y);
    PageNoteMousePosition(clientX, clientY, static_cast<double>(e.clientX), static_cast<double>(e.clientY));
    return MAKELPARAM(static_cast<WORD>(clientX), static_cast<WORD>(clientY));
}

EM_BOOL OnMouse(int eventType, const EmscriptenMouseEvent* e, void*) {
    win32::Window* w = CanvasWindow();
    if (!w) return EM_FALSE;
    UINT message = 0;
    if (eventType == EMSCRIPTEN_EVENT_MOUSEMOVE) {
        message = WM_MOUSEMOVE;
    } else if (eventType == EMSCRIPTEN_EVENT_DBLCLICK) {
        if (e->button != 0 || !(w->classStyle & CS_DBLCLKS)) return EM_FALSE;
        message = WM_LBUTTONDBLCLK;
    } else {
        const bool down = eventType == EMSCRIPTEN_EVENT_MOUSEDOWN;
        switch (e->button) {
        case 0:
            message = down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
            break;
        case 1:
            message = down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
            break;
        case 2:
            message = down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
            break;
        default:
            return EM_FALSE;
        }
    }
    win32::PostSystemMessage(w->handle, message, MouseKeyFlags(*e), ClientPosition(*w, *e));
    return EM_FALSE;
}

EM_BOOL OnWheel(int, const EmscriptenWheelEvent* e, void*) {
    win32::Window* w = CanvasWindow();
    if (!w || e->deltaY == 0) return EM_FALSE;
    // One event is one notch; the browser's positive delta is towards the viewer, Win32's away.
    const auto delta = static_cast<std::int16_t>(e->deltaY < 0 ? WHEEL_DELTA : -WHEEL_DELTA);
    win32::PostSystemMessage(
        w->handle, WM_MOUSEWHEEL,
        MAKEWPARAM(static_cast<WORD>(MouseKeyFlags(e->mouse)), static_cast<WORD>(delta)),
        MAKELPARAM(static_cast<WORD>(e->mouse.screenX), static_cast<WORD>(e->mouse.screenY)));
    return EM_TRUE; // the page does not scroll under the show
}

EM_BOOL OnFocus(int eventType, const EmscriptenFocusEvent*, void*) {
    if (win32::Window* w = CanvasWindow())
        win32::PostSystemMessage(w->handle, WM_ACTIVATEAPP,
                                 eventType == EMSCRIPTEN_EVENT_FOCUS ? TRUE : FALSE, 0);
    return EM_FALSE;
}

EM_BOOL OnVisibility(int, const EmscriptenVisibilityChangeEvent* e, void*) {
    if (win32::Window* w = CanvasWindow())
        win32::PostSystemMessage(w->handle, WM_SYSCOMMAND, e->hidden ? SC_MINIMIZE : SC_RESTORE, 0);
    return EM_FALSE;
}

EM_BOOL OnFullScreenChange(int, const EmscriptenFullscreenChangeEvent* e, void*) {
    const bool wasFullScreen = CanvasFullScreen;
    CanvasFullScreen = e->isFullscreen && std::strcmp(e->id, "canvas") == 0;
    if (wasFullScreen && !e->isFullscreen) {
        // Where the page kept Escape, leaving full screen was something else.
        if (!PageKeepsEscape()) {
            LeftFullScreenAt = emscripten_get_now();
            FullScreenKeyReleased = false;
        }
        PageForgetEscapeLock();
    }
    return EM_FALSE;
}

// A leaving of full screen whose moment has passed: Escape, unless explained otherwise.
void DecideLeaving() {
    if (LeftFullScreenAt < 0 || emscripten_get_now() - LeftFullScreenAt < LeavingExplainedWithinMs) return;
    LeftFullScreenAt = -1;
    win32::Window* w = CanvasWindow();
    if (!w || FullScreenKeyReleased || !PageShownWithFocus()) return;
    win32::PostSystemMessage(w->handle, WM_KEYDOWN, VK_ESCAPE, KeyLParam(41, true, false));
    win32::PostSystemMessage(w->handle, WM_KEYUP, VK_ESCAPE, KeyLParam(41, false, false));
}

} // namespace

namespace win32 {

namespace page {

void WatchCanvasEvents(bool on) {
    static bool watching = false;
    if (on == watching) return;
    watching = on;
    const char* canvas = Canvas()->Selector;
    const auto window = EMSCRIPTEN_EVENT_TARGET_WINDOW;
    emscripten_set_keydown_callback(window, nullptr, EM_TRUE, on ? OnKey : nullptr);
    emscripten_set_keyup_callback(window, nullptr, EM_TRUE, on ? OnKey : nullptr);
    emscripten_set_mousemove_callback(canvas, nullptr, EM_TRUE, on ? OnMouse : nullptr);
    emscripten_set_mousedown_callback(canvas, nullptr, EM_TRUE, on ? OnMouse : nullptr);
    emscripten_set_mouseup_callback(canvas, nullptr, EM_TRUE, on ? OnMouse : nullptr);
    emscripten_set_dblclick_callback(canvas, nullptr, EM_TRUE, on ? OnMouse : nullptr);
    emscripten_set_wheel_callback(canvas, nullptr, EM_TRUE, on ? OnWheel : nullptr);
    // The page's own focus, not its elements' (which a capturing listener on the window would see).
    emscripten_set_focus_callback(window, nullptr, EM_FALSE, on ? OnFocus : nullptr);
    emscripten_set_blur_callback(window, nullptr, EM_FALSE, on ? OnFocus : nullptr);
    emscripten_set_visibilitychange_callback(nullptr, EM_TRUE, on ? OnVisibility : nullptr);
    emscripten_set_fullscreenchange_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, EM_TRUE,
                                             on ? OnFullScreenChange : nullptr);
    CanvasFullScreen = false;
    LeftFullScreenAt = -1;
}

void FramePresented(int) {
    LetPageRun(true);
    FrameSinceLastLook = true;
}

} // namespace page

// The callbacks have posted their messages already; a leaving of full screen may be due.
void PumpEvents() {
    DecideLeaving();
}

bool WaitForEvents() {
    if (!Live()) return false;
    PageWaitForAnimationFrame(HiddenPageFrameMs);
    return true;
}

bool IdleWithEmptyQueue() {
    if (FrameSinceLastLook) {
        FrameSinceLastLook = false;
        return false;
    }
    return LetPageRun(true);
}

} // namespace win32
