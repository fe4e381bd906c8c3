// The D3DX shader compiler and constant table. Our pixel shaders are written in GLSL (see
// d3d9/PixelShaderCode.h for the form the source takes); D3DXCompileShader checks the source,
// assigns a constant register to every float uniform, and hands out the code CreatePixelShader
// takes together with a constant table that sets the uniforms by name.
#pragma once

#include "d3dx/d3dx9buffer.h"
#include "d3dx/d3dx9err.h"

// A constant's handle: what GetConstantByName returns, or simply the constant's name.
using D3DXHANDLE = const char*;

struct D3DXMACRO {
    const char* Name;
    const char* Definition;
};

// Include handlers are accepted for the signature's sake; sources that include are refused.
struct ID3DXInclude;
using LPD3DXINCLUDE = ID3DXInclude*;

enum D3DXREGISTER_SET : DWORD { D3DXRS_BOOL = 0, D3DXRS_INT4 = 1, D3DXRS_FLOAT4 = 2, D3DXRS_SAMPLER = 3 };
enum D3DXPARAMETER_CLASS : DWORD { D3DXPC_SCALAR = 0, D3DXPC_VECTOR = 1 };
enum D3DXPARAMETER_TYPE : DWORD { D3DXPT_FLOAT = 3 };

struct D3DXCONSTANT_DESC {
    const char* Name;
    D3DXREGISTER_SET RegisterSet;
    UINT RegisterIndex;
    UINT RegisterCount;
    D3DXPARAMETER_CLASS Class;
    D3DXPARAMETER_TYPE Type;
    UINT Rows;
    UINT Columns;
    UINT Elements;
    UINT StructMembers;
    UINT Bytes;
    const void* DefaultValue;
};

struct D3DXCONSTANTTABLE_DESC {
    const char* Creator;
    DWORD Version;
    UINT Constants;
};

struct ID3DXConstantTable : ID3DXBuffer {
    virtual HRESULT GetDesc(D3DXCONSTANTTABLE_DESC* desc) = 0;
    virtual HRESULT GetConstantDesc(D3DXHANDLE constant, D3DXCONSTANT_DESC* desc, UINT* count) = 0;
    virtual D3DXHANDLE GetConstant(D3DXHANDLE parent, UINT index) = 0;
    virtual D3DXHANDLE GetConstantByName(D3DXHANDLE parent, const char* name) = 0;
    // Uniforms start at zero; there are no default values to restore.
    virtual HRESULT SetDefaults(IDirect3DDevice9* device) = 0;
    virtual HRESULT SetFloat(IDirect3DDevice9* device, D3DXHANDLE constant, float value) = 0;
    virtual HRESULT SetFloatArray(IDirect3DDevice9* device, D3DXHANDLE constant, const float* values,
                                  UINT count) = 0;
};
using LPD3DXCONSTANTTABLE = ID3DXConstantTable*;

constexpr UINT D3DXSHADER_DEBUG = 0x1;

// Profiles "ps_2_0" and the other pixel-shader profiles are accepted; vertex profiles are not
// (the vertex stage stays fixed function). On failure nothing is handed out but the messages.
HRESULT D3DXCompileShader(const char* srcData, UINT srcDataLen, const D3DXMACRO* defines,
                          LPD3DXINCLUDE include, const char* functionName, const char* profile, DWORD flags,
                          LPD3DXBUFFER* shader, LPD3DXBUFFER* errorMsgs, LPD3DXCONSTANTTABLE* constantTable);
