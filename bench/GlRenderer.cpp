/*
 * Reads GL_RENDERER of the current context; a null from GL gives an empty string.
 */
#include "GlRenderer.h"

#include <epoxy/gl.h>

namespace bench {

std::string CurrentGlRenderer() {
    const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    return name ? name : "";
}

} // namespace bench
