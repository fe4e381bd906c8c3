// MessageBoxA on the page: written to stderr as "quenmere: caption: text", like every other
// message of the program, and shown on the page in the element with id "message" (made at the
// end of the page's body when the page has none), whose data-caption holds the caption. The
// page's style decides how it looks; the element is unhidden.
#include "win32/Platform.h"
#include "win32/Win32Internal.h"

#include <emscripten/em_js.h>
#include <emscripten/emscripten.h>

#include <cstdarg>
#include <cstdio>

namespace {

// clang-format off
EM_JS(void, PageShowMessage, (const char* text, const char* caption), {
    let box = document.getElementById('message');
    if (!box) {
        box = document.createElement('div');
        box.id = 'message';
        box.setAttribute('role', 'alert');
        document.body.appendChild(box);
    }
    box.textContent = UTF8ToString(text);
    box.dataset.caption = UTF8ToString(caption);
    box.hidden = false;
});
// clang-format on

} // namespace

namespace win32 {

void Log(const char* format, ...) {
    std::fputs("quenmere: ", stderr);
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(stderr, format, arguments);
    va_end(arguments);
    std::fputc('\n', stderr);
}

} // namespace win32

int MessageBoxA(HWND, const char* text, const char* caption, UINT) {
    std::fprintf(stderr, "quenmere: %s: %s\n", caption ? caption : "", text ? text : "");
    PageShowMessage(text ? text : "", caption ? caption : "");
    return IDOK;
}
