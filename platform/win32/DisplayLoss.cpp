// The X server going away under a live window (killed, crashed, the connection cut). Xlib then
// calls its I/O error handler, and nothing may use the display after it: every later call on it
// fails again, and the window system's libraries crash on the dead connection. The handler here
// ends the program at once with one line in the program's own error format ("quenmere: Error:
// ...") and exit code 1, instead of the crash the dead connection leads to.
#include "win32/Win32Internal.h"

#include <SDL.h>
#include <X11/Xlib.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <unistd.h>

namespace {

constexpr int DisplayLostExitCode = 1; // as for the program's other errors

std::atomic_flag Ending = ATOMIC_FLAG_INIT;

// Xlib requires that this never returns. It is called from inside whatever used the display,
// typically the frame's Present, so exit() is no way out: its static destructors would free the
// engine under the frame still running (Xlib's own handler calls exit(), and that is the crash),
// and the device, its GL context and SDL's windows would talk to the dead server on the way out.
// So no destructor and no exit handler runs. What the system does not free with the process is
// done here: the buffered output (a --trace file, stdout) is flushed; memory, files, the sound
// device and shared memory go with the process. A capture never gets here: it has no display.
int DisplayLost(Display* display) {
    // A second thread that notices the loss waits for the first to end the process.
    if (Ending.test_and_set())
        for (;;)
            pause();
    const char* name = display ? DisplayString(display) : nullptr;
    std::fprintf(stderr, "%s: Error: the display %s went away\n", program_invocation_short_name,
                 name && *name ? name : "(unknown)");
    std::fflush(nullptr);
    _exit(DisplayLostExitCode);
}

} // namespace

namespace win32 {

void WatchForDisplayLoss() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver && std::strcmp(driver, "x11") == 0) XSetIOErrorHandler(DisplayLost);
}

} // namespace win32
