// timeGetTime and Sleep read one clock: the monotonic clock, or a virtual one that only moves
// when told (Sleep, AdvanceClock), so tests and the capture never wait for real time.
#include "win32/Platform.h"

#include <chrono>
#include <thread>

namespace {

platform::ClockMode Mode = platform::ClockMode::Real;
// The virtual clock starts well past zero, like a machine that has been up for a while, so
// that differences from a zero-initialised reading (the engine's first FPS measurement) are
// already large on the first frame.
constexpr DWORD VirtualStart = 100000;
DWORD VirtualNow = VirtualStart;

} // namespace

namespace platform {

void SetClockMode(ClockMode mode) {
    Mode = mode;
    VirtualNow = VirtualStart;
}
ClockMode GetClockMode() { return Mode; }
void AdvanceClock(DWORD milliseconds) { VirtualNow += milliseconds; }
void SetVirtualTime(DWORD milliseconds) { VirtualNow = milliseconds; }

} // namespace platform

DWORD timeGetTime() {
    if (Mode == platform::ClockMode::Virtual) return VirtualNow;
    const auto sinceEpoch = std::chrono::steady_clock::now().time_since_epoch();
    // Truncation to 32 bits is the documented wrap of the millisecond counter.
    return static_cast<DWORD>(std::chrono::duration_cast<std::chrono::milliseconds>(sinceEpoch).count());
}

void Sleep(DWORD milliseconds) {
    if (Mode == platform::ClockMode::Virtual) {
        VirtualNow += milliseconds;
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}
