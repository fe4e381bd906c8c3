// WebGL 2 is OpenGL ES 3.0: the web build finds this header before platform/d3d9/GlApi.h.
#pragma once

#include <GLES3/gl3.h>

// After gl3.h, whose types it uses.
#include <GLES2/gl2ext.h>
