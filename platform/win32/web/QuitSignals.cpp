// A page receives no signals: the show ends by its own end, Escape or the page's going. The
// interface stays, so the program is the same.
#include "win32/QuitSignals.h"
#include "win32/Win32Internal.h"

namespace platform {

QuitSignals::QuitSignals() = default;
QuitSignals::~QuitSignals() = default;

int QuitSignal() {
    return 0;
}

int ExitCodeAfterQuitSignal(int ExitCode) {
    return ExitCode;
}

} // namespace platform

namespace win32 {

bool QuitRequestPending() {
    return false;
}
void QuitRequestDelivered() {}

} // namespace win32
