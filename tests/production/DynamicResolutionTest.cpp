// The dynamic resolution's switching rules on scripted frame lengths, the renderer names it
// takes for software rasterisers, and the show's switch around it.
#include "production/DynamicResolution.h"

#include "win32/Platform.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

namespace {

// Count frames of Ms milliseconds each.
struct Frames {
    int Count;
    float Ms;
};

struct Case {
    const char* Name;
    std::vector<Frames> Sequence;
    float Scale;    // where it ends
    int Changes;    // how many times the scale changed on the way
    float Smallest; // the lowest scale it passed through
};

// At the defaults: late from 18 ms (7 of the last 10), headroom below 12.5 ms for 90 frames in
// a row, or 600 in a row none late; steps of 1/8 down to half size.
const Case Cases[] = {
    {"steady late frames lower it step by step to the floor", {{200, 33}}, 0.5f, 4, 0.5f},
    {"seven late frames in a row lower it once", {{7, 30}, {10, 16}}, 0.875f, 1, 0.875f},
    {"a single spike does not switch", {{50, 16}, {1, 250}, {50, 16}}, 1.0f, 0, 1.0f},
    {"17 ms is on time, 18 late", {{100, 17}, {7, 18}}, 0.875f, 1, 0.875f},
    {"six late of every ten do not switch",
     {{6, 30}, {4, 16}, {6, 30}, {4, 16}, {6, 30}, {4, 16}, {6, 30}, {4, 16}},
     1.0f,
     0,
     1.0f},
    {"never above the full resolution", {{1000, 5}}, 1.0f, 0, 1.0f},
    {"headroom raises it only after the longer run", {{28, 40}, {89, 10}}, 0.5f, 4, 0.5f},
    {"the run's last frame raises it", {{28, 40}, {90, 10}}, 0.625f, 5, 0.5f},
    {"a frame without headroom starts the run again", {{28, 40}, {80, 10}, {1, 15}, {80, 10}}, 0.5f, 4, 0.5f},
    {"a late frame does too", {{28, 40}, {80, 10}, {1, 30}, {80, 10}}, 0.5f, 4, 0.5f},
    {"frames on time without headroom (a retrace-paced display) raise it after the probe run",
     {{28, 40}, {599, 16}},
     0.5f,
     4,
     0.5f},
    {"the probe run's last frame raises it", {{28, 40}, {600, 16}}, 0.625f, 5, 0.5f},
    {"headroom all the way back to the full resolution", {{28, 40}, {4 * 90, 8}}, 1.0f, 8, 0.5f},
    // Lowered to 7/8, raised after 90 frames, lowered again at once: the next raise waits 180.
    {"a raise undone at once waits twice as long the next time",
     {{7, 30}, {90, 10}, {7, 30}, {179, 10}},
     0.875f,
     3,
     0.875f},
    {"and then raises it", {{7, 30}, {90, 10}, {7, 30}, {180, 10}}, 1.0f, 4, 0.875f},
    {"a raise that held lets the next one wait the plain run",
     {{7, 30}, {90, 10}, {7, 30}, {180, 10}, {200, 14}, {7, 30}, {90, 10}},
     1.0f,
     6,
     0.875f},
};

TEST(DynamicResolution, SwitchesOnScriptedFrameLengths) {
    for (const Case& c : Cases) {
        TDynamicResolution Controller;
        int Changes = 0;
        float Smallest = 1.0f;
        for (const Frames& r : c.Sequence)
            for (int i = 0; i < r.Count; ++i) {
                if (Controller.AddFrame(r.Ms)) ++Changes;
                Smallest = std::min(Smallest, Controller.Scale());
                ASSERT_LE(Controller.Scale(), 1.0f) << c.Name;
                ASSERT_GE(Controller.Scale(), Controller.Settings().Floor) << c.Name;
            }
        EXPECT_FLOAT_EQ(Controller.Scale(), c.Scale) << c.Name;
        EXPECT_EQ(Changes, c.Changes) << c.Name;
        EXPECT_FLOAT_EQ(Smallest, c.Smallest) << c.Name;
    }
}

TEST(DynamicResolution, StepsPerLateWindowAndAnOddFloor) {
    TDynamicResolution::TSettings Settings;
    Settings.Floor = 0.3f; // not a whole number of steps below 1: the last step stops at it
    TDynamicResolution Controller(Settings);
    std::vector<float> Scales;
    for (int i = 0; i < 100; ++i)
        if (Controller.AddFrame(50)) Scales.push_back(Controller.Scale());
    // Every change forgets the frames before it: the next needs seven late frames of its own.
    const std::vector<float> Expected{0.875f, 0.75f, 0.625f, 0.5f, 0.375f, 0.3f};
    ASSERT_EQ(Scales.size(), Expected.size());
    for (std::size_t i = 0; i < Expected.size(); ++i)
        EXPECT_FLOAT_EQ(Scales[i], Expected[i]) << i;
    Controller.Reset();
    EXPECT_FLOAT_EQ(Controller.Scale(), 1.0f);
}

TEST(DynamicResolution, SoftwareRenderersByName) {
    const std::pair<const char*, bool> Cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"llvmpipe (LLVM 11.0.1, 128 bits)", true},
        {"softpipe", true},
        {"Software Rasterizer", true},
        {"Mesa X11 swrast", true},
        {"zink Vulkan 1.3(llvmpipe (LLVM 15.0.7, 256 bits) (MESA_LLVMPIPE))", true},
        {"SWR (LLVM 12.0.0, 256 bits)", true},
        {"D3D12 (Microsoft Basic Render Driver)", true},
        {"GDI Generic", true},
        {"ANGLE (Google, Vulkan 1.3.0 (SwiftShader Device (Subzero) (0x0000C0DE)), SwiftShader driver)",
         true},
        {"Google SwiftShader", true},
        {"ANGLE (NVIDIA, NVIDIA GeForce RTX 3070 Direct3D11 vs_5_0 ps_5_0, D3D11)", false},
        {"WebKit WebGL", false},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"AMD Radeon RX 580 Series (polaris10, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)", false},
        {"NVIDIA GeForce GTX 1060 6GB/PCIe/SSE2", false},
        {"virgl (NVIDIA GeForce RTX 3070)", false},
        {"Apple M1", false},
        {"", false},
    };
    for (const auto& [Name, Software] : Cases)
        EXPECT_EQ(IsSoftwareRenderer(Name), Software) << Name;
}

TEST(DynamicResolution, ScaledSizesRoundAndStayAboveZero) {
    EXPECT_EQ(ScaledSize(1280, 0.875f), 1120);
    EXPECT_EQ(ScaledSize(720, 0.625f), 450);
    EXPECT_EQ(ScaledSize(600, 0.5f), 300);
    EXPECT_EQ(ScaledSize(75, 0.5f), 38);
    EXPECT_EQ(ScaledSize(1, 0.5f), 1);
}

struct ShowSwitch : ::testing::Test {
    platform::ClockMode Clock = platform::GetClockMode();
    void TearDown() override {
        ResetDynamicResolution();
        platform::SetClockMode(Clock);
    }
};

// Active only when the run may scale, on the real clock, on a software renderer; a capture's
// virtual clock keeps the full resolution however late its frames are.
TEST_F(ShowSwitch, ActiveOnlyLiveOnASoftwareRenderer) {
    const char* Software = "llvmpipe (LLVM 15.0.6, 256 bits)";
    const char* Hardware = "Mesa Intel(R) UHD Graphics 620 (KBL GT2)";
    struct Switch {
        bool Wanted;
        platform::ClockMode Clock;
        const char* Renderer;
        bool Active;
    };
    const Switch Cases[] = {
        {true, platform::ClockMode::Real, Software, true},
        {true, platform::ClockMode::Real, Hardware, false},
        {false, platform::ClockMode::Real, Software, false}, // --full-resolution
        {true, platform::ClockMode::Virtual, Software, false},
    };
    for (const Switch& c : Cases) {
        platform::SetClockMode(c.Clock);
        SetDynamicResolution(c.Wanted);
        EXPECT_EQ(StartDynamicResolution(c.Renderer), c.Active) << c.Renderer;
        EXPECT_EQ(DynamicResolutionActive(), c.Active);
        for (int Frame = 0; Frame < 60; ++Frame)
            NextFrameScale(100, static_cast<std::uint32_t>(Frame) * 100);
        EXPECT_EQ(InternalScale() < 1.0f, c.Active) << c.Renderer << " " << InternalScale();
    }
    SetDynamicResolution(false);
    EXPECT_FALSE(DynamicResolutionActive());
    EXPECT_FLOAT_EQ(InternalScale(), 1.0f);
}

TEST_F(ShowSwitch, AForcedScaleHoldsWhateverTheFrames) {
    ForceInternalScale(0.5f);
    EXPECT_FLOAT_EQ(NextFrameScale(5), 0.5f);
    EXPECT_FLOAT_EQ(NextFrameScale(500), 0.5f);
    ForceInternalScale(2.0f); // never above the full resolution
    EXPECT_FLOAT_EQ(InternalScale(), 1.0f);
    ForceInternalScale(0.0f);
    EXPECT_FLOAT_EQ(NextFrameScale(500), 1.0f); // not active: the full resolution
}

} // namespace
