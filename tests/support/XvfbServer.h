// A private X server for tests that need a screen of a known size.
#pragma once

#include <string>
#include <sys/types.h>

class XvfbServer {
public:
    // Starts Xvfb with one screen of the given size and points DISPLAY at it. Started() is
    // false when Xvfb could not be run.
    XvfbServer(int Width, int Height);
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    bool Started() const { return Pid > 0 && !Display.empty(); }
    // Kills the server at once, as a crash would end it: its clients' connections break.
    void Kill();
    const std::string& DisplayName() const { return Display; }

private:
    pid_t Pid = -1;
    std::string Display;
    std::string PreviousDisplay;
    bool HadDisplay = false;
};
