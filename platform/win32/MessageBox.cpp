// MessageBoxA: always written to stderr as "program: caption: text", like every other message
// of the program (so logs keep it); shown as an SDL message box only where there is a display
// to show it on.
#include "win32/Platform.h"
#include "win32/Win32Internal.h"

#include <SDL.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

// The stand-ins' own diagnostics (SDL_Log) read like the program's other messages too.
void LogLine(void*, int, SDL_LogPriority, const char* message) {
    std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, message);
}
const bool LogLinesNamed = [] {
    SDL_LogSetOutputFunction(LogLine, nullptr);
    return true;
}();

} // namespace

namespace win32 {

void Log(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    SDL_LogMessageV(SDL_LOG_CATEGORY_APPLICATION, SDL_LOG_PRIORITY_INFO, format, arguments);
    va_end(arguments);
}

} // namespace win32

int MessageBoxA(HWND, const char* text, const char* caption, UINT type) {
    std::fprintf(stderr, "%s: %s: %s\n", program_invocation_short_name, caption ? caption : "",
                 text ? text : "");
    if (platform::GetDisplayBackend() != platform::DisplayBackend::Sdl) return IDOK;
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if ((!display || !*display) && (!wayland || !*wayland)) return IDOK;
    // SDL's box needs a video driver that can make windows; with its dummy or offscreen driver
    // SDL goes ahead all the same and crashes.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver) driver = std::getenv("SDL_VIDEODRIVER");
    if (driver && (std::string_view(driver) == "dummy" || std::string_view(driver) == "offscreen"))
        return IDOK;
    const Uint32 flags = (type & MB_ICONERROR) ? SDL_MESSAGEBOX_ERROR : SDL_MESSAGEBOX_INFORMATION;
    SDL_ShowSimpleMessageBox(flags, caption ? caption : "", text ? text : "", nullptr);
    return IDOK;
}
