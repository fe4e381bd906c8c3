// Cursors on the page: the CSS cursor of the canvas (default, wait, or none while hidden).
#include "win32/Platform.h"
#include "win32/Win32Internal.h"
#include "win32/web/Canvas.h"

#include <emscripten/em_js.h>
#include <emscripten/emscripten.h>

namespace {

const HCURSOR ArrowHandle = reinterpret_cast<HCURSOR>(32512);
const HCURSOR WaitHandle = reinterpret_cast<HCURSOR>(32514);
HCURSOR Current = ArrowHandle;
int DisplayCount = 0;      // ShowCursor's counter: shown while >= 0
bool SystemHidden = false; // hidden by the Direct3D device (win32::ShowSystemCursor)

// clang-format off
EM_JS(void, PageSetCanvasCursor, (const char* selector, const char* cursor), {
    const canvas = document.querySelector(UTF8ToString(selector));
    if (canvas) canvas.style.cursor = UTF8ToString(cursor);
});
// clang-format on

void Apply() {
    if (platform::GetDisplayBackend() != platform::DisplayBackend::Sdl) return;
    const char* css = "default";
    if (!Current || DisplayCount < 0 || SystemHidden)
        css = "none";
    else if (Current == WaitHandle)
        css = "wait";
    PageSetCanvasCursor(win32::page::Canvas()->Selector, css);
}

} // namespace

namespace win32 {

void ResetCursors() {
    Current = ArrowHandle;
    SystemHidden = false;
}

bool ShowSystemCursor(bool show) {
    const bool shown = !SystemHidden;
    SystemHidden = !show;
    Apply();
    return shown;
}

} // namespace win32

HCURSOR LoadCursorA(HINSTANCE, const char* cursorName) {
    if (cursorName == IDC_ARROW) return ArrowHandle;
    if (cursorName == IDC_WAIT) return WaitHandle;
    return nullptr;
}

HCURSOR SetCursor(HCURSOR cursor) {
    const HCURSOR previous = Current;
    Current = cursor;
    // A visible cursor is shown again, as SDL's is natively.
    if (cursor) SystemHidden = false;
    Apply();
    return previous;
}

int ShowCursor(BOOL show) {
    DisplayCount += show ? 1 : -1;
    Apply();
    return DisplayCount;
}

HGDIOBJ GetStockObject(int object) {
    return reinterpret_cast<HGDIOBJ>(static_cast<std::uintptr_t>(0x1000 + object));
}
