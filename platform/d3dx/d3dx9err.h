// Result codes of the D3DX services, with their documented numbers (facility 0x876).
#pragma once

#include "d3d9/d3d9types.h"

// ORs the code into the low bits of a failure value in facility 0x876, so the code must stay below
// 0x10000 or it spills into the facility bits; for example 2900 is 0xB54 and gives 0x88760B54.
constexpr HRESULT MakeD3DXError(unsigned code) {
    return static_cast<HRESULT>(0x88760000u | code);
}

constexpr HRESULT D3DXERR_CANNOTMODIFYINDEXBUFFER = MakeD3DXError(2900);
constexpr HRESULT D3DXERR_INVALIDMESH = MakeD3DXError(2901);
constexpr HRESULT D3DXERR_CANNOTATTRSORT = MakeD3DXError(2902);
constexpr HRESULT D3DXERR_SKINNINGNOTSUPPORTED = MakeD3DXError(2903);
constexpr HRESULT D3DXERR_TOOMANYINFLUENCES = MakeD3DXError(2904);
constexpr HRESULT D3DXERR_INVALIDDATA = MakeD3DXError(2905);
constexpr HRESULT D3DXERR_LOADEDMESHASNODATA = MakeD3DXError(2906);
constexpr HRESULT D3DXERR_DUPLICATENAMEDFRAGMENT = MakeD3DXError(2907);
constexpr HRESULT D3DXERR_CANNOTREMOVELASTITEM = MakeD3DXError(2908);
