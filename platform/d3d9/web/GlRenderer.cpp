// The browser's name for the renderer of the current WebGL context. A browser that masks
// GL_RENDERER ("WebKit WebGL") gives the renderer's own name through WEBGL_debug_renderer_info
// (Chromium: "ANGLE (Google, Vulkan 1.3.0 (SwiftShader Device (Subzero) ...), SwiftShader
// driver)"); one that does not (Firefox, which names the renderer in GL_RENDERER and warns that
// the extension is going away) is not asked for the extension.
#include "d3d9/GlRenderer.h"

#include <emscripten/em_js.h>
#include <emscripten/emscripten.h>

#include <cstdlib>

namespace {

// clang-format off
// A string the caller frees (malloc); null without a current context.
EM_JS(char*, PageRendererName, (void), {
    if (typeof GLctx === 'undefined' || !GLctx) return 0;
    let name = GLctx.getParameter(GLctx.RENDERER) || "";
    if (!name || /^WebKit WebGL$/i.test(name)) {
        const info = GLctx.getExtension('WEBGL_debug_renderer_info');
        const unmasked = info ? GLctx.getParameter(info.UNMASKED_RENDERER_WEBGL) : "";
        if (unmasked) name = unmasked;
    }
    const text = String(name);
    const size = lengthBytesUTF8(text) + 1;
    const memory = _malloc(size);
    stringToUTF8(text, memory, size);
    return memory;
});
// clang-format on

} // namespace

namespace d3d9 {

std::string GlRendererName() {
    char* name = PageRendererName();
    if (!name) return "";
    std::string text(name);
    std::free(name);
    return text;
}

} // namespace d3d9
