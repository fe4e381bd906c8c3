// Shared state of the Win32 stand-in, for its own files and the other stand-ins (the Direct3D
// device finds the SDL window of an HWND here, and the display's modes). Not for the system's code.
//
// The window records, the message queue and the key state are the same in every build; what
// lies behind a live window (the window system's half below) is SDL natively (SdlWindows.cpp,
// SdlEvents.cpp) and the page's canvas in the web build (web/).
#pragma once

#include "win32/win32.h"

#include <string>
#include <vector>

// Natively SDL's window; in the web build the page's canvas (web/Canvas.h).
struct SDL_Window;

namespace win32 {

// The clock (VirtualClock.cpp): whether it is the virtual one, and its reading.
bool ClockIsVirtual();
DWORD VirtualTime();

struct Window {
    HWND handle = nullptr;
    WNDPROC proc = nullptr;
    std::string className;
    std::string title;
    DWORD style = 0;
    DWORD exStyle = 0;
    UINT classStyle = 0;
    int clientWidth = 0;
    int clientHeight = 0;
    bool visible = false;
    bool needsPaint = true;
    bool fullScreen = false;
    SDL_Window* sdl = nullptr;
};

// The live window of a handle, or null for a destroyed or unknown handle.
Window* FindWindow(HWND handle);
Window* FindWindowBySdlId(unsigned sdlWindowId);
// The SDL window of a handle; null in the headless back end or for an unknown handle.
SDL_Window* SdlWindow(HWND handle);
// A visible window (the given one, or any when null) whose client area needs painting.
HWND WindowNeedingPaint(HWND filter);

// Every live window, in the order of creation.
std::vector<HWND> AllWindows();

// A quit signal (QuitSignals.h) that the message queue has not yet turned into close commands.
bool QuitRequestPending();
void QuitRequestDelivered();

// True once SDL's video subsystem is up (initialised on the first live window).
bool EnsureSdlVideo();
void ShutdownSdlVideo();
// Once SDL's video is up on X11: the X server going away ends the program with one error line
// and exit code 1 (DisplayLoss.cpp).
void WatchForDisplayLoss();

// The window system's half of a live window. CreateSystemWindow makes the system's window for a
// new record (client size, style, title and fullScreen set; left and top place the client area,
// insets are the frame's on each side); false with the reason in SetWindowError.
bool CreateSystemWindow(Window& window, int left, int top, const RECT& insets);
void ShowSystemWindow(Window& window); // shows or hides it as window.visible says
// The record is going: its system window is hidden, and freed at ShutdownSystemWindows.
void RetireSystemWindow(Window& window);
void ShutdownSystemWindows();
void SetWindowError(std::string error);
// The desktop a live window is placed on (a fixed 1920 x 1080 without a display) and its depth.
void DesktopSize(int& width, int& height);
int DesktopBitsPerPixel();

// The message queue's half: PumpEvents turns what the window system has delivered into posted
// messages; WaitForEvents waits a while for more, false when nothing can ever arrive (no display);
// IdleWithEmptyQueue is told that a look found the queue empty, true when it let time pass for
// events to arrive (the web page yields to the browser there; natively nothing happens).
void PumpEvents();
bool WaitForEvents();
bool IdleWithEmptyQueue();

// The display, for the Direct3D stand-in: the desktop's mode, the modes the display offers (false
// when no display can be asked: headless), the switch of a full-screen window to a mode of its
// back buffer's size, the system cursor (answers whether it was shown before) and the stand-ins'
// diagnostics, one line on stderr named like the program's own.
struct DisplayMode {
    int width = 0;
    int height = 0;
    int refreshRate = 0;
    int bitsPerPixel = 32;
};
bool DesktopMode(DisplayMode& mode);
bool DisplayModes(std::vector<DisplayMode>& modes);
void EnterFullScreenMode(HWND window, int width, int height, int refreshRate);
bool ShowSystemCursor(bool show);
void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Keyboard state as Win32 keeps it: updated when a key message is taken from the queue.
void UpdateKeyState(UINT message, WPARAM virtualKey);
void ResetKeyState();
int VirtualKeyFromSdl(int sdlKeycode, int sdlScancode);
// Posts a message as the window system delivers it (stamped with the time; no check of the window).
void PostSystemMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

void ResetCursors();
void ResetQueue();
void DestroyAllWindows();

} // namespace win32
