// The engine's window and its window procedure: how the window ends the program, when frames
// may run, how the cursor is hidden, and the keyboard and mouse state the engine records.
#include "engine/kreEngine.h"

#include <algorithm>

std::array<BYTE, 256> KeyState{};
std::array<bool, KeyFlagCount> KeyFlags{};
TMouseInput MouseInput;
TMouseInput MouseState;
TMouseInput PrevMouseState;
std::unique_ptr<std::vector<TkreMediaPlayer*>> MediaPlayers;

namespace {

bool ProcWindowed = true;
bool HideCursor = false;
BYTE LastChar = 0;

constexpr DWORD DefaultWindowStyle = WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME; // 0x10CC0000

// The KeyFlags entry of a virtual key, or -1 for keys the engine does not track.
int KeyFlagIndex(WPARAM Key) {
    switch (Key) {
    case VK_SPACE: return kfSpace;
    case VK_CONTROL: return kfCtrl;
    case VK_SHIFT: return kfShift;
    case VK_ADD: return kfNumPlus;
    case VK_SUBTRACT: return kfNumMinus;
    case VK_UP:
    case VK_NUMPAD8: return kfUp;
    case VK_DOWN:
    case VK_NUMPAD2: return kfDown;
    case VK_LEFT:
    case VK_NUMPAD4: return kfLeft;
    case VK_RIGHT:
    case VK_NUMPAD6: return kfRight;
    case VK_NUMPAD9: return kfNum9;
    case VK_NUMPAD3: return kfNum3;
    case VK_NUMPAD1: return kfNum1;
    case VK_NUMPAD7: return kfNum7;
    default: return -1;
    }
}

void RecordMouse(WPARAM WParam, LPARAM LParam) {
    MouseInput.X = LOWORD(static_cast<std::uintptr_t>(LParam));
    MouseInput.Y = HIWORD(static_cast<std::uintptr_t>(LParam));
    MouseInput.Left = (WParam & MK_LBUTTON) != 0;
    MouseInput.Right = (WParam & MK_RBUTTON) != 0;
    MouseInput.Middle = (WParam & MK_MBUTTON) != 0;
    MouseInput.Shift = (WParam & MK_SHIFT) != 0;
    MouseInput.Control = (WParam & MK_CONTROL) != 0;
    if (ProcWindowed) MouseInput.X -= GetSystemMetrics(SM_CXBORDER);
}

// Offers a message to the media players in list order until one takes it.
bool ForwardMediaEvent(LPARAM LParam) {
    if (!MediaPlayers) return false;
    for (TkreMediaPlayer* player : *MediaPlayers)
        if (player && player->HandleMediaEvent(LParam)) return true;
    return false;
}

} // namespace

void SetWindowProcWindowed(bool Windowed) { ProcWindowed = Windowed; }
void SetWindowProcHideCursor(bool Hide) { HideCursor = Hide; }
BYTE LastCharacter() { return LastChar; }

void TkreEngine::CreateEngineWindow(std::int32_t Width, std::int32_t Height, DWORD WindowStyle) {
    const HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSEXA windowClass;
    windowClass.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
    windowClass.lpfnWndProc = kreWindowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.hbrBackground = GetStockObject(BLACK_BRUSH);
    windowClass.lpszClassName = "kreEngine";
    RegisterClassExA(&windowClass); // a second engine finds the class registered; that is fine

    if (Windowed) {
        RECT rect{0, 0, Width, Height};
        const DWORD style = WindowStyle ? WindowStyle : DefaultWindowStyle;
        AdjustWindowRectEx(&rect, style, FALSE, 0);
        // Centred on the desktop; one larger than the desktop starts at its top-left corner, so
        // that its title bar can be reached.
        const int windowWidth = rect.right - rect.left;
        const int windowHeight = rect.bottom - rect.top;
        const int x = std::max(0, (GetSystemMetrics(SM_CXSCREEN) - windowWidth) / 2);
        const int y = std::max(0, (GetSystemMetrics(SM_CYSCREEN) - windowHeight) / 2);
        Window = CreateWindowExA(0, "kreEngine", Caption.c_str(), style, x, y, windowWidth, windowHeight,
                                 nullptr, nullptr, instance, nullptr);
        CaptionHeight = GetSystemMetrics(SM_CYCAPTION);
    } else {
        Window = CreateWindowExA(WS_EX_APPWINDOW, "kreEngine", Caption.c_str(), WS_POPUP, 0, 0,
                                 GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), nullptr, nullptr,
                                 instance, nullptr);
        CaptionHeight = 0;
    }
    ShowWindow(Window, SW_SHOWNORMAL);
    UpdateWindow(Window);
}

LRESULT kreWindowProc(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam) {
    switch (Message) {
    case WM_CREATE: break;
    case WM_DESTROY: PostQuitMessage(0); return 0;
    case WM_PAINT:
        if (Engine) Engine->RenderFrame();
        break;
    case WM_ACTIVATEAPP:
        // In a window, clicking elsewhere does not stop the show.
        if (!ProcWindowed) AppActive = WParam > 0;
        break;
    case WM_SETCURSOR:
        if (HideCursor) {
            SetCursor(nullptr);
            return 0;
        }
        break;
    case WM_KEYDOWN: {
        GetKeyboardState(KeyState.data());
        if (WParam == VK_ESCAPE) {
            PostMessageA(Window, WM_CLOSE, 0, 0);
        } else if (const int flag = KeyFlagIndex(WParam); flag >= 0) {
            KeyFlags[flag] = true;
        }
        return 0;
    }
    case WM_KEYUP: {
        GetKeyboardState(KeyState.data());
        if (const int flag = KeyFlagIndex(WParam); flag >= 0) KeyFlags[flag] = false;
        return 0;
    }
    case WM_CHAR: LastChar = static_cast<BYTE>(WParam & 0xFF); break;
    case WM_SYSCOMMAND:
        if ((WParam & 0xFFF0) == SC_MINIMIZE) AppActive = false;
        if ((WParam & 0xFFF0) == SC_RESTORE) AppActive = true;
        break;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP: RecordMouse(WParam, LParam); break;
    case WM_LBUTTONDBLCLK: MouseInput.DoubleClick = true; break;
    case WM_MOUSEWHEEL:
        // One notch is +120 or -120, which survives being read as a signed byte.
        MouseInput.Wheel = static_cast<std::int8_t>(HIWORD(WParam) & 0xFF);
        break;
    default:
        if (ForwardMediaEvent(LParam)) return 0;
        break;
    }
    return DefWindowProcA(Window, Message, WParam, LParam);
}
