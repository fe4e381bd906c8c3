// The thread's message queue. Posted messages wait in order; before each look at the queue the
// window system's pending events are turned into the Win32 messages a window would receive
// (SdlEvents.cpp natively, web/ on the page). WM_PAINT is not queued: like Win32 it is produced when the
// queue is empty and a window needs painting, and it stays until the window is validated. A quit signal
// (QuitSignals.h) arrives as the close box's command to every window.
#include "win32/Platform.h"
#include "win32/Win32Internal.h"

#include <deque>
#include <vector>

namespace {

std::deque<MSG>& Queue() {
    static std::deque<MSG> queue;
    return queue;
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
    win32::PumpEvents();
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
void PostSystemMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Post(window, message, wParam, lParam);
}
} // namespace win32

BOOL PeekMessageA(MSG* msg, HWND window, UINT filterMin, UINT filterMax, UINT removeMsg) {
    if (!msg) return FALSE;
    const bool remove = (removeMsg & PM_REMOVE) != 0;
    if (NextMessage(msg, window, filterMin, filterMax, remove)) return TRUE;
    // The web page lets the browser run here, after which events may have arrived.
    if (!win32::IdleWithEmptyQueue()) return FALSE;
    return NextMessage(msg, window, filterMin, filterMax, remove) ? TRUE : FALSE;
}

BOOL GetMessageA(MSG* msg, HWND window, UINT filterMin, UINT filterMax) {
    if (!msg) return -1;
    while (!NextMessage(msg, window, filterMin, filterMax, true)) {
        if (!win32::WaitForEvents()) {
            // Nothing can ever arrive without a display: answer an empty message rather than
            // wait forever.
            *msg = MSG{};
            return TRUE;
        }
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
