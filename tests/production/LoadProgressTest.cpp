// The loading bar: in a live window on a private X server, only once loading has outlasted the
// moment, at most every MinIntervalMs, gone from the back buffer when loading ends; off-screen
// (as in a capture) never, and the pause before the music lasts its 1000 ms either way.
#include "production/LoadProgress.h"

#include "XvfbServer.h"
#include "d3d9/FaultInjection.h"
#include "d3d9/FrameHook.h"
#include "d3d9/RefPtr.h"
#include "win32/Platform.h"
#include "win32/win32.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

namespace {

// Shared by every test in this file; a null or unstarted server makes the live-window runs skip.
std::unique_ptr<XvfbServer> Server;

// gtest calls SetUp before the first test and TearDown after the last, so one 320 × 240 server
// serves the whole run.
struct ServerEnvironment : ::testing::Environment {
    void SetUp() override { Server = std::make_unique<XvfbServer>(320, 240); }
    void TearDown() override { Server.reset(); }
};
// Registering during static initialisation puts the environment in place before the tests run;
// gtest owns the object from then on.
const auto* const Registered = ::testing::AddGlobalTestEnvironment(new ServerEnvironment);

using Rgba = std::array<std::uint8_t, 4>;

struct Presented {
    int Width = 0, Height = 0;
    std::vector<std::uint8_t> Pixels;
    Rgba At(int X, int Y) const {
        // Rows top to bottom, four bytes a pixel: in a 200-wide frame, (100, 59) starts at (59 ×
        // 200 + 100) × 4 = 47600. The cast comes before the multiply so the index is computed in
        // size_t.
        const std::size_t i = (static_cast<std::size_t>(Y) * Width + X) * 4;
        return {Pixels[i], Pixels[i + 1], Pixels[i + 2], Pixels[i + 3]};
    }
};

LRESULT WindowProc(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam) {
    return DefWindowProcA(Window, Message, WParam, LParam);
}

// Each test runs twice: with GetParam true in a window on the X server, with false on the headless
// backend.
class LoadProgressTest : public ::testing::TestWithParam<bool> {
protected:
    bool Live() const { return GetParam(); }

    void SetUp() override {
        if (Live() && (!Server || !Server->Started())) GTEST_SKIP() << "Xvfb could not be started";
        d3d9test::ClearFaults();
        platform::SetDisplayBackend(Live() ? platform::DisplayBackend::Sdl
                                           : platform::DisplayBackend::Headless);
        // The tests expect elapsed times to come out exact on this clock, as the 1000 ms pause
        // measured with timeGetTime shows.
        platform::SetClockMode(platform::ClockMode::Virtual);
        platform::SetVirtualTime(5000);
        if (Live()) {
            WNDCLASSEXA Class{};
            Class.lpfnWndProc = WindowProc;
            Class.lpszClassName = "LoadProgressTest";
            RegisterClassExA(&Class);
            Window = CreateWindowExA(0, "LoadProgressTest", "Test", WS_CAPTION | WS_SYSMENU, 0, 0, 200, 120,
                                     nullptr, nullptr, nullptr, nullptr);
            ASSERT_TRUE(Window) << platform::LastWindowError();
            ShowWindow(Window, SW_SHOW);
        }
        RefPtr<IDirect3D9> Direct3D(Direct3DCreate9(D3D_SDK_VERSION));
        ASSERT_TRUE(Direct3D);
        D3DPRESENT_PARAMETERS Params{};
        Params.Windowed = TRUE;
        Params.SwapEffect = D3DSWAPEFFECT_DISCARD;
        // Off-screen Window stays null, so the device is made without one.
        Params.hDeviceWindow = Window;
        Params.BackBufferWidth = 200;
        Params.BackBufferHeight = 120;
        Params.EnableAutoDepthStencil = TRUE;
        Params.AutoDepthStencilFormat = D3DFMT_D24S8;
        ASSERT_EQ(Direct3D->CreateDevice(0, D3DDEVTYPE_HAL, Window, D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                         &Params, Device.ReleaseAndGetAddressOf()),
                  D3D_OK);
        // Every present lands here, so the tests count the bar's draws by the entries in Frames;
        // the pixels are copied because only their pointer is passed.
        platform::SetFrameHook([this](int Width, int Height, const std::uint8_t* Pixels) {
            Frames.push_back({Width, Height, std::vector<std::uint8_t>(Pixels, Pixels + Width * Height * 4)});
        });
    }

    void TearDown() override {
        // The hook captures this and Frames, so it goes before anything else; the device is
        // released before the window it presents to is destroyed.
        platform::SetFrameHook({});
        Device = nullptr;
        if (Window) DestroyWindow(Window);
        platform::ShutdownWin32();
        platform::SetDisplayBackend(platform::DisplayBackend::Headless);
        platform::SetClockMode(platform::ClockMode::Real);
    }

    // What the back buffer holds now, read through a present.
    Presented BackBuffer() {
        // This present passes through the frame hook too; popping its frame keeps Frames counting
        // only the bar's own presents.
        Device->Present(nullptr, nullptr, nullptr, nullptr);
        Presented Last = Frames.back();
        Frames.pop_back();
        return Last;
    }

    HWND Window = nullptr;
    RefPtr<IDirect3DDevice9> Device;
    std::vector<Presented> Frames;
};

// Black is what the cleared back buffer shows; Track is the bar's unfilled part and Filled its
// filled part, as bytes in the order the hook delivers them.
constexpr Rgba Black{0, 0, 0, 255};
constexpr Rgba Track{0x30, 0x30, 0x30, 255};
constexpr Rgba Filled{0xB0, 0xB0, 0xB0, 255};

TEST_P(LoadProgressTest, TheBarComesOnlyAfterTheMomentInTheLiveWindow) {
    // Cleared to black so pixels outside the bar have a known value.
    Device->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00000000, 1.0f, 0);
    TLoadProgress Progress(Device.Get());
    EXPECT_EQ(Progress.Live(), Live());
    Progress.Show(0.1f);
    // One millisecond short of the moment: no frame may have been presented yet.
    Sleep(TLoadProgress::MomentMs - 1);
    Progress.Show(0.2f);
    EXPECT_TRUE(Frames.empty()) << "a bar before the moment";

    // Reaching MomentMs exactly is enough for the bar to appear.
    Sleep(1);
    Progress.Show(0.5f);
    if (!Live()) {
        EXPECT_TRUE(Frames.empty()) << "a bar off-screen";
        EXPECT_FALSE(Progress.Shown());
        return;
    }
    ASSERT_EQ(Frames.size(), 1u);
    const Presented& Bar = Frames.back();
    ASSERT_EQ(Bar.Width, 200);
    ASSERT_EQ(Bar.Height, 120);
    // Half the width from x = 50, 2 rows thick at the middle; filled to half of it.
    EXPECT_EQ(Bar.At(50, 59), Filled);
    EXPECT_EQ(Bar.At(99, 60), Filled);
    EXPECT_EQ(Bar.At(100, 59), Track);
    EXPECT_EQ(Bar.At(149, 60), Track);
    EXPECT_EQ(Bar.At(49, 59), Black);
    EXPECT_EQ(Bar.At(150, 59), Black);
    EXPECT_EQ(Bar.At(100, 58), Black);
    EXPECT_EQ(Bar.At(100, 61), Black);

    // Not again within the interval; then again, further along.
    Progress.Show(0.6f);
    // Still one frame: a Show within MinIntervalMs of the last draw presents nothing.
    EXPECT_EQ(Frames.size(), 1u);
    Sleep(TLoadProgress::MinIntervalMs);
    Progress.Show(1.0f);
    ASSERT_EQ(Frames.size(), 2u);
    // At 1.0 even the bar's rightmost pixel is filled.
    EXPECT_EQ(Frames.back().At(149, 60), Filled);

    // Loading done: the first frame starts from a back buffer as a new device's (black; its
    // alpha is not seen through this X8R8G8B8 back buffer).
    Progress.Finish();
    const Presented After = BackBuffer();
    // Former bar pixels and both corners alike must read black.
    for (const auto& [X, Y] : {std::pair{0, 0}, {100, 59}, {149, 60}, {199, 119}})
        EXPECT_EQ(After.At(X, Y), Black) << X << ", " << Y;
}

TEST_P(LoadProgressTest, ThePauseLastsItsTimeAndShowsTheFullBarFromTheMoment) {
    TLoadProgress Progress(Device.Get());
    const DWORD Start = timeGetTime();
    Progress.Pause(1000);
    EXPECT_EQ(timeGetTime() - Start, 1000u);
    if (!Live()) {
        EXPECT_TRUE(Frames.empty());
        return;
    }
    ASSERT_EQ(Frames.size(), 1u);
    // Both ends filled: the pause shows the full bar, not the last progress.
    EXPECT_EQ(Frames.back().At(50, 59), Filled);
    EXPECT_EQ(Frames.back().At(149, 60), Filled);
    Progress.Finish();
    EXPECT_FALSE(Progress.Shown());
}

INSTANTIATE_TEST_SUITE_P(WindowAndOffScreen, LoadProgressTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& Info) {
                             // These names end each test's name, telling the two runs apart.
                             return Info.param ? "LiveWindow" : "OffScreen";
                         });

} // namespace
