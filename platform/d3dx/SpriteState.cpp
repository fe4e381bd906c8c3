/*
 * Tables pair each render, stage-0, stage-1 and sampler-0 state with the value sprites use.
 * SetSpriteState writes these values. Capture reads the current values of the same states into
 * flat vectors, in table order, and Restore writes them back in that same order, so index i always
 * refers to the same state. Besides the tables, Capture records texture 0, both shaders, stream 0
 * and the FVF. Sprite::Begin calls Capture before SetSpriteState. A new table entry is therefore
 * set, saved and restored without further changes.
 */
#include "d3dx/SpriteState.h"

#include <span>
#include <utility>

namespace d3dx {

namespace {

using RenderValue = std::pair<D3DRENDERSTATETYPE, DWORD>;
using StageValue = std::pair<D3DTEXTURESTAGESTATETYPE, DWORD>;
using SamplerValue = std::pair<D3DSAMPLERSTATETYPE, DWORD>;

// All four channel bits, so colour writes are fully enabled.
constexpr DWORD AllColorChannels = D3DCOLORWRITEENABLE_RED | D3DCOLORWRITEENABLE_GREEN |
                                   D3DCOLORWRITEENABLE_BLUE | D3DCOLORWRITEENABLE_ALPHA;

// The blend and alpha-test values are filled in by SetSpriteState.
const RenderValue SpriteRenderStates[] = {
    {D3DRS_ALPHABLENDENABLE, TRUE},
    {D3DRS_ALPHATESTENABLE, TRUE},
    {D3DRS_ALPHAFUNC, D3DCMP_GREATER},
    {D3DRS_ALPHAREF, 0},
    {D3DRS_SRCBLEND, D3DBLEND_SRCALPHA},
    {D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA},
    {D3DRS_BLENDOP, D3DBLENDOP_ADD},
    {D3DRS_SEPARATEALPHABLENDENABLE, FALSE},
    {D3DRS_CLIPPING, TRUE},
    {D3DRS_CLIPPLANEENABLE, FALSE},
    {D3DRS_COLORWRITEENABLE, AllColorChannels},
    {D3DRS_CULLMODE, D3DCULL_NONE},
    {D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1},
    {D3DRS_FILLMODE, D3DFILL_SOLID},
    {D3DRS_SHADEMODE, D3DSHADE_GOURAUD},
    {D3DRS_FOGENABLE, FALSE},
    {D3DRS_RANGEFOGENABLE, FALSE},
    {D3DRS_INDEXEDVERTEXBLENDENABLE, FALSE},
    {D3DRS_VERTEXBLEND, 0},
    {D3DRS_LIGHTING, FALSE},
    {D3DRS_SPECULARENABLE, FALSE},
    {D3DRS_SRGBWRITEENABLE, FALSE},
    {D3DRS_STENCILENABLE, FALSE},
    {D3DRS_WRAP0, 0},
};

// Colour and alpha are texture times diffuse, so the vertex colour given to Draw tints and fades
// the sprite. Coordinates come from set 0 without a transform.
const StageValue SpriteStage0States[] = {
    {D3DTSS_COLOROP, D3DTOP_MODULATE}, {D3DTSS_COLORARG1, D3DTA_TEXTURE},
    {D3DTSS_COLORARG2, D3DTA_DIFFUSE}, {D3DTSS_ALPHAOP, D3DTOP_MODULATE},
    {D3DTSS_ALPHAARG1, D3DTA_TEXTURE}, {D3DTSS_ALPHAARG2, D3DTA_DIFFUSE},
    {D3DTSS_TEXCOORDINDEX, 0},         {D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE},
};

// Disabling stage 1 ends the stage cascade after stage 0.
const StageValue SpriteStage1States[] = {
    {D3DTSS_COLOROP, D3DTOP_DISABLE},
    {D3DTSS_ALPHAOP, D3DTOP_DISABLE},
};

// Clamping stops linear filtering at a sprite's edge from blending in texels from the opposite
// side of the texture.
const SamplerValue SpriteSamplerStates[] = {
    {D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP},
    {D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP},
    {D3DSAMP_MAGFILTER, D3DTEXF_LINEAR},
    {D3DSAMP_MINFILTER, D3DTEXF_LINEAR},
    {D3DSAMP_MIPFILTER, D3DTEXF_LINEAR},
    {D3DSAMP_MAXMIPLEVEL, 0},
    {D3DSAMP_MIPMAPLODBIAS, 0},
    {D3DSAMP_SRGBTEXTURE, 0},
};

} // namespace

// Clearing first means a second Capture replaces the record instead of appending to it. Results of
// the Get calls are not checked, so a failed Get records 0.
void SpriteStateBlock::Capture(IDirect3DDevice9* device) {
    RenderStates.clear();
    StageStates.clear();
    SamplerStates.clear();
    for (const auto& [state, value] : SpriteRenderStates) {
        DWORD current = 0;
        device->GetRenderState(state, &current);
        RenderStates.push_back(current);
    }
    // Stage 0 walks the stage-0 table and stage 1 walks the stage-1 table. StageStates therefore
    // holds 8 values and then 2, the same walk Restore repeats.
    for (DWORD stage = 0; stage < 2; ++stage)
        for (const auto& [state, value] : stage == 0 ? std::span<const StageValue>(SpriteStage0States)
                                                     : std::span<const StageValue>(SpriteStage1States)) {
            DWORD current = 0;
            device->GetTextureStageState(stage, state, &current);
            StageStates.push_back(current);
        }
    for (const auto& [state, value] : SpriteSamplerStates) {
        DWORD current = 0;
        device->GetSamplerState(0, state, &current);
        SamplerStates.push_back(current);
    }
    // ReleaseAndGetAddressOf drops any reference from an earlier capture before the device writes
    // the new one. The block then holds these objects until Restore.
    device->GetTexture(0, Texture.ReleaseAndGetAddressOf());
    device->GetPixelShader(PixelShader.ReleaseAndGetAddressOf());
    device->GetVertexShader(VertexShader.ReleaseAndGetAddressOf());
    device->GetStreamSource(0, Stream.ReleaseAndGetAddressOf(), &StreamOffset, &StreamStride);
    device->GetFVF(&Fvf);
    HasState = true;
}

// Does nothing unless a capture is pending, so the vectors always match the tables' walk when they
// are indexed.
void SpriteStateBlock::Restore(IDirect3DDevice9* device) {
    if (!HasState) return;
    std::size_t i = 0;
    for (const auto& [state, value] : SpriteRenderStates)
        device->SetRenderState(state, RenderStates[i++]);
    i = 0;
    for (DWORD stage = 0; stage < 2; ++stage)
        for (const auto& [state, value] : stage == 0 ? std::span<const StageValue>(SpriteStage0States)
                                                     : std::span<const StageValue>(SpriteStage1States))
            device->SetTextureStageState(stage, state, StageStates[i++]);
    i = 0;
    for (const auto& [state, value] : SpriteSamplerStates)
        device->SetSamplerState(0, state, SamplerStates[i++]);
    device->SetTexture(0, Texture.Get());
    device->SetPixelShader(PixelShader.Get());
    device->SetVertexShader(VertexShader.Get());
    device->SetStreamSource(0, Stream.Get(), StreamOffset, StreamStride);
    device->SetFVF(Fvf);
    // Dropping the references after setting them back keeps the block from holding objects alive
    // between Begin and End pairs. HasState is cleared, so a second Restore does nothing.
    Texture = nullptr;
    PixelShader = nullptr;
    VertexShader = nullptr;
    Stream = nullptr;
    HasState = false;
}

// Every table state is written. The two blend flags follow alphaBlend instead of their table
// value: with false, blending and the alpha test are off, but the blend factors and alpha function
// are still set. Clearing both shaders selects the fixed-function path. Texture 0 and the FVF are
// not set here; Sprite::Flush sets them for each run.
void SetSpriteState(IDirect3DDevice9* device, bool alphaBlend) {
    for (const auto& [state, value] : SpriteRenderStates) {
        const bool blendState = state == D3DRS_ALPHABLENDENABLE || state == D3DRS_ALPHATESTENABLE;
        device->SetRenderState(state, blendState ? (alphaBlend ? TRUE : FALSE) : value);
    }
    for (const auto& [state, value] : SpriteStage0States)
        device->SetTextureStageState(0, state, value);
    for (const auto& [state, value] : SpriteStage1States)
        device->SetTextureStageState(1, state, value);
    for (const auto& [state, value] : SpriteSamplerStates)
        device->SetSamplerState(0, state, value);
    device->SetPixelShader(nullptr);
    device->SetVertexShader(nullptr);
}

} // namespace d3dx
