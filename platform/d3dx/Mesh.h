// The mesh object behind D3DXCreateText: device buffers filled once, one subset.
#pragma once

#include "d3dx/d3dx9mesh.h"

#include <cstdint>
#include <vector>

namespace d3dx {

// vertices holds numVertices × stride bytes of the FVF; indices three per face.
HRESULT CreateMesh(IDirect3DDevice9* device, DWORD fvf, UINT stride,
                   const std::vector<std::uint8_t>& vertices, const std::vector<std::uint32_t>& indices,
                   ID3DXMesh** mesh);

} // namespace d3dx
