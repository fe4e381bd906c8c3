// Virtual-key codes of SDL's keys.
#include "win32/Win32Internal.h"

#include <SDL.h>

namespace win32 {

// Key messages carry the generic VK_SHIFT/VK_CONTROL/VK_MENU codes, as Win32 sends them.
int VirtualKeyFromSdl(int sdlKeycode, int sdlScancode) {
    // The scan code (the key's place on the keyboard) chooses the code, not the keycode, so
    // letters and digits get the same virtual key on any layout.
    const auto sc = static_cast<SDL_Scancode>(sdlScancode);
    // SDL's letter scan codes run A to Z in order, as do Win32's uppercase letter codes:
    // SDL_SCANCODE_C, two past A, gives 'A' + 2 = 'C'.
    if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) return 'A' + (sc - SDL_SCANCODE_A);
    if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9) return '1' + (sc - SDL_SCANCODE_1);
    // SDL orders the digit row 1 to 9 and then 0, so 0 cannot share the range above;
    // SDL_SCANCODE_3 gives '1' + 2 = '3'.
    if (sc == SDL_SCANCODE_0) return '0';
    // Both sides number F1 to F12 in order: SDL_SCANCODE_F5 gives VK_F1 + 4.
    if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12) return VK_F1 + (sc - SDL_SCANCODE_F1);
    switch (sc) {
    case SDL_SCANCODE_ESCAPE: return VK_ESCAPE;
    case SDL_SCANCODE_SPACE: return VK_SPACE;
    case SDL_SCANCODE_RETURN: return VK_RETURN;
    case SDL_SCANCODE_BACKSPACE: return VK_BACK;
    case SDL_SCANCODE_TAB: return VK_TAB;
    // Left and right keys fold into the generic code; UpdateKeyState then counts a generic press
    // as the left key's.
    case SDL_SCANCODE_LSHIFT:
    case SDL_SCANCODE_RSHIFT: return VK_SHIFT;
    case SDL_SCANCODE_LCTRL:
    case SDL_SCANCODE_RCTRL: return VK_CONTROL;
    case SDL_SCANCODE_LALT:
    case SDL_SCANCODE_RALT: return VK_MENU;
    case SDL_SCANCODE_PAUSE: return VK_PAUSE;
    case SDL_SCANCODE_CAPSLOCK: return VK_CAPITAL;
    case SDL_SCANCODE_PAGEUP: return VK_PRIOR;
    case SDL_SCANCODE_PAGEDOWN: return VK_NEXT;
    case SDL_SCANCODE_END: return VK_END;
    case SDL_SCANCODE_HOME: return VK_HOME;
    case SDL_SCANCODE_LEFT: return VK_LEFT;
    case SDL_SCANCODE_UP: return VK_UP;
    case SDL_SCANCODE_RIGHT: return VK_RIGHT;
    case SDL_SCANCODE_DOWN: return VK_DOWN;
    case SDL_SCANCODE_INSERT: return VK_INSERT;
    case SDL_SCANCODE_DELETE: return VK_DELETE;
    case SDL_SCANCODE_NUMLOCKCLEAR: return VK_NUMLOCK;
    case SDL_SCANCODE_SCROLLLOCK: return VK_SCROLL;
    case SDL_SCANCODE_KP_0: return VK_NUMPAD0;
    case SDL_SCANCODE_KP_1: return VK_NUMPAD1;
    case SDL_SCANCODE_KP_2: return VK_NUMPAD2;
    case SDL_SCANCODE_KP_3: return VK_NUMPAD3;
    case SDL_SCANCODE_KP_4: return VK_NUMPAD4;
    case SDL_SCANCODE_KP_5: return VK_NUMPAD5;
    case SDL_SCANCODE_KP_6: return VK_NUMPAD6;
    case SDL_SCANCODE_KP_7: return VK_NUMPAD7;
    case SDL_SCANCODE_KP_8: return VK_NUMPAD8;
    case SDL_SCANCODE_KP_9: return VK_NUMPAD9;
    case SDL_SCANCODE_KP_MULTIPLY: return VK_MULTIPLY;
    case SDL_SCANCODE_KP_PLUS: return VK_ADD;
    case SDL_SCANCODE_KP_MINUS: return VK_SUBTRACT;
    case SDL_SCANCODE_KP_PERIOD: return VK_DECIMAL;
    case SDL_SCANCODE_KP_DIVIDE: return VK_DIVIDE;
    // Keypad Enter gives the same code as the main Enter, so the two cannot be told apart.
    case SDL_SCANCODE_KP_ENTER: return VK_RETURN;
    default: break;
    }
    // Punctuation keys: Win32's OEM codes depend on the layout; the character is what matters.
    (void)sdlKeycode;
    // 0 means no virtual key; TranslateSdlEvent drops such key events, so unlisted keys never
    // reach the queue.
    return 0;
}

} // namespace win32
