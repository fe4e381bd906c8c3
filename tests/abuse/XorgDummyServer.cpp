/*
 * Starts a private Xorg server with the dummy video driver for the life of one object, points
 * DISPLAY at it, and puts DISPLAY back and removes its files when the object goes. The constructor
 * writes the config into a folder for this process, forks, and the child runs Xorg, which writes
 * the display number it chose to a pipe. The parent reads that number up to the newline; an empty
 * number means Xorg did not start. CurrentScreenMode then asks xrandr for the screen's current
 * size.
 */
#include "XorgDummyServer.h"

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>

namespace {

// No input devices (there are none to find), no VT switching: a screen for the program only.
constexpr const char* Config = R"(Section "ServerFlags"
  Option "AutoAddDevices" "false"
  Option "AutoEnableDevices" "false"
  Option "DontVTSwitch" "true"
EndSection
Section "Device"
  Identifier "dummy"
  Driver "dummy"
  VideoRam 32768
EndSection
Section "Monitor"
  Identifier "monitor"
  HorizSync 5.0-1000.0
  VertRefresh 5.0-200.0
  Modeline "1024x768" 65.00 1024 1048 1184 1344 768 771 777 806 -hsync -vsync
  Modeline "800x600" 40.00 800 840 968 1056 600 601 605 628 +hsync +vsync
  Modeline "640x480" 25.18 640 656 752 800 480 490 492 525 -hsync -vsync
EndSection
Section "Screen"
  Identifier "screen"
  Device "dummy"
  Monitor "monitor"
  DefaultDepth 24
  SubSection "Display"
    Depth 24
    Modes "1024x768" "800x600" "640x480"
  EndSubSection
EndSection
)";

} // namespace

XorgDummyServer::XorgDummyServer() {
    // Remembered so the destructor can set DISPLAY back, or unset it when there was none.
    if (const char* previous = std::getenv("DISPLAY")) {
        HadDisplay = true;
        PreviousDisplay = previous;
    }
    // The process id keeps parallel test processes apart; remove_all clears what an earlier
    // process with the same id left.
    Folder = (std::filesystem::temp_directory_path() / ("quen-xorg-" + std::to_string(getpid()))).string();
    std::filesystem::remove_all(Folder);
    std::filesystem::create_directories(Folder + "/conf.d");
    std::ofstream(Folder + "/xorg.conf") << Config;
    int fds[2];
    // Without a pipe nothing starts: Display stays empty, so Started() is false, and Reason stays
    // empty.
    if (pipe(fds) != 0) return;
    Pid = fork();
    if (Pid == 0) {
        // The server gets SIGTERM should the test process die without reaching the destructor.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        close(fds[0]);
        const std::string fd = std::to_string(fds[1]);
        const std::string config = Folder + "/xorg.conf";
        const std::string configDir = Folder + "/conf.d";
        const std::string log = Folder + "/xorg.log";
        // Xorg's error output goes to a file so that the parent can quote it when the start fails.
        if (!std::freopen((Folder + "/xorg.out").c_str(), "w", stderr)) _exit(126);
        // With -displayfd Xorg picks a free display itself and writes its number and a newline to
        // the pipe; -noreset keeps it running when its last client disconnects.
        execlp("Xorg", "Xorg", "-displayfd", fd.c_str(), "-config", config.c_str(), "-configdir",
               configDir.c_str(), "-logfile", log.c_str(), "-noreset", "-nolisten", "tcp",
               static_cast<char*>(nullptr));
        // Reached only if Xorg could not be run; the pipe then closes with nothing written.
        _exit(127);
    }
    // The parent's own write end must be closed, or the read below would never see end of file.
    close(fds[1]);
    if (Pid < 0) {
        close(fds[0]);
        Reason = "cannot fork";
        return;
    }
    std::string number;
    char c = 0;
    // Example: "1\n" gives the number "1" and DISPLAY ":1"; end of file with no bytes leaves it
    // empty.
    while (read(fds[0], &c, 1) == 1 && c != '\n')
        number += c;
    close(fds[0]);
    // Pid stays positive here, so the destructor still terminates and reaps the child.
    if (number.empty()) {
        std::ifstream out(Folder + "/xorg.out");
        std::string text((std::istreambuf_iterator<char>(out)), std::istreambuf_iterator<char>());
        Reason =
            "Xorg with the dummy driver did not start" + (text.empty() ? "" : ": " + text.substr(0, 400));
        return;
    }
    Display = ":" + number;
    setenv("DISPLAY", Display.c_str(), 1);
}

XorgDummyServer::~XorgDummyServer() {
    if (Pid > 0) {
        kill(Pid, SIGTERM);
        waitpid(Pid, nullptr, 0);
    }
    if (HadDisplay)
        setenv("DISPLAY", PreviousDisplay.c_str(), 1);
    else
        unsetenv("DISPLAY");
    std::error_code ec;
    std::filesystem::remove_all(Folder, ec);
}

// Example: xrandr's "current 800 x 600" becomes "800x600"; empty when xrandr cannot run or prints
// no such text.
std::string CurrentScreenMode() {
    std::FILE* pipe = popen("xrandr --current 2>/dev/null", "r");
    if (!pipe) return {};
    std::string text;
    std::array<char, 512> buffer{};
    while (std::fgets(buffer.data(), buffer.size(), pipe))
        text += buffer.data();
    pclose(pipe);
    std::smatch match;
    if (!std::regex_search(text, match, std::regex(R"(current (\d+) x (\d+))"))) return {};
    return match[1].str() + "x" + match[2].str();
}
