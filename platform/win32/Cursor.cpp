// Cursors: the arrow and the wait cursor as SDL system cursors; SetCursor(0) hides it.
#include "win32/Platform.h"
#include "win32/Win32Internal.h"

#include <SDL.h>

namespace {

// Fixed numbers, never pointers. SetCursor checks only for WaitHandle, so any other non-null
// handle shows the arrow.
const HCURSOR ArrowHandle = reinterpret_cast<HCURSOR>(32512);
const HCURSOR WaitHandle = reinterpret_cast<HCURSOR>(32514);
// Set by every SetCursor, even when SDL is not live, so the next call still returns the right
// previous handle.
HCURSOR Current = ArrowHandle;
SDL_Cursor* SdlArrow = nullptr;
SDL_Cursor* SdlWait = nullptr;

bool Live() {
    return platform::GetDisplayBackend() == platform::DisplayBackend::Sdl && SDL_WasInit(SDL_INIT_VIDEO);
}

} // namespace

namespace win32 {

void ResetCursors() {
    if (SdlArrow) SDL_FreeCursor(SdlArrow);
    if (SdlWait) SDL_FreeCursor(SdlWait);
    SdlArrow = SdlWait = nullptr;
    Current = ArrowHandle;
}

} // namespace win32

HCURSOR LoadCursorA(HINSTANCE, const char* cursorName) {
    // Compares pointers, not text, so only the IDC_ARROW and IDC_WAIT constants themselves match.
    if (cursorName == IDC_ARROW) return ArrowHandle;
    if (cursorName == IDC_WAIT) return WaitHandle;
    return nullptr;
}

HCURSOR SetCursor(HCURSOR cursor) {
    const HCURSOR previous = Current;
    Current = cursor;
    if (!Live()) return previous;
    if (!cursor) {
        SDL_ShowCursor(SDL_DISABLE);
        return previous;
    }
    // A reference into the cache, so a created cursor is kept. If creation fails, the slot stays
    // null and is tried again next call.
    SDL_Cursor*& sdl = cursor == WaitHandle ? SdlWait : SdlArrow;
    if (!sdl) sdl = SDL_CreateSystemCursor(cursor == WaitHandle ? SDL_SYSTEM_CURSOR_WAIT : SDL_SYSTEM_CURSOR_ARROW);
    if (sdl) SDL_SetCursor(sdl);
    SDL_ShowCursor(SDL_ENABLE);
    return previous;
}

int ShowCursor(BOOL show) {
    // Starts at 0 and shows the cursor while at least 0. One ShowCursor(FALSE) gives -1 and hides
    // it.
    static int displayCount = 0;
    displayCount += show ? 1 : -1;
    if (Live()) SDL_ShowCursor(displayCount >= 0 ? SDL_ENABLE : SDL_DISABLE);
    return displayCount;
}

HGDIOBJ GetStockObject(int object) { return reinterpret_cast<HGDIOBJ>(static_cast<std::uintptr_t>(0x1000 + object)); }
