// A device on a real window (SDL, under Xvfb in the suite): the context comes from the window,
// the back buffer takes the client size, and Present blits and swaps.
#include "TestDevice.h"

using namespace d3d9testing;

namespace {

// Passes every message to the default procedure; the class registered below needs a window
// procedure, and this test handles no messages itself.
LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(window, message, wParam, lParam);
}

TEST(LiveWindow, DevicePresentsIntoTheWindow) {
    // The display backend is switched to SDL before the window is made, and the end of the test
    // sets the headless backend back so later tests run headless as before.
    platform::SetDisplayBackend(platform::DisplayBackend::Sdl);
    d3d9test::ClearFaults();
    WNDCLASSEXA wc;
    wc.lpfnWndProc = WindowProc;
    wc.lpszClassName = "LiveWindowTest";
    RegisterClassExA(&wc);
    HWND window = CreateWindowExA(0, "LiveWindowTest", "Test", WS_CAPTION | WS_SYSMENU, 0, 0, 96, 80, nullptr,
                                  nullptr, nullptr, nullptr);
    // GTEST_SKIP returns from the test at once, so the Win32 state is shut down and the headless
    // backend restored first; the skip message carries the reason from LastWindowError.
    if (!window) {
        platform::ShutdownWin32();
        platform::SetDisplayBackend(platform::DisplayBackend::Headless);
        GTEST_SKIP() << "no display: " << platform::LastWindowError();
    }
    ShowWindow(window, SW_SHOW);
    // A client rectangle starts at 0,0, so right and bottom are its width and height, which the
    // back buffer is checked against.
    RECT client{};
    GetClientRect(window, &client);
    {
        RefPtr<IDirect3D9> d3d(Direct3DCreate9(D3D_SDK_VERSION));
        ASSERT_TRUE(d3d);
        // Back buffer width and height stay zero here, so CreateDevice must take them from the
        // window's client area.
        D3DPRESENT_PARAMETERS pp{};
        pp.Windowed = TRUE;
        pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
        pp.hDeviceWindow = window;
        pp.EnableAutoDepthStencil = TRUE;
        pp.AutoDepthStencilFormat = D3DFMT_D24S8;
        RefPtr<IDirect3DDevice9> device;
        ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp,
                                    device.ReleaseAndGetAddressOf()),
                  D3D_OK);
        EXPECT_EQ(static_cast<LONG>(pp.BackBufferWidth), client.right); // written back, as Direct3D does
        EXPECT_EQ(static_cast<LONG>(pp.BackBufferHeight), client.bottom);
        int frames = 0;
        Rgba corner;
        // The hook sees each presented frame; p[0..3] are the first pixel's bytes, and expecting
        // the red of the 8 by 8 quad over the green clear puts that pixel at the top-left, in R,
        // G, B, A order.
        platform::SetFrameHook([&](int, int, const std::uint8_t* p) {
            ++frames;
            corner = {p[0], p[1], p[2], p[3]};
        });
        device->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_XRGB(10, 200, 30), 1.0f, 0);
        device->BeginScene();
        DrawStrip(device.Get(), kRhwColourFvf, RhwRect(0, 0, 8, 8, D3DCOLOR_XRGB(255, 0, 0)));
        device->EndScene();
        // One Present must hand exactly one frame to the hook.
        EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
        EXPECT_EQ(frames, 1);
        EXPECT_EQ(corner, (Rgba{255, 0, 0, 255}));
        // ShowCursor returns the previous visibility, so after hiding the cursor the next call
        // must report FALSE.
        device->ShowCursor(FALSE);
        EXPECT_EQ(device->ShowCursor(TRUE), FALSE);
        // The hook captures frames and corner by reference; clearing it stops a later Present from
        // calling into variables about to go out of scope.
        platform::SetFrameHook({});
    }
    platform::ShutdownWin32();
    platform::SetDisplayBackend(platform::DisplayBackend::Headless);
}

// With a display, a device needs its window: none at all (the window could not be made) or one
// that is gone is refused, and nothing renders unseen.
TEST(LiveWindow, WithADisplayADeviceWithoutItsWindowIsRefused) {
    d3d9test::ClearFaults();
    RefPtr<IDirect3D9> d3d(Direct3DCreate9(D3D_SDK_VERSION));
    ASSERT_TRUE(d3d);
    WNDCLASSEXA wc;
    wc.lpfnWndProc = WindowProc;
    wc.lpszClassName = "GoneWindowTest";
    RegisterClassExA(&wc);
    // A headless window record, destroyed at once: its handle names no window any more.
    platform::SetDisplayBackend(platform::DisplayBackend::Headless);
    // Made under the headless backend and then destroyed, so the handle is stale under both
    // backends tried below.
    HWND gone = CreateWindowExA(0, "GoneWindowTest", "Gone", WS_CAPTION, 0, 0, 96, 80, nullptr, nullptr,
                                nullptr, nullptr);
    ASSERT_NE(gone, nullptr);
    DestroyWindow(gone);
    // Three combinations are checked: no window and the destroyed window with the display backend,
    // and the destroyed window headless.
    for (const platform::DisplayBackend backend :
         {platform::DisplayBackend::Sdl, platform::DisplayBackend::Headless}) {
        platform::SetDisplayBackend(backend);
        for (const HWND window : {static_cast<HWND>(nullptr), gone}) {
            if (!window && backend == platform::DisplayBackend::Headless) continue; // off-screen, for tests
            SCOPED_TRACE(testing::Message()
                         << (window ? "destroyed window" : "no window")
                         << (backend == platform::DisplayBackend::Sdl ? ", display" : ", headless"));
            // The size is given explicitly because there is no live window to take it from.
            D3DPRESENT_PARAMETERS pp{};
            pp.Windowed = TRUE;
            pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
            pp.BackBufferWidth = 64;
            pp.BackBufferHeight = 48;
            pp.hDeviceWindow = window;
            RefPtr<IDirect3DDevice9> device;
            EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp,
                                        device.ReleaseAndGetAddressOf()),
                      D3DERR_INVALIDCALL);
            // A refused creation must leave the output pointer empty.
            EXPECT_FALSE(device);
        }
    }
    platform::ShutdownWin32();
    platform::SetDisplayBackend(platform::DisplayBackend::Headless);
}

} // namespace
