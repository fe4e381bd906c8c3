// kreModells: the drawable object's life, its material and its smoothed normals.
#include "models/kreModells.h"

TkreV3D::TkreV3D(TkreD3D* D3D) : D3D(D3D) {
    ResetMaterial(1.0f);
    World = D3DMATRIX{};
    World._11 = World._22 = World._33 = World._44 = 1;
}

TkreV3D::~TkreV3D() {
    // Geometry first, then the shared textures.
    VertexBuffer.Reset();
    IndexBuffer.Reset();
    Texture.Reset();
    SphereTexture.Reset();
}

void TkreV3D::ResetMaterial(float Brightness) {
    Material = D3DMATERIAL9{};
    Material.Diffuse = {Brightness, Brightness, Brightness, 1.0f};
    Material.Ambient = {0.05f, 0.05f, 0.05f, 1.0f};
}

void TkreV3D::ComputeNormals() {
    if (!VertexBuffer || !IndexBuffer || PrimitiveCount <= 0) return;
    D3DVERTEXBUFFER_DESC VertexDesc{};
    D3DINDEXBUFFER_DESC IndexDesc{};
    if (FAILED(VertexBuffer->GetDesc(&VertexDesc)) || FAILED(IndexBuffer->GetDesc(&IndexDesc))) return;
    void* VertexData = nullptr;
    if (FAILED(VertexBuffer->Lock(0, 0, &VertexData, 0))) return;
    void* IndexData = nullptr;
    if (FAILED(IndexBuffer->Lock(0, 0, &IndexData, 0))) {
        VertexBuffer->Unlock();
        return;
    }
    // Indices are read as signed 16-bit values, so indices above 32767 are not supported.
    ComputeSmoothedNormals(
        std::span(static_cast<TModelVertex*>(VertexData), VertexDesc.Size / sizeof(TModelVertex)),
        std::span(static_cast<const std::int16_t*>(IndexData), IndexDesc.Size / sizeof(std::int16_t)),
        PrimitiveCount);
    IndexBuffer->Unlock();
    VertexBuffer->Unlock();
}
