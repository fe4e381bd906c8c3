// ID3DXBuffer: a reference-counted block of bytes that D3DX hands out (compiled shader code,
// error messages, adjacency).
#pragma once

#include "d3d9/d3d9.h"

struct ID3DXBuffer : IUnknown {
    virtual void* GetBufferPointer() = 0;
    virtual DWORD GetBufferSize() = 0;
};
using LPD3DXBUFFER = ID3DXBuffer*;

HRESULT D3DXCreateBuffer(DWORD numBytes, ID3DXBuffer** buffer);
