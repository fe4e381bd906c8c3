// The renderer's name as OpenGL reports it, for the figures' heading.
#pragma once

#include <string>

namespace bench {

// GL_RENDERER of the current context; empty without one.
std::string CurrentGlRenderer();

} // namespace bench
