// kreModells: the shadow volume's device side: the darkening quad, the stencil passes and the
// per-caster entry point.
#include "models/kreModells.h"

#include "d3dx/d3dx9math.h"
#include "engine/kreD3D.h"
#include "profile/Zones.h"

std::unique_ptr<TShadowVolume> ShadowVolume;

namespace {

// Black at alpha 127: a shadowed pixel keeps about half its brightness.
constexpr D3DCOLOR ShadowColor = 0x7F000000;

IDirect3DDevice9* DeviceOf(TkreD3D* D3D) {
    return D3D ? D3D->Device.Get() : nullptr;
}

} // namespace

TShadowVolume::TShadowVolume(TkreD3D* D3D) : D3D(D3D) {
    IDirect3DDevice9* Dev = DeviceOf(D3D);
    if (!Dev) return;
    // The managed pool keeps the quad through device resets.
    Dev->CreateVertexBuffer(4 * sizeof(TShadowQuadVertex), D3DUSAGE_WRITEONLY, ShadowQuadFVF, D3DPOOL_MANAGED,
                            QuadBuffer.ReleaseAndGetAddressOf(), nullptr);
    float Width = 0, Height = 0;
    RefPtr<IDirect3DSurface9> BackBuffer;
    if (SUCCEEDED(Dev->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, BackBuffer.ReleaseAndGetAddressOf()))) {
        D3DSURFACE_DESC Desc{};
        if (SUCCEEDED(BackBuffer->GetDesc(&Desc))) {
            Width = static_cast<float>(Desc.Width);
            Height = static_cast<float>(Desc.Height);
        }
    }
    void* Data = nullptr;
    if (!QuadBuffer || FAILED(QuadBuffer->Lock(0, 0, &Data, 0))) return;
    // Screen pixels of a triangle strip over the whole back buffer; Direct3D's pixel centres
    // lie on integer coordinates, so no half-pixel offset is needed.
    const TShadowQuadVertex Quad[4] = {
        {0, Height, 0, 1, ShadowColor},
        {0, 0, 0, 1, ShadowColor},
        {Width, Height, 0, 1, ShadowColor},
        {Width, 0, 0, 1, ShadowColor},
    };
    std::copy(std::begin(Quad), std::end(Quad), static_cast<TShadowQuadVertex*>(Data));
    QuadBuffer->Unlock();
}

void TShadowVolume::BuildVolume(TkreV3D& Obj) {
    profile::Scope shadow(profile::Zone::Shadow);
    VertexCount = 0;
    // The light in the caster's object space: a direction, kept at its length.
    D3DXMATRIX World(Obj.World), Inverse;
    if (!D3DXMatrixInverse(&Inverse, nullptr, &World)) return;
    D3DXVECTOR3 Light(LightDirection.x, LightDirection.y, LightDirection.z), ObjectLight;
    D3DXVec3TransformNormal(&ObjectLight, &Light, &Inverse);

    IDirect3DVertexBuffer9* Buffer = Obj.VertexBuffer.Get();
    D3DVERTEXBUFFER_DESC Desc{};
    if (!Buffer || FAILED(Buffer->GetDesc(&Desc))) return;
    void* Data = nullptr;
    // Read-only: the caster's buffer is not written, so unlocking it uploads nothing.
    if (FAILED(Buffer->Lock(0, 0, &Data, D3DLOCK_READONLY))) return;
    // Positions are the first 12 bytes of each 32-byte vertex; the index buffer is not used.
    const std::span<const TModelVertex> Positions(static_cast<const TModelVertex*>(Data),
                                                  Desc.Size / sizeof(TModelVertex));
    BuildVolumeFrom(Positions, Obj.PrimitiveType, Obj.PrimitiveCount,
                    D3DVECTOR{ObjectLight.x, ObjectLight.y, ObjectLight.z});
    Buffer->Unlock();
}

void TShadowVolume::DrawVolume() {
    IDirect3DDevice9* Dev = DeviceOf(D3D);
    if (!Dev) return;
    Dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, static_cast<UINT>(VertexCount / 3), Vertices.data(),
                         sizeof(D3DVECTOR));
}

void TShadowVolume::BeginVolumes() {
    IDirect3DDevice9* Dev = DeviceOf(D3D);
    if (!Dev) return;
    Dev->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    Dev->SetRenderState(D3DRS_STENCILENABLE, TRUE);
    Dev->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_FLAT);
    Dev->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
    Dev->SetRenderState(D3DRS_STENCILZFAIL, D3DSTENCILOP_KEEP);
    Dev->SetRenderState(D3DRS_STENCILFAIL, D3DSTENCILOP_KEEP);
    Dev->SetRenderState(D3DRS_STENCILREF, 1);
    Dev->SetRenderState(D3DRS_STENCILMASK, 0xFFFFFFFF);
    Dev->SetRenderState(D3DRS_STENCILWRITEMASK, 0xFFFFFFFF);
    Dev->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_INCR);
    // ZERO/ONE blending leaves the colour buffer as it is: the volumes touch the stencil only.
    Dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    Dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ZERO);
    Dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
}

void TShadowVolume::RenderVolume() {
    IDirect3DDevice9* Dev = DeviceOf(D3D);
    if (!Dev) return;
    Dev->SetTexture(0, nullptr);
    Dev->SetFVF(D3DFVF_XYZ);
    if (D3D->TwoSidedStencil) {
        // Clockwise faces increment through BeginVolumes' states, counter-clockwise ones decrement.
        Dev->SetRenderState(D3DRS_TWOSIDEDSTENCILMODE, TRUE);
        Dev->SetRenderState(D3DRS_CCW_STENCILFUNC, D3DCMP_ALWAYS);
        Dev->SetRenderState(D3DRS_CCW_STENCILZFAIL, D3DSTENCILOP_KEEP);
        Dev->SetRenderState(D3DRS_CCW_STENCILFAIL, D3DSTENCILOP_KEEP);
        Dev->SetRenderState(D3DRS_CCW_STENCILPASS, D3DSTENCILOP_DECR);
        Dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        DrawVolume();
        return;
    }
    Dev->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_INCR);
    Dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    DrawVolume();
    Dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
    Dev->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_DECR);
    DrawVolume();
}

void TShadowVolume::EndVolumes() {
    IDirect3DDevice9* Dev = DeviceOf(D3D);
    if (!Dev) return;
    Dev->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
    Dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    Dev->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    Dev->SetRenderState(D3DRS_STENCILENABLE, FALSE);
    Dev->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    if (D3D->TwoSidedStencil) Dev->SetRenderState(D3DRS_TWOSIDEDSTENCILMODE, FALSE);
}

void TShadowVolume::DrawShadow() {
    IDirect3DDevice9* Dev = DeviceOf(D3D);
    if (!Dev) return;
    Dev->SetRenderState(D3DRS_ZENABLE, FALSE);
    Dev->SetRenderState(D3DRS_FOGENABLE, FALSE);
    Dev->SetRenderState(D3DRS_STENCILENABLE, TRUE);
    Dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    Dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    Dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    Dev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    Dev->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    Dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    Dev->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    Dev->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    Dev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    // Drawn where 1 <= stencil: once per shadowed pixel, however many volumes overlap there.
    Dev->SetRenderState(D3DRS_STENCILREF, 1);
    Dev->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_LESSEQUAL);
    Dev->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
    Dev->SetTexture(0, nullptr);
    Dev->SetFVF(ShadowQuadFVF);
    Dev->SetStreamSource(0, QuadBuffer.Get(), 0, sizeof(TShadowQuadVertex));
    Dev->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
    Dev->SetRenderState(D3DRS_ZENABLE, TRUE);
    Dev->SetRenderState(D3DRS_STENCILENABLE, FALSE);
    Dev->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
}

void CastShadow(TkreV3D& Obj) {
    if (!ShadowVolume) return;
    ShadowVolume->BuildVolume(Obj);
    ShadowVolume->RenderVolume();
}
