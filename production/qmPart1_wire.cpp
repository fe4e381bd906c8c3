// The wire span between two poles: a vertex buffer part one fills itself rather than through a
// generator, because the effects rewrite the same vertices with a music-driven wave.
#include "production/qmPart1.h"

#include "engine/kreD3D.h"
#include "engine/kreEngine.h"

#include <cmath>

namespace {

// Half-sine sag along the span: ring n at x = 0.14 × n − 7 hangs −0.4 · sin(π n / 100), so n = 0
// and n = 100 sit at height 0 and n = 50 hangs lowest at −0.4.
constexpr float Pi = 3.1415927f;
constexpr float WireRadius = 0.025f;

} // namespace

float WireSag(std::int32_t n) {
    return -0.4f * std::sin(Pi * static_cast<float>(n) / 100);
}

// Height receives the segment and the ring index of one end; the segment's left end is ring i and
// its right end is ring i + 1.
void WriteWire(TcvnObject& W, const std::function<float(std::int32_t Segment, std::int32_t Ring)>& Height) {
    if (!W.VertexBuffer) return;
    void* Data = nullptr;
    // Writes indices up to 10 × 99 + 9 = 999, so WireVertexCount must be at least 1000.
    if (FAILED(W.VertexBuffer->Lock(0, WireVertexCount * ModelVertexStride, &Data, 0))) return;
    auto* Vertices = static_cast<TModelVertex*>(Data);
    for (std::int32_t i = 0; i < 100; ++i) {
        const float Left = Height(i, i);
        const float Right = Height(i, i + 1);
        // j = 0 and j = 4 are the same place, which closes the ring.
        for (std::int32_t j = 0; j <= 4; ++j) {
            const float a = 2 * Pi * static_cast<float>(j) / 4;
            const float s = std::sin(a), c = std::cos(a);
            const float u = 1 - static_cast<float>(j) / 4;
            // Even slots take the left ring and odd slots the right ring, so one strip zigzags
            // along the tube.
            Vertices[10 * i + 2 * j] = {
                0.14f * static_cast<float>(i) - 7, WireRadius * s + Left, WireRadius * c, 0, s, c, u, 1};
            Vertices[10 * i + 2 * j + 1] = {
                0.14f * static_cast<float>(i + 1) - 7, WireRadius * s + Right, WireRadius * c, 0, s, c, u, 0};
        }
    }
    W.VertexBuffer->Unlock();
}

void CreateWire(std::unique_ptr<TcvnObject>& W) {
    if (!W) {
        W = std::make_unique<TcvnObject>(Engine->D3D.get());
        W->FVF = ModelVertexFVF;
        W->VertexStride = ModelVertexStride;
        W->PrimitiveType = D3DPT_TRIANGLESTRIP;
        W->ShadeMode = D3DSHADE_GOURAUD;
        W->FillMode = D3DFILL_SOLID;
        W->CullMode = D3DCULL_NONE;
        W->TexCoordIndex = D3DTSS_TCI_CAMERASPACENORMAL;
        W->ColorOp = D3DTOP_MODULATE;
        W->ResetMaterial(0.7f); // untextured grey
    }
    // A strip of N vertices draws N − 2 triangles.
    W->PrimitiveCount = WireVertexCount - 2;
    if (!W->VertexBuffer) {
        IDirect3DDevice9* Device = Engine->D3D->Device.Get();
        if (FAILED(Device->CreateVertexBuffer(WireVertexCount * ModelVertexStride, 0, W->FVF, D3DPOOL_DEFAULT,
                                              W->VertexBuffer.ReleaseAndGetAddressOf(), nullptr)))
            return;
    }
    // Every call rewrites the resting shape, which resets any wave the effects wrote.
    WriteWire(*W, [](std::int32_t, std::int32_t Ring) { return WireSag(Ring); });
}
