// D3DX meshes: a vertex buffer, an index buffer and one attribute (subset) per face, drawn subset
// by subset. D3DXCreateTextA makes the extruded 3D text mesh of the font selected into a GDI
// memory context (see TextMeshGeometry.h for its geometry).
#pragma once

#include "d3d9/d3d9.h"
#include "d3dx/d3dx9buffer.h"
#include "d3dx/d3dx9err.h"
#include "win32/Gdi.h"

constexpr DWORD D3DXMESH_32BIT = 0x001;
constexpr DWORD D3DXMESH_VB_SYSTEMMEM = 0x010;
constexpr DWORD D3DXMESH_VB_MANAGED = 0x020;
constexpr DWORD D3DXMESH_IB_SYSTEMMEM = 0x100;
constexpr DWORD D3DXMESH_IB_MANAGED = 0x200;
constexpr DWORD D3DXMESH_SYSTEMMEM = D3DXMESH_VB_SYSTEMMEM | D3DXMESH_IB_SYSTEMMEM;
constexpr DWORD D3DXMESH_MANAGED = D3DXMESH_VB_MANAGED | D3DXMESH_IB_MANAGED;

struct ID3DXBaseMesh : IUnknown {
    // Sets the mesh's vertex format, vertex and index buffers on the device and draws the faces
    // of the subset; those settings stay on the device afterwards.
    virtual HRESULT DrawSubset(DWORD attribId) = 0;
    virtual DWORD GetNumFaces() = 0;
    virtual DWORD GetNumVertices() = 0;
    virtual DWORD GetFVF() = 0;
    virtual DWORD GetNumBytesPerVertex() = 0;
    virtual DWORD GetOptions() = 0;
    virtual HRESULT GetDevice(IDirect3DDevice9** device) = 0;
    virtual HRESULT GetVertexBuffer(IDirect3DVertexBuffer9** vertexBuffer) = 0;
    virtual HRESULT GetIndexBuffer(IDirect3DIndexBuffer9** indexBuffer) = 0;
    virtual HRESULT LockVertexBuffer(DWORD flags, void** data) = 0;
    virtual HRESULT UnlockVertexBuffer() = 0;
    virtual HRESULT LockIndexBuffer(DWORD flags, void** data) = 0;
    virtual HRESULT UnlockIndexBuffer() = 0;
};

struct ID3DXMesh : ID3DXBaseMesh {
    virtual HRESULT LockAttributeBuffer(DWORD flags, DWORD** data) = 0;
    virtual HRESULT UnlockAttributeBuffer() = 0;
};
using LPD3DXMESH = ID3DXMesh*;

// A managed mesh of XYZ | NORMAL vertices, all faces in subset 0; 16-bit indices unless the text
// needs more than 65535 vertices. The text is ANSI; Deviation 0 means one design unit of the font.
// The adjacency, when asked for, gives per face the face across each of its three edges (edges
// matched by position), or 0xFFFFFFFF.
HRESULT D3DXCreateTextA(IDirect3DDevice9* device, HDC dc, const char* text, float deviation, float extrusion,
                        ID3DXMesh** mesh, ID3DXBuffer** adjacency, GLYPHMETRICSFLOAT* glyphMetrics);
