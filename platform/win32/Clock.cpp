// timeGetTime and Sleep read one clock: the monotonic clock, or the virtual one
// (VirtualClock.cpp) when tests and the capture drive it.
#include "win32/Platform.h"
#include "win32/Win32Internal.h"

#include <chrono>
#include <thread>

DWORD timeGetTime() {
    if (win32::ClockIsVirtual()) return win32::VirtualTime();
    const auto sinceEpoch = std::chrono::steady_clock::now().time_since_epoch();
    // Truncation to 32 bits is the documented wrap of the millisecond counter.
    return static_cast<DWORD>(std::chrono::duration_cast<std::chrono::milliseconds>(sinceEpoch).count());
}

void Sleep(DWORD milliseconds) {
    if (win32::ClockIsVirtual()) {
        platform::AdvanceClock(milliseconds);
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}
