// The name of the renderer behind the current context, as the adapter reports it (its
// Description): natively GL_RENDERER; on the page the browser's unmasked name for it, since a
// browser answers GL_RENDERER with a name of its own ("WebKit WebGL") that tells nothing of the
// renderer (web/GlRenderer.cpp).
#pragma once

#include <string>

namespace d3d9 {

std::string GlRendererName();

} // namespace d3d9
