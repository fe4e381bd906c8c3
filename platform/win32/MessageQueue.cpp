// The thread's message queue. Posted messages wait in order; in the SDL back end pending SDL
// events are turned into the Win32 messages a window would receive before each look at the
// queue. WM_PAINT is not queued: like Win32 it is produced when the queue is empty and a
// window needs painting, and it stays until the window is validated. A quit signal
// (QuitSignals.h) arrives as the close box's command to every window.
#include "win32/Platform.h"
#include "win32/Win32Internal.h"

#include <SDL.h>

#include <deque>
#include <vector>

namespace {

std::deque<MSG>& Queue() {
    static std::deque<MSG> queue;
    return queue;
}

WPARAM MouseKeyFlags(Uint32 buttons) {
    WPARAM flags = 0;
    if (buttons & SDL_BUTTON_LMASK) flags |= MK_LBUTTON;
    if (buttons & SDL_BUTTON_RMASK) flags |= MK_RBUTTON;
    if (buttons & SDL_BUTTON_MMASK) flags |= MK_MBUTTON;
    const SDL_Keymod mod = SDL_GetModState();
    if (mod & KMOD_SHIFT) flags |= MK_SHIFT;
    if (mod & KMOD_CTRL) flags |= MK_CONTROL;
    return flags;
}

void Post(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    MSG msg;
    msg.hwnd = window;
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    msg.time = timeGetTime();
    Queue().push_back(msg);
}

// Key lParam: repeat count 1, scan code in bits 16-23, previous state in bit 30, transition
// in bit 31, as the documentation of WM_KEYDOWN/WM_KEYUP lays them out.
LPARAM KeyLParam(const SDL_KeyboardEvent& key, bool down) {
    DWORD value = 1 | ((static_cast<DWORD>(key.keysym.scancode) & 0xFF) << 16);
    if (!down || key.repeat) value |= 1u << 30;
    if (!down) value |= 1u << 31;
    return static_cast<LPARAM>(value);
}

void TranslateSdlEvent(const SDL_Event& e) {
    switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        win32::Window* w = win32::FindWindowBySdlId(e.key.windowID);
        if (!w) return;
        const int vk = win32::VirtualKeyFromSdl(e.key.keysym.sym, e.key.keysym.scancode);
        if (vk == 0) return;
        const bool down = e.type == SDL_KEYDOWN;
        const bool alt = (e.key.keysym.mod & KMOD_ALT) != 0 && vk != VK_MENU;
        const UINT message = alt ? (down ? WM_SYSKEYDOWN : WM_SYSKEYUP) : (down ? WM_KEYDOWN : WM_KEYUP);
        Post(w->handle, message, static_cast<WPARAM>(vk), KeyLParam(e.key, down));
        return;
    }
    case SDL_MOUSEMOTION: {
        win32::Window* w = win32::FindWindowBySdlId(e.motion.windowID);
        if (!w) return;
        Post(w->handle, WM_MOUSEMOVE, MouseKeyFlags(e.motion.state),
             MAKELPARAM(static_cast<WORD>(e.motion.x), static_cast<WORD>(e.motion.y)));
        return;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        win32::Window* w = win32::FindWindowBySdlId(e.button.windowID);
        if (!w) return;
        const bool down = e.type == SDL_MOUSEBUTTONDOWN;
        UINT message = 0;
        switch (e.button.button) {
        case SDL_BUTTON_LEFT:
            message = down ? ((e.button.clicks == 2 && (w->classStyle & CS_DBLCLKS)) ? WM_LBUTTONDBLCLK
                                                                                     : WM_LBUTTONDOWN)
                           : WM_LBUTTONUP;
            break;
        case SDL_BUTTON_RIGHT: message = down ? WM_RBUTTONDOWN : WM_RBUTTONUP; break;
        case SDL_BUTTON_MIDDLE: message = down ? WM_MBUTTONDOWN : WM_MBUTTONUP; break;
        default: return;
        }
        Post(w->handle, message, MouseKeyFlags(SDL_GetMouseState(nullptr, nullptr)),
             MAKELPARAM(static_cast<WORD>(e.button.x), static_cast<WORD>(e.button.y)));
        return;
    }
    case SDL_MOUSEWHEEL: {
        win32::Window* w = win32::FindWindowBySdlId(e.wheel.windowID);
        if (!w || e.wheel.y == 0) return;
        int x = 0, y = 0;
        const Uint32 buttons = SDL_GetGlobalMouseState(&x, &y);
        const auto delta = static_cast<std::int16_t>(e.wheel.y * WHEEL_DELTA);
        Post(w->handle, WM_MOUSEWHEEL,
             MAKEWPARAM(static_cast<WORD>(MouseKeyFlags(buttons)), static_cast<WORD>(delta)),
             MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)));
        return;
    }
    case SDL_WINDOWEVENT: {
        win32::Window* w = win32::FindWindowBySdlId(e.window.windowID);
        if (!w) return;
        switch (e.window.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED: Post(w->handle, WM_ACTIVATEAPP, TRUE, 0); break;
        case SDL_WINDOWEVENT_FOCUS_LOST: Post(w->handle, WM_ACTIVATEAPP, FALSE, 0); break;
        case SDL_WINDOWEVENT_MINIMIZED: Post(w->handle, WM_SYSCOMMAND, SC_MINIMIZE, 0); break;
        case SDL_WINDOWEVENT_RESTORED: Post(w->handle, WM_SYSCOMMAND, SC_RESTORE, 0); break;
        case SDL_WINDOWEVENT_EXPOSED: w->needsPaint = true; break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            Post(w->handle, WM_SIZE, 0,
                 MAKELPARAM(static_cast<WORD>(e.window.data1), static_cast<WORD>(e.window.data2)));
            break;
        case SDL_WINDOWEVENT_CLOSE: Post(w->handle, WM_SYSCOMMAND, SC_CLOSE, 0); break;
        default: break;
        }
        return;
    }
    default: return;
    }
}

void PumpSdlEvents() {
    if (platform::GetDisplayBackend() != platform::DisplayBackend::Sdl || !SDL_WasInit(SDL_INIT_VIDEO)) return;
    SDL_Event e;
    while (SDL_PollEvent(&e)) TranslateSdlEvent(e);
}

// Done at each look at the queue, from the main thread, so the close runs where the close box's
// would. The request waits while there is no window yet (a signal during loading): the show then
// ends at the loop's first look.
void DeliverQuitRequest() {
    if (!win32::QuitRequestPending()) return;
    const std::vector<HWND> windows = win32::AllWindows();
    if (windows.empty()) return;
    win32::QuitRequestDelivered();
    for (HWND window : windows)
        Post(window, WM_SYSCOMMAND, SC_CLOSE, 0);
}

bool Matches(const MSG& msg, HWND window, UINT filterMin, UINT filterMax) {
    if (window && msg.hwnd != window) return false;
    if (filterMin == 0 && filterMax == 0) return true;
    return msg.message >= filterMin && msg.message <= filterMax;
}

// Finds the next message for the caller; removes it when asked. Messages for windows that no
// longer exist are dropped, as Win32 discards them with the window.
bool NextMessage(MSG* out, HWND window, UINT filterMin, UINT filterMax, bool remove) {
    PumpSdlEvents();
    DeliverQuitRequest();
    auto& queue = Queue();
    for (auto it = queue.begin(); it != queue.end();) {
        if (it->hwnd && !win32::FindWindow(it->hwnd)) {
            it = queue.erase(it);
            continue;
        }
        if (Matches(*it, window, filterMin, filterMax)) {
            *out = *it;
            if (remove) {
                queue.erase(it);
                win32::UpdateKeyState(out->message, out->wParam);
            }
            return true;
        }
        ++it;
    }
    if (filterMin == 0 && filterMax == 0) {
        // Nothing posted: a window that needs painting gets WM_PAINT, which stays until the
        // window is validated (DefWindowProcA does that).
        if (HWND dirty = win32::WindowNeedingPaint(window)) {
            *out = MSG{};
            out->hwnd = dirty;
            out->message = WM_PAINT;
            out->time = timeGetTime();
            return true;
        }
    }
    return false;
}

} // namespace

namespace win32 {
void ResetQueue() { Queue().clear(); }
} // namespace win32

BOOL PeekMessageA(MSG* msg, HWND window, UINT filterMin, UINT filterMax, UINT removeMsg) {
    if (!msg) return FALSE;
    return NextMessage(msg, window, filterMin, filterMax, (removeMsg & PM_REMOVE) != 0) ? TRUE : FALSE;
}

BOOL GetMessageA(MSG* msg, HWND window, UINT filterMin, UINT filterMax) {
    if (!msg) return -1;
    while (!NextMessage(msg, window, filterMin, filterMax, true)) {
        if (platform::GetDisplayBackend() != platform::DisplayBackend::Sdl || !SDL_WasInit(SDL_INIT_VIDEO)) {
            // Nothing can ever arrive without a display: answer an empty message rather than
            // wait forever.
            *msg = MSG{};
            return TRUE;
        }
        SDL_WaitEventTimeout(nullptr, 10);
    }
    return msg->message == WM_QUIT ? FALSE : TRUE;
}

BOOL TranslateMessage(const MSG* msg) {
    if (!msg || (msg->message != WM_KEYDOWN)) return FALSE;
    // Characters for the keys that produce one; enough for what reads WM_CHAR.
    BYTE state[256];
    GetKeyboardState(state);
    const bool shift = (state[VK_SHIFT] & 0x80) != 0;
    const auto vk = static_cast<int>(msg->wParam);
    int ch = 0;
    if (vk >= 'A' && vk <= 'Z')
        ch = shift ? vk : vk - 'A' + 'a';
    else if ((vk >= '0' && vk <= '9') || vk == VK_SPACE || vk == VK_RETURN || vk == VK_ESCAPE || vk == VK_BACK ||
             vk == VK_TAB)
        ch = vk;
    else if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9)
        ch = '0' + (vk - VK_NUMPAD0);
    if (ch == 0) return FALSE;
    MSG charMsg = *msg;
    charMsg.message = WM_CHAR;
    charMsg.wParam = static_cast<WPARAM>(ch);
    Queue().push_front(charMsg);
    return TRUE;
}

LRESULT DispatchMessageA(const MSG* msg) {
    if (!msg || !msg->hwnd) return 0;
    win32::Window* w = win32::FindWindow(msg->hwnd);
    if (!w || !w->proc) return 0;
    return w->proc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (window && !win32::FindWindow(window)) return FALSE;
    Post(window, message, wParam, lParam);
    return TRUE;
}

LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    win32::Window* w = win32::FindWindow(window);
    if (!w || !w->proc) return 0;
    return w->proc(window, message, wParam, lParam);
}

void PostQuitMessage(int exitCode) { Post(nullptr, WM_QUIT, static_cast<WPARAM>(exitCode), 0); }

LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    win32::Window* w = win32::FindWindow(window);
    if (!w) return 0;
    switch (message) {
    case WM_CLOSE: DestroyWindow(window); return 0;
    case WM_PAINT: w->needsPaint = false; return 0;
    case WM_SYSCOMMAND:
        if ((wParam & 0xFFF0) == SC_CLOSE) SendMessageA(window, WM_CLOSE, 0, 0);
        return 0;
    case WM_SYSKEYDOWN:
        if (wParam == 0x73 /* VK_F4 */) SendMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0);
        return 0;
    case WM_SETCURSOR: return 0;
    default: (void)lParam; return 0;
    }
}
