// The device draws the same pixels on OpenGL ES 3.0 (what WebGL 2 offers) as on desktop OpenGL 3.3
// core: each case is drawn once on each kind of context and the back buffers are compared. The
// two differ in how texels, vertex colours and base-vertex draws reach GL and in the programs'
// language, never in the pictures: on llvmpipe they come out identical, and the tolerance is
// one step per channel on at most 1 % of the pixels, for drivers that round differently.
#include "TestDevice.h"
#include "d3d9/GlContext.h"
#include "d3d9/PixelShaderCode.h"

#include <bit>
#include <cstdlib>
#include <functional>
#include <string>

using namespace d3d9testing;

namespace {

constexpr UINT kSize = 64;

using DrawCase = std::function<void(IDirect3DDevice9*)>;

// The profile defaults to Desktop33 and the pixels stay empty when device creation fails, so the
// test's size assertion catches such a failure.
struct Drawn {
    d3d9::GlProfile Profile = d3d9::GlProfile::Desktop33;
    std::vector<std::uint8_t> Pixels;
};

// Draws on a fresh device of the profile: 64 × 64, X8R8G8B8 with D24S8, cleared to dark blue.
Drawn DrawOn(d3d9::GlProfile profile, const DrawCase& draw) {
    // The profile must be requested before Direct3DCreate9 and CreateDevice. It is cleared again
    // at the end so that later tests get the default choice.
    d3d9test::RequestGlProfile(profile);
    platform::SetDisplayBackend(platform::DisplayBackend::Headless);
    Drawn result;
    {
        RefPtr<IDirect3D9> direct3D(Direct3DCreate9(D3D_SDK_VERSION));
        D3DPRESENT_PARAMETERS params{};
        params.BackBufferWidth = kSize;
        params.BackBufferHeight = kSize;
        params.BackBufferFormat = D3DFMT_X8R8G8B8;
        params.BackBufferCount = 1;
        params.SwapEffect = D3DSWAPEFFECT_DISCARD;
        params.Windowed = TRUE;
        params.EnableAutoDepthStencil = TRUE;
        params.AutoDepthStencilFormat = D3DFMT_D24S8;
        RefPtr<IDirect3DDevice9> device;
        EXPECT_EQ(direct3D->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                         &params, device.ReleaseAndGetAddressOf()),
                  D3D_OK);
        if (device) {
            // The profile that actually came up is recorded, and the test asserts it, so a context
            // that quietly fell back to desktop GL cannot pass as ES.
            result.Profile = d3d9::CurrentGlProfile();
            // Depth 1 and stencil 0 give every case the same start. The colour is the background
            // the test counts pixels against.
            device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL,
                          D3DCOLOR_XRGB(10, 20, 90), 1.0f, 0);
            device->BeginScene();
            draw(device.Get());
            device->EndScene();
            RefPtr<IDirect3DSurface9> back;
            device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, back.ReleaseAndGetAddressOf());
            // The back buffer is read without a Present, so no frame hook is involved.
            result.Pixels = platform::ReadSurfacePixels(back.Get());
        }
    }
    d3d9test::RequestGlProfile(std::nullopt);
    return result;
}

// A texel pattern of every byte value order, so that a swapped or shifted channel shows.
std::uint8_t PatternByte(std::size_t i) {
    // Wraps modulo 256 through the cast. For example i = 0 gives 5, i = 4 gives 148 + 11 + 5 =
    // 164, and i = 7 gives 275, stored as 19.
    return static_cast<std::uint8_t>(i * 37 + (i >> 2) * 11 + 5);
}

// The blend factors are set either way; only the enable state changes.
void SetBlend(IDirect3DDevice9* d, bool on) {
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, on ? TRUE : FALSE);
    d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
}

// Every texture format the device offers, 4 × 4 texels of the pattern in the format's own layout,
// each in its 16 × 16 cell, blended over the background by its alpha. A lock reads back the
// bytes as written, in Direct3D's layout, on both profiles.
void TextureFormats(IDirect3DDevice9* d) {
    struct Format {
        D3DFORMAT Id;
        int Bytes;
    };
    const Format formats[] = {{D3DFMT_A8R8G8B8, 4}, {D3DFMT_X8R8G8B8, 4}, {D3DFMT_A8B8G8R8, 4},
                              {D3DFMT_X8B8G8R8, 4}, {D3DFMT_R5G6B5, 2},   {D3DFMT_A1R5G5B5, 2},
                              {D3DFMT_X1R5G5B5, 2}, {D3DFMT_A4R4G4B4, 2}, {D3DFMT_X4R4G4B4, 2},
                              {D3DFMT_A8, 1},       {D3DFMT_L8, 1},       {D3DFMT_A8L8, 2},
                              {D3DFMT_R8G8B8, 3}};
    SetBlend(d, true);
    d->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    d->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    // The cell number both places the format's 16 × 16 square (cell 5 sits at x 16, y 16; the
    // thirteenth format at 0, 48) and shifts the pattern, so neighbouring formats get different
    // bytes.
    int cell = 0;
    for (const Format& f : formats) {
        RefPtr<IDirect3DTexture9> texture;
        ASSERT_EQ(
            d->CreateTexture(4, 4, 1, 0, f.Id, D3DPOOL_MANAGED, texture.ReleaseAndGetAddressOf(), nullptr),
            D3D_OK)
            << f.Id;
        const std::size_t bytes = 16 * static_cast<std::size_t>(f.Bytes);
        D3DLOCKED_RECT locked{};
        ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
        for (std::size_t i = 0; i < bytes; ++i)
            static_cast<std::uint8_t*>(locked.pBits)[i] = PatternByte(i + cell);
        texture->UnlockRect(0);
        d->SetTexture(0, texture.Get());
        const float x = static_cast<float>(cell % 4 * 16), y = static_cast<float>(cell / 4 * 16);
        DrawStrip(d, kRhwTexFvf, RhwTexRect(x, y, x + 16, y + 16));
        // A read-only lock after the draw must return exactly the bytes written, so neither
        // uploading nor drawing may change the copy the lock sees.
        ASSERT_EQ(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        for (std::size_t i = 0; i < bytes; ++i)
            EXPECT_EQ(static_cast<const std::uint8_t*>(locked.pBits)[i], PatternByte(i + cell)) << f.Id;
        texture->UnlockRect(0);
        ++cell;
    }
    // Unbinding drops the device's reference to the last texture once the loop's RefPtr has
    // released its own.
    d->SetTexture(0, nullptr);
}

// The field order matches kColourFvf: transformed position with rhw, then diffuse, then specular.
struct ColourVertex {
    float x, y, z, rhw;
    D3DCOLOR diffuse, specular;
};
constexpr DWORD kColourFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR;

// Gouraud-shaded diffuse colours of four different hues, with the specular colour added in a
// second stage.
void VertexColours(IDirect3DDevice9* d) {
    // Corner alphas of 255, 200, 100 and 50 make the blend vary across the quad, and each corner's
    // specular colour differs, so any mix-up of the two colours changes the picture.
    const ColourVertex quad[4] = {{2, 2, 0.5f, 1, D3DCOLOR_ARGB(255, 250, 10, 0), D3DCOLOR_XRGB(0, 0, 40)},
                                  {62, 2, 0.5f, 1, D3DCOLOR_ARGB(200, 0, 240, 30), D3DCOLOR_XRGB(0, 30, 0)},
                                  {2, 62, 0.5f, 1, D3DCOLOR_ARGB(100, 20, 0, 230), D3DCOLOR_XRGB(50, 0, 0)},
                                  {62, 62, 0.5f, 1, D3DCOLOR_ARGB(50, 128, 64, 32), D3DCOLOR_XRGB(5, 6, 7)}};
    // Stage 1 adds the interpolated specular colour to stage 0's result.
    d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_ADD);
    d->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_CURRENT);
    d->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_SPECULAR);
    SetBlend(d, true);
    d->SetFVF(kColourFvf);
    d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(ColourVertex));
}

// Indexed draws whose indices count from a base vertex: from a vertex buffer with 16- and 32-bit
// indices (with a stream offset) and from memory.
void BaseVertexDraws(IDirect3DDevice9* d) {
    // Sixteen vertices in four quads; quad q spans x q·16…q·16+20 and y q·12…q·12+30, so the quads
    // overlap and each one's colour shows which vertices a draw reached.
    std::vector<RhwColour> vertices;
    for (int q = 0; q < 4; ++q) {
        const auto rect =
            RhwRect(static_cast<float>(q * 16), static_cast<float>(q * 12), static_cast<float>(q * 16 + 20),
                    static_cast<float>(q * 12 + 30), D3DCOLOR_XRGB(60 * q + 20, 200 - 40 * q, 90 + 30 * q));
        vertices.insert(vertices.end(), rect.begin(), rect.end());
    }
    RefPtr<IDirect3DVertexBuffer9> buffer;
    const UINT size = static_cast<UINT>(vertices.size() * sizeof(RhwColour));
    ASSERT_EQ(d->CreateVertexBuffer(size, 0, kRhwColourFvf, D3DPOOL_MANAGED, buffer.ReleaseAndGetAddressOf(),
                                    nullptr),
              D3D_OK);
    void* data = nullptr;
    buffer->Lock(0, 0, &data, 0);
    std::memcpy(data, vertices.data(), size);
    buffer->Unlock();
    const std::uint16_t shortIndices[4] = {0, 1, 2, 3};
    const std::uint32_t longIndices[4] = {0, 1, 2, 3};
    RefPtr<IDirect3DIndexBuffer9> shorts, longs;
    ASSERT_EQ(d->CreateIndexBuffer(sizeof shortIndices, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED,
                                   shorts.ReleaseAndGetAddressOf(), nullptr),
              D3D_OK);
    ASSERT_EQ(d->CreateIndexBuffer(sizeof longIndices, 0, D3DFMT_INDEX32, D3DPOOL_MANAGED,
                                   longs.ReleaseAndGetAddressOf(), nullptr),
              D3D_OK);
    shorts->Lock(0, 0, &data, 0);
    std::memcpy(data, shortIndices, sizeof shortIndices);
    shorts->Unlock();
    longs->Lock(0, 0, &data, 0);
    std::memcpy(data, longIndices, sizeof longIndices);
    longs->Unlock();
    d->SetFVF(kRhwColourFvf);
    d->SetStreamSource(0, buffer.Get(), 0, sizeof(RhwColour));
    d->SetIndices(shorts.Get());
    // Base vertex 4 turns indices 0…3 into buffer vertices 4…7, which is quad 1.
    EXPECT_EQ(d->DrawIndexedPrimitive(D3DPT_TRIANGLESTRIP, 4, 0, 4, 0, 2), D3D_OK);
    // Vertex 0 of the stream is the buffer's vertex 4: base vertex 4 reaches quad 3.
    d->SetStreamSource(0, buffer.Get(), 4 * sizeof(RhwColour), sizeof(RhwColour));
    d->SetIndices(longs.Get());
    // The 32-bit index path: the stream offset of 4 plus base vertex 8 reaches vertices 12…15.
    EXPECT_EQ(d->DrawIndexedPrimitive(D3DPT_TRIANGLESTRIP, 8, 0, 4, 0, 2), D3D_OK);
    // From memory: indices 8 … 11 of the vertices given reach quad 2.
    const std::uint16_t upIndices[4] = {8, 9, 10, 11};
    EXPECT_EQ(d->DrawIndexedPrimitiveUP(D3DPT_TRIANGLESTRIP, 8, 4, 2, upIndices, D3DFMT_INDEX16,
                                        vertices.data(), sizeof(RhwColour)),
              D3D_OK);
    // Unbinding the stream and indices leaves no state behind that a later draw could pick up.
    d->SetStreamSource(0, nullptr, 0, 0);
    d->SetIndices(nullptr);
}

D3DMATRIX Identity() {
    D3DMATRIX m{};
    m._11 = m._22 = m._33 = m._44 = 1.0f;
    return m;
}

// A perspective projection (Direct3D's left-handed, depth 1 … 10) of a lit, fogged, mipmapped
// floor receding from the viewer, with a depth range narrowed by the viewport and a second
// floor behind the first.
void LitFoggedMipmapped(IDirect3DDevice9* d) {
    // A left-handed perspective with near 1 and far 10: _33 = 10/9 and _43 = −10/9. Depth z = 1
    // gives (10/9 − 10/9)/1 = 0 and z = 10 gives (100/9 − 10/9)/10 = 1; _34 = 1 puts view depth
    // into w.
    D3DMATRIX projection{};
    projection._11 = projection._22 = 1.5f;
    projection._33 = 10.0f / 9.0f;
    projection._34 = 1.0f;
    projection._43 = -10.0f / 9.0f;
    const D3DMATRIX identity = Identity();
    // With world and view both identity, the floor's coordinates are taken in view space, so z
    // 1.2…9 lies between the near and far planes.
    d->SetTransform(D3DTS_WORLD, &identity);
    d->SetTransform(D3DTS_VIEW, &identity);
    d->SetTransform(D3DTS_PROJECTION, &projection);
    D3DLIGHT9 light{};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = {1.0f, 0.9f, 0.7f, 1.0f};
    light.Direction = {0.3f, -1.0f, 0.5f};
    d->SetLight(0, &light);
    d->LightEnable(0, TRUE);
    D3DMATERIAL9 material{};
    material.Diffuse = {0.9f, 0.8f, 1.0f, 1.0f};
    material.Ambient = {0.2f, 0.2f, 0.2f, 1.0f};
    d->SetMaterial(&material);
    d->SetRenderState(D3DRS_LIGHTING, TRUE);
    d->SetRenderState(D3DRS_AMBIENT, D3DCOLOR_XRGB(40, 40, 60));
    d->SetRenderState(D3DRS_FOGENABLE, TRUE);
    d->SetRenderState(D3DRS_FOGTABLEMODE, D3DFOG_LINEAR);
    d->SetRenderState(D3DRS_FOGCOLOR, D3DCOLOR_XRGB(120, 130, 140));
    const float fogStart = 2.0f, fogEnd = 9.0f;
    // Fog start and end are floats carried in the DWORD render state, so their bits are passed
    // unchanged rather than converted.
    d->SetRenderState(D3DRS_FOGSTART, std::bit_cast<DWORD>(fogStart));
    d->SetRenderState(D3DRS_FOGEND, std::bit_cast<DWORD>(fogEnd));
    RefPtr<IDirect3DTexture9> texture;
    // Zero levels asks for the full chain; for 32 × 32 that is six levels, 32 down to 1, and
    // GetLevelCount drives the fill loop.
    ASSERT_EQ(d->CreateTexture(32, 32, 0, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED,
                               texture.ReleaseAndGetAddressOf(), nullptr),
              D3D_OK);
    for (UINT level = 0; level < texture->GetLevelCount(); ++level) {
        D3DSURFACE_DESC desc{};
        texture->GetLevelDesc(level, &desc);
        D3DLOCKED_RECT locked{};
        texture->LockRect(level, &locked, nullptr, 0);
        // Rows are stepped by the lock's pitch. Each level is a one-texel checkerboard whose
        // colours change with the level, so a different choice of mip level shows in the picture.
        for (UINT y = 0; y < desc.Height; ++y)
            for (UINT x = 0; x < desc.Width; ++x)
                reinterpret_cast<D3DCOLOR*>(static_cast<std::uint8_t*>(locked.pBits) + y * locked.Pitch)[x] =
                    ((x ^ y) & 1) ? D3DCOLOR_XRGB(255, 255 - 40 * level, 40 * level)
                                  : D3DCOLOR_XRGB(30 * level, 60, 200);
        texture->UnlockRect(level);
    }
    d->SetTexture(0, texture.Get());
    d->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    d->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    d->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);
    // Depth 0…1 from the projection is narrowed to 0.25…0.75, so the viewport's depth range
    // reaches GL too.
    D3DVIEWPORT9 viewport{0, 0, kSize, kSize, 0.25f, 0.75f};
    d->SetViewport(&viewport);
    d->SetFVF(kModelFvf);
    for (const float height : {-1.0f, -0.6f}) {
        const ModelVertex floor[4] = {{-3, height, 9, 0, 1, 0, 0, 0},
                                      {3, height, 9, 0, 1, 0, 8, 0},
                                      {-3, height, 1.2f, 0, 1, 0, 0, 8},
                                      {3, height, 1.2f, 0, 1, 0, 8, 8}};
        d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, floor, sizeof(ModelVertex));
    }
    d->SetTexture(0, nullptr);
    d->SetRenderState(D3DRS_LIGHTING, FALSE);
    d->SetRenderState(D3DRS_FOGENABLE, FALSE);
}

// Two-sided stencil marking drawn without colour writes and flat shaded, as the shadow volumes'
// passes are (a blend keeping the destination), then colour where the stencil says.
void StencilMarks(IDirect3DDevice9* d) {
    // Blending ZERO with ONE keeps the destination colour, so these passes change only the
    // stencil.
    d->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_FLAT);
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ZERO);
    d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    // Two-sided mode gives clockwise faces INCR and counter-clockwise faces DECR; both pass
    // always.
    d->SetRenderState(D3DRS_STENCILENABLE, TRUE);
    d->SetRenderState(D3DRS_TWOSIDEDSTENCILMODE, TRUE);
    d->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
    d->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_INCR);
    d->SetRenderState(D3DRS_CCW_STENCILFUNC, D3DCMP_ALWAYS);
    d->SetRenderState(D3DRS_CCW_STENCILPASS, D3DSTENCILOP_DECR);
    // The overlap x 20…40, y 20…40 gets 2 and the rest of each rectangle 1.
    DrawStrip(d, kRhwColourFvf, RhwRect(4, 4, 40, 40, D3DCOLOR_XRGB(255, 255, 255)));
    DrawStrip(d, kRhwColourFvf, RhwRect(20, 20, 60, 60, D3DCOLOR_XRGB(255, 255, 255)));
    // Counter-clockwise on screen: the other side's operation takes one away again.
    const auto back = RhwRect(10, 30, 50, 50, D3DCOLOR_XRGB(255, 255, 255));
    // DECR wraps rather than clamps, so a pixel covered only by the reversed rectangle, such as
    // (12, 45), goes from 0 to 0xFF, while (25, 35) drops from 2 to 1. The 0xFF pass below colours
    // that wrap.
    const std::array<RhwColour, 4> reversed = {back[1], back[0], back[3], back[2]};
    DrawStrip(d, kRhwColourFvf, reversed);
    d->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
    d->SetRenderState(D3DRS_TWOSIDEDSTENCILMODE, FALSE);
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    // KEEP stops the colouring passes from changing the stencil they test.
    d->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
    const std::pair<DWORD, D3DCOLOR> levels[] = {{1, D3DCOLOR_XRGB(200, 40, 40)},
                                                 {2, D3DCOLOR_XRGB(40, 200, 40)},
                                                 {0xFF, D3DCOLOR_XRGB(200, 200, 40)}};
    for (const auto& [ref, colour] : levels) {
        d->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_EQUAL);
        d->SetRenderState(D3DRS_STENCILREF, ref);
        // Each pass covers the whole screen but colours only where the stencil equals its
        // reference.
        DrawStrip(d, kRhwColourFvf, RhwRect(0, 0, 64, 64, colour));
    }
    d->SetRenderState(D3DRS_STENCILENABLE, FALSE);
}

// A scene drawn into a render target, cleared in part and with depth, then laid over the back
// buffer through a soft-focus pixel shader of five bilinear taps, as the show's blur is.
void RenderTargetThroughBlur(IDirect3DDevice9* d) {
    RefPtr<IDirect3DTexture9> target;
    ASSERT_EQ(d->CreateTexture(kSize, kSize, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT,
                               target.ReleaseAndGetAddressOf(), nullptr),
              D3D_OK);
    RefPtr<IDirect3DSurface9> surface, back;
    target->GetSurfaceLevel(0, surface.ReleaseAndGetAddressOf());
    d->GetRenderTarget(0, back.ReleaseAndGetAddressOf());
    d->SetRenderTarget(0, surface.Get());
    // Depth cleared to 0.6: with Direct3D's default less-or-equal comparison the quad at 0.5 is
    // drawn and the one at 0.7 fails everywhere.
    d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, D3DCOLOR_XRGB(0, 0, 0), 0.6f, 0);
    const D3DRECT part{8, 8, 56, 24};
    // This clear touches colour only, so the 0.6 depth stays under the white band.
    d->Clear(1, &part, D3DCLEAR_TARGET, D3DCOLOR_XRGB(255, 255, 255), 1.0f, 0);
    d->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    DrawStrip(d, kRhwColourFvf, RhwRect(4, 20, 40, 60, D3DCOLOR_XRGB(250, 120, 10), 0.5f));
    DrawStrip(d, kRhwColourFvf, RhwRect(24, 4, 60, 50, D3DCOLOR_XRGB(20, 60, 250), 0.7f)); // behind
    d->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    d->SetRenderTarget(0, back.Get());

    PixelShaderCode code;
    code.Entry = "SoftFocus";
    code.Source =
        "uniform sampler2D Frame;\nuniform float fBlurLevel;\n"
        "vec4 SoftFocus(vec2 TexCoord0) {\n"
        "    vec2 step = fBlurLevel / vec2(textureSize(Frame, 0));\n"
        "    vec4 sharp = texture(Frame, TexCoord0);\n"
        "    vec4 ring = texture(Frame, TexCoord0 + step * vec2(0.25, 0.75))\n"
        "              + texture(Frame, TexCoord0 + step * vec2(0.75, -0.25))\n"
        "              + texture(Frame, TexCoord0 + step * vec2(-0.25, -0.75))\n"
        "              + texture(Frame, TexCoord0 + step * vec2(-0.75, 0.25));\n"
        "    vec4 blurred = sharp * 0.25 + ring * 0.1875;\n"
        "    return vec4(mix(sharp.rgb, blurred.rgb + max(blurred.rgb - 0.6, 0.0) * 0.3, 0.55), 0.8);\n"
        "}\n";
    // The shader's fBlurLevel is tied to constant 0, which the SetPixelShaderConstantF(0, …) call
    // below fills.
    code.Constants = {{"fBlurLevel", 0, 1}};
    // The code is packed into the DWORD blob that CreatePixelShader takes in place of compiled
    // shader bytes.
    const std::vector<DWORD> blob = EncodePixelShaderCode(code);
    RefPtr<IDirect3DPixelShader9> shader;
    ASSERT_EQ(d->CreatePixelShader(blob.data(), shader.ReleaseAndGetAddressOf()), D3D_OK);
    d->SetPixelShader(shader.Get());
    // Only the first component is used: the step is 4/64 = 0.0625 in texture coordinates, so the
    // outer taps reach 0.75 × 4 = 3 texels. The weights 0.25 + 4 × 0.1875 sum to 1.
    const float level[4] = {4.0f, 0, 0, 0};
    d->SetPixelShaderConstantF(0, level, 1);
    d->SetTexture(0, target.Get());
    d->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    d->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    // The shader's alpha of 0.8 is blended over the back buffer, so 20 % of the dark blue
    // background stays under the blurred target.
    SetBlend(d, true);
    DrawStrip(d, kRhwTexFvf, RhwTexRect(0, 0, kSize, kSize));
    d->SetPixelShader(nullptr);
    d->SetTexture(0, nullptr);
}

struct Case {
    const char* Name;
    DrawCase Draw;
};

// Six cases, each drawn once on each profile by the parameterised test.
const Case kCases[] = {
    {"TextureFormats", TextureFormats},   {"VertexColours", VertexColours},
    {"BaseVertexDraws", BaseVertexDraws}, {"LitFoggedMipmapped", LitFoggedMipmapped},
    {"StencilMarks", StencilMarks},       {"RenderTargetThroughBlur", RenderTargetThroughBlur},
};

// Google Test prints the case's name in messages rather than its bytes.
void PrintTo(const Case& c, std::ostream* out) {
    *out << c.Name;
}

class GlProfiles : public ::testing::TestWithParam<Case> {};

// Each profile draws on its own fresh device, so neither run can inherit state from the other.
TEST_P(GlProfiles, EsDrawsWhatDesktopDraws) {
    const Drawn desktop = DrawOn(d3d9::GlProfile::Desktop33, GetParam().Draw);
    const Drawn es = DrawOn(d3d9::GlProfile::Es30, GetParam().Draw);
    ASSERT_EQ(desktop.Profile, d3d9::GlProfile::Desktop33);
    ASSERT_EQ(es.Profile, d3d9::GlProfile::Es30);
    ASSERT_EQ(desktop.Pixels.size(), std::size_t{kSize} * kSize * 4);
    ASSERT_EQ(es.Pixels.size(), desktop.Pixels.size());
    int largest = 0;
    std::size_t differing = 0;
    // A pixel's difference is its largest channel difference. For example (10, 20, 90, 255)
    // against (11, 20, 89, 255) gives 1.
    for (std::size_t i = 0; i < desktop.Pixels.size(); i += 4) {
        int pixel = 0;
        for (std::size_t c = 0; c < 4; ++c)
            pixel = std::max(pixel, std::abs(desktop.Pixels[i + c] - es.Pixels[i + c]));
        largest = std::max(largest, pixel);
        differing += pixel > 0;
    }
    EXPECT_LE(largest, 1);
    // Integer division: 4096 / 100 allows at most 40 differing pixels.
    EXPECT_LE(differing, kSize * kSize / 100);
    // Something was drawn: the case's picture is not the cleared background alone.
    const std::uint8_t background[4] = {10, 20, 90, 255};
    std::size_t drawn = 0;
    for (std::size_t i = 0; i < desktop.Pixels.size(); i += 4)
        drawn += std::memcmp(&desktop.Pixels[i], background, 4) != 0;
    // More than 4096 / 8 = 512 pixels must differ from the background, so a case that drew nothing
    // on both profiles cannot pass by matching.
    EXPECT_GT(drawn, std::size_t{kSize} * kSize / 8);
    // The measured differences go into Google Test's report even when the test passes.
    RecordProperty("LargestDifference", largest);
    RecordProperty("DifferingPixels", static_cast<int>(differing));
}

// QUEN_GL=es3 asks for OpenGL ES where no test asks otherwise; anything else keeps desktop GL.
TEST(GlProfileChoice, FollowsQuenGl) {
    // The value is copied into a string because setenv may invalidate the pointer getenv returned.
    const char* before = std::getenv("QUEN_GL");
    const std::string kept = before ? before : "";
    const std::pair<const char*, d3d9::GlProfile> choices[] = {{"es3", d3d9::GlProfile::Es30},
                                                               {"desktop", d3d9::GlProfile::Desktop33},
                                                               {nullptr, d3d9::GlProfile::Desktop33}};
    for (const auto& [value, expected] : choices) {
        if (value)
            setenv("QUEN_GL", value, 1);
        else
            unsetenv("QUEN_GL");
        std::string error;
        // On failure the context is null and the error text explains why.
        const std::shared_ptr<d3d9::GlContext> context = d3d9::GlContext::CreateSurfaceless(error);
        ASSERT_TRUE(context) << error;
        EXPECT_EQ(context->Profile(), expected) << (value ? value : "unset");
        // The device-wide profile follows the last context created, not only the context's own
        // answer.
        EXPECT_EQ(d3d9::CurrentGlProfile(), expected) << (value ? value : "unset");
    }
    // The variable is put back as it was, unset included, so later tests that create contexts
    // choose as before.
    if (before)
        setenv("QUEN_GL", kept.c_str(), 1);
    else
        unsetenv("QUEN_GL");
}

// Instances are named after each case's Name, so a failing case shows which picture differed.
INSTANTIATE_TEST_SUITE_P(Device, GlProfiles, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.Name);
                         });

} // namespace
