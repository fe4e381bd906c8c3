// The constant table that D3DXCompileShader hands out with a pixel shader.
#pragma once

#include "d3d9/PixelShaderCode.h"
#include "d3dx/d3dx9shader.h"

#include <vector>

namespace d3dx {

HRESULT CreateConstantTable(const std::vector<PixelShaderConstant>& constants, ID3DXConstantTable** table);

} // namespace d3dx
