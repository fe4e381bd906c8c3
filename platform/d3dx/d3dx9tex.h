// D3DX texture services: textures from picture files in memory (BMP, JPEG, PNG, recognised from
// their bytes), the image information of such a file, empty textures, and filling a texture
// from a function of the texel position.
#pragma once

#include "d3d9/d3d9.h"
#include "d3dx/d3dx9err.h"
#include "d3dx/d3dx9math.h"
#include "win32/Gdi.h"

constexpr UINT D3DX_DEFAULT = static_cast<UINT>(-1);
constexpr UINT D3DX_DEFAULT_NONPOW2 = static_cast<UINT>(-2);
constexpr UINT D3DX_FROM_FILE = static_cast<UINT>(-3);
constexpr D3DFORMAT D3DFMT_FROM_FILE = static_cast<D3DFORMAT>(-3);

constexpr DWORD D3DX_FILTER_NONE = 1;
constexpr DWORD D3DX_FILTER_POINT = 2;
constexpr DWORD D3DX_FILTER_LINEAR = 3;
constexpr DWORD D3DX_FILTER_TRIANGLE = 4;
constexpr DWORD D3DX_FILTER_BOX = 5;
constexpr DWORD D3DX_FILTER_DITHER = 0x00080000;

enum D3DXIMAGE_FILEFORMAT : DWORD {
    D3DXIFF_BMP = 0,
    D3DXIFF_JPG = 1,
    D3DXIFF_TGA = 2,
    D3DXIFF_PNG = 3,
    D3DXIFF_DDS = 4,
    D3DXIFF_PPM = 5,
    D3DXIFF_DIB = 6,
    D3DXIFF_HDR = 7,
    D3DXIFF_PFM = 8,
};

struct D3DXIMAGE_INFO {
    UINT Width;
    UINT Height;
    UINT Depth;
    UINT MipLevels;
    D3DFORMAT Format; // the file's own pixel format
    D3DRESOURCETYPE ResourceType;
    D3DXIMAGE_FILEFORMAT ImageFileFormat;
};

// Called once per texel of every level with the texel's centre and size in [0, 1] texture units;
// returns the colour in out (x, y, z, w = red, green, blue, alpha).
using LPD3DXFILL2D = void (*)(D3DXVECTOR4* out, const D3DXVECTOR2* texCoord, const D3DXVECTOR2* texelSize,
                              void* data);

HRESULT D3DXGetImageInfoFromFileInMemory(const void* srcData, UINT srcDataSize, D3DXIMAGE_INFO* srcInfo);

// As the Ex form with default sizes, a full mip chain, the file's format, the managed pool,
// default filters and no colour key.
HRESULT D3DXCreateTextureFromFileInMemory(IDirect3DDevice9* device, const void* srcData, UINT srcDataSize,
                                          IDirect3DTexture9** texture);

// Width and Height 0, D3DX_DEFAULT or D3DX_DEFAULT_NONPOW2 take the picture's size (textures
// need not be powers of two here). A picture larger than the device's maximum texture size, or
// not readable, fails with D3DXERR_INVALIDDATA. Format D3DFMT_UNKNOWN takes the file's: A8R8G8B8
// for pictures with alpha, and also for any picture when a colour key is given (the keyed texels
// need an alpha channel to become transparent), X8R8G8B8 otherwise. ColorKey 0 is no key. Levels
// below the top are box-filtered from it.
HRESULT D3DXCreateTextureFromFileInMemoryEx(IDirect3DDevice9* device, const void* srcData, UINT srcDataSize,
                                            UINT width, UINT height, UINT mipLevels, DWORD usage,
                                            D3DFORMAT format, D3DPOOL pool, DWORD filter, DWORD mipFilter,
                                            D3DCOLOR colorKey, D3DXIMAGE_INFO* srcInfo, PALETTEENTRY* palette,
                                            IDirect3DTexture9** texture);

// Sizes 0 or D3DX_DEFAULT are 256, format D3DFMT_UNKNOWN is A8R8G8B8, mip levels 0 or D3DX_DEFAULT
// a full chain; sizes beyond the device's maximum are clamped to it.
HRESULT D3DXCreateTexture(IDirect3DDevice9* device, UINT width, UINT height, UINT mipLevels, DWORD usage,
                          D3DFORMAT format, D3DPOOL pool, IDirect3DTexture9** texture);

HRESULT D3DXFillTexture(IDirect3DTexture9* texture, LPD3DXFILL2D function, void* data);
