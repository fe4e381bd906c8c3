// The SDL side of the message queue: pending SDL events become the Win32 messages a window
// would receive, before each look at the queue.
#include "win32/Platform.h"
#include "win32/Win32Internal.h"

#include <SDL.h>

namespace {

// The wParam flags of mouse messages: buttons come from the mask passed in, but Shift and Ctrl
// come from SDL's modifier state at translation time. Left button held with Shift gives MK_LBUTTON
// | MK_SHIFT.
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

// Key lParam: repeat count 1, scan code in bits 16-23, previous state in bit 30, transition
// in bit 31, as the documentation of WM_KEYDOWN/WM_KEYUP lays them out.
LPARAM KeyLParam(const SDL_KeyboardEvent& key, bool down) {
    // A first press of scan code 4 gives 1 | 4 << 16 = 0x00040001; its release adds bits 30 and
    // 31, giving 0xC0040001.
    DWORD value = 1 | ((static_cast<DWORD>(key.keysym.scancode) & 0xFF) << 16);
    // Bit 30 (key already down) is set for SDL's auto-repeats and for every release.
    if (!down || key.repeat) value |= 1u << 30;
    if (!down) value |= 1u << 31;
    return static_cast<LPARAM>(value);
}

// Each SDL event posts at most one message, to the window whose SDL id it carries; events for
// windows not found are dropped.
void TranslateSdlEvent(const SDL_Event& e) {
    switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        win32::Window* w = win32::FindWindowBySdlId(e.key.windowID);
        if (!w) return;
        const int vk = win32::VirtualKeyFromSdl(e.key.keysym.sym, e.key.keysym.scancode);
        if (vk == 0) return;
        const bool down = e.type == SDL_KEYDOWN;
        // Alt itself is left out, so its own press and release post WM_KEYDOWN/WM_KEYUP. Any other
        // key with Alt held posts the SYS forms, which DefWindowProcA reads for Alt+F4.
        const bool alt = (e.key.keysym.mod & KMOD_ALT) != 0 && vk != VK_MENU;
        const UINT message = alt ? (down ? WM_SYSKEYDOWN : WM_SYSKEYUP) : (down ? WM_KEYDOWN : WM_KEYUP);
        win32::PostSystemMessage(w->handle, message, static_cast<WPARAM>(vk), KeyLParam(e.key, down));
        return;
    }
    case SDL_MOUSEMOTION: {
        win32::Window* w = win32::FindWindowBySdlId(e.motion.windowID);
        if (!w) return;
        // x goes in the low word and y in the high word; a negative coordinate keeps its 16-bit
        // two's complement.
        win32::PostSystemMessage(w->handle, WM_MOUSEMOVE, MouseKeyFlags(e.motion.state),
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
            // A double click needs both SDL's click count of exactly 2 and CS_DBLCLKS on the
            // window's class; a third click posts a plain WM_LBUTTONDOWN.
            message = down ? ((e.button.clicks == 2 && (w->classStyle & CS_DBLCLKS)) ? WM_LBUTTONDBLCLK
                                                                                     : WM_LBUTTONDOWN)
                           : WM_LBUTTONUP;
            break;
        case SDL_BUTTON_RIGHT: message = down ? WM_RBUTTONDOWN : WM_RBUTTONUP; break;
        case SDL_BUTTON_MIDDLE: message = down ? WM_MBUTTONDOWN : WM_MBUTTONUP; break;
        // Other buttons post nothing.
        default: return;
        }
        // The buttons are read now, not from the event, so after a left release MK_LBUTTON is
        // already clear.
        win32::PostSystemMessage(w->handle, message, MouseKeyFlags(SDL_GetMouseState(nullptr, nullptr)),
                                 MAKELPARAM(static_cast<WORD>(e.button.x), static_cast<WORD>(e.button.y)));
        return;
    }
    case SDL_MOUSEWHEEL: {
        win32::Window* w = win32::FindWindowBySdlId(e.wheel.windowID);
        // Horizontal scrolling only (y of 0) posts nothing.
        if (!w || e.wheel.y == 0) return;
        int x = 0, y = 0;
        // The global state gives desktop coordinates, which is what WM_MOUSEWHEEL's lParam
        // carries.
        const Uint32 buttons = SDL_GetGlobalMouseState(&x, &y);
        // One notch up (y = 1) gives 120; two down gives -240, which goes into the high word of
        // wParam as 16 bits.
        const auto delta = static_cast<std::int16_t>(e.wheel.y * WHEEL_DELTA);
        win32::PostSystemMessage(
            w->handle, WM_MOUSEWHEEL,
            MAKEWPARAM(static_cast<WORD>(MouseKeyFlags(buttons)), static_cast<WORD>(delta)),
            MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)));
        return;
    }
    case SDL_WINDOWEVENT: {
        win32::Window* w = win32::FindWindowBySdlId(e.window.windowID);
        if (!w) return;
        switch (e.window.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            win32::PostSystemMessage(w->handle, WM_ACTIVATEAPP, TRUE, 0);
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            win32::PostSystemMessage(w->handle, WM_ACTIVATEAPP, FALSE, 0);
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
            win32::PostSystemMessage(w->handle, WM_SYSCOMMAND, SC_MINIMIZE, 0);
            break;
        case SDL_WINDOWEVENT_RESTORED:
            win32::PostSystemMessage(w->handle, WM_SYSCOMMAND, SC_RESTORE, 0);
            break;
        // Exposure posts nothing: the flag makes NextMessage produce WM_PAINT once the queue is
        // empty.
        case SDL_WINDOWEVENT_EXPOSED: w->needsPaint = true; break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            win32::PostSystemMessage(
                w->handle, WM_SIZE, 0,
                MAKELPARAM(static_cast<WORD>(e.window.data1), static_cast<WORD>(e.window.data2)));
            break;
        // The close box takes the same path as a quit signal, so DefWindowProcA turns it into
        // WM_CLOSE and DestroyWindow.
        case SDL_WINDOWEVENT_CLOSE:
            win32::PostSystemMessage(w->handle, WM_SYSCOMMAND, SC_CLOSE, 0);
            break;
        default: break;
        }
        return;
    }
    default: return;
    }
}

bool Live() {
    // Events come only from SDL with video up; the headless back end gets only posted messages.
    return platform::GetDisplayBackend() == platform::DisplayBackend::Sdl && SDL_WasInit(SDL_INIT_VIDEO);
}

} // namespace

namespace win32 {

void PumpEvents() {
    if (!Live()) return;
    SDL_Event e;
    while (SDL_PollEvent(&e)) TranslateSdlEvent(e);
}

// false tells GetMessageA that nothing can ever arrive. Otherwise the wait lasts up to 10 ms
// without taking an event, and the caller's next look pumps it.
bool WaitForEvents() {
    if (!Live()) return false;
    SDL_WaitEventTimeout(nullptr, 10);
    return true;
}

// Natively there is nothing to run, so PeekMessageA answers FALSE after its first look.
bool IdleWithEmptyQueue() {
    return false;
}

} // namespace win32
