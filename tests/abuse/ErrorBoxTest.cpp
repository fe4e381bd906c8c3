// The real program on X servers of its own: where its window opens, and when its Error box comes.
// The test watches the server's windows being mapped (X events, no clock), looks at the screen
// as a viewer would, and answers the box with Return as a viewer would.
#include "ProgramProcess.h"
#include "XorgDummyServer.h"
#include "XvfbServer.h"

#include <gtest/gtest.h>
// After the test framework: Xlib's macros (None, Bool, Status) would rename its words.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#ifndef QUEN_DATA_DIR
#define QUEN_DATA_DIR "data"
#endif

namespace {

namespace fs = std::filesystem;

constexpr unsigned HangSeconds = 120;

fs::path Folder(const std::string& Name) {
    const fs::path folder =
        fs::temp_directory_path() / ("quen-errorbox-" + Name + "-" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

// The program with Arguments, the Environment entries added, stderr and stdout into Log.
class Program {
public:
    Program(const std::vector<std::string>& Arguments, const std::vector<std::string>& Environment,
            const fs::path& NewLog)
        : Log(NewLog), Pid(abuse::SpawnProgram(Arguments, Environment, Log.string())) {}
    ~Program() {
        if (Pid > 0 && !Ended) {
            kill(Pid, SIGKILL);
            Wait();
        }
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    void Signal(int Number) const { kill(Pid, Number); }
    // The exit code, or -1 when a signal ended it.
    int Wait() {
        int status = 0;
        while (waitpid(Pid, &status, 0) < 0 && errno == EINTR) {
        }
        Ended = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string Output() const {
        std::ifstream in(Log);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    fs::path Log;
    pid_t Pid = -1;
    bool Ended = false;
};

struct DisplayCloser {
    void operator()(Display* X) const { XCloseDisplay(X); }
};

// A connection to the test's X server that sees every top-level window being mapped.
class Desktop {
public:
    Desktop() : X(XOpenDisplay(nullptr)) {
        if (X) XSelectInput(X.get(), DefaultRootWindow(X.get()), SubstructureNotifyMask);
    }
    bool Open() const { return X != nullptr; }

    // The window's title, whatever encoding it was set in.
    std::string Title(Window W) const {
        XTextProperty text{};
        if (!XGetTextProperty(X.get(), W, &text, XA_WM_NAME) || !text.value) return {};
        std::string title(reinterpret_cast<const char*>(text.value), text.nitems);
        XFree(text.value);
        return title;
    }

    // Waits for a top-level window with this title to be mapped.
    Window WaitForMapped(const std::string& Name) {
        for (;;) {
            XEvent event;
            XNextEvent(X.get(), &event);
            if (event.type == MapNotify && Title(event.xmap.window) == Name) return event.xmap.window;
        }
    }

    // The titles of the top-level windows a viewer sees.
    std::vector<std::string> Viewable() const {
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        std::vector<std::string> titles;
        if (!XQueryTree(X.get(), DefaultRootWindow(X.get()), &root, &parent, &children, &count))
            return titles;
        for (unsigned i = 0; i < count; ++i) {
            XWindowAttributes attributes{};
            if (XGetWindowAttributes(X.get(), children[i], &attributes) && attributes.map_state == IsViewable)
                titles.push_back(Title(children[i]));
        }
        if (children) XFree(children);
        return titles;
    }

    // The window's rectangle on the screen: x, y, width, height.
    std::vector<int> Placement(Window W) const {
        XWindowAttributes attributes{};
        XGetWindowAttributes(X.get(), W, &attributes);
        int x = 0, y = 0;
        Window child = 0;
        XTranslateCoordinates(X.get(), W, DefaultRootWindow(X.get()), 0, 0, &x, &y, &child);
        return {x, y, attributes.width, attributes.height};
    }

    // Return, as a key press on the window.
    static void PressReturn(Window W) {
        ASSERT_EQ(std::system(("xdotool key --window " + std::to_string(W) + " Return").c_str()), 0);
    }

private:
    std::unique_ptr<Display, DisplayCloser> X;
};

bool HaveData() {
    return fs::exists(fs::path(QUEN_DATA_DIR) / "Quenmere.krr");
}

// A data folder whose archive cannot be opened: loading fails after the window and the device exist.
fs::path UnreadableData(const std::string& Name) {
    const fs::path folder = Folder(Name);
    fs::create_directory(folder / "Quenmere.krr");
    return folder;
}

TEST(ErrorBox, InFullScreenItComesOnceTheDesktopIsBack) {
    XorgDummyServer server;
    if (!server.Started()) GTEST_SKIP() << server.Why();
    Desktop screen;
    ASSERT_TRUE(screen.Open());
    const fs::path data = UnreadableData("fullscreen");
    alarm(HangSeconds);
    Program program({"--fullscreen", "--size", "800x600", "--no-vsync", "--data", data.string()},
                    {"SDL_AUDIODRIVER=dummy"}, data / "log");
    const Window box = screen.WaitForMapped("Error");
    EXPECT_EQ(CurrentScreenMode(), "1024x768");
    EXPECT_EQ(screen.Viewable(), std::vector<std::string>{"Error"}) << "the show's window is still there";
    Desktop::PressReturn(box);
    EXPECT_EQ(program.Wait(), 1);
    alarm(0);
    EXPECT_NE(program.Output().find("quenmere: Error: Quenmere.krr: Is a directory\n"), std::string::npos)
        << program.Output();
    fs::remove_all(data);
}

TEST(ErrorBox, AMissingArchiveIsToldBeforeTheDialog) {
    XvfbServer server(800, 600);
    if (!server.Started()) GTEST_SKIP() << "Xvfb did not start";
    Desktop screen;
    ASSERT_TRUE(screen.Open());
    const fs::path folder = Folder("no-archive");
    fs::create_directory(folder / "EMPTY");
    alarm(HangSeconds);
    Program program({"--data", (folder / "EMPTY").string()}, {"SDL_AUDIODRIVER=dummy"}, folder / "log");
    const Window box = screen.WaitForMapped("Error");
    EXPECT_EQ(screen.Viewable(), std::vector<std::string>{"Error"}) << "not the box alone";
    Desktop::PressReturn(box);
    EXPECT_EQ(program.Wait(), 1);
    alarm(0);
    EXPECT_EQ(program.Output(), "quenmere: Error: Quenmere.krr is not in the data folder " +
                                    (folder / "EMPTY").string() + " (--data)\n");
    fs::remove_all(folder);
}

// SDL's dummy video driver makes no windows: the device cannot be made, and the start-up ends
// with its error instead of a show that runs unseen.
TEST(ErrorBox, WithoutAWindowTheDeviceErrorEndsTheStartUp) {
    if (!HaveData()) GTEST_SKIP() << "no production archive";
    XvfbServer server(800, 600);
    if (!server.Started()) GTEST_SKIP() << "Xvfb did not start";
    const fs::path folder = Folder("no-window");
    alarm(HangSeconds);
    Program program({"--windowed", "--size", "64x48", "--data", QUEN_DATA_DIR},
                    {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"}, folder / "log");
    EXPECT_EQ(program.Wait(), 1);
    alarm(0);
    EXPECT_EQ(program.Output(), "quenmere: Error: D3D device create error.\n");
    fs::remove_all(folder);
}

// Centred on the screen; one as large as the screen is shown smaller, in its shape, wholly on it.
TEST(ProgramWindow, OpensCentredAndOnTheScreen) {
    if (!HaveData()) GTEST_SKIP() << "no production archive";
    struct Case {
        const char* Size;
        std::vector<int> Expected; // the client area: x, y, width, height; empty: only on the screen
    };
    // Our window frame: 4 pixels each side, a caption of 23 above.
    const Case cases[] = {
        {"320x240", {(800 - 328) / 2 + 4, (600 - 271) / 2 + 27, 320, 240}},
        {"800x600", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Size);
        XvfbServer server(800, 600);
        if (!server.Started()) GTEST_SKIP() << "Xvfb did not start";
        Desktop screen;
        ASSERT_TRUE(screen.Open());
        const fs::path folder = Folder("window");
        alarm(HangSeconds);
        Program program({"--windowed", "--size", c.Size, "--data", QUEN_DATA_DIR}, {"SDL_AUDIODRIVER=dummy"},
                        folder / "log");
        const std::vector<int> placed = screen.Placement(screen.WaitForMapped("Quenmere"));
        if (!c.Expected.empty()) {
            EXPECT_EQ(placed, c.Expected);
        } else {
            const int x = placed[0], y = placed[1], width = placed[2], height = placed[3];
            EXPECT_GE(x - 4, 0);
            EXPECT_GE(y - 27, 0);
            EXPECT_LE(x + width + 4, 800);
            EXPECT_LE(y + height + 4, 600);
            EXPECT_NEAR(static_cast<double>(width) / height, 800.0 / 600.0, 0.01);
            EXPECT_NEAR(x - 4, 800 - (x + width + 4), 1) << "centred";
        }
        program.Signal(SIGTERM);
        EXPECT_EQ(program.Wait(), 143) << program.Output();
        alarm(0);
        fs::remove_all(folder);
    }
}

} // namespace
