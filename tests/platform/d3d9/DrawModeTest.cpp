// The draw-less device: every call runs and answers as on a drawing device, state and resources
// included, but no pixel changes and Present reads nothing back; a frame drawn after draw-less
// ones is the frame of a device that drew them all.
#include "TestDevice.h"

#include "d3d9/DrawMode.h"

#include <functional>

using namespace d3d9testing;

namespace {

struct DrawMode : DeviceTest {
    void TearDown() override {
        platform::SetDrawMode(platform::DrawMode::Full);
        DeviceTest::TearDown();
    }
};

constexpr D3DCOLOR Red = D3DCOLOR_XRGB(255, 0, 0);

TEST_F(DrawMode, DrawlessCallsLeaveThePixelsAndPresentHandsTheHookNoPicture) {
    Device->Clear(0, nullptr, D3DCLEAR_TARGET, Red, 1.0f, 0);
    std::vector<const std::uint8_t*> presented;
    platform::SetFrameHook([&](int width, int height, const std::uint8_t* pixels) {
        EXPECT_EQ(width, 64);
        EXPECT_EQ(height, 64);
        presented.push_back(pixels);
    });

    platform::SetDrawMode(platform::DrawMode::Drawless);
    ASSERT_EQ(Device->BeginScene(), D3D_OK);
    EXPECT_EQ(
        Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, D3DCOLOR_XRGB(0, 0, 255), 1.0f, 0),
        D3D_OK);
    EXPECT_EQ(DrawStrip(Device.Get(), kRhwColourFvf, RhwRect(0, 0, 64, 64, D3DCOLOR_XRGB(0, 255, 0))),
              D3D_OK);
    ASSERT_EQ(Device->EndScene(), D3D_OK);
    EXPECT_EQ(Device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    ASSERT_EQ(presented.size(), 1u);
    EXPECT_EQ(presented[0], nullptr);
    EXPECT_EQ(ReadBackBuffer().At(32, 32), (Rgba{255, 0, 0, 255}));

    // Drawing again: the hook gets the picture, with what the draw-less frame left untouched.
    platform::SetDrawMode(platform::DrawMode::Full);
    Device->Present(nullptr, nullptr, nullptr, nullptr);
    ASSERT_EQ(presented.size(), 2u);
    EXPECT_NE(presented[1], nullptr);

    // A lost device answers so in both modes.
    platform::SetDrawMode(platform::DrawMode::Drawless);
    d3d9test::LoseDevice(Device.Get());
    EXPECT_EQ(Device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    EXPECT_EQ(presented.size(), 2u);
}

TEST_F(DrawMode, DrawlessCallsAnswerAsDrawingOnes) {
    const auto rect = RhwRect(0, 0, 8, 8, Red);
    const std::uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
    const D3DRECT someRect{0, 0, 4, 4};
    RefPtr<IDirect3DVertexBuffer9> buffer;
    ASSERT_EQ(Device->CreateVertexBuffer(sizeof rect, 0, kRhwColourFvf, D3DPOOL_MANAGED,
                                         buffer.ReleaseAndGetAddressOf(), nullptr),
              D3D_OK);
    struct Call {
        const char* Name;
        std::function<HRESULT(IDirect3DDevice9*)> Make;
    };
    const std::vector<Call> calls = {
        {"strip from memory", [&](IDirect3DDevice9* d) { return DrawStrip(d, kRhwColourFvf, rect); }},
        {"no vertices",
         [](IDirect3DDevice9* d) { return d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, nullptr, 20); }},
        {"unknown primitive",
         [&](IDirect3DDevice9* d) {
             return d->DrawPrimitiveUP(static_cast<D3DPRIMITIVETYPE>(99), 2, rect.data(), sizeof rect[0]);
         }},
        {"no position in the vertex format",
         [&](IDirect3DDevice9* d) {
             d->SetFVF(D3DFVF_DIFFUSE);
             return d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, rect.data(), sizeof rect[0]);
         }},
        {"no stream",
         [](IDirect3DDevice9* d) {
             d->SetFVF(kRhwColourFvf);
             return d->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
         }},
        {"stream",
         [&](IDirect3DDevice9* d) {
             d->SetFVF(kRhwColourFvf);
             d->SetStreamSource(0, buffer.Get(), 0, sizeof rect[0]);
             return d->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
         }},
        {"stream without indices",
         [&](IDirect3DDevice9* d) {
             d->SetStreamSource(0, buffer.Get(), 0, sizeof rect[0]);
             d->SetIndices(nullptr);
             return d->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 2);
         }},
        {"indexed from memory",
         [&](IDirect3DDevice9* d) {
             d->SetFVF(kRhwColourFvf);
             return d->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 4, 2, indices, D3DFMT_INDEX16,
                                              rect.data(), sizeof rect[0]);
         }},
        {"indexed from memory, bad index format",
         [&](IDirect3DDevice9* d) {
             return d->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 4, 2, indices, D3DFMT_A8R8G8B8,
                                              rect.data(), sizeof rect[0]);
         }},
        {"clear", [](IDirect3DDevice9* d) { return d->Clear(0, nullptr, D3DCLEAR_TARGET, Red, 1.0f, 0); }},
        {"clear rectangles missing",
         [](IDirect3DDevice9* d) { return d->Clear(1, nullptr, D3DCLEAR_TARGET, Red, 1.0f, 0); }},
        {"clear rectangle",
         [&](IDirect3DDevice9* d) { return d->Clear(1, &someRect, D3DCLEAR_STENCIL, 0, 1.0f, 3); }},
    };
    for (const Call& call : calls) {
        platform::SetDrawMode(platform::DrawMode::Full);
        const HRESULT drawing = call.Make(Device.Get());
        platform::SetDrawMode(platform::DrawMode::Drawless);
        EXPECT_EQ(call.Make(Device.Get()), drawing) << call.Name;
    }
    // As on a drawing device, a draw from memory unsets the stream source.
    Device->SetStreamSource(0, buffer.Get(), 0, sizeof rect[0]);
    DrawStrip(Device.Get(), kRhwColourFvf, rect);
    RefPtr<IDirect3DVertexBuffer9> bound;
    UINT offset = 1, stride = 1;
    ASSERT_EQ(Device->GetStreamSource(0, bound.ReleaseAndGetAddressOf(), &offset, &stride), D3D_OK);
    EXPECT_EQ(bound.Get(), nullptr);
    EXPECT_EQ(stride, 0u);
}

// One frame of a small show: a texture filled anew, a scene drawn into a render target with
// states of the frame's own, then the target put on the back buffer through a quad and an
// overlay blended over it. The textures, the target and the states carry over from frame to
// frame as the show's do; the pixels of each frame are its own.
struct SmallShow {
    IDirect3DDevice9* Device;
    RefPtr<IDirect3DTexture9> Picture;
    RefPtr<IDirect3DTexture9> Target;

    explicit SmallShow(IDirect3DDevice9* device) : Device(device) {
        Device->CreateTexture(64, 64, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT,
                              Target.ReleaseAndGetAddressOf(), nullptr);
        Device->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, Picture.ReleaseAndGetAddressOf(),
                              nullptr);
    }

    void Frame(int k) {
        // The picture's texels change every frame through a lock; only even frames write it.
        if (k % 2 == 0) {
            D3DLOCKED_RECT locked{};
            Picture->LockRect(0, &locked, nullptr, 0);
            auto* texels = static_cast<D3DCOLOR*>(locked.pBits);
            for (int i = 0; i < 4; ++i)
                texels[i] = D3DCOLOR_ARGB(255, 30 * k + 50 * i, 30 * i, 200 - 20 * k);
            Picture->UnlockRect(0);
        }
        Device->BeginScene();
        RefPtr<IDirect3DSurface9> backBuffer, surface;
        Device->GetRenderTarget(0, backBuffer.ReleaseAndGetAddressOf());
        Target->GetSurfaceLevel(0, surface.ReleaseAndGetAddressOf());
        Device->SetRenderTarget(0, surface.Get());
        Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, D3DCOLOR_XRGB(10 * k, 0, 50), 1.0f, 0);
        Device->SetRenderState(D3DRS_CULLMODE, k == 1 ? D3DCULL_CW : D3DCULL_NONE);
        Device->SetTexture(0, Picture.Get());
        Device->SetSamplerState(0, D3DSAMP_MAGFILTER, k == 2 ? D3DTEXF_POINT : D3DTEXF_LINEAR);
        auto quad = RhwTexRect(8.0f + k, 4.0f, 56.0f, 60.0f - k);
        DrawStrip(Device, kRhwTexFvf, quad);
        Device->SetRenderTarget(0, backBuffer.Get());
        Device->SetTexture(0, Target.Get());
        DrawStrip(Device, kRhwTexFvf, RhwTexRect(0, 0, 64, 64));
        Device->SetTexture(0, nullptr);
        if (k == 1) {
            Device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
            Device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
            Device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        }
        DrawStrip(Device, kRhwColourFvf, RhwRect(20, 20, 44, 44, D3DCOLOR_ARGB(128, 255, 255, 0)));
        Device->EndScene();
        Device->Present(nullptr, nullptr, nullptr, nullptr);
    }
};

TEST_F(DrawMode, AFrameDrawnAfterDrawlessOnesIsThatOfADeviceThatDrewThemAll) {
    SmallShow drawing(Device.Get());
    for (int k = 0; k < 4; ++k)
        drawing.Frame(k);
    const Frame drawnAll = ReadBackBuffer();

    // A second device, with the first three frames draw-less.
    RefPtr<IDirect3DDevice9> other;
    ASSERT_EQ(Direct3D->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &Params,
                                     other.ReleaseAndGetAddressOf()),
              D3D_OK);
    SmallShow catching(other.Get());
    platform::SetDrawMode(platform::DrawMode::Drawless);
    for (int k = 0; k < 3; ++k)
        catching.Frame(k);
    platform::SetDrawMode(platform::DrawMode::Full);
    catching.Frame(3);
    RefPtr<IDirect3DSurface9> backBuffer;
    ASSERT_EQ(other->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, backBuffer.ReleaseAndGetAddressOf()),
              D3D_OK);
    const Frame caught = ReadSurface(backBuffer.Get());
    EXPECT_EQ(caught.Pixels, drawnAll.Pixels);
    // The texels the last frame shows were written in a draw-less frame, and its blending was
    // switched on in one.
    DWORD blending = FALSE;
    other->GetRenderState(D3DRS_ALPHABLENDENABLE, &blending);
    EXPECT_EQ(blending, static_cast<DWORD>(TRUE));
    EXPECT_NE(caught.At(10, 32), (Rgba{0, 0, 0, 0}));
}

} // namespace
