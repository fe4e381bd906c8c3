/*
 * Returns the current context's GL_RENDERER, or an empty string when GL answers null.
 */
#include "d3d9/GlRenderer.h"

#include <GlApi.h>

namespace d3d9 {

std::string GlRendererName() {
    const auto* text = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    return text ? text : "";
}

} // namespace d3d9
