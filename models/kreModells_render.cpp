// kreModells: the drawable object's transform, its render states and its plain draws.
#include "models/kreModells.h"

#include "d3dx/d3dx9math.h"
#include "engine/kreD3D.h"

namespace {

bool IsZero(const D3DVECTOR& V) {
    return V.x == 0 && V.y == 0 && V.z == 0;
}

// Camera-space normal to sphere-map coordinates: u = 0.5·nx + 0.5, v = −0.5·ny − 0.5 (the
// texture wraps, so v lands on the same texels as 0.5 − 0.5·ny).
D3DMATRIX SphereMapMatrix() {
    D3DMATRIX M{};
    M._11 = 0.5f;
    M._22 = -0.5f;
    M._41 = 0.5f;
    M._42 = -0.5f;
    M._44 = 1;
    return M;
}

} // namespace

IDirect3DDevice9* TkreV3D::Device() const {
    return D3D ? D3D->Device.Get() : nullptr;
}

void TkreV3D::UpdateWorld() {
    // The object turns about its own origin (roll, then pitch, then yaw), moves to Position,
    // then turns about the group's origin and moves with the group.
    D3DXMATRIX Turn, Move, Result;
    D3DXMatrixRotationYawPitchRoll(&Turn, Rotation.y, Rotation.x, Rotation.z);
    D3DXMatrixTranslation(&Move, Position.x, Position.y, Position.z);
    D3DXMatrixMultiply(&Result, &Turn, &Move);
    if (!IsZero(GroupRotation)) {
        D3DXMATRIX GroupTurn, Turned;
        D3DXMatrixRotationYawPitchRoll(&GroupTurn, GroupRotation.y, GroupRotation.x, GroupRotation.z);
        D3DXMatrixMultiply(&Turned, &Result, &GroupTurn);
        Result = Turned;
    }
    if (!IsZero(GroupPosition)) {
        D3DXMATRIX GroupMove, Moved;
        D3DXMatrixTranslation(&GroupMove, GroupPosition.x, GroupPosition.y, GroupPosition.z);
        D3DXMatrixMultiply(&Moved, &Result, &GroupMove);
        Result = Moved;
    }
    World = Result;
    if (IDirect3DDevice9* Dev = Device()) Dev->SetTransform(D3DTS_WORLD, &World);
}

void TkreV3D::ApplyColorBlendStates() {
    IDirect3DDevice9* Dev = Device();
    Dev->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    Dev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    Dev->SetTextureStageState(0, D3DTSS_COLOROP, ColorOp);
    Dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    Dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCCOLOR);
    // A translucent draw has already chosen its alpha blend.
    if (!Translucent) Dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_DESTCOLOR);
    Dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    Dev->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
}

void TkreV3D::SetRenderStates(bool ResetBlend) {
    IDirect3DDevice9* Dev = Device();
    if (!Dev) return;
    Dev->SetRenderState(D3DRS_FILLMODE, FillMode);
    if (Texture && Textured) Dev->SetTexture(0, Texture.Get());
    if (ColorBlend) {
        ApplyColorBlendStates();
        return;
    }
    if (ResetBlend) Dev->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    Dev->SetRenderState(D3DRS_CULLMODE, CullMode);
    // Colour-blended objects switch depth writing off; the next plain object turns it back on.
    if (D3D->DepthBuffer) {
        Dev->SetRenderState(D3DRS_ZENABLE, TRUE);
        Dev->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    }
}

void TkreV3D::DrawGeometry() {
    IDirect3DDevice9* Dev = Device();
    if (!Dev) return;
    Dev->SetStreamSource(0, VertexBuffer.Get(), 0, static_cast<UINT>(VertexStride));
    Dev->SetFVF(FVF);
    Dev->DrawPrimitive(PrimitiveType, 0, static_cast<UINT>(PrimitiveCount));
}

void TkreV3D::Render() {
    SetRenderStates(false);
    DrawGeometry();
}

void TkreV3D::RenderSphereMapped(bool StatesSet, bool NoTexture) {
    IDirect3DDevice9* Dev = Device();
    if (!Dev) return;
    IDirect3DTexture9* Stage0 = nullptr;
    if (!NoTexture) Stage0 = SphereTexture ? SphereTexture.Get() : Texture.Get();
    Dev->SetTexture(0, Stage0);
    Dev->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, TexCoordIndex);
    Dev->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
    const D3DMATRIX Sphere = SphereMapMatrix();
    Dev->SetTransform(D3DTS_TEXTURE0, &Sphere);
    // Left on afterwards: the models' normals are not unit length.
    Dev->SetRenderState(D3DRS_NORMALIZENORMALS, TRUE);
    if (StatesSet)
        DrawGeometry();
    else
        Render();
    Dev->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
    Dev->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
}
