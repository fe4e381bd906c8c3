// Checks of pixel-shader source before it becomes code for the device. Our shaders are GLSL
// declarations: uniforms, helper functions and the entry function
//     vec4 <Entry>(vec2 <texture coordinate>)
// (see d3d9/PixelShaderCode.h). The checks catch what a compiler without a GL context can:
// a missing entry function, unbalanced brackets, unsupported uniforms; the device's GLSL
// compiler finds the rest.
#pragma once

#include "d3d9/PixelShaderCode.h"

#include <string>
#include <vector>

namespace d3dx {

// Fills the constants (float, vec2, vec3 and vec4 uniforms, one register each, in the order of
// declaration) and returns true; or returns false with a message in errors.
bool AnalyseShaderSource(const std::string& source, const std::string& entry,
                         std::vector<PixelShaderConstant>& constants, std::string& errors);

// The source with comments blanked out (line breaks kept, so line numbers still match).
std::string WithoutComments(const std::string& source);

} // namespace d3dx
