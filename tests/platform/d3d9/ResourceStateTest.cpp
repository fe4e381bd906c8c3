// Resources (buffers, textures, surfaces, render targets), the state with its defaults and
// Get… answers, the adapter's answers, and the program cache.
#include "TestDevice.h"

#include <string>
#include <tuple>

using namespace d3d9testing;

namespace {

using States = DeviceTest;

// Every query here reads a freshly created device, so each expected value is a state the device
// must start with before any Set call.
TEST_F(States, DefaultsAsDocumented) {
    struct Case {
        D3DRENDERSTATETYPE State;
        DWORD Value;
    };
    // Render states are DWORDs, so a float default is compared by its bit pattern rather than by
    // its value.
    const DWORD fogEnd = 0x3F800000; // 1.0f
    const Case cases[] = {
        {D3DRS_ZENABLE, D3DZB_TRUE},
        {D3DRS_ZFUNC, D3DCMP_LESSEQUAL},
        {D3DRS_ZWRITEENABLE, TRUE},
        {D3DRS_FILLMODE, D3DFILL_SOLID},
        {D3DRS_SHADEMODE, D3DSHADE_GOURAUD},
        {D3DRS_CULLMODE, D3DCULL_CCW},
        {D3DRS_ALPHABLENDENABLE, FALSE},
        {D3DRS_SRCBLEND, D3DBLEND_ONE},
        {D3DRS_DESTBLEND, D3DBLEND_ZERO},
        {D3DRS_BLENDOP, D3DBLENDOP_ADD},
        {D3DRS_ALPHATESTENABLE, FALSE},
        {D3DRS_ALPHAFUNC, D3DCMP_ALWAYS},
        {D3DRS_ALPHAREF, 0},
        {D3DRS_LIGHTING, TRUE},
        {D3DRS_AMBIENT, 0},
        {D3DRS_COLORVERTEX, TRUE},
        {D3DRS_NORMALIZENORMALS, FALSE},
        {D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1},
        {D3DRS_AMBIENTMATERIALSOURCE, D3DMCS_MATERIAL},
        {D3DRS_EMISSIVEMATERIALSOURCE, D3DMCS_MATERIAL},
        {D3DRS_SPECULARENABLE, FALSE},
        {D3DRS_FOGENABLE, FALSE},
        {D3DRS_FOGCOLOR, 0},
        {D3DRS_FOGTABLEMODE, D3DFOG_NONE},
        {D3DRS_FOGVERTEXMODE, D3DFOG_NONE},
        {D3DRS_FOGSTART, 0},
        {D3DRS_FOGEND, fogEnd},
        {D3DRS_RANGEFOGENABLE, FALSE},
        {D3DRS_STENCILENABLE, FALSE},
        {D3DRS_STENCILFAIL, D3DSTENCILOP_KEEP},
        {D3DRS_STENCILZFAIL, D3DSTENCILOP_KEEP},
        {D3DRS_STENCILPASS, D3DSTENCILOP_KEEP},
        {D3DRS_STENCILFUNC, D3DCMP_ALWAYS},
        {D3DRS_STENCILREF, 0},
        {D3DRS_STENCILMASK, 0xFFFFFFFF},
        {D3DRS_STENCILWRITEMASK, 0xFFFFFFFF},
        {D3DRS_TWOSIDEDSTENCILMODE, FALSE},
        {D3DRS_CCW_STENCILFUNC, D3DCMP_ALWAYS},
        {D3DRS_CCW_STENCILPASS, D3DSTENCILOP_KEEP},
        {D3DRS_COLORWRITEENABLE, 0xF},
    };
    for (const Case& c : cases) {
        // The output is preset to a sentinel, so a Get that returns D3D_OK without writing the
        // value still fails the comparison.
        DWORD value = 0xDEADBEEF;
        ASSERT_EQ(Device->GetRenderState(c.State, &value), D3D_OK);
        EXPECT_EQ(value, c.Value) << "render state " << c.State;
    }
    struct StageCase {
        DWORD Stage;
        D3DTEXTURESTAGESTATETYPE Type;
        DWORD Value;
    };
    // Stage 0 modulates the texture with the current colour and takes its alpha from the texture,
    // while stage 1 is disabled; stage 1's coordinate index defaults to its own stage number.
    const StageCase stages[] = {
        {0, D3DTSS_COLOROP, D3DTOP_MODULATE}, {0, D3DTSS_COLORARG1, D3DTA_TEXTURE},
        {0, D3DTSS_COLORARG2, D3DTA_CURRENT}, {0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1},
        {0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE}, {0, D3DTSS_ALPHAARG2, D3DTA_CURRENT},
        {0, D3DTSS_TEXCOORDINDEX, 0},         {0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE},
        {1, D3DTSS_COLOROP, D3DTOP_DISABLE},  {1, D3DTSS_ALPHAOP, D3DTOP_DISABLE},
        {1, D3DTSS_TEXCOORDINDEX, 1},
    };
    for (const StageCase& c : stages) {
        DWORD value = 0xDEADBEEF;
        ASSERT_EQ(Device->GetTextureStageState(c.Stage, c.Type, &value), D3D_OK);
        EXPECT_EQ(value, c.Value) << "stage " << c.Stage << " state " << c.Type;
    }
    const std::pair<D3DSAMPLERSTATETYPE, DWORD> samplers[] = {
        {D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP}, {D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP},
        {D3DSAMP_MAGFILTER, D3DTEXF_POINT},   {D3DSAMP_MINFILTER, D3DTEXF_POINT},
        {D3DSAMP_MIPFILTER, D3DTEXF_NONE},    {D3DSAMP_MAXMIPLEVEL, 0}};
    for (const auto& [type, expected] : samplers) {
        DWORD value = 0xDEADBEEF;
        ASSERT_EQ(Device->GetSamplerState(0, type, &value), D3D_OK);
        EXPECT_EQ(value, expected) << "sampler state " << type;
    }
    // The world transform must start as identity; _11 checks one diagonal entry and _41 one
    // translation entry.
    D3DMATRIX world{};
    Device->GetTransform(D3DTS_WORLD, &world);
    EXPECT_EQ(world._11, 1.0f);
    EXPECT_EQ(world._41, 0.0f);
    D3DVIEWPORT9 viewport{};
    Device->GetViewport(&viewport);
    // The default viewport covers the whole back buffer, kSize wide, and its depth range ends at
    // 1.
    EXPECT_EQ(viewport.Width, kSize);
    EXPECT_EQ(viewport.MaxZ, 1.0f);
}

// Each Set is followed by its Get, so a setter that stores nothing, or a getter that only returns
// defaults, shows up.
TEST_F(States, SetAndGetRoundTrip) {
    D3DMATRIX m{};
    m._11 = 2;
    m._42 = 7;
    EXPECT_EQ(Device->SetTransform(D3DTS_TEXTURE0, &m), D3D_OK);
    D3DMATRIX back{};
    Device->GetTransform(D3DTS_TEXTURE0, &back);
    EXPECT_EQ(back._42, 7.0f);
    D3DMATERIAL9 material{};
    material.Diffuse = {0.1f, 0.2f, 0.3f, 0.4f};
    Device->SetMaterial(&material);
    D3DMATERIAL9 gotMaterial{};
    Device->GetMaterial(&gotMaterial);
    EXPECT_EQ(gotMaterial.Diffuse.b, 0.3f);

    D3DLIGHT9 light{};
    EXPECT_EQ(Device->GetLight(3, &light), D3DERR_INVALIDCALL); // never set
    EXPECT_EQ(Device->LightEnable(3, TRUE), D3D_OK);            // creates the default light
    ASSERT_EQ(Device->GetLight(3, &light), D3D_OK);
    // Enabling an index that was never set fills in a directional light pointing along +z with
    // white diffuse, which the next checks read back.
    EXPECT_EQ(light.Type, D3DLIGHT_DIRECTIONAL);
    EXPECT_EQ(light.Direction.z, 1.0f);
    EXPECT_EQ(light.Diffuse.r, 1.0f);
    BOOL enabled = FALSE;
    Device->GetLightEnable(3, &enabled);
    EXPECT_TRUE(enabled);

    EXPECT_EQ(Device->SetRenderState(D3DRS_FOGCOLOR, 0x00123456), D3D_OK);
    DWORD value = 0;
    Device->GetRenderState(D3DRS_FOGCOLOR, &value);
    EXPECT_EQ(value, 0x00123456u);
    // The same value variable is reused for every read; each Get overwrites it before its
    // comparison.
    Device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    Device->GetSamplerState(0, D3DSAMP_MINFILTER, &value);
    EXPECT_EQ(value, static_cast<DWORD>(D3DTEXF_LINEAR));
    Device->SetFVF(kModelFvf);
    Device->GetFVF(&value);
    // The literal is kModelFvf's numeric value; GetFVF must return exactly what SetFVF stored.
    EXPECT_EQ(value, 274u);
}

TEST_F(States, ProgramsAreGeneratedOncePerKey) {
    Device->SetRenderState(D3DRS_LIGHTING, FALSE);
    DrawStrip(Device.Get(), kRhwColourFvf, RhwRect(0, 0, 8, 8, 0xFFFFFFFF));
    // Counts are compared relative to afterFirst, so programs generated before the first draw do
    // not affect the result.
    const std::size_t afterFirst = d3d9test::CachedProgramCount(Device.Get());
    // Uniform-only changes (colours, distances, matrices) reuse the program.
    Device->SetRenderState(D3DRS_FOGCOLOR, 0xFF00FF00);
    Device->SetRenderState(D3DRS_ALPHAREF, 10);
    D3DMATRIX m{};
    Device->SetTransform(D3DTS_WORLD, &m);
    DrawStrip(Device.Get(), kRhwColourFvf, RhwRect(0, 0, 8, 8, 0xFFFFFFFF));
    EXPECT_EQ(d3d9test::CachedProgramCount(Device.Get()), afterFirst);
    // A state of the key makes (and caches) another.
    Device->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_FLAT);
    DrawStrip(Device.Get(), kRhwColourFvf, RhwRect(0, 0, 8, 8, 0xFFFFFFFF));
    EXPECT_EQ(d3d9test::CachedProgramCount(Device.Get()), afterFirst + 1);
    // Returning to Gouraud matches the key of the first draw, so the cached program is found again
    // and the count stays at afterFirst + 1 rather than growing to + 2.
    Device->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
    DrawStrip(Device.Get(), kRhwColourFvf, RhwRect(0, 0, 8, 8, 0xFFFFFFFF));
    EXPECT_EQ(d3d9test::CachedProgramCount(Device.Get()), afterFirst + 1);
}

using Buffers = DeviceTest;

// A 100-byte managed buffer gives the edges: offset plus size may reach 100 but not 101, and a
// zero size is accepted at any offset up to 100.
TEST_F(Buffers, LockRanges) {
    RefPtr<IDirect3DVertexBuffer9> vb;
    ASSERT_EQ(Device->CreateVertexBuffer(100, D3DUSAGE_WRITEONLY, 0, D3DPOOL_MANAGED,
                                         vb.ReleaseAndGetAddressOf(), nullptr),
              D3D_OK);
    struct Case {
        UINT Offset, Size;
        HRESULT Result;
    };
    // Worked edges: 40 + 60 = 100 ends exactly at the end and succeeds, 40 + 61 = 101 overruns by
    // one byte, and offset 101 starts past the end even with size 0.
    const Case cases[] = {{0, 0, D3D_OK},
                          {0, 100, D3D_OK},
                          {40, 0, D3D_OK},
                          {40, 60, D3D_OK},
                          {100, 0, D3D_OK},
                          {40, 61, D3DERR_INVALIDCALL},
                          {101, 0, D3DERR_INVALIDCALL}};
    for (const Case& c : cases) {
        void* data = nullptr;
        EXPECT_EQ(vb->Lock(c.Offset, c.Size, &data, 0), c.Result) << c.Offset << "+" << c.Size;
        // Only successful locks are unlocked, so each case starts unlocked; a failed lock must
        // leave nothing to unlock, which the check after the loop confirms.
        if (c.Result == D3D_OK) {
            EXPECT_EQ(vb->Unlock(), D3D_OK);
        }
    }
    EXPECT_EQ(vb->Unlock(), D3DERR_INVALIDCALL); // nothing locked
    D3DVERTEXBUFFER_DESC desc{};
    vb->GetDesc(&desc);
    EXPECT_EQ(desc.Size, 100u);
    EXPECT_EQ(desc.Pool, D3DPOOL_MANAGED);
    RefPtr<IDirect3DIndexBuffer9> ib;
    // A colour format is refused for an index buffer even though the size and pool are valid.
    EXPECT_EQ(Device->CreateIndexBuffer(12, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, ib.ReleaseAndGetAddressOf(),
                                        nullptr),
              D3DERR_INVALIDCALL);
}

TEST_F(Buffers, DrawFromBuffersWithOffsetsAndBaseVertex) {
    // Two quads in one buffer; the second written through a partial lock.
    RefPtr<IDirect3DVertexBuffer9> vb;
    // The buffer holds two quads of four vertices; the first is written through a whole-buffer
    // lock and the second through a lock starting at vertex 4.
    ASSERT_EQ(Device->CreateVertexBuffer(8 * sizeof(RhwColour), 0, kRhwColourFvf, D3DPOOL_MANAGED,
                                         vb.ReleaseAndGetAddressOf(), nullptr),
              D3D_OK);
    const auto left = RhwRect(0, 0, 32, 32, D3DCOLOR_XRGB(255, 0, 0));
    const auto right = RhwRect(32, 32, 64, 64, D3DCOLOR_XRGB(0, 255, 0));
    void* data = nullptr;
    vb->Lock(0, 0, &data, 0);
    std::memcpy(data, left.data(), sizeof left);
    vb->Unlock();
    vb->Lock(4 * sizeof(RhwColour), sizeof right, &data, 0);
    std::memcpy(data, right.data(), sizeof right);
    vb->Unlock();
    Device->SetFVF(kRhwColourFvf);
    Device->SetStreamSource(0, vb.Get(), 0, sizeof(RhwColour));
    // Start vertex 4 with two strip triangles uses vertices 4 to 7, the quad at 32..64, so (40,40)
    // turns green while (10,10) keeps the back buffer's transparent black.
    ASSERT_EQ(Device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 4, 2), D3D_OK); // the second quad only
    Frame f = ReadBackBuffer();
    EXPECT_EQ(f.At(40, 40), (Rgba{0, 255, 0, 255}));
    EXPECT_EQ(f.At(10, 10), (Rgba{0, 0, 0, 0}));

    // Indexed triangle list, indices relative to a base vertex of 0 (first quad).
    RefPtr<IDirect3DIndexBuffer9> ib;
    ASSERT_EQ(Device->CreateIndexBuffer(6 * 2, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED,
                                        ib.ReleaseAndGetAddressOf(), nullptr),
              D3D_OK);
    // The six indices split one strip-ordered quad into two list triangles, 0-1-2 and 2-1-3.
    const std::uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
    ib->Lock(0, 0, &data, 0);
    std::memcpy(data, indices, sizeof indices);
    ib->Unlock();
    Device->SetIndices(ib.Get());
    // Arguments are base vertex 0, minimum index 0, four vertices, start index 0 and two
    // triangles, so the indices reach vertices 0 to 3, the red left quad.
    ASSERT_EQ(Device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 2), D3D_OK);
    f = ReadBackBuffer();
    EXPECT_EQ(f.At(10, 10), (Rgba{255, 0, 0, 255}));
    // The same indices with base vertex 4 draw the second quad, blue this time.
    const auto blue = RhwRect(32, 0, 64, 32, D3DCOLOR_XRGB(0, 0, 255));
    // A size of 0 locks from vertex 4 to the end, replacing the green quad with a blue one at x
    // 32..64, y 0..32.
    vb->Lock(4 * sizeof(RhwColour), 0, &data, 0);
    std::memcpy(data, blue.data(), sizeof blue);
    vb->Unlock();
    // With base vertex 4, index 0 fetches vertex 4, so the same index buffer now draws the blue
    // quad and (40,10) turns blue.
    ASSERT_EQ(Device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 4, 0, 4, 0, 2), D3D_OK);
    f = ReadBackBuffer();
    EXPECT_EQ(f.At(40, 10), (Rgba{0, 0, 255, 255}));
    // DrawPrimitiveUP leaves no stream source behind.
    DrawStrip(Device.Get(), kRhwColourFvf, left);
    RefPtr<IDirect3DVertexBuffer9> stream;
    UINT offset = 1, stride = 1;
    // The stream must come back null after the user-pointer draw, and the buffer-based draw that
    // follows is refused because no vertex buffer is bound.
    Device->GetStreamSource(0, stream.ReleaseAndGetAddressOf(), &offset, &stride);
    EXPECT_FALSE(stream);
    EXPECT_EQ(Device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3DERR_INVALIDCALL);
}

using Textures = DeviceTest;

TEST_F(Textures, LevelsDescriptionsAndLocks) {
    RefPtr<IDirect3DTexture9> texture;
    // Zero levels asks for a full chain down to 1×1, each dimension halving but never dropping
    // below 1.
    ASSERT_EQ(Device->CreateTexture(16, 4, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                    texture.ReleaseAndGetAddressOf(), nullptr),
              D3D_OK);
    EXPECT_EQ(texture->GetLevelCount(), 5u); // 16×4, 8×2, 4×1, 2×1, 1×1
    D3DSURFACE_DESC desc{};
    texture->GetLevelDesc(2, &desc);
    EXPECT_EQ(desc.Width, 4u);
    EXPECT_EQ(desc.Height, 1u);
    EXPECT_EQ(desc.Format, D3DFMT_A8R8G8B8);
    // Levels are numbered 0 to 4, so index 5 is one past the last.
    EXPECT_EQ(texture->GetLevelDesc(5, &desc), D3DERR_INVALIDCALL);
    D3DLOCKED_RECT whole{}, part{};
    ASSERT_EQ(texture->LockRect(0, &whole, nullptr, 0), D3D_OK);
    // A pitch of 64 is 16 texels times 4 bytes per A8R8G8B8 texel, with no row padding.
    EXPECT_EQ(whole.Pitch, 64);
    EXPECT_EQ(texture->LockRect(0, &part, nullptr, 0), D3DERR_INVALIDCALL); // already locked
    texture->UnlockRect(0);
    const RECT rect{2, 1, 4, 3};
    ASSERT_EQ(texture->LockRect(0, &part, &rect, 0), D3D_OK);
    // The partial lock points into the same memory at row 1, column 2: 1 × 64 pitch + 2 × 4 bytes
    // = 72 bytes past the whole lock's pointer.
    EXPECT_EQ(static_cast<std::uint8_t*>(part.pBits) - static_cast<std::uint8_t*>(whole.pBits), 64 + 8);
    texture->UnlockRect(0);
    // Right edge 17 is one past the 16-texel width, so the rectangle is refused.
    const RECT outside{0, 0, 17, 1};
    EXPECT_EQ(texture->LockRect(0, &part, &outside, 0), D3DERR_INVALIDCALL);

    RefPtr<IDirect3DSurface9> surface;
    // Level 1's surface must report its own width of 8 and lock and unlock through the surface
    // interface.
    texture->GetSurfaceLevel(1, surface.ReleaseAndGetAddressOf());
    surface->GetDesc(&desc);
    EXPECT_EQ(desc.Width, 8u);
    EXPECT_EQ(surface->LockRect(&part, nullptr, 0), D3D_OK);
    EXPECT_EQ(surface->UnlockRect(), D3D_OK);

    RefPtr<IDirect3DTexture9> target;
    ASSERT_EQ(Device->CreateTexture(16, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT,
                                    target.ReleaseAndGetAddressOf(), nullptr),
              D3D_OK);
    EXPECT_EQ(target->LockRect(0, &part, nullptr, 0), D3DERR_INVALIDCALL); // render targets are not lockable
    // The same render target accepted in D3DPOOL_DEFAULT above is refused in the managed pool.
    EXPECT_EQ(Device->CreateTexture(16, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                    target.ReleaseAndGetAddressOf(), nullptr),
              D3DERR_INVALIDCALL);
    // DXT1 is refused, matching the adapter's NOTAVAILABLE answer for that format; a zero width is
    // refused as well.
    EXPECT_EQ(Device->CreateTexture(16, 16, 1, 0, D3DFMT_DXT1, D3DPOOL_MANAGED,
                                    target.ReleaseAndGetAddressOf(), nullptr),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(Device->CreateTexture(0, 16, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                    target.ReleaseAndGetAddressOf(), nullptr),
              D3DERR_INVALIDCALL);
}

TEST_F(Textures, NewRenderTargetIsTransparentBlackAndSettingItResetsTheViewport) {
    RefPtr<IDirect3DTexture9> target;
    ASSERT_EQ(Device->CreateTexture(32, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT,
                                    target.ReleaseAndGetAddressOf(), nullptr),
              D3D_OK);
    RefPtr<IDirect3DSurface9> surface;
    target->GetSurfaceLevel(0, surface.ReleaseAndGetAddressOf());
    // A new render target reads back as transparent black, checked at its last pixel (31,15).
    EXPECT_EQ(ReadSurface(surface.Get()).At(31, 15), (Rgba{0, 0, 0, 0}));
    // Binding the 32×16 target must reset the viewport to its full size, replacing the
    // back-buffer-sized one.
    Device->SetRenderTarget(0, surface.Get());
    D3DVIEWPORT9 viewport{};
    Device->GetViewport(&viewport);
    EXPECT_EQ(viewport.Width, 32u);
    EXPECT_EQ(viewport.Height, 16u);
    RefPtr<IDirect3DTexture9> plain = MakeTexture(Device.Get(), 1, 1, {0});
    RefPtr<IDirect3DSurface9> plainSurface;
    plain->GetSurfaceLevel(0, plainSurface.ReleaseAndGetAddressOf());
    // A surface of the texture from MakeTexture is refused as a target, and slot 0 may not be
    // emptied with null.
    EXPECT_EQ(Device->SetRenderTarget(0, plainSurface.Get()), D3DERR_INVALIDCALL);
    EXPECT_EQ(Device->SetRenderTarget(0, nullptr), D3DERR_INVALIDCALL);
}

TEST_F(Textures, X8R8G8B8SamplesWithAlphaOne) {
    RefPtr<IDirect3DTexture9> texture;
    ASSERT_EQ(Device->CreateTexture(1, 1, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED,
                                    texture.ReleaseAndGetAddressOf(), nullptr),
              D3D_OK);
    D3DLOCKED_RECT locked{};
    texture->LockRect(0, &locked, nullptr, 0);
    *static_cast<DWORD*>(locked.pBits) = 0x00102030; // alpha byte 0
    texture->UnlockRect(0);
    Device->SetTexture(0, texture.Get());
    DrawStrip(Device.Get(), kRhwTexFvf, RhwTexRect(0, 0, 64, 64));
    // The texel's colour bytes pass through unchanged while its alpha byte is ignored and sampled
    // as 255.
    EXPECT_EQ(ReadBackBuffer().At(3, 3), (Rgba{0x10, 0x20, 0x30, 255}));
}

TEST_F(Textures, ViewportLimitsDrawsAndClears) {
    // The viewport at x 16, y 8, 16×16 covers pixels x 16..31 and y 8..23; Clear with no
    // rectangles fills only that area.
    const D3DVIEWPORT9 viewport{16, 8, 16, 16, 0.0f, 1.0f};
    ASSERT_EQ(Device->SetViewport(&viewport), D3D_OK);
    Device->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_XRGB(255, 0, 0), 1.0f, 0);
    Frame f = ReadBackBuffer();
    EXPECT_EQ(f.At(16, 8), (Rgba{255, 0, 0, 255}));
    // (15,8) and (32,8) lie one pixel left and one pixel right of the viewport, so they keep the
    // initial transparent black.
    EXPECT_EQ(f.At(15, 8), (Rgba{0, 0, 0, 0}));
    EXPECT_EQ(f.At(32, 8), (Rgba{0, 0, 0, 0}));
    // x 60 plus width 16 reaches 76, past the 64-pixel back buffer, so SetViewport refuses it.
    const D3DVIEWPORT9 tooBig{60, 0, 16, 16, 0.0f, 1.0f};
    EXPECT_EQ(Device->SetViewport(&tooBig), D3DERR_INVALIDCALL);
}

TEST(Adapter, AnswersBeforeAnyDevice) {
    // This test has no device fixture, so the headless backend and cleared fault flags are set
    // before Direct3DCreate9 is called.
    platform::SetDisplayBackend(platform::DisplayBackend::Headless);
    d3d9test::ClearFaults();
    EXPECT_EQ(Direct3DCreate9(31), nullptr); // another SDK version
    RefPtr<IDirect3D9> d3d(Direct3DCreate9(0x80000020));
    ASSERT_TRUE(d3d);
    struct Case {
        DWORD Usage;
        D3DRESOURCETYPE Type;
        D3DFORMAT Format;
        HRESULT Result;
    };
    const Case cases[] = {
        {D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_D24S8, D3D_OK},
        {D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_D16, D3D_OK},
        {D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_D24X4S4, D3DERR_NOTAVAILABLE},
        {D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_D15S1, D3DERR_NOTAVAILABLE},
        {0, D3DRTYPE_TEXTURE, D3DFMT_A8R8G8B8, D3D_OK},
        {0, D3DRTYPE_TEXTURE, D3DFMT_DXT1, D3DERR_NOTAVAILABLE},
        {D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, D3DFMT_X8R8G8B8, D3D_OK},
        {D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, D3DFMT_L8, D3DERR_NOTAVAILABLE},
    };
    // Every query uses adapter 0, a HAL device and an X8R8G8B8 display format; only usage,
    // resource type and format vary between cases.
    for (const Case& c : cases)
        EXPECT_EQ(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, c.Usage, c.Type, c.Format),
                  c.Result)
            << "format " << c.Format;
    // The fault flag makes D24S8, accepted in the table above, report unavailable; ClearFaults
    // afterwards keeps the flag from reaching the checks and tests that follow.
    d3d9test::CurrentFaults().NoStencilFormats = true;
    EXPECT_EQ(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DUSAGE_DEPTHSTENCIL,
                                     D3DRTYPE_SURFACE, D3DFMT_D24S8),
              D3DERR_NOTAVAILABLE);
    d3d9test::ClearFaults();

    D3DCAPS9 caps{};
    ASSERT_EQ(d3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps), D3D_OK);
    EXPECT_EQ(caps.PixelShaderVersion, D3DPS_VERSION(2, 0));
    EXPECT_GE(caps.VertexShaderVersion, D3DVS_VERSION(2, 0));
    EXPECT_TRUE(caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT);
    EXPECT_TRUE(caps.VertexProcessingCaps & D3DVTXPCAPS_DIRECTIONALLIGHTS);
    EXPECT_TRUE(caps.StencilCaps & D3DSTENCILCAPS_TWOSIDED);
    EXPECT_TRUE(caps.AlphaCmpCaps & D3DPCMPCAPS_GREATEREQUAL);
    EXPECT_GE(caps.MaxTextureWidth, 2048u);

    // Modes in Direct3D's order: ascending size, then refresh rate.
    const UINT count = d3d->GetAdapterModeCount(0, D3DFMT_X8R8G8B8);
    ASSERT_GT(count, 0u);
    D3DDISPLAYMODE previous{};
    // previous starts all zero, so the first mode only needs one nonzero field; the strict
    // comparison also rejects a mode listed twice.
    for (UINT i = 0; i < count; ++i) {
        D3DDISPLAYMODE mode{};
        ASSERT_EQ(d3d->EnumAdapterModes(0, D3DFMT_X8R8G8B8, i, &mode), D3D_OK);
        EXPECT_TRUE(std::tie(previous.Width, previous.Height, previous.RefreshRate) <
                    std::tie(mode.Width, mode.Height, mode.RefreshRate));
        previous = mode;
    }
    D3DDISPLAYMODE mode{};
    // An index equal to count is one past the last mode, so it is refused.
    EXPECT_EQ(d3d->EnumAdapterModes(0, D3DFMT_X8R8G8B8, count, &mode), D3DERR_INVALIDCALL);
}

// The adapter's Description is the GL renderer's name, which tells a software rasteriser from a
// graphics card; it is answered before any device exists.
TEST(Adapter, IdentifierNamesTheRenderer) {
    platform::SetDisplayBackend(platform::DisplayBackend::Headless);
    d3d9test::ClearFaults();
    RefPtr<IDirect3D9> d3d(Direct3DCreate9(0x80000020));
    ASSERT_TRUE(d3d);
    D3DADAPTER_IDENTIFIER9 identifier;
    // Filling the struct with a nonzero byte first means an unterminated string would run to
    // strnlen's 512-byte bound, which the size checks catch.
    std::memset(&identifier, 0x55, sizeof identifier);
    ASSERT_EQ(d3d->GetAdapterIdentifier(0, 0, &identifier), D3D_OK);
    const std::string description(identifier.Description, strnlen(identifier.Description, 512));
    ASSERT_LT(description.size(), 512u); // terminated
    EXPECT_FALSE(description.empty());
    EXPECT_NE(strnlen(identifier.Driver, 512), 0u);
    EXPECT_LT(strnlen(identifier.Driver, 512), 512u);
    EXPECT_EQ(identifier.VendorId, 0u);
    // Adapter index 1 is refused, as is a null output pointer.
    EXPECT_EQ(d3d->GetAdapterIdentifier(1, 0, &identifier), D3DERR_INVALIDCALL);
    EXPECT_EQ(d3d->GetAdapterIdentifier(0, 0, nullptr), D3DERR_INVALIDCALL);
}

} // namespace

namespace {

// The post-process target takes the back buffer's format, whichever device creation chose.
TEST_F(Textures, RenderTargetsInEveryBackBufferFormat) {
    // Each format is tried in turn, including 16-bit R5G6B5 and 24-bit R8G8B8, and the sampled
    // result must still be full-intensity magenta with alpha 255.
    for (D3DFORMAT format : {D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, D3DFMT_R5G6B5, D3DFMT_R8G8B8}) {
        RefPtr<IDirect3DTexture9> target;
        ASSERT_EQ(Device->CreateTexture(16, 16, 1, D3DUSAGE_RENDERTARGET, format, D3DPOOL_DEFAULT,
                                        target.ReleaseAndGetAddressOf(), nullptr),
                  D3D_OK)
            << format;
        RefPtr<IDirect3DSurface9> surface, back;
        target->GetSurfaceLevel(0, surface.ReleaseAndGetAddressOf());
        // The back buffer is fetched before switching so it can be bound again after the clear;
        // the clear fills the whole target because binding it reset the viewport.
        Device->GetRenderTarget(0, back.ReleaseAndGetAddressOf());
        Device->SetRenderTarget(0, surface.Get());
        Device->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_XRGB(255, 0, 255), 1.0f, 0);
        Device->SetRenderTarget(0, back.Get());
        Device->SetTexture(0, target.Get());
        // A full-screen textured quad copies the target into the back buffer, where (30,30) must
        // show the clear colour.
        DrawStrip(Device.Get(), kRhwTexFvf, RhwTexRect(0, 0, 64, 64));
        EXPECT_EQ(ReadBackBuffer().At(30, 30), (Rgba{255, 0, 255, 255})) << format;
        // Unbinding leaves slot 0 empty before the next format's target is created.
        Device->SetTexture(0, nullptr);
    }
}

} // namespace
