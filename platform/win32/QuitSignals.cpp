#include "win32/QuitSignals.h"
#include "win32/Win32Internal.h"

#include <SDL.h>

#include <atomic>
#include <csignal>

namespace {

// Written by the handler, on whichever thread the signal lands (the sound and the renderer have
// threads of their own): lock-free atomics are the only shared state a handler may touch.
static_assert(std::atomic<int>::is_always_lock_free);
std::atomic<int> FirstSignal{0};
std::atomic<int> Requests{0};

// Main thread only.
int Delivered = 0; // requests already turned into close commands
int Depth = 0;
struct sigaction PreviousInterrupt {};
struct sigaction PreviousTerminate {};

extern "C" void OnQuitSignal(int Signal) {
    int none = 0;
    FirstSignal.compare_exchange_strong(none, Signal);
    Requests.fetch_add(1);
}

void Install(int Signal, struct sigaction& Previous) {
    struct sigaction action {};
    action.sa_handler = OnQuitSignal;
    sigemptyset(&action.sa_mask);
    sigaddset(&action.sa_mask, SIGINT);
    sigaddset(&action.sa_mask, SIGTERM);
    // SA_RESETHAND: a second signal of the kind ends the program at once, the usual way out of a
    // program that does not stop. SA_RESTART: file writes and waits elsewhere carry on.
    action.sa_flags = SA_RESETHAND | SA_RESTART;
    sigaction(Signal, &action, &Previous);
}

} // namespace

namespace platform {

QuitSignals::QuitSignals() {
    if (Depth++ > 0) return;
    FirstSignal = 0;
    Requests = 0;
    Delivered = 0;
    // SDL would otherwise install handlers of its own wherever ours are not in place, which turn
    // the signals into SDL_QUIT events.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    Install(SIGINT, PreviousInterrupt);
    Install(SIGTERM, PreviousTerminate);
}

QuitSignals::~QuitSignals() {
    if (--Depth > 0) return;
    sigaction(SIGINT, &PreviousInterrupt, nullptr);
    sigaction(SIGTERM, &PreviousTerminate, nullptr);
}

int QuitSignal() {
    return FirstSignal.load();
}

int ExitCodeAfterQuitSignal(int ExitCode) {
    const int signal = QuitSignal();
    return ExitCode == 0 && signal != 0 ? 128 + signal : ExitCode;
}

} // namespace platform

namespace win32 {

bool QuitRequestPending() {
    return Requests.load() != Delivered;
}
void QuitRequestDelivered() {
    Delivered = Requests.load();
}

} // namespace win32
