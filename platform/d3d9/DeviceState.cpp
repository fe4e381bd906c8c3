/*
 * Builds the state a new device starts from: each table is zeroed and then only the listed entries
 * are set, the transforms become identity and the lights are emptied. Float-valued render states
 * are held as the raw bits of the float inside a DWORD, which is why FloatFromBits and
 * BitsFromFloat sit beside the defaults.
 */
#include "d3d9/DeviceState.h"

#include <cstring>

namespace d3d9 {

// memcpy copies the bit pattern without any numeric conversion, so a DWORD made by
// BitsFromFloat(1.0f) reads back here as 1.0f.
float FloatFromBits(DWORD bits) {
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

DWORD BitsFromFloat(float value) {
    DWORD bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// All sixteen entries start at zero from the value initialiser, so only the diagonal needs
// setting.
D3DMATRIX IdentityMatrix() {
    D3DMATRIX m{};
    m._11 = m._22 = m._33 = m._44 = 1.0f;
    return m;
}

// Fields not set here stay zero, among them the position, the range, the attenuation terms and the
// specular and ambient colours.
D3DLIGHT9 DefaultLight() {
    D3DLIGHT9 light{};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = {1.0f, 1.0f, 1.0f, 0.0f};
    light.Direction = {0.0f, 0.0f, 1.0f};
    return light;
}

void DeviceState::SetDefaults(bool autoDepthStencil) {
    // Render states: the documented defaults; states not listed start at zero.
    RenderStates.fill(0);
    // Indexes RenderStates by the state's enumerator, so each state listed below must be less than
    // kRenderStateCount.
    auto rs = [this](D3DRENDERSTATETYPE state, DWORD value) { RenderStates[state] = value; };
    // 1.0f as its bit pattern, shared by the fog, point-size and tessellation entries that default
    // to one.
    const DWORD one = BitsFromFloat(1.0f);
    rs(D3DRS_ZENABLE, autoDepthStencil ? D3DZB_TRUE : D3DZB_FALSE);
    rs(D3DRS_FILLMODE, D3DFILL_SOLID);
    rs(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
    rs(D3DRS_ZWRITEENABLE, TRUE);
    rs(D3DRS_ALPHATESTENABLE, FALSE);
    rs(D3DRS_LASTPIXEL, TRUE);
    rs(D3DRS_SRCBLEND, D3DBLEND_ONE);
    rs(D3DRS_DESTBLEND, D3DBLEND_ZERO);
    rs(D3DRS_CULLMODE, D3DCULL_CCW);
    rs(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
    rs(D3DRS_ALPHAREF, 0);
    rs(D3DRS_ALPHAFUNC, D3DCMP_ALWAYS);
    rs(D3DRS_FOGCOLOR, 0);
    rs(D3DRS_FOGTABLEMODE, D3DFOG_NONE);
    rs(D3DRS_FOGSTART, BitsFromFloat(0.0f));
    rs(D3DRS_FOGEND, one);
    rs(D3DRS_FOGDENSITY, one);
    rs(D3DRS_STENCILFAIL, D3DSTENCILOP_KEEP);
    rs(D3DRS_STENCILZFAIL, D3DSTENCILOP_KEEP);
    rs(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
    rs(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
    rs(D3DRS_STENCILREF, 0);
    rs(D3DRS_STENCILMASK, 0xFFFFFFFF);
    rs(D3DRS_STENCILWRITEMASK, 0xFFFFFFFF);
    rs(D3DRS_TEXTUREFACTOR, 0xFFFFFFFF);
    rs(D3DRS_CLIPPING, TRUE);
    rs(D3DRS_LIGHTING, TRUE);
    rs(D3DRS_AMBIENT, 0);
    rs(D3DRS_FOGVERTEXMODE, D3DFOG_NONE);
    rs(D3DRS_COLORVERTEX, TRUE);
    rs(D3DRS_LOCALVIEWER, TRUE);
    rs(D3DRS_NORMALIZENORMALS, FALSE);
    rs(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1);
    rs(D3DRS_SPECULARMATERIALSOURCE, D3DMCS_COLOR2);
    rs(D3DRS_AMBIENTMATERIALSOURCE, D3DMCS_MATERIAL);
    rs(D3DRS_EMISSIVEMATERIALSOURCE, D3DMCS_MATERIAL);
    rs(D3DRS_POINTSIZE, one);
    rs(D3DRS_POINTSIZE_MIN, one);
    rs(D3DRS_POINTSCALE_A, one);
    rs(D3DRS_MULTISAMPLEANTIALIAS, TRUE);
    rs(D3DRS_MULTISAMPLEMASK, 0xFFFFFFFF);
    rs(D3DRS_POINTSIZE_MAX, BitsFromFloat(64.0f));
    rs(D3DRS_COLORWRITEENABLE, 0x0000000F);
    rs(D3DRS_BLENDOP, D3DBLENDOP_ADD);
    rs(D3DRS_MINTESSELLATIONLEVEL, one);
    rs(D3DRS_MAXTESSELLATIONLEVEL, one);
    rs(D3DRS_CCW_STENCILFAIL, D3DSTENCILOP_KEEP);
    rs(D3DRS_CCW_STENCILZFAIL, D3DSTENCILOP_KEEP);
    rs(D3DRS_CCW_STENCILPASS, D3DSTENCILOP_KEEP);
    rs(D3DRS_CCW_STENCILFUNC, D3DCMP_ALWAYS);
    rs(D3DRS_COLORWRITEENABLE1, 0x0000000F);
    rs(D3DRS_COLORWRITEENABLE2, 0x0000000F);
    rs(D3DRS_COLORWRITEENABLE3, 0x0000000F);
    rs(D3DRS_BLENDFACTOR, 0xFFFFFFFF);
    rs(D3DRS_SRCBLENDALPHA, D3DBLEND_ONE);
    rs(D3DRS_DESTBLENDALPHA, D3DBLEND_ZERO);
    rs(D3DRS_BLENDOPALPHA, D3DBLENDOP_ADD);

    for (DWORD stage = 0; stage < kMaxStages; ++stage) {
        auto& s = StageStates[stage];
        s.fill(0);
        // Only stage 0 modulates the texture with the current colour; stages 1 and up start
        // disabled, so only stage 0 is active by default.
        s[D3DTSS_COLOROP] = stage == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
        s[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
        s[D3DTSS_COLORARG2] = D3DTA_CURRENT;
        s[D3DTSS_ALPHAOP] = stage == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
        s[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
        s[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
        // Each stage reads the coordinate set of its own number, e.g. stage 3 reads set 3.
        s[D3DTSS_TEXCOORDINDEX] = stage;
        s[D3DTSS_TEXTURETRANSFORMFLAGS] = D3DTTFF_DISABLE;
        s[D3DTSS_COLORARG0] = D3DTA_CURRENT;
        s[D3DTSS_ALPHAARG0] = D3DTA_CURRENT;
        s[D3DTSS_RESULTARG] = D3DTA_CURRENT;
    }
    // Every one of the kMaxSamplers samplers gets the same defaults: wrap on all three axes, point
    // filtering and no mip filtering.
    for (auto& s : SamplerStates) {
        s.fill(0);
        s[D3DSAMP_ADDRESSU] = D3DTADDRESS_WRAP;
        s[D3DSAMP_ADDRESSV] = D3DTADDRESS_WRAP;
        s[D3DSAMP_ADDRESSW] = D3DTADDRESS_WRAP;
        s[D3DSAMP_MAGFILTER] = D3DTEXF_POINT;
        s[D3DSAMP_MINFILTER] = D3DTEXF_POINT;
        s[D3DSAMP_MIPFILTER] = D3DTEXF_NONE;
        s[D3DSAMP_MAXANISOTROPY] = 1;
    }
    World = View = Projection = IdentityMatrix();
    TextureMatrices.fill(IdentityMatrix());
    Material = {};
    // With the map empty, GetLight and GetLightEnable fail for every index until SetLight or
    // LightEnable creates that index's slot.
    Lights.clear();
    FVF = 0;
}

} // namespace d3d9
