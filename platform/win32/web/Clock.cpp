// timeGetTime and Sleep on the page: the page's monotonic clock (performance.now) less the time
// the page was hidden, and a Sleep that lets the browser run meanwhile (Asyncify); or the virtual
// clock, as natively. A hidden page's sound is held where it is (the audio output suspends its
// context), so its clock stands still as well: the show and the music go on together from where
// the viewer left them.
#include "win32/Platform.h"
#include "win32/Win32Internal.h"

#include <emscripten/em_js.h>
#include <emscripten/emscripten.h>

#include <cstdint>

namespace {

// The page's clock starts at zero when the page loads; like the virtual clock, the reading
// starts well past zero (see VirtualClock.cpp).
constexpr double RealStart = 100000.0;

// clang-format off
// Milliseconds the page has been shown since it loaded.
EM_JS(double, PageShownTime, (void), {
    const now = performance.now();
    if (typeof document === 'undefined') return now;
    let clock = globalThis.QuenPageClock;
    if (!clock) {
        clock = globalThis.QuenPageClock = {hiddenSince : document.hidden ? now : -1, hidden : 0};
        document.addEventListener('visibilitychange', () => {
            const at = performance.now();
            if (document.hidden) {
                if (clock.hiddenSince < 0) clock.hiddenSince = at;
            } else if (clock.hiddenSince >= 0) {
                clock.hidden += at - clock.hiddenSince;
                clock.hiddenSince = -1;
            }
        });
    }
    return (clock.hiddenSince >= 0 ? clock.hiddenSince : now) - clock.hidden;
});
// clang-format on

} // namespace

DWORD timeGetTime() {
    if (win32::ClockIsVirtual()) return win32::VirtualTime();
    // Truncation to 32 bits is the documented wrap of the millisecond counter.
    return static_cast<DWORD>(static_cast<std::uint64_t>(RealStart + PageShownTime()));
}

void Sleep(DWORD milliseconds) {
    if (win32::ClockIsVirtual()) {
        platform::AdvanceClock(milliseconds);
        return;
    }
    emscripten_sleep(milliseconds);
}
