// timeGetTime and Sleep on the page: the page's monotonic clock (performance.now), and a Sleep
// that lets the browser run meanwhile (Asyncify); or the virtual clock, exactly as natively.
#include "win32/Platform.h"

#include <emscripten/emscripten.h>

#include <cstdint>

namespace {

platform::ClockMode Mode = platform::ClockMode::Real;
// Both clocks start well past zero, like a machine that has been up for a while (see the native
// clock): the page's own clock starts at zero when the page loads.
constexpr DWORD VirtualStart = 100000;
constexpr double RealStart = 100000.0;
DWORD VirtualNow = VirtualStart;

} // namespace

namespace platform {

void SetClockMode(ClockMode mode) {
    Mode = mode;
    VirtualNow = VirtualStart;
}
ClockMode GetClockMode() {
    return Mode;
}
void AdvanceClock(DWORD milliseconds) {
    VirtualNow += milliseconds;
}
void SetVirtualTime(DWORD milliseconds) {
    VirtualNow = milliseconds;
}

} // namespace platform

DWORD timeGetTime() {
    if (Mode == platform::ClockMode::Virtual) return VirtualNow;
    // Truncation to 32 bits is the documented wrap of the millisecond counter.
    return static_cast<DWORD>(static_cast<std::uint64_t>(RealStart + emscripten_get_now()));
}

void Sleep(DWORD milliseconds) {
    if (Mode == platform::ClockMode::Virtual) {
        VirtualNow += milliseconds;
        return;
    }
    emscripten_sleep(milliseconds);
}
