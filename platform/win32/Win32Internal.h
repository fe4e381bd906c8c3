// Shared state of the Win32 stand-in, for its own files and the other stand-ins (the Direct3D
// device finds the SDL window of an HWND here). Not for the system's code.
#pragma once

#include "win32/win32.h"

#include <string>
#include <vector>

struct SDL_Window;

namespace win32 {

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

// Keyboard state as Win32 keeps it: updated when a key message is taken from the queue.
void UpdateKeyState(UINT message, WPARAM virtualKey);
void ResetKeyState();
int VirtualKeyFromSdl(int sdlKeycode, int sdlScancode);

void ResetCursors();
void ResetQueue();
void DestroyAllWindows();

} // namespace win32
