// The device's Set… and Get… calls: the state is kept as Direct3D keeps it and answered back
// unchanged; the pipeline is told what changed.
#include "d3d9/Device.h"
#include "d3d9/Pipeline.h"

#include <cstring>

namespace d3d9 {
namespace {

// Row-by-column product: r[i][j] sums a's row i against b's column j, so for row vectors
// Multiply(a, b) applies a first and then b.
D3DMATRIX Multiply(const D3DMATRIX& a, const D3DMATRIX& b) {
    D3DMATRIX r{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] =
                a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + a.m[i][3] * b.m[3][j];
    return r;
}

} // namespace

// Maps a transform type to its field in the state. The texture types 0 to 7 index TextureMatrices
// by their offset from D3DTS_TEXTURE0, and every other type, further world matrices included,
// gives null so that the callers answer D3DERR_INVALIDCALL.
D3DMATRIX* TransformSlot(DeviceState& state, D3DTRANSFORMSTATETYPE type) {
    switch (type) {
    case D3DTS_WORLD:
        return &state.World;
    case D3DTS_VIEW:
        return &state.View;
    case D3DTS_PROJECTION:
        return &state.Projection;
    default:
        if (type >= D3DTS_TEXTURE0 && type <= D3DTS_TEXTURE7)
            return &state.TextureMatrices[type - D3DTS_TEXTURE0];
        return nullptr;
    }
}

HRESULT Device::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) {
    D3DMATRIX* slot = TransformSlot(State, state);
    if (!slot || !matrix) return D3DERR_INVALIDCALL;
    *slot = *matrix;
    // Unlike the render, stage and sampler setters, transforms notify the pipeline even when the
    // new matrix equals the stored one.
    Draw->TransformChanged(state);
    return D3D_OK;
}

HRESULT Device::GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) {
    D3DMATRIX* slot = TransformSlot(State, state);
    if (!slot || !matrix) return D3DERR_INVALIDCALL;
    *matrix = *slot;
    return D3D_OK;
}

// The stored value becomes the given matrix times the stored one, e.g. a stored identity simply
// becomes the given matrix.
HRESULT Device::MultiplyTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) {
    D3DMATRIX* slot = TransformSlot(State, state);
    if (!slot || !matrix) return D3DERR_INVALIDCALL;
    *slot = Multiply(*matrix, *slot); // the given matrix first, as documented
    Draw->TransformChanged(state);
    return D3D_OK;
}

HRESULT Device::SetMaterial(const D3DMATERIAL9* material) {
    if (!material) return D3DERR_INVALIDCALL;
    State.Material = *material;
    Draw->MaterialChanged();
    return D3D_OK;
}

HRESULT Device::GetMaterial(D3DMATERIAL9* material) {
    if (!material) return D3DERR_INVALIDCALL;
    *material = State.Material;
    return D3D_OK;
}

HRESULT Device::SetLight(DWORD index, const D3DLIGHT9* light) {
    // Only point, spot and directional lights are accepted; their enumerators are contiguous, so
    // one range check covers all three.
    if (!light || light->Type < D3DLIGHT_POINT || light->Type > D3DLIGHT_DIRECTIONAL)
        return D3DERR_INVALIDCALL;
    // operator[] creates a disabled slot for a new index, so SetLight on its own never turns a
    // light on.
    State.Lights[index].Light = *light;
    Draw->LightingChanged();
    return D3D_OK;
}

HRESULT Device::GetLight(DWORD index, D3DLIGHT9* light) {
    auto it = State.Lights.find(index);
    // An index that neither SetLight nor LightEnable has touched has no slot and is rejected.
    if (!light || it == State.Lights.end()) return D3DERR_INVALIDCALL;
    *light = it->second.Light;
    return D3D_OK;
}

HRESULT Device::LightEnable(DWORD index, BOOL enable) {
    auto it = State.Lights.find(index);
    if (it == State.Lights.end()) {
        // Enabling a light never set creates the default light at that index.
        it = State.Lights.emplace(index, LightSlot{DefaultLight(), false}).first;
    }
    // Counting happens only when a disabled light is being switched on, so disabling, or enabling
    // one already on, never fails. With eight lights on a ninth is refused, though a slot emplaced
    // above stays in the map.
    if (enable && !it->second.Enabled) {
        DWORD active = 0;
        for (const auto& [i, slot] : State.Lights)
            active += slot.Enabled ? 1 : 0;
        if (active >= kMaxActiveLights) return D3DERR_INVALIDCALL;
    }
    it->second.Enabled = enable != FALSE;
    Draw->LightingChanged();
    return D3D_OK;
}

HRESULT Device::GetLightEnable(DWORD index, BOOL* enable) {
    auto it = State.Lights.find(index);
    if (!enable || it == State.Lights.end()) return D3DERR_INVALIDCALL;
    // Direct3D answers a non-zero value for an enabled light.
    *enable = it->second.Enabled ? TRUE : FALSE;
    return D3D_OK;
}

HRESULT Device::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
    if (state >= kRenderStateCount) return D3DERR_INVALIDCALL;
    // Setting the value already held returns without telling the pipeline, so a redundant call
    // costs nothing downstream.
    if (State.RenderStates[state] == value) return D3D_OK;
    State.RenderStates[state] = value;
    Draw->RenderStateChanged(state);
    return D3D_OK;
}

HRESULT Device::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) {
    if (!value || state >= kRenderStateCount) return D3DERR_INVALIDCALL;
    *value = State.RenderStates[state];
    return D3D_OK;
}

HRESULT Device::SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) {
    // Textures are indexed by sampler, so the bound here is kMaxSamplers, not kMaxStages.
    if (stage >= kMaxSamplers) return D3DERR_INVALIDCALL;
    // presenceChanged is true only when the stage goes from empty to bound or back, e.g. null to A
    // gives true and A to B gives false.
    if (Textures[stage].Get() == texture) return D3D_OK;
    const bool presenceChanged = (Textures[stage] == nullptr) != (texture == nullptr);
    if (texture) texture->AddRef();
    Textures[stage] = RefPtr<IDirect3DBaseTexture9>(texture);
    Draw->TexturesChanged(presenceChanged);
    return D3D_OK;
}

HRESULT Device::GetTexture(DWORD stage, IDirect3DBaseTexture9** texture) {
    if (!texture || stage >= kMaxSamplers) return D3DERR_INVALIDCALL;
    *texture = Textures[stage].Get();
    // The caller receives its own reference and must release it, as with the other Get calls below
    // that return interfaces.
    if (*texture) (*texture)->AddRef();
    return D3D_OK;
}

HRESULT Device::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
    // Stage states are bounded by kMaxStages, the eight stages kept, not by kUsedStages.
    if (stage >= kMaxStages || type >= kStageStateCount) return D3DERR_INVALIDCALL;
    if (State.StageStates[stage][type] == value) return D3D_OK;
    State.StageStates[stage][type] = value;
    Draw->StagesChanged();
    return D3D_OK;
}

HRESULT Device::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) {
    if (!value || stage >= kMaxStages || type >= kStageStateCount) return D3DERR_INVALIDCALL;
    *value = State.StageStates[stage][type];
    return D3D_OK;
}

HRESULT Device::SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) {
    if (sampler >= kMaxSamplers || type >= kSamplerStateCount) return D3DERR_INVALIDCALL;
    if (State.SamplerStates[sampler][type] == value) return D3D_OK;
    State.SamplerStates[sampler][type] = value;
    // Only the index of the changed sampler is passed on.
    Draw->SamplerChanged(sampler);
    return D3D_OK;
}

HRESULT Device::GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value) {
    if (!value || sampler >= kMaxSamplers || type >= kSamplerStateCount) return D3DERR_INVALIDCALL;
    *value = State.SamplerStates[sampler][type];
    return D3D_OK;
}

HRESULT Device::SetFVF(DWORD fvf) {
    // FVF changes and stream or index bindings share one notification, StreamChanged.
    if (State.FVF == fvf) return D3D_OK;
    State.FVF = fvf;
    Draw->StreamChanged();
    return D3D_OK;
}

HRESULT Device::GetFVF(DWORD* fvf) {
    if (!fvf) return D3DERR_INVALIDCALL;
    *fvf = State.FVF;
    return D3D_OK;
}

HRESULT Device::SetStreamSource(UINT streamNumber, IDirect3DVertexBuffer9* streamData, UINT offsetInBytes,
                                UINT stride) {
    if (streamNumber != 0) return D3DERR_INVALIDCALL; // one stream: FVF vertices
    // There is no equality check here: rebinding the same buffer still notifies the pipeline.
    if (streamData) streamData->AddRef();
    Stream = RefPtr<IDirect3DVertexBuffer9>(streamData);
    StreamOffset = offsetInBytes;
    StreamStride = stride;
    Draw->StreamChanged();
    return D3D_OK;
}

HRESULT Device::GetStreamSource(UINT streamNumber, IDirect3DVertexBuffer9** streamData, UINT* offsetInBytes,
                                UINT* stride) {
    if (streamNumber != 0 || !streamData || !offsetInBytes || !stride) return D3DERR_INVALIDCALL;
    *streamData = Stream.Get();
    if (*streamData) (*streamData)->AddRef();
    *offsetInBytes = StreamOffset;
    *stride = StreamStride;
    return D3D_OK;
}

HRESULT Device::SetIndices(IDirect3DIndexBuffer9* indexData) {
    if (indexData) indexData->AddRef();
    Indices = RefPtr<IDirect3DIndexBuffer9>(indexData);
    Draw->StreamChanged();
    return D3D_OK;
}

HRESULT Device::GetIndices(IDirect3DIndexBuffer9** indexData) {
    if (!indexData) return D3DERR_INVALIDCALL;
    *indexData = Indices.Get();
    if (*indexData) (*indexData)->AddRef();
    return D3D_OK;
}

HRESULT Device::SetVertexShader(IDirect3DVertexShader9* shader) {
    // The vertex stage is always fixed function; only "no shader" can be set.
    return shader ? D3DERR_INVALIDCALL : D3D_OK;
}

// Always answers no shader, the only value SetVertexShader accepts.
HRESULT Device::GetVertexShader(IDirect3DVertexShader9** shader) {
    if (!shader) return D3DERR_INVALIDCALL;
    *shader = nullptr;
    return D3D_OK;
}

HRESULT Device::SetPixelShader(IDirect3DPixelShader9* shader) {
    if (BoundPixelShader.Get() == shader) return D3D_OK;
    if (shader) shader->AddRef();
    BoundPixelShader = RefPtr<IDirect3DPixelShader9>(shader);
    Draw->PixelShaderChanged();
    return D3D_OK;
}

HRESULT Device::GetPixelShader(IDirect3DPixelShader9** shader) {
    if (!shader) return D3DERR_INVALIDCALL;
    *shader = BoundPixelShader.Get();
    if (*shader) (*shader)->AddRef();
    return D3D_OK;
}

HRESULT Device::SetPixelShaderConstantF(UINT startRegister, const float* constantData, UINT vector4fCount) {
    // Registers are four floats each. Checking startRegister first keeps registers - startRegister
    // from wrapping; e.g. with 8 registers, start 6 and count 3 fail because 3 > 2, while start 8
    // with count 0 passes and copies nothing.
    const std::size_t registers = PixelShaderConstants.size() / 4;
    if (!constantData || startRegister > registers || vector4fCount > registers - startRegister)
        return D3DERR_INVALIDCALL;
    std::memcpy(PixelShaderConstants.data() + startRegister * 4, constantData,
                vector4fCount * 4 * sizeof(float));
    // The pipeline is notified on every call, with no comparison against the old constants.
    Draw->PixelShaderChanged();
    return D3D_OK;
}

HRESULT Device::GetPixelShaderConstantF(UINT startRegister, float* constantData, UINT vector4fCount) {
    const std::size_t registers = PixelShaderConstants.size() / 4;
    if (!constantData || startRegister > registers || vector4fCount > registers - startRegister)
        return D3DERR_INVALIDCALL;
    std::memcpy(constantData, PixelShaderConstants.data() + startRegister * 4,
                vector4fCount * 4 * sizeof(float));
    return D3D_OK;
}

// Drawing goes through the pipeline.

// A lost device draws nothing and says so to no one, as Direct3D's: only Present reports the loss.
HRESULT Device::DrawPrimitive(D3DPRIMITIVETYPE primitiveType, UINT startVertex, UINT primitiveCount) {
    // Returns before MakeCurrent, so while the device is lost the context is not touched.
    if (Lost) return D3D_OK;
    Core->MakeCurrent();
    return Draw->DrawArrays(primitiveType, startVertex, primitiveCount);
}

// The minimum vertex index and the vertex count are not passed on; the pipeline gets only the base
// vertex, start index and primitive count.
HRESULT Device::DrawIndexedPrimitive(D3DPRIMITIVETYPE primitiveType, INT baseVertexIndex, UINT, UINT,
                                     UINT startIndex, UINT primitiveCount) {
    if (Lost) return D3D_OK;
    Core->MakeCurrent();
    return Draw->DrawIndexed(primitiveType, baseVertexIndex, startIndex, primitiveCount);
}

HRESULT Device::DrawPrimitiveUP(D3DPRIMITIVETYPE primitiveType, UINT primitiveCount,
                                const void* vertexStreamZeroData, UINT vertexStreamZeroStride) {
    // Unlike DrawPrimitive, the context is made current even while lost, and the stream reset
    // below runs in both cases.
    Core->MakeCurrent();
    const HRESULT hr = Lost ? D3D_OK
                            : Draw->DrawArraysFromMemory(primitiveType, primitiveCount, vertexStreamZeroData,
                                                         vertexStreamZeroStride);
    // As documented, the stream source is unset afterwards.
    Stream = nullptr;
    // The reset runs whatever the draw returned, so even a failed or skipped draw leaves stream 0
    // unbound with zero offset and stride.
    StreamOffset = StreamStride = 0;
    Draw->StreamChanged();
    return hr;
}

HRESULT Device::DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE primitiveType, UINT minVertexIndex, UINT numVertices,
                                       UINT primitiveCount, const void* indexData, D3DFORMAT indexDataFormat,
                                       const void* vertexStreamZeroData, UINT vertexStreamZeroStride) {
    // Made current even while lost, as in DrawPrimitiveUP. The vertex count passed on is
    // minVertexIndex + numVertices, e.g. 10 and 4 send 14 vertices counted from the start of
    // vertexStreamZeroData.
    Core->MakeCurrent();
    // The indices address the given vertices from the first; those used lie from
    // minVertexIndex on, so everything up to their end is sent.
    const HRESULT hr = Lost ? D3D_OK
                            : Draw->DrawIndexedFromMemory(primitiveType, minVertexIndex + numVertices,
                                                          primitiveCount, indexData, indexDataFormat,
                                                          vertexStreamZeroData, vertexStreamZeroStride);
    // As documented, the stream source and the indices are unset afterwards.
    Stream = nullptr;
    // The index buffer is cleared as well, whereas DrawPrimitiveUP leaves it bound.
    Indices = nullptr;
    StreamOffset = StreamStride = 0;
    Draw->StreamChanged();
    return hr;
}

} // namespace d3d9
