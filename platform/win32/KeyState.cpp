// Keyboard state. GetKeyboardState reflects the key messages the thread has taken from its
// queue so far (bit 7: down, bit 0: toggled), as Win32 keeps it.
#include "win32/Win32Internal.h"

#include <array>
#include <cstring>

namespace {

std::array<BYTE, 256> KeyState{};

void SetDown(int vk, bool down) {
    if (vk <= 0 || vk > 255) return;
    if (down) {
        if (!(KeyState[vk] & 0x80)) KeyState[vk] ^= 0x01; // toggles on each press
        KeyState[vk] |= 0x80;
    } else {
        KeyState[vk] &= static_cast<BYTE>(~0x80);
    }
}

} // namespace

namespace win32 {

void UpdateKeyState(UINT message, WPARAM virtualKey) {
    const bool down = message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
    const bool up = message == WM_KEYUP || message == WM_SYSKEYUP;
    if (!down && !up) return;
    const int vk = static_cast<int>(virtualKey & 0xFF);
    SetDown(vk, down);
    // The generic Shift, Ctrl and Alt entries follow their left and right keys.
    auto generic = [](int left, int right, int both) {
        KeyState[both] = static_cast<BYTE>((KeyState[both] & 0x01) | ((KeyState[left] | KeyState[right]) & 0x80));
    };
    if (vk == VK_SHIFT || vk == VK_LSHIFT || vk == VK_RSHIFT) {
        if (vk == VK_SHIFT) SetDown(VK_LSHIFT, down);
        generic(VK_LSHIFT, VK_RSHIFT, VK_SHIFT);
    } else if (vk == VK_CONTROL || vk == VK_LCONTROL || vk == VK_RCONTROL) {
        if (vk == VK_CONTROL) SetDown(VK_LCONTROL, down);
        generic(VK_LCONTROL, VK_RCONTROL, VK_CONTROL);
    } else if (vk == VK_MENU || vk == VK_LMENU || vk == VK_RMENU) {
        if (vk == VK_MENU) SetDown(VK_LMENU, down);
        generic(VK_LMENU, VK_RMENU, VK_MENU);
    }
}

void ResetKeyState() { KeyState.fill(0); }

} // namespace win32

BOOL GetKeyboardState(BYTE* keyState) {
    if (!keyState) return FALSE;
    std::memcpy(keyState, KeyState.data(), KeyState.size());
    return TRUE;
}
