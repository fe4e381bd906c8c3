// timeGetTime and Sleep on the page: the page's monotonic clock (performance.now) less the time
// the show was held (Canvas.h), and a Sleep that lets the browser run meanwhile (Asyncify); or the
// virtual clock, as natively.
#include "win32/Platform.h"
#include "win32/Win32Internal.h"
#include "win32/web/Canvas.h"

#include <emscripten/emscripten.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

// The page's clock starts at zero when the page loads; like the virtual clock, the reading
// starts well past zero (see VirtualClock.cpp).
constexpr double RealStart = 100000.0;

double HeldSince = -1; // the page's time when the show was held; negative while it runs
double HeldTotal = 0;  // the time of every earlier hold, which the clock leaves out
std::vector<void (*)(bool)> HoldListeners;

} // namespace

DWORD timeGetTime() {
    if (win32::ClockIsVirtual()) return win32::VirtualTime();
    const double now = HeldSince >= 0 ? HeldSince : emscripten_get_now();
    // Truncation to 32 bits is the documented wrap of the millisecond counter.
    return static_cast<DWORD>(static_cast<std::uint64_t>(RealStart + now - HeldTotal));
}

namespace win32::page {

void HoldShow(bool held) {
    if (held == ShowHeld()) return;
    const double now = emscripten_get_now();
    if (held) {
        HeldSince = now;
    } else {
        HeldTotal += now - HeldSince;
        HeldSince = -1;
    }
    for (void (*listener)(bool) : HoldListeners)
        listener(held);
}

bool ShowHeld() {
    return HeldSince >= 0;
}

void WhenShowHeld(void (*listener)(bool held)) {
    if (std::find(HoldListeners.begin(), HoldListeners.end(), listener) == HoldListeners.end())
        HoldListeners.push_back(listener);
}

} // namespace win32::page

void Sleep(DWORD milliseconds) {
    if (win32::ClockIsVirtual()) {
        platform::AdvanceClock(milliseconds);
        return;
    }
    emscripten_sleep(milliseconds);
}
