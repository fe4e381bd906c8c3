// kreModells: the procedural models' draws, which apply the object's own states and put back
// the ones the next object does not set itself.
#include "models/kreModells.h"

#include "engine/kreD3D.h"

namespace {

DWORD RenderState(IDirect3DDevice9* Dev, D3DRENDERSTATETYPE State) {
    DWORD Value = 0;
    Dev->GetRenderState(State, &Value);
    return Value;
}

DWORD StageState(IDirect3DDevice9* Dev, D3DTEXTURESTAGESTATETYPE State) {
    DWORD Value = 0;
    Dev->GetTextureStageState(0, State, &Value);
    return Value;
}

} // namespace

// Draw (Indexed false) and DrawIndexed (Indexed true) differ only in the few places marked.
template <bool Indexed>
void TcvnObject::DrawModel(bool Wireframe, bool KeepStates) {
    IDirect3DDevice9* Dev = Device();
    if (!Dev) return;

    // Values read back before they are changed; they live for this call only.
    DWORD SavedAlphaBlend = 0, SavedAlphaArg1 = 0, SavedAlphaOp = 0, SavedMaterialSource = 0,
          SavedAlphaTest = 0;
    DWORD SavedColorOp = 0, SavedSrcBlend = 0, SavedDestBlend = 0, SavedTransparentAlphaBlend = 0;
    bool AlphaTestChanged = false;

    // A material alpha below 1 blends the model by that alpha. Deciding it from the material
    // alone means the restore below only ever writes values it has read.
    Translucent = Material.Diffuse.a != 1.0f;
    if (Translucent) {
        SavedAlphaBlend = RenderState(Dev, D3DRS_ALPHABLENDENABLE);
        SavedAlphaArg1 = StageState(Dev, D3DTSS_ALPHAARG1);
        SavedAlphaOp = StageState(Dev, D3DTSS_ALPHAOP);
        Dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    }

    if (!KeepStates) {
        if (ColorBlend) SavedColorOp = StageState(Dev, D3DTSS_COLOROP);
        if (Transparent) {
            SavedSrcBlend = RenderState(Dev, D3DRS_SRCBLEND);
            SavedDestBlend = RenderState(Dev, D3DRS_DESTBLEND);
            if constexpr (!Indexed) SavedTransparentAlphaBlend = RenderState(Dev, D3DRS_ALPHABLENDENABLE);
            Dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
            Dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
            Dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        }
        Dev->SetRenderState(D3DRS_SHADEMODE, ShadeMode);
        Dev->SetRenderState(D3DRS_FILLMODE, Wireframe ? DWORD{D3DFILL_WIREFRAME} : FillMode);
        Dev->SetRenderState(D3DRS_CULLMODE, CullMode);
    }

    if (Translucent) {
        if constexpr (!Indexed) SavedMaterialSource = RenderState(Dev, D3DRS_DIFFUSEMATERIALSOURCE);
        Dev->SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_MATERIAL);
        Dev->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
        Dev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
        Dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        Dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        if constexpr (Indexed) {
            // Pixels of alpha 0 are not drawn at all, so they hide nothing behind them.
            if (D3D->Caps.AlphaCmpCaps & D3DPCMPCAPS_GREATEREQUAL) {
                SavedAlphaTest = RenderState(Dev, D3DRS_ALPHATESTENABLE);
                Dev->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
                Dev->SetRenderState(D3DRS_ALPHAREF, 1);
                Dev->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
                AlphaTestChanged = true;
            }
        }
    }

    Dev->SetMaterial(&Material);

    auto BasePass = [&] {
        Dev->SetTexture(0, Textured && !Wireframe ? Texture.Get() : nullptr);
        if (ColorBlend && !Wireframe) ApplyColorBlendStates();
        Dev->SetStreamSource(0, VertexBuffer.Get(), 0, static_cast<UINT>(VertexStride));
        Dev->SetFVF(FVF);
        if constexpr (Indexed) {
            Dev->SetIndices(IndexBuffer.Get());
            Dev->DrawIndexedPrimitive(PrimitiveType, 0, 0, static_cast<UINT>(VertexCount), 0,
                                      static_cast<UINT>(PrimitiveCount));
        } else {
            Dev->DrawPrimitive(PrimitiveType, 0, static_cast<UINT>(PrimitiveCount));
        }
    };
    if (!SphereMapped) {
        BasePass();
    } else if (!Textured) {
        if (ColorBlend && !Wireframe) ApplyColorBlendStates();
        RenderSphereMapped(true, Wireframe);
    } else {
        // The texture first, then the sphere map blended over it.
        BasePass();
        if (!Wireframe) {
            if (!Translucent) Dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCCOLOR);
            Dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCCOLOR);
            Dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
            RenderSphereMapped(true, false);
            Dev->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
        }
    }

    // Only these are put back; shade, fill and cull modes, texture and material stay as this
    // object left them, since the next object sets its own.
    if (Translucent) {
        Dev->SetRenderState(D3DRS_ALPHABLENDENABLE, SavedAlphaBlend);
        Dev->SetTextureStageState(0, D3DTSS_ALPHAARG1, SavedAlphaArg1);
        Dev->SetTextureStageState(0, D3DTSS_ALPHAOP, SavedAlphaOp);
        if constexpr (Indexed) {
            if (AlphaTestChanged) Dev->SetRenderState(D3DRS_ALPHATESTENABLE, SavedAlphaTest);
        } else {
            Dev->SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, SavedMaterialSource);
        }
        Translucent = false;
    }
    if (!KeepStates && ColorBlend) {
        Dev->SetTextureStageState(0, D3DTSS_COLOROP, SavedColorOp);
        Dev->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
        Dev->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    }
    if (!KeepStates && Transparent) {
        Dev->SetRenderState(D3DRS_SRCBLEND, SavedSrcBlend);
        Dev->SetRenderState(D3DRS_DESTBLEND, SavedDestBlend);
        if constexpr (Indexed)
            Dev->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
        else
            Dev->SetRenderState(D3DRS_ALPHABLENDENABLE, SavedTransparentAlphaBlend);
    }
}

void TcvnObject::Draw(bool Wireframe, bool KeepStates) {
    DrawModel<false>(Wireframe, KeepStates);
}

void TcvnObject::DrawIndexed(bool Wireframe, bool KeepStates) {
    DrawModel<true>(Wireframe, KeepStates);
}
