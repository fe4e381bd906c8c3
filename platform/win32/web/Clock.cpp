// timeGetTime and Sleep on the page: the page's monotonic clock (performance.now), and a Sleep
// that lets the browser run meanwhile (Asyncify); or the virtual clock, as natively.
#include "win32/Platform.h"
#include "win32/Win32Internal.h"

#include <emscripten/emscripten.h>

#include <cstdint>

namespace {

// The page's clock starts at zero when the page loads; like the virtual clock, the reading
// starts well past zero (see VirtualClock.cpp).
constexpr double RealStart = 100000.0;

} // namespace

DWORD timeGetTime() {
    if (win32::ClockIsVirtual()) return win32::VirtualTime();
    // Truncation to 32 bits is the documented wrap of the millisecond counter.
    return static_cast<DWORD>(static_cast<std::uint64_t>(RealStart + emscripten_get_now()));
}

void Sleep(DWORD milliseconds) {
    if (win32::ClockIsVirtual()) {
        platform::AdvanceClock(milliseconds);
        return;
    }
    emscripten_sleep(milliseconds);
}
