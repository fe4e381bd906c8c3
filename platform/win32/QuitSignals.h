// SIGINT and SIGTERM as a request to end: while a QuitSignals object lives, either signal asks
// the program to end as the close box does. The handler only records the signal; the message
// queue turns the record into WM_SYSCOMMAND/SC_CLOSE for every window at its next look, so the
// window closes, the loop ends and the whole shutdown runs on the main thread. A second signal
// of the same kind takes its default action and ends the program at once.
#pragma once

namespace platform {

class QuitSignals {
public:
    // Installs the handlers. Objects may nest (the program holds one, a capture holds another):
    // only the outermost installs and restores, so a signal that arrived earlier is not lost.
    QuitSignals();
    // Puts back the handlers that were there before.
    ~QuitSignals();
    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;
};

// The first signal that asked the program to end since the outermost QuitSignals was made, or 0.
int QuitSignal();

// The program's exit code: 128 + the signal when a signal asked for the end and the program
// otherwise ended well (130 for SIGINT, 143 for SIGTERM, as a shell reports a process the signal
// ended); ExitCode itself otherwise.
int ExitCodeAfterQuitSignal(int ExitCode);

} // namespace platform
