// The device state ID3DXSprite::Begin sets, and a record of it taken before, so that End can put
// the device back exactly as the caller had it.
#pragma once

#include "d3d9/RefPtr.h"
#include "d3d9/d3d9.h"

#include <vector>

namespace d3dx {

class SpriteStateBlock {
public:
    // Records every state SetSpriteState may change.
    void Capture(IDirect3DDevice9* device);
    void Restore(IDirect3DDevice9* device);
    bool Captured() const { return HasState; }

private:
    std::vector<DWORD> RenderStates;
    std::vector<DWORD> StageStates;
    std::vector<DWORD> SamplerStates;
    RefPtr<IDirect3DBaseTexture9> Texture;
    RefPtr<IDirect3DPixelShader9> PixelShader;
    RefPtr<IDirect3DVertexShader9> VertexShader;
    RefPtr<IDirect3DVertexBuffer9> Stream;
    UINT StreamOffset = 0, StreamStride = 0;
    DWORD Fvf = 0;
    bool HasState = false;
};

// The states D3DX documents for Begin: alpha blending SRCALPHA/INVSRCALPHA and the alpha test
// (GREATER 0) when alphaBlend, else both off; no culling, lighting, fog, stencil or clipping
// planes; solid Gouraud fill; stage 0 modulating texture and diffuse for colour and alpha from
// texture coordinate set 0 without transform; stage 1 off; sampler 0 clamped, linear with linear
// mip filtering from level 0; no shaders. Depth states are left alone.
void SetSpriteState(IDirect3DDevice9* device, bool alphaBlend);

} // namespace d3dx
