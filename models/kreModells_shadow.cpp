// kreModells: the shadow volume's device side: the darkening quad, the stencil passes and the
// per-caster entry point.
#include "models/kreModells.h"

#include "d3dx/d3dx9math.h"
#include "engine/kreD3D.h"
#include "profile/Zones.h"

#include <algorithm>
#include <cmath>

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
    QuadWidth = Width;
    QuadHeight = Height;
    ShadowRect = {0, 0, static_cast<LONG>(Width), static_cast<LONG>(Height)};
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
    const D3DVECTOR Light3{ObjectLight.x, ObjectLight.y, ObjectLight.z};
    BuildVolumeFrom(Positions, Obj.PrimitiveType, Obj.PrimitiveCount, Light3, &Obj.World);
    if (VertexCount > 0 && VolumesBegun) {
        // The near cap lies on the plane where clip-space z is a thousandth of w, just inside the
        // near plane: in object space, (column z - column w / 1000) of World · View · Projection.
        D3DXMATRIX Transform;
        D3DXMatrixMultiply(&Transform, &World, &ViewProjection);
        constexpr float Inside = 1e-3f;
        BuildNearCap(
            Positions, Light3,
            THalfSpace{Transform._13 - Inside * Transform._14, Transform._23 - Inside * Transform._24,
                       Transform._33 - Inside * Transform._34, Transform._43 - Inside * Transform._44});
    }
    Buffer->Unlock();
    // A volume that cannot reach the viewport marks no stencil value: it is not drawn.
    if (VertexCount > 0 && !ClaimScreenBounds(Obj.World)) VertexCount = 0;
    if (VertexCount == 0) CapVertices.clear();
}

bool TShadowVolume::ClaimScreenBounds(const D3DMATRIX& World) {
    const RECT Whole{static_cast<LONG>(Viewport.X), static_cast<LONG>(Viewport.Y),
                     static_cast<LONG>(Viewport.X + Viewport.Width),
                     static_cast<LONG>(Viewport.Y + Viewport.Height)};
    auto Claim = [this](const RECT& R) {
        if (R.right <= R.left || R.bottom <= R.top) return;
        if (ShadowRect.right <= ShadowRect.left || ShadowRect.bottom <= ShadowRect.top) {
            ShadowRect = R;
            return;
        }
        ShadowRect = {std::min(ShadowRect.left, R.left), std::min(ShadowRect.top, R.top),
                      std::max(ShadowRect.right, R.right), std::max(ShadowRect.bottom, R.bottom)};
    };
    if (!VolumesBegun) {
        // Outside BeginVolumes the view is unknown: the volume may mark any pixel.
        ShadowRect = {0, 0, static_cast<LONG>(QuadWidth), static_cast<LONG>(QuadHeight)};
        return true;
    }
    D3DXMATRIX Transform;
    const D3DXMATRIX WorldMatrix(World);
    D3DXMatrixMultiply(&Transform, &WorldMatrix, &ViewProjection);
    // Clip-space outcodes (Direct3D: -w <= x, y <= w and 0 <= z <= w): a volume whose corners all
    // lie beyond one of these planes lies wholly beyond it.
    unsigned AllOutside = 0x3F;
    bool BehindEye = false;
    float MinX = 0, MinY = 0, MaxX = 0, MaxY = 0;
    for (std::int32_t I = 0; I < VertexCount; ++I) {
        const D3DXVECTOR3 P(Vertices[I].x, Vertices[I].y, Vertices[I].z);
        D3DXVECTOR4 C;
        D3DXVec3Transform(&C, &P, &Transform);
        const unsigned Outside = (C.x < -C.w ? 1u : 0u) | (C.x > C.w ? 2u : 0u) | (C.y < -C.w ? 4u : 0u) |
                                 (C.y > C.w ? 8u : 0u) | (C.z < 0 ? 16u : 0u) | (C.z > C.w ? 32u : 0u);
        AllOutside &= Outside;
        if (!(C.w > 1e-6f)) {
            BehindEye = true;
            continue;
        }
        // Viewport pixels: Direct3D's y runs down the screen.
        const float X = Viewport.X + (C.x / C.w + 1) * 0.5f * Viewport.Width;
        const float Y = Viewport.Y + (1 - C.y / C.w) * 0.5f * Viewport.Height;
        if (I == 0 || X < MinX) MinX = X;
        if (I == 0 || X > MaxX) MaxX = X;
        if (I == 0 || Y < MinY) MinY = Y;
        if (I == 0 || Y > MaxY) MaxY = Y;
    }
    if (AllOutside != 0) return false;
    if (BehindEye) {
        // Projected corners say nothing about a volume that passes behind the eye.
        Claim(Whole);
        return true;
    }
    // Pixel centres lie on whole coordinates; one pixel of margin on each side covers the
    // rasteriser's rounding.
    auto Clamp = [](float V, LONG Low, LONG High) {
        return static_cast<LONG>(std::clamp(V, static_cast<float>(Low), static_cast<float>(High)));
    };
    Claim({Clamp(std::floor(MinX) - 1, Whole.left, Whole.right),
           Clamp(std::floor(MinY) - 1, Whole.top, Whole.bottom),
           Clamp(std::ceil(MaxX) + 2, Whole.left, Whole.right),
           Clamp(std::ceil(MaxY) + 2, Whole.top, Whole.bottom)});
    return true;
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
    D3DXMATRIX View, Projection;
    Dev->GetTransform(D3DTS_VIEW, &View);
    Dev->GetTransform(D3DTS_PROJECTION, &Projection);
    D3DXMatrixMultiply(&ViewProjection, &View, &Projection);
    Dev->GetViewport(&Viewport);
    VolumesBegun = true;
    ShadowRect = {};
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

void TShadowVolume::DrawNearCap() {
    IDirect3DDevice9* Dev = DeviceOf(D3D);
    // Depth-pass counting starts at the near plane: where that lies inside the volume, the sides
    // leave every pixel's count one too high (a ray ending outside crosses a side out of the
    // volume and no side into it). The cap lies in front of everything drawn, and counts down
    // from either side.
    if (D3D->TwoSidedStencil) Dev->SetRenderState(D3DRS_TWOSIDEDSTENCILMODE, FALSE);
    Dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    Dev->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_DECR);
    Dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, static_cast<UINT>(CapVertices.size() / 3), CapVertices.data(),
                         sizeof(D3DVECTOR));
    Dev->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_INCR);
}

void TShadowVolume::RenderVolume() {
    IDirect3DDevice9* Dev = DeviceOf(D3D);
    if (!Dev) return;
    Dev->SetTexture(0, nullptr);
    Dev->SetFVF(D3DFVF_XYZ);
    if (!CapVertices.empty()) DrawNearCap();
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
    VolumesBegun = false;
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
    // Outside ShadowRect no volume marked the stencil, so the quad is drawn over that part of
    // the back buffer only: the same pixels pass.
    const float Left = std::max(static_cast<float>(ShadowRect.left), 0.0f);
    const float Top = std::max(static_cast<float>(ShadowRect.top), 0.0f);
    const float Right = std::min(static_cast<float>(ShadowRect.right), QuadWidth);
    const float Bottom = std::min(static_cast<float>(ShadowRect.bottom), QuadHeight);
    if (Left == 0 && Top == 0 && Right == QuadWidth && Bottom == QuadHeight) {
        Dev->SetStreamSource(0, QuadBuffer.Get(), 0, sizeof(TShadowQuadVertex));
        Dev->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
    } else if (Left < Right && Top < Bottom) {
        const TShadowQuadVertex Quad[4] = {
            {Left, Bottom, 0, 1, ShadowColor},
            {Left, Top, 0, 1, ShadowColor},
            {Right, Bottom, 0, 1, ShadowColor},
            {Right, Top, 0, 1, ShadowColor},
        };
        Dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, Quad, sizeof(TShadowQuadVertex));
        Dev->SetStreamSource(0, QuadBuffer.Get(), 0, sizeof(TShadowQuadVertex));
    }
    Dev->SetRenderState(D3DRS_ZENABLE, TRUE);
    Dev->SetRenderState(D3DRS_STENCILENABLE, FALSE);
    Dev->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
}

void CastShadow(TkreV3D& Obj) {
    if (!ShadowVolume) return;
    ShadowVolume->BuildVolume(Obj);
    ShadowVolume->RenderVolume();
}
