// The device wrapper: the choices of Create as a table, its error texts, the frame services,
// the camera, and the engine's recovery from a lost device.
#include "engine/kreD3D.h"
#include "engine/kreEngine.h"
#include "engine/kreGlobals.h"

#include "d3d9/FaultInjection.h"
#include "d3d9/FrameHook.h"
#include "win32/Platform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace {

// Hands every message to the default procedure; the wrapper only needs a window to build its
// device on.
LRESULT TestWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(window, message, wParam, lParam);
}

class D3DWrapper : public ::testing::Test {
protected:
    // Each test starts headless, with no injected faults and no switch parameters, and records the
    // window's client size for the back-buffer check.
    void SetUp() override {
        platform::SetDisplayBackend(platform::DisplayBackend::Headless);
        d3d9test::ClearFaults();
        SetSwitchParameters({});
        WNDCLASSEXA wc;
        wc.lpfnWndProc = TestWindowProc;
        wc.lpszClassName = "kreD3DTest";
        RegisterClassExA(&wc);
        Window =
            CreateWindowExA(0, "kreD3DTest", "Test", 0, 0, 0, 64, 48, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(Window, nullptr);
        RECT client{};
        GetClientRect(Window, &client);
        ClientWidth = client.right;
        ClientHeight = client.bottom;
    }
    // The wrapper goes first, so its device is released while the window still exists; faults and
    // switches are then reset so that no test inherits them.
    void TearDown() override {
        D3D.reset();
        d3d9test::ClearFaults();
        SetSwitchParameters({});
        platform::ShutdownWin32();
    }

    // The four Create arguments the tests vary; the defaults give a windowed, stencil-less,
    // vsynced hardware device.
    struct Options {
        bool FullScreen = false;
        bool Stencil = false;
        bool VSync = true;
        bool Hardware = true;
    };

    // Builds the wrapper on the fixture's window at 64 by 48 and 60 Hz; the other arguments are
    // the same in every test.
    void Create(const Options& o) {
        D3D = std::make_unique<TkreD3D>(Window, 64, 48, 60, true, o.FullScreen, o.Hardware, true, o.Stencil,
                                        o.VSync, true, 0);
    }

    HWND Window = nullptr;
    LONG ClientWidth = 0, ClientHeight = 0;
    std::unique_ptr<TkreD3D> D3D;
};

// Create's choices, one row per situation of the device-creation description.
struct CreateCase {
    const char* Name;
    bool FullScreen;
    bool Stencil;
    bool VSync;
    bool NoVSyncSwitch;
    // The depth formats the fault layer reports as supported; an empty vector means none.
    std::optional<std::vector<D3DFORMAT>> DepthFormats;
    bool NoStencilFormats;
    // The number of CreateDevice calls the fault layer fails, counted from the first call.
    int FailCreateDevice;
    // Expected
    bool Success;
    const char* ErrorText;
    bool StencilBuffer;
    D3DFORMAT DepthFormat; // of the device actually created (the last attempt)
    UINT Interval;
    // The number of CreateDevice calls logged; 2 means the fallback attempt ran.
    int Attempts;
};

class CreateChoices : public D3DWrapper, public ::testing::WithParamInterface<CreateCase> {};

// Faults and the switch must be in place before Create, which builds the device at once. The
// outcome is then checked against the row and the last logged attempt. Every row passes Hardware
// as true, so the first attempt asks for hardware vertex processing.
TEST_P(CreateChoices, FollowTheDescription) {
    const CreateCase& c = GetParam();
    d3d9test::Faults& faults = d3d9test::CurrentFaults();
    faults.DepthFormats = c.DepthFormats;
    faults.NoStencilFormats = c.NoStencilFormats;
    faults.FailCreateDevice = c.FailCreateDevice;
    if (c.NoVSyncSwitch) SetSwitchParameters({"novsync"});
    Create({c.FullScreen, c.Stencil, c.VSync, true});

    EXPECT_EQ(D3D->Success, c.Success) << D3D->ErrorText;
    EXPECT_EQ(D3D->ErrorText, c.ErrorText);
    EXPECT_EQ(D3D->StencilBuffer, c.StencilBuffer);
    const auto& log = d3d9test::CreateDeviceLog();
    ASSERT_EQ(static_cast<int>(log.size()), c.Attempts);
    const D3DPRESENT_PARAMETERS& last = log.back().PresentParams;
    EXPECT_EQ(last.AutoDepthStencilFormat, c.DepthFormat);
    EXPECT_EQ(last.PresentationInterval, c.Interval);
    EXPECT_EQ(log.front().BehaviorFlags, static_cast<DWORD>(D3DCREATE_HARDWARE_VERTEXPROCESSING));
    EXPECT_EQ(D3D->Device != nullptr, c.Success);
}

const std::vector<D3DFORMAT> kAll{D3DFMT_D16, D3DFMT_D24X8, D3DFMT_D24S8, D3DFMT_D32};
const std::vector<D3DFORMAT> kNoD32{D3DFMT_D16, D3DFMT_D24S8};

// Reading the rows: a stencil asked with D24S8 available gets D24S8; with no stencil formats, D32
// is taken; with no D32 and no stencil asked, D24S8 stands in; with no depth format at all, D15S1
// ends up in the parameters. Full screen gives INTERVAL_ONE, or IMMEDIATE under novsync or VSync
// off, while a window keeps DEFAULT. A failed first create retries with D16 and interval 0 in a
// window, but keeps D24S8 and INTERVAL_ONE in full screen.
INSTANTIATE_TEST_SUITE_P(
    Table, CreateChoices,
    ::testing::Values(CreateCase{"stencil_asked_and_available", false, true, true, false, kAll, false, 0,
                                 true, "", true, D3DFMT_D24S8, D3DPRESENT_INTERVAL_DEFAULT, 1},
                      CreateCase{"stencil_asked_none_available", false, true, true, false, kAll, true, 0,
                                 true, "", false, D3DFMT_D32, D3DPRESENT_INTERVAL_DEFAULT, 1},
                      CreateCase{"not_asked_D24S8_without_D32", false, false, true, false, kNoD32, false, 0,
                                 true, "", false, D3DFMT_D24S8, D3DPRESENT_INTERVAL_DEFAULT, 1},
                      CreateCase{"no_depth_format_at_all", false, false, true, false,
                                 std::vector<D3DFORMAT>{}, false, 0, true, "", false, D3DFMT_D15S1,
                                 D3DPRESENT_INTERVAL_DEFAULT, 1},
                      CreateCase{"full_screen_vsync", true, false, true, false, kAll, false, 0, true, "",
                                 false, D3DFMT_D32, D3DPRESENT_INTERVAL_ONE, 1},
                      CreateCase{"full_screen_NOVSYNC", true, false, true, true, kAll, false, 0, true, "",
                                 false, D3DFMT_D32, D3DPRESENT_INTERVAL_IMMEDIATE, 1},
                      CreateCase{"full_screen_vsync_off", true, false, false, false, kAll, false, 0, true, "",
                                 false, D3DFMT_D32, D3DPRESENT_INTERVAL_IMMEDIATE, 1},
                      CreateCase{"window_NOVSYNC_changes_nothing", false, false, true, true, kAll, false, 0,
                                 true, "", false, D3DFMT_D32, D3DPRESENT_INTERVAL_DEFAULT, 1},
                      CreateCase{"window_first_create_fails", false, true, true, false, kAll, false, 1, true,
                                 "", false, D3DFMT_D16, 0, 2},
                      CreateCase{"full_screen_first_create_fails", true, true, true, false, kAll, false, 1,
                                 true, "", true, D3DFMT_D24S8, D3DPRESENT_INTERVAL_ONE, 2},
                      CreateCase{"both_creates_fail", false, false, true, false, kAll, false, 2, false,
                                 "D3D device create error.", false, D3DFMT_D16, 0, 2}),
    [](const auto& info) { return std::string(info.param.Name); });

// The first attempt leaves the back-buffer format, size and count to the runtime and discards on
// swap. The fallback fixes the window, 64 by 48, one 32-bit back buffer, D16 depth, flip swap and
// interval 0, and so gives up the stencil that was asked for.
TEST_F(D3DWrapper, WindowedFallbackSet) {
    d3d9test::CurrentFaults().FailCreateDevice = 1;
    Create({false, true, true, true});
    ASSERT_TRUE(D3D->Success);
    const auto& log = d3d9test::CreateDeviceLog();
    ASSERT_EQ(log.size(), 2u);
    const D3DPRESENT_PARAMETERS& first = log[0].PresentParams;
    EXPECT_EQ(first.Windowed, TRUE);
    EXPECT_EQ(first.SwapEffect, D3DSWAPEFFECT_DISCARD);
    EXPECT_EQ(first.BackBufferFormat, D3DFMT_UNKNOWN);
    EXPECT_EQ(first.BackBufferWidth, 0u);
    EXPECT_EQ(first.BackBufferCount, 0u);
    const D3DPRESENT_PARAMETERS& p = log[1].PresentParams;
    EXPECT_EQ(p.Windowed, TRUE);
    EXPECT_EQ(p.hDeviceWindow, Window);
    EXPECT_EQ(p.BackBufferWidth, 64u);
    EXPECT_EQ(p.BackBufferHeight, 48u);
    EXPECT_EQ(p.BackBufferFormat, D3DFMT_X8R8G8B8); // the desktop is 32-bit
    EXPECT_EQ(p.BackBufferCount, 1u);
    EXPECT_EQ(p.EnableAutoDepthStencil, TRUE);
    EXPECT_EQ(p.AutoDepthStencilFormat, D3DFMT_D16);
    EXPECT_EQ(p.SwapEffect, D3DSWAPEFFECT_FLIP);
    EXPECT_EQ(p.MultiSampleType, D3DMULTISAMPLE_NONE);
    EXPECT_EQ(p.PresentationInterval, 0u);
    EXPECT_FALSE(D3D->StencilBuffer);
}

// In full screen the first attempt asks for X8R8G8B8 and the fallback for 24-bit R8G8B8, at the
// asked 64-pixel width and 60 Hz.
TEST_F(D3DWrapper, FullScreenFallbackAsksFor24Bits) {
    d3d9test::CurrentFaults().FailCreateDevice = 1;
    Create({true, false, true, true});
    ASSERT_TRUE(D3D->Success);
    const auto& log = d3d9test::CreateDeviceLog();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].PresentParams.BackBufferFormat, D3DFMT_X8R8G8B8);
    EXPECT_EQ(log[1].PresentParams.BackBufferFormat, D3DFMT_R8G8B8);
    EXPECT_EQ(log[1].PresentParams.BackBufferWidth, 64u);
    EXPECT_EQ(log[1].PresentParams.FullScreen_RefreshRateInHz, 60u);
}

TEST_F(D3DWrapper, ErrorTexts) {
    // A failing Direct3D creation is reported first. Once that is cleared, failing both caps
    // queries yields the caps error text instead.
    d3d9test::CurrentFaults().FailDirect3DCreate = true;
    Create({});
    EXPECT_FALSE(D3D->Success);
    EXPECT_EQ(D3D->ErrorText, "D3D create error.");
    d3d9test::ClearFaults();
    d3d9test::CurrentFaults().FailGetDeviceCaps = 2; // before and after device creation
    Create({});
    EXPECT_FALSE(D3D->Success);
    EXPECT_EQ(D3D->ErrorText, "D3D get device caps error.");
}

TEST_F(D3DWrapper, VertexProcessingChoice) {
    // Hardware asked, number of failing caps queries, and the behaviour flags expected on the
    // first attempt.
    struct Case {
        bool Hardware;
        int FailCaps;
        DWORD Flags;
    };
    const Case cases[] = {{true, 0, D3DCREATE_HARDWARE_VERTEXPROCESSING},
                          {false, 0, D3DCREATE_SOFTWARE_VERTEXPROCESSING},
                          {true, 1, D3DCREATE_SOFTWARE_VERTEXPROCESSING}}; // caps unreadable: software
    for (const Case& c : cases) {
        d3d9test::ClearFaults();
        d3d9test::CurrentFaults().FailGetDeviceCaps = c.FailCaps;
        Create({false, false, true, c.Hardware});
        ASSERT_TRUE(D3D->Success) << D3D->ErrorText;
        EXPECT_EQ(d3d9test::CreateDeviceLog().front().BehaviorFlags, c.Flags);
        // TwoSidedStencil comes from the first caps read, so it is only required when that read
        // worked; the pixel-shader version comes from the read after creation, which works in all
        // three cases.
        EXPECT_TRUE(D3D->TwoSidedStencil || c.FailCaps);              // read with the first caps
        EXPECT_EQ(D3D->Caps.PixelShaderVersion, D3DPS_VERSION(2, 0)); // read again after creation
        // Each pass releases the device before the next faults are set.
        D3D.reset();
    }
}

// Besides the fields, checks that Clear fills the back buffer: XRGB(1, 2, 3) reads back as bytes
// 1, 2, 3, so ReadSurfacePixels gives red, green, blue in that order.
TEST_F(D3DWrapper, FieldsAndFrameServices) {
    Create({false, true, true, true});
    ASSERT_TRUE(D3D->Success);
    // Width over height of the asked size: 64 / 48 = 1.333.
    EXPECT_FLOAT_EQ(D3D->Aspect, 64.0f / 48.0f);
    EXPECT_EQ(D3D->DeviceType, D3DDEVTYPE_HAL);
    EXPECT_TRUE(D3D->TwoSidedStencil);
    EXPECT_GE(D3D->Caps.MaxTextureWidth, 2048u);
    EXPECT_TRUE(D3D->Caps.AlphaCmpCaps & D3DPCMPCAPS_GREATEREQUAL);
    EXPECT_TRUE(D3D->Font); // CreateFont(10) ran
    D3DSURFACE_DESC desc{};
    D3D->GetBackBufferDesc(desc);
    EXPECT_EQ(static_cast<LONG>(desc.Width), ClientWidth); // a window's back buffer is its client area
    EXPECT_EQ(static_cast<LONG>(desc.Height), ClientHeight);
    D3D->Clear(D3DCOLOR_XRGB(1, 2, 3));
    D3D->DrawText(0, 0, "", 0xFFFFFFFF); // an empty text draws nothing
    RefPtr<IDirect3DSurface9> back;
    D3D->Device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, back.ReleaseAndGetAddressOf());
    const std::vector<std::uint8_t> pixels = platform::ReadSurfacePixels(back.Get());
    ASSERT_FALSE(pixels.empty());
    EXPECT_EQ(pixels[0], 1);
    EXPECT_EQ(pixels[1], 2);
    EXPECT_EQ(pixels[2], 3);
}

// Camera

bool SameMatrix(const D3DXMATRIX& a, const D3DXMATRIX& b) {
    // Allows an absolute difference of 1e-5 per element, so rounding in separately computed
    // matrices does not count as a mismatch.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            if (std::fabs(a.m[i][j] - b.m[i][j]) > 1e-5f) return false;
    return true;
}

// Without angles, the view is the left-handed look-at from position to target with y up, and the
// same matrix is set on the device. With pitch or roll set, the view becomes the yaw-pitch-roll
// rotation times the look-at, with the rotation applied first.
TEST_F(D3DWrapper, UpdateViewWithAndWithoutAngles) {
    Create({});
    ASSERT_TRUE(D3D->Success);
    EXPECT_TRUE(SameMatrix(D3D->View, D3DXMATRIX())); // all zero before the first UpdateView
    D3D->CameraYaw = 1.0f;                            // cleared by SetCameraPosition
    D3D->SetCameraPosition(1, 2, -5);
    D3D->SetCameraTarget(0, 1, 0);
    D3D->UpdateView();
    D3DXMATRIX lookAt;
    const D3DXVECTOR3 eye(1, 2, -5), at(0, 1, 0), up(0, 1, 0);
    D3DXMatrixLookAtLH(&lookAt, &eye, &at, &up);
    EXPECT_TRUE(SameMatrix(D3D->View, lookAt));
    D3DMATRIX set{};
    D3D->Device->GetTransform(D3DTS_VIEW, &set);
    EXPECT_TRUE(SameMatrix(D3DXMATRIX(set), lookAt));

    D3D->CameraPitch = 0.3f;
    D3D->CameraRoll = -0.2f;
    D3D->UpdateView();
    D3DXMATRIX r, expected;
    D3DXMatrixRotationYawPitchRoll(&r, 0.0f, 0.3f, -0.2f);
    D3DXMatrixMultiply(&expected, &r, &lookAt);
    EXPECT_TRUE(SameMatrix(D3D->View, expected));
}

// The argument order differs from D3DXMatrixPerspectiveFovLH: aspect comes first and field of view
// last, while the reference is built in the D3DX order.
TEST_F(D3DWrapper, SetProjectionTakesAspectFirstAndFieldOfViewLast) {
    Create({});
    ASSERT_TRUE(D3D->Success);
    D3D->SetProjection(D3D->Aspect, 0.1f, 100.0f, D3DX_PI / 4);
    D3DXMATRIX expected;
    D3DXMatrixPerspectiveFovLH(&expected, D3DX_PI / 4, 64.0f / 48.0f, 0.1f, 100.0f);
    EXPECT_TRUE(SameMatrix(D3D->Projection, expected));
    D3DMATRIX set{};
    D3D->Device->GetTransform(D3DTS_PROJECTION, &set);
    EXPECT_TRUE(SameMatrix(D3DXMATRIX(set), expected));
}

// Lost device, end to end through the engine: the first frame after recovery equals the frame
// of an uninterrupted run at the same show time.
struct Show {
    // Static so the flag survives between Render calls; RunShow resets it before each run.
    static inline bool FirstFrame = true;
    static void Update(std::uint32_t) {}
    // Everything drawn depends only on GameTime: the clear colour comes from t and t/2, and the
    // 16-pixel quad sits at x = t mod 48. Two runs therefore agree on any frame with the same show
    // time; at t = 240 the clear is XRGB(240, 120, 40) and the quad spans x 0 to 16.
    static void Render(std::uint32_t) {
        IDirect3DDevice9* device = Engine->D3D->Device.Get();
        const std::uint32_t t = Engine->GameTime;
        Engine->D3D->Clear(D3DCOLOR_XRGB(t % 256, (t / 2) % 256, 40));
        if (FirstFrame) {
            // Drawn once: stays, as the letterbox bars of the show do.
            const D3DRECT bar{0, 0, 64, 4};
            device->Clear(1, &bar, D3DCLEAR_TARGET, D3DCOLOR_XRGB(255, 255, 255), 1.0f, 0);
            FirstFrame = false;
        }
        struct V {
            float x, y, z, rhw;
            D3DCOLOR c;
        };
        const float x = static_cast<float>(t % 48);
        const V quad[4] = {{x, 10, 0.5f, 1, 0xFF00FF00},
                           {x + 16, 10, 0.5f, 1, 0xFF00FF00},
                           {x, 30, 0.5f, 1, 0xFF0000FF},
                           {x + 16, 30, 0.5f, 1, 0xFF0000FF}};
        // The vertices are pre-transformed (XYZRHW), and lighting is off so the diffuse colours
        // are drawn as given.
        device->SetRenderState(D3DRS_LIGHTING, FALSE);
        device->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
        device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(V));
    }
};

// The presented frames of eight frames of the show, by show time; the device is lost after the
// given frame's present (0: never).
std::map<std::uint32_t, std::vector<std::uint8_t>> RunShow(int lossAfterFrame) {
    // Each run restarts the virtual clock at 1000, so both runs see the same show times.
    platform::SetVirtualTime(1000);
    Show::FirstFrame = true;
    d3d9test::CurrentFaults().FailReset = 1; // the first reset is refused: the engine tries again
    Engine = std::make_unique<TkreEngine>(nullptr, 64, 48, 0, true, "Test", Show::Update, Show::Render, false,
                                          true, true, true, false, true, 0, 0);
    EXPECT_TRUE(Engine->Success) << Engine->ErrorText;
    std::map<std::uint32_t, std::vector<std::uint8_t>> frames;
    // Each presented frame is stored under the show time at present, so a frame that is never
    // presented leaves no entry.
    platform::SetFrameHook(
        [&](int w, int h, const std::uint8_t* p) { frames[Engine->GameTime].assign(p, p + w * h * 4); });
    for (int frame = 1; frame <= 8; ++frame) {
        // 40 ms per frame, so an uninterrupted run covers show times 40 to 320.
        platform::AdvanceClock(40);
        Engine->RenderFrame();
        // The loss comes after the frame's present, so that frame is still captured.
        if (frame == lossAfterFrame) d3d9test::LoseDevice(Engine->D3D->Device.Get());
    }
    platform::SetFrameHook({});
    Engine.reset();
    d3d9test::ClearFaults();
    return frames;
}

TEST_F(D3DWrapper, FirstFrameAfterRecoveryEqualsTheUninterruptedFrame) {
    // The virtual clock keeps show times exact multiples of 40, which the lookups by time rely on;
    // the real clock is restored afterwards.
    platform::SetClockMode(platform::ClockMode::Virtual);
    const auto plain = RunShow(0);
    const auto recovered = RunShow(2);
    platform::SetClockMode(platform::ClockMode::Real);
    // Frame 3 finds the device lost; frames 4 (reset refused) and 5 (reset done) only poll;
    // frame 6, at show time 240, is the first one after recovery.
    ASSERT_EQ(plain.size(), 8u);
    std::vector<std::uint32_t> times;
    for (const auto& [time, pixels] : recovered)
        times.push_back(time);
    // Frames 3, 4 and 5 present nothing, so times 120, 160 and 200 are missing from the recovered
    // run.
    EXPECT_EQ(times, (std::vector<std::uint32_t>{40, 80, 240, 280, 320}));
    ASSERT_TRUE(recovered.count(240));
    // Compares the whole RGBA buffers of the two runs at the first frame after recovery and at the
    // last frame.
    EXPECT_TRUE(recovered.at(240) == plain.at(240));
    EXPECT_TRUE(recovered.at(320) == plain.at(320));
}

} // namespace
