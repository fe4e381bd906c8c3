// The draw path of a device: turns the Direct3D state into GL state, generated programs
// (cached by their fixed-function key) and uniforms, with dirty tracking so that a draw after
// a few state changes only sends what changed, and a record of what GL already has so that a
// value set again is not sent again.
#pragma once

#include "d3d9/DeviceState.h"
#include "d3d9/PixelShaderCode.h"

#include <cstdint>
#include <memory>

namespace d3d9 {

class Device;
class ProgramCache;
struct Program;

class Pipeline {
public:
    explicit Pipeline(Device& device);
    ~Pipeline();
    Pipeline(const Pipeline&) = delete;
    Pipeline& operator=(const Pipeline&) = delete;

    // What the device tells the pipeline after a Set… call.
    void RenderStateChanged(DWORD state);
    void TransformChanged(D3DTRANSFORMSTATETYPE which);
    void LightingChanged(); // lights: their number and kinds are part of the program
    void MaterialChanged(); // colours only
    void StagesChanged();
    void SamplerChanged(DWORD sampler);
    // A texture bound where there was none (or the reverse) changes the program; another
    // texture in its place does not.
    void TexturesChanged(bool presenceChanged = true);
    // After a texture was bound behind the pipeline's back (texture creation binds on unit 0).
    void TextureBindingsLost();
    void StreamChanged();
    void ViewportChanged();
    void ScissorChanged();
    void PixelShaderChanged();
    // After anything that touched GL state behind the pipeline's back (Clear, Present, Reset).
    void InvalidateAll();
    // In a restored context, which has none of the old objects: programs, vertex array, streams
    // and samplers are made anew (programs as draws need them).
    void RemakeGlObjects();

    // Draws from the bound stream and index buffer, or from client memory (the …UP calls).
    HRESULT DrawArrays(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount);
    HRESULT DrawIndexed(D3DPRIMITIVETYPE type, INT baseVertex, UINT startIndex, UINT primitiveCount);
    HRESULT DrawArraysFromMemory(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertices,
                                 UINT stride);
    HRESULT DrawIndexedFromMemory(D3DPRIMITIVETYPE type, UINT numVertices, UINT primitiveCount,
                                  const void* indices, D3DFORMAT indexFormat, const void* vertices,
                                  UINT stride);

    // A pixel shader's fragment program must compile; checked when the shader is created.
    static bool FragmentCompiles(const PixelShaderCode& code);

    std::size_t CachedPrograms() const;

private:
    struct Impl;
    std::unique_ptr<Impl> Self;
};

} // namespace d3d9
