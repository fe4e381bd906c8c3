// The source of the "pshBlur" entry: the pixel shader that softens every frame.
#pragma once

#include <string>

std::string BlurShaderSource();
