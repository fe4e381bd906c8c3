// The clock's mode and the virtual clock, the same in every build: the virtual clock moves only
// when told (Sleep, AdvanceClock), so tests and the capture never wait for real time. The real
// clock's reading and sleep are the back end's (Clock.cpp).
#include "win32/Platform.h"
#include "win32/Win32Internal.h"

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

namespace win32 {

bool ClockIsVirtual() { return Mode == platform::ClockMode::Virtual; }
DWORD VirtualTime() { return VirtualNow; }

} // namespace win32
