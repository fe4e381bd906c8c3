// The frame services: creation, clear, present with the frame hook, back buffer description,
// reset, reference counting.
#include "TestDevice.h"
#include "d3d9/Resources.h"

using namespace d3d9testing;

namespace {

using DeviceFrame = DeviceTest;

TEST_F(DeviceFrame, NewBackBufferIsTransparentBlack) {
    const Frame frame = ReadBackBuffer();
    // Four bytes per pixel over the whole 64 × 64 buffer; (63, 63) is the last pixel, so both
    // opposite corners are checked.
    ASSERT_EQ(frame.Pixels.size(), kSize * kSize * 4u);
    EXPECT_EQ(frame.At(0, 0), (Rgba{0, 0, 0, 0}));
    EXPECT_EQ(frame.At(63, 63), (Rgba{0, 0, 0, 0}));
}

TEST_F(DeviceFrame, ClearTargetFillsViewportAndRectangles) {
    ASSERT_EQ(Device->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_ARGB(255, 10, 20, 30), 1.0f, 0), D3D_OK);
    const D3DRECT rect{8, 4, 16, 12};
    // A D3DRECT's right and bottom edges are exclusive: {8, 4, 16, 12} covers x 8…15 and y 4…11,
    // which the checks at (15, 11), (16, 11) and (15, 12) pin down. The read-back keeps the
    // clear's alpha of 128, unlike the presented picture in the next test.
    ASSERT_EQ(Device->Clear(1, &rect, D3DCLEAR_TARGET, D3DCOLOR_ARGB(128, 200, 100, 50), 1.0f, 0), D3D_OK);
    const Frame frame = ReadBackBuffer();
    EXPECT_EQ(frame.At(0, 0), (Rgba{10, 20, 30, 255}));
    EXPECT_EQ(frame.At(8, 4), (Rgba{200, 100, 50, 128}));
    EXPECT_EQ(frame.At(15, 11), (Rgba{200, 100, 50, 128}));
    EXPECT_EQ(frame.At(16, 11), (Rgba{10, 20, 30, 255}));
    EXPECT_EQ(frame.At(15, 12), (Rgba{10, 20, 30, 255}));
}

TEST_F(DeviceFrame, PresentHandsTopDownRowsToTheHookAndKeepsTheBuffer) {
    // Only row 0: x 0…63, y 0…0.
    const D3DRECT top{0, 0, 64, 1};
    // Alpha 0 in an X8R8G8B8 back buffer: the presented picture is opaque all the same.
    Device->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_ARGB(0, 0, 0, 255), 1.0f, 0);
    Device->Clear(1, &top, D3DCLEAR_TARGET, D3DCOLOR_XRGB(255, 0, 0), 1.0f, 0);
    int frames = 0;
    Frame seen;
    // The hook copies width × height × 4 bytes so the checks can read them after Present has
    // returned.
    platform::SetFrameHook([&](int width, int height, const std::uint8_t* pixels) {
        ++frames;
        seen = {width, height, std::vector<std::uint8_t>(pixels, pixels + width * height * 4)};
    });
    ASSERT_EQ(Device->BeginScene(), D3D_OK);
    ASSERT_EQ(Device->EndScene(), D3D_OK);
    ASSERT_EQ(Device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    ASSERT_EQ(frames, 1);
    EXPECT_EQ(seen.Width, 64);
    // Row 0 red and row 1 blue show that the hook's first row is the top of the picture, and alpha
    // 255 shows the opacity forced on presentation.
    EXPECT_EQ(seen.At(5, 0), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(seen.At(5, 1), (Rgba{0, 0, 255, 255}));
    // Nothing drawn in the next frame: the picture stays.
    Device->Present(nullptr, nullptr, nullptr, nullptr);
    // A second Present with nothing drawn calls the hook again with the same picture.
    EXPECT_EQ(frames, 2);
    EXPECT_EQ(seen.At(5, 0), (Rgba{255, 0, 0, 255}));
}

TEST_F(DeviceFrame, ClearFlagsNeedTheBuffersTheyName) {
    // The fixture's device has an automatic depth-stencil buffer, so both flags are accepted.
    EXPECT_EQ(Device->Clear(0, nullptr, D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0, 1.0f, 0), D3D_OK);
    D3DPRESENT_PARAMETERS noDepth = Params;
    noDepth.EnableAutoDepthStencil = FALSE;
    RefPtr<IDirect3DDevice9> other;
    ASSERT_EQ(Direct3D->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                     &noDepth, other.ReleaseAndGetAddressOf()),
              D3D_OK);
    // Without a depth buffer a depth clear is refused, and ZENABLE starts false.
    EXPECT_EQ(other->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3DERR_INVALIDCALL);
    // 99 is not a valid ZENABLE value, so a GetRenderState that wrote nothing cannot pass.
    DWORD z = 99;
    other->GetRenderState(D3DRS_ZENABLE, &z);
    EXPECT_EQ(z, static_cast<DWORD>(D3DZB_FALSE));
}

TEST_F(DeviceFrame, BackBufferDescription) {
    RefPtr<IDirect3DSurface9> surface;
    ASSERT_EQ(Device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, surface.ReleaseAndGetAddressOf()), D3D_OK);
    D3DSURFACE_DESC desc{};
    ASSERT_EQ(surface->GetDesc(&desc), D3D_OK);
    EXPECT_EQ(desc.Width, 64u);
    EXPECT_EQ(desc.Height, 64u);
    EXPECT_EQ(desc.Format, D3DFMT_X8R8G8B8);
    EXPECT_EQ(desc.Usage, D3DUSAGE_RENDERTARGET);
    // Only back buffer index 0 exists, so index 1 is refused.
    EXPECT_EQ(Device->GetBackBuffer(0, 1, D3DBACKBUFFER_TYPE_MONO, surface.ReleaseAndGetAddressOf()),
              D3DERR_INVALIDCALL);
}

TEST_F(DeviceFrame, SceneBracketsMustPair) {
    EXPECT_EQ(Device->EndScene(), D3DERR_INVALIDCALL);
    EXPECT_EQ(Device->BeginScene(), D3D_OK);
    EXPECT_EQ(Device->BeginScene(), D3DERR_INVALIDCALL);
    EXPECT_EQ(Device->EndScene(), D3D_OK);
}

TEST_F(DeviceFrame, InjectedLossRecoversThroughReset) {
    // With LostPollsBeforeNotReset = 1, the first poll after the loss answers DEVICELOST and the
    // next one DEVICENOTRESET. FailReset = 1 makes the first Reset fail.
    d3d9test::CurrentFaults().LostPollsBeforeNotReset = 1;
    d3d9test::CurrentFaults().FailReset = 1;
    // The faults do nothing until the device is lost.
    EXPECT_EQ(Device->TestCooperativeLevel(), D3D_OK);
    d3d9test::LoseDevice(Device.Get());
    EXPECT_EQ(Device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    EXPECT_EQ(Device->TestCooperativeLevel(), D3DERR_DEVICELOST);
    EXPECT_EQ(Device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    // Present keeps answering DEVICELOST while the device waits for a Reset.
    EXPECT_EQ(Device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    EXPECT_EQ(Device->Reset(&Params), D3DERR_DEVICELOST); // the injected failure
    // A failed Reset leaves the device waiting for another Reset, not lost again.
    EXPECT_EQ(Device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    EXPECT_EQ(Device->Reset(&Params), D3D_OK);
    EXPECT_EQ(Device->TestCooperativeLevel(), D3D_OK);
    EXPECT_EQ(Device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
}

// A context that loses its objects (a page's WebGL context): the device draws nothing, stays
// lost until the context is back, and Reset makes every object again from what the resources
// keep, so that the same draw gives the same picture from new GL objects.
TEST_F(DeviceFrame, LostContextIsRemadeOnResetFromTheResourcesCopies) {
    // A 2 × 2 texture stretched over the full-screen quad: its first texel (red) covers the
    // top-left quarter and its last (white) the bottom-right quarter, hence the checks at (5, 5)
    // and (60, 60).
    const auto texture = MakeTexture(Device.Get(), 2, 2, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF});
    RefPtr<IDirect3DVertexBuffer9> vertices;
    const auto rect = RhwTexRect(0, 0, kSize, kSize);
    ASSERT_EQ(Device->CreateVertexBuffer(sizeof rect, 0, kRhwTexFvf, D3DPOOL_MANAGED,
                                         vertices.ReleaseAndGetAddressOf(), nullptr),
              D3D_OK);
    void* data = nullptr;
    ASSERT_EQ(vertices->Lock(0, 0, &data, 0), D3D_OK);
    std::memcpy(data, rect.data(), sizeof rect);
    ASSERT_EQ(vertices->Unlock(), D3D_OK);
    Device->SetTexture(0, texture.Get());
    Device->SetStreamSource(0, vertices.Get(), 0, sizeof(RhwTex));
    Device->SetFVF(kRhwTexFvf);
    const auto drawFrame = [&] {
        EXPECT_EQ(Device->BeginScene(), D3D_OK);
        EXPECT_EQ(Device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
        EXPECT_EQ(Device->EndScene(), D3D_OK);
    };
    drawFrame();
    const Frame before = ReadBackBuffer();
    ASSERT_EQ(before.At(5, 5), (Rgba{255, 0, 0, 255}));
    ASSERT_EQ(before.At(60, 60), (Rgba{255, 255, 255, 255}));
    // The GL names are kept so that the checks after Reset can prove the objects were made again.
    const std::uint32_t textureName = static_cast<d3d9::Texture*>(texture.Get())->GlName();
    const std::uint32_t bufferName = static_cast<d3d9::VertexBuffer*>(vertices.Get())->GlName();

    d3d9test::LoseContext(Device.Get());
    // Scene calls still succeed while the context is lost; only Present and the cooperative level
    // report the loss.
    ASSERT_EQ(Device->BeginScene(), D3D_OK);
    EXPECT_EQ(Device->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_XRGB(0, 0, 9), 1.0f, 0), D3D_OK);
    EXPECT_EQ(Device->EndScene(), D3D_OK);
    EXPECT_EQ(ReadBackBuffer().At(5, 5), (Rgba{255, 0, 0, 255})); // nothing reached the lost context
    EXPECT_EQ(Device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    EXPECT_EQ(Device->TestCooperativeLevel(), D3DERR_DEVICELOST);
    // Reset is refused while the context is away, and the device stays lost rather than waiting
    // for a Reset.
    EXPECT_EQ(Device->Reset(&Params), D3DERR_DEVICELOST); // not while the context is away
    EXPECT_EQ(Device->TestCooperativeLevel(), D3DERR_DEVICELOST);

    d3d9test::RestoreContext(Device.Get());
    // Only once the context is back does the device ask for a Reset.
    EXPECT_EQ(Device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    ASSERT_EQ(Device->Reset(&Params), D3D_OK);
    EXPECT_EQ(Device->TestCooperativeLevel(), D3D_OK);
    EXPECT_NE(static_cast<d3d9::Texture*>(texture.Get())->GlName(), textureName);
    EXPECT_NE(static_cast<d3d9::VertexBuffer*>(vertices.Get())->GlName(), bufferName);
    EXPECT_EQ(ReadBackBuffer().At(5, 5), (Rgba{0, 0, 0, 0})); // a new back buffer
    drawFrame();
    // The texture, stream and FVF are not set again after Reset, so the same pixels show that both
    // the bindings and the managed contents survived.
    EXPECT_EQ(ReadBackBuffer().Pixels, before.Pixels);
    EXPECT_EQ(Device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
}

TEST_F(DeviceFrame, ResetKeepsStateResourcesAndPicture) {
    Device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    Device->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_XRGB(1, 2, 3), 1.0f, 0);
    RefPtr<IDirect3DTexture9> texture;
    ASSERT_EQ(Device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT,
                                    texture.ReleaseAndGetAddressOf(), nullptr),
              D3D_OK);
    Device->SetTexture(0, texture.Get());
    d3d9test::LoseDevice(Device.Get());
    // The result is not checked; the call only lets the device see its loss before Reset.
    Device->Present(nullptr, nullptr, nullptr, nullptr);
    ASSERT_EQ(Device->Reset(&Params), D3D_OK);
    DWORD cull = 0;
    Device->GetRenderState(D3DRS_CULLMODE, &cull);
    // Render states survive Reset, as do DEFAULT-pool textures and their bindings.
    EXPECT_EQ(cull, static_cast<DWORD>(D3DCULL_NONE));
    RefPtr<IDirect3DBaseTexture9> bound;
    Device->GetTexture(0, bound.ReleaseAndGetAddressOf());
    EXPECT_EQ(bound.Get(), static_cast<IDirect3DBaseTexture9*>(texture.Get()));
    // The clear colour was set before the loss and is still there after Reset, with alpha 255 from
    // D3DCOLOR_XRGB.
    EXPECT_EQ(ReadBackBuffer().At(3, 3), (Rgba{1, 2, 3, 255}));
}

TEST_F(DeviceFrame, ReferencesFollowTheInterfaceRules) {
    // A new object holds one reference; surfaces share their texture's count.
    IDirect3DTexture9* texture = nullptr;
    // Counts through the test: creation 1, GetSurfaceLevel 2 (the count is shared), AddRef 3,
    // Release 2, SetTexture 3, the level's Release 2, unbinding 1, the last Release 0.
    ASSERT_EQ(Device->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    IDirect3DSurface9* level = nullptr;
    ASSERT_EQ(texture->GetSurfaceLevel(0, &level), D3D_OK);
    EXPECT_EQ(texture->AddRef(), 3u);
    EXPECT_EQ(texture->Release(), 2u);
    Device->SetTexture(0, texture);
    EXPECT_EQ(level->Release(), 2u); // the device holds one
    Device->SetTexture(0, nullptr);
    EXPECT_EQ(texture->Release(), 0u);
}

} // namespace
