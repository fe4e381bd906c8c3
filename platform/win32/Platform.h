// Controls of the platform stand-ins that Win32 itself has no calls for: which back end the
// window system uses, and the virtual clock that tests and the capture drive.
#pragma once

#include "win32/win32.h"

namespace platform {

enum class DisplayBackend {
    Sdl,      // real windows and input through SDL2
    Headless, // windows are records only: no display, no input but what is posted
};

void SetDisplayBackend(DisplayBackend backend);
DisplayBackend GetDisplayBackend();

enum class ClockMode {
    Real,    // monotonic clock; Sleep really sleeps
    Virtual, // moves only by Sleep and AdvanceClock; Sleep returns at once
};

void SetClockMode(ClockMode mode);
ClockMode GetClockMode();
void AdvanceClock(DWORD milliseconds);
void SetVirtualTime(DWORD milliseconds);

// Why the last CreateWindowExA failed (for example: no display), or empty.
const char* LastWindowError();

// Ends the window system: destroys what windows are left, empties the queue, frees cursors and
// shuts SDL's video down. Called at the end of the program and between tests.
void ShutdownWin32();

} // namespace platform
