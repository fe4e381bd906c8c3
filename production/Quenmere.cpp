#include "production/Quenmere.h"

#include "engine/kreD3D.h"
#include "engine/kreEngine.h"
#include "engine/kreGlobals.h"
#include "production/qmGlobals.h"
#include "production/qmPart1.h"
#include "production/qmPart2.h"
#include "production/qmSetup.h"
#include "win32/win32.h"

#include <exception>
#include <string>

namespace {

// Puts the arrow cursor back however loading ends.
class ArrowCursorGuard {
public:
    ArrowCursorGuard() = default;
    ~ArrowCursorGuard() { SetCursor(LoadCursorA(nullptr, IDC_ARROW)); }
    ArrowCursorGuard(const ArrowCursorGuard&) = delete;
    ArrowCursorGuard& operator=(const ArrowCursorGuard&) = delete;
};

void ShowError(const std::string& Text) { MessageBoxA(nullptr, Text.c_str(), "Error", MB_OK); }

} // namespace

void ApplyCursor() {
    if (FullScreen) Engine->SetCursorVisible(false);
}

void LoadAll() {
    SetCursor(LoadCursorA(nullptr, IDC_WAIT));
    {
        ArrowCursorGuard cursorGuard;
        // Part one's timeline starts at its beginning.
        ActivePart = 1;
        Step = 0;
        // The music is loaded here; the pause comes after loading and before it starts.
        Sleep(1000);
    }
    ApplyCursor();
    Engine->ResetClock();
}

void ShutdownQuenmere() {
    FreePartOne();
    FreePartTwo();
    Engine.reset();
}

int RunQuenmere() {
    if (!RunSetup()) return 0;

    int exitCode = 0;
    std::string error;
    try {
        Engine = std::make_unique<TkreEngine>(nullptr, ScreenWidth, ScreenHeight, ScreenRefreshRate, true, "Quenmere",
                                              PartOneUpdate, PartOneRender, FullScreen, true, true, Shadows, VSync,
                                              true, MultiSampleType, 0);
        Engine->ShowFPS = HasSwitch("SHOWFPS");
        if (Engine->Success) {
            LoadAll();
            Engine->Run();
        } else {
            ShowError(Engine->ErrorText);
            exitCode = 1;
        }
    } catch (const std::exception& e) {
        error = e.what();
    }
    ShutdownQuenmere();
    if (!error.empty()) {
        ShowError(error);
        exitCode = 1;
    }
    return exitCode;
}
