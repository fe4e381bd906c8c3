// The one place the device's files get OpenGL from. Natively libepoxy dispatches both desktop GL
// and OpenGL ES; the web build puts web/GlApi.h (WebGL 2's OpenGL ES 3.0 headers) first on the
// include path instead, so code outside GlDesktop.cpp must use only what OpenGL ES 3.0 has.
#pragma once

#include <epoxy/gl.h>
