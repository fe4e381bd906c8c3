// D3DX's buffer, sprite and font services. The sprite draws textured rectangles in screen pixels
// with Direct3D's pixel-centre convention (texel (0, 0) of an untransformed sprite drawn at
// (10, 20) covers pixel (10, 20) exactly); the font renders glyphs with FreeType into a cached
// atlas and draws them through a sprite.
#pragma once

#include "d3d9/d3d9.h"
#include "d3dx/d3dx9buffer.h"
#include "d3dx/d3dx9err.h"
#include "d3dx/d3dx9math.h"
#include "win32/Gdi.h"

// Sprite flags for Begin.
constexpr DWORD D3DXSPRITE_DONOTSAVESTATE = 1u << 0;
constexpr DWORD D3DXSPRITE_DONOTMODIFY_RENDERSTATE = 1u << 1;
constexpr DWORD D3DXSPRITE_OBJECTSPACE = 1u << 2;
constexpr DWORD D3DXSPRITE_BILLBOARD = 1u << 3;
constexpr DWORD D3DXSPRITE_ALPHABLEND = 1u << 4;
constexpr DWORD D3DXSPRITE_SORT_TEXTURE = 1u << 5;
constexpr DWORD D3DXSPRITE_SORT_DEPTH_FRONTTOBACK = 1u << 6;
constexpr DWORD D3DXSPRITE_SORT_DEPTH_BACKTOFRONT = 1u << 7;

struct ID3DXSprite : IUnknown {
    virtual HRESULT GetDevice(IDirect3DDevice9** device) = 0;
    virtual HRESULT GetTransform(D3DXMATRIX* transform) = 0;
    // Applies to the sprites drawn after it (until End or the next SetTransform).
    virtual HRESULT SetTransform(const D3DXMATRIX* transform) = 0;
    // Saves the device state the sprite changes (unless D3DXSPRITE_DONOTSAVESTATE) and sets its
    // own (unless D3DXSPRITE_DONOTMODIFY_RENDERSTATE); End puts the saved state back.
    virtual HRESULT Begin(DWORD flags) = 0;
    // Queues the source rectangle (whole texture when null) with its centre (origin when null) at
    // the position (origin when null), modulated by colour. Drawn at Flush or End.
    virtual HRESULT Draw(IDirect3DTexture9* texture, const RECT* sourceRect, const D3DXVECTOR3* center,
                         const D3DXVECTOR3* position, D3DCOLOR color) = 0;
    virtual HRESULT Flush() = 0;
    virtual HRESULT End() = 0;
    virtual HRESULT OnLostDevice() = 0;
    virtual HRESULT OnResetDevice() = 0;
};
using LPD3DXSPRITE = ID3DXSprite*;

HRESULT D3DXCreateSprite(IDirect3DDevice9* device, ID3DXSprite** sprite);

// DrawText formats.
constexpr DWORD DT_TOP = 0x0;
constexpr DWORD DT_LEFT = 0x0;
constexpr DWORD DT_CENTER = 0x1;
constexpr DWORD DT_RIGHT = 0x2;
constexpr DWORD DT_VCENTER = 0x4;
constexpr DWORD DT_BOTTOM = 0x8;
constexpr DWORD DT_SINGLELINE = 0x20;
constexpr DWORD DT_NOCLIP = 0x100;
constexpr DWORD DT_CALCRECT = 0x400;

struct D3DXFONT_DESCA {
    INT Height; // > 0: character cell height in pixels; < 0: character (em) height
    UINT Width;
    UINT Weight;
    UINT MipLevels;
    BOOL Italic;
    BYTE CharSet;
    BYTE OutputPrecision;
    BYTE Quality;
    BYTE PitchAndFamily;
    char FaceName[LF_FACESIZE];
};

struct ID3DXFont : IUnknown {
    virtual HRESULT GetDevice(IDirect3DDevice9** device) = 0;
    virtual HRESULT GetDescA(D3DXFONT_DESCA* desc) = 0;
    virtual HRESULT PreloadTextA(const char* text, INT count) = 0;
    // Draws count characters (−1: up to the terminating zero) in the rectangle with the format
    // and colour (alpha included); returns the height of the text, 0 when nothing was laid out.
    // With a sprite the glyphs join its batch (the caller's Begin and End); without one the font
    // uses its own.
    virtual INT DrawTextA(ID3DXSprite* sprite, const char* text, INT count, RECT* rect, DWORD format,
                          D3DCOLOR color) = 0;
    virtual HRESULT OnLostDevice() = 0;
    virtual HRESULT OnResetDevice() = 0;
};
using LPD3DXFONT = ID3DXFont*;

// The face is chosen by fontconfig for FaceName, Weight and Italic; a name the system lacks gets
// fontconfig's substitute (its default sans).
HRESULT D3DXCreateFontIndirectA(IDirect3DDevice9* device, const D3DXFONT_DESCA* desc, ID3DXFont** font);
HRESULT D3DXCreateFontA(IDirect3DDevice9* device, INT height, UINT width, UINT weight, UINT mipLevels,
                        BOOL italic, DWORD charSet, DWORD outputPrecision, DWORD quality,
                        DWORD pitchAndFamily, const char* faceName, ID3DXFont** font);
