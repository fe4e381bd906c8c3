/*
 * Runs Xvfb as a child process, learns its display number through a pipe, and points DISPLAY at it
 * while the object lives. Kill ends the server abruptly and marks it reaped so the destructor
 * skips it. Otherwise the destructor stops it with SIGTERM, and in both cases it restores DISPLAY
 * as it was.
 */
#include "XvfbServer.h"

#include <csignal>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

XvfbServer::XvfbServer(int Width, int Height) {
    if (const char* previous = std::getenv("DISPLAY")) {
        HadDisplay = true;
        PreviousDisplay = previous;
    }
    int fds[2];
    if (pipe(fds) != 0) return;
    Pid = fork();
    if (Pid == 0) {
        close(fds[0]);
        const std::string screen = std::to_string(Width) + "x" + std::to_string(Height) + "x24";
        const std::string fd = std::to_string(fds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
               "-noreset", static_cast<char*>(nullptr));
        // Reached only when exec fails; the parent then reads end-of-file, and Display stays
        // empty.
        _exit(127);
    }
    // The parent must drop its copy of the write end, or the read below would never see
    // end-of-file if Xvfb exits before writing.
    close(fds[1]);
    if (Pid < 0) {
        close(fds[0]);
        return;
    }
    // Xvfb writes its display number once it accepts connections.
    std::string number;
    char c = 0;
    while (read(fds[0], &c, 1) == 1 && c != '\n')
        number += c;
    close(fds[0]);
    if (number.empty()) return;
    Display = ":" + number;
    setenv("DISPLAY", Display.c_str(), 1);
}

void XvfbServer::Kill() {
    if (Pid <= 0) return;
    kill(Pid, SIGKILL);
    waitpid(Pid, nullptr, 0);
    Pid = -1;
}

XvfbServer::~XvfbServer() {
    if (Pid > 0) {
        kill(Pid, SIGTERM);
        waitpid(Pid, nullptr, 0);
    }
    if (HadDisplay)
        setenv("DISPLAY", PreviousDisplay.c_str(), 1);
    else
        unsetenv("DISPLAY");
}
