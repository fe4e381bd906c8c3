// A private X server whose screen offers several display modes (Xorg with the dummy video
// driver), for the tests of full-screen mode changes; Xvfb offers only its one screen size.
#pragma once

#include <string>
#include <sys/types.h>

class XorgDummyServer {
public:
    // Starts the server with a desktop of 1024x768 and the modes 800x600 and 640x480 besides,
    // and points DISPLAY at it. Started() is false when Xorg could not run here (not installed,
    // or not allowed to start for this user); Why() then says what happened.
    XorgDummyServer();
    ~XorgDummyServer();
    XorgDummyServer(const XorgDummyServer&) = delete;
    XorgDummyServer& operator=(const XorgDummyServer&) = delete;

    bool Started() const { return !Display.empty(); }
    const std::string& Why() const { return Reason; }

private:
    pid_t Pid = -1;
    std::string Folder;
    std::string Display;
    std::string Reason;
    std::string PreviousDisplay;
    bool HadDisplay = false;
};

// The screen's current size as xrandr reports it ("1024x768"), or empty.
std::string CurrentScreenMode();
