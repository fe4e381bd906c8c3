// timeGetTime and Sleep on the page: the page's monotonic clock (performance.now) less the time
// the page was hidden or the show held (Canvas.h), and a Sleep that lets the browser run meanwhile
// (Asyncify); or the virtual clock, as natively. A hidden page's sound is held where it is (the
// audio output suspends its context), so its clock stands still as well: the show and the music
// go on together from where the viewer left them.
#include "win32/Platform.h"
#include "win32/Win32Internal.h"
#include "win32/web/Canvas.h"

#include <emscripten/em_js.h>
#include <emscripten/emscripten.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

// The page's clock starts at zero when the page loads; like the virtual clock, the reading
// starts well past zero (see VirtualClock.cpp).
constexpr double RealStart = 100000.0;

std::vector<void (*)(bool)> HoldListeners;

// clang-format off
// The page's clock stands still while any reason holds it ('hidden': the page is not shown;
// 'held': the show is held, e.g. while its drawing context is away). Time under two reasons at
// once is left out once.
EM_JS(void, PageClockSetup, (void), {
    if (globalThis.QuenPageClock) return;
    const clock = globalThis.QuenPageClock = {reasons : new Set(), stoppedSince : -1, stopped : 0};
    clock.stop = (reason) => {
        if (clock.reasons.size === 0) clock.stoppedSince = performance.now();
        clock.reasons.add(reason);
    };
    clock.go = (reason) => {
        if (!clock.reasons.delete(reason) || clock.reasons.size !== 0) return;
        clock.stopped += performance.now() - clock.stoppedSince;
        clock.stoppedSince = -1;
    };
    if (typeof document === 'undefined') return;
    if (document.hidden) clock.stop('hidden');
    document.addEventListener('visibilitychange', () => document.hidden ? clock.stop('hidden') : clock.go('hidden'));
});

// Milliseconds the page's clock has run since the page loaded.
EM_JS(double, PageClockTime, (void), {
    const clock = globalThis.QuenPageClock;
    return (clock.stoppedSince >= 0 ? clock.stoppedSince : performance.now()) - clock.stopped;
});

EM_JS(void, PageClockHold, (int held), {
    held ? globalThis.QuenPageClock.stop('held') : globalThis.QuenPageClock.go('held');
});
// clang-format on

bool Held = false;

} // namespace

DWORD timeGetTime() {
    if (win32::ClockIsVirtual()) return win32::VirtualTime();
    PageClockSetup();
    // Truncation to 32 bits is the documented wrap of the millisecond counter.
    return static_cast<DWORD>(static_cast<std::uint64_t>(RealStart + PageClockTime()));
}

namespace win32::page {

void HoldShow(bool held) {
    if (held == ShowHeld()) return;
    PageClockSetup();
    PageClockHold(held ? 1 : 0);
    Held = held;
    for (void (*listener)(bool) : HoldListeners)
        listener(held);
}

bool ShowHeld() {
    return Held;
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
