/*
 * Tests the engine's timing, frame loop, shadow volume set-up and lost-device recovery on the
 * headless fixture. The virtual clock is moved by hand with SetVirtualTime and AdvanceClock, and
 * Direct3D faults are injected through d3d9test. Tests that build several engines in a loop reset
 * the engine and shut the platform down between cases. Each test that sets faults clears them
 * again afterwards, since the fault settings outlive the test.
 */
#include "EngineFixture.h"

#include "d3d9/FaultInjection.h"
#include "models/kreModells.h"

namespace {

using TimingTest = EngineFixture;

TEST_F(TimingTest, TwoFramesInTheSameMillisecondTakeNoTime) {
    CreateEngine();
    // The virtual clock moves only through AdvanceClock, so the second call sees the same
    // millisecond.
    Engine->UpdateTiming();
    const std::uint32_t gameTime = Engine->GameTime;
    Engine->UpdateTiming();
    EXPECT_EQ(Engine->FrameTime, 0u);
    EXPECT_EQ(Engine->GameTime, gameTime);
}

TEST_F(TimingTest, AWrapOfTheClockIsAnOrdinaryStep) {
    CreateEngine();
    // The clock starts 16 ms before the 32-bit wrap. After 0x30 ms it reads 0x20, and the unsigned
    // difference 0x20 − 0xFFFFFFF0 is still 0x30.
    platform::SetVirtualTime(0xFFFFFFF0u);
    Engine->ResetClock();
    platform::AdvanceClock(0x30);
    Engine->UpdateTiming();
    EXPECT_EQ(Engine->FrameTime, 0x30u);
    EXPECT_EQ(Engine->GameTime, 0x30u);
}

TEST_F(TimingTest, TheFirstFrameMeasuresAndShowsZero) {
    CreateEngine();
    Engine->RenderFrame();
    EXPECT_EQ(Engine->FPS, 0u);
    EXPECT_EQ(Engine->FrameCount, 1u); // the frame itself was counted after the measurement
    EXPECT_EQ(Engine->LastFPSTime, timeGetTime());
}

TEST_F(TimingTest, TheRateIsRoundedHalfToEven) {
    struct Case {
        std::uint32_t Frames, SpanMs, Expected;
    };
    // 5 frames in 2000 ms is 2.5, which rounds to the even 2, and 7 in 2000 ms is 3.5, which
    // rounds to 4. 61 in 1016 ms is about 60.04, giving 60; 3 in 1200 ms is 2.5, giving 2; 1 in
    // 1999 ms is just over 0.5, giving 1.
    const Case cases[] = {{5, 2000, 2}, {7, 2000, 4}, {60, 1000, 60}, {61, 1016, 60}, {3, 1200, 2}, {1, 1999, 1}};
    CreateEngine();
    for (const Case& c : cases) {
        // Each case opens a fresh measurement span at the current time.
        Engine->LastFPSTime = timeGetTime();
        Engine->FrameCount = c.Frames;
        platform::AdvanceClock(c.SpanMs);
        Engine->UpdateTiming();
        EXPECT_EQ(Engine->FPS, c.Expected) << c.Frames << " frames in " << c.SpanMs << " ms";
        EXPECT_EQ(Engine->FrameCount, 0u);
    }
}

using FrameTest = EngineFixture;

TEST_F(FrameTest, NothingRunsWhileInactiveAndTheNextFrameCatchesUp) {
    CreateEngine();
    Engine->RenderFrame();
    const std::uint32_t gameTime = Engine->GameTime;
    // While inactive the 10000 ms pass with no update. The next active frame spans all of them.
    AppActive = false;
    platform::AdvanceClock(10000);
    Engine->RenderFrame();
    EXPECT_EQ(Updates, 1);
    AppActive = true;
    Engine->RenderFrame();
    EXPECT_EQ(Updates, 2);
    EXPECT_EQ(Engine->FrameTime, 10000u);
    EXPECT_EQ(Engine->GameTime, gameTime + 10000);
}

TEST_F(FrameTest, APaintInsideAFrameStartsNoSecondFrame) {
    CreateEngine();
    // The paint is sent synchronously from inside the render callback. A count of 1 for both
    // callbacks shows it did not start a nested frame.
    OnRenderHook = [] { SendMessageA(Engine->Window, WM_PAINT, 0, 0); };
    Engine->RenderFrame();
    EXPECT_EQ(Updates, 1);
    EXPECT_EQ(Renders, 1);
    EXPECT_FALSE(Engine->InFrame);
}

TEST_F(FrameTest, CallbacksSwitchedInAnUpdateDrawTheSameFrame) {
    CreateEngine();
    // The new render callback takes effect for the render of this same frame.
    OnUpdateHook = [] { Engine->SetCallbacks(CountingUpdate, OtherRender); };
    Engine->RenderFrame();
    EXPECT_EQ(Renders, 0);
    EXPECT_EQ(OtherRenders, 1);
}

TEST_F(FrameTest, AFailingBeginSceneSkipsRenderAndPresentAndIsNotCounted) {
    CreateEngine();
    Engine->RenderFrame();
    const std::uint32_t counted = Engine->FrameCount;
    // A scene already begun makes the engine's own BeginScene fail.
    OnUpdateHook = [] { Engine->D3D->Device->BeginScene(); };
    Engine->RenderFrame();
    EXPECT_EQ(Updates, 2);
    EXPECT_EQ(Renders, 1);
    EXPECT_EQ(Engine->FrameCount, counted);
    EXPECT_FALSE(Engine->InFrame);
    // Ends the scene the hook began, so the device is balanced before TearDown.
    Engine->D3D->Device->EndScene();
}

TEST_F(FrameTest, AnErrorInACallbackClearsInFrameAndLeavesRun) {
    CreateEngine();
    OnRenderHook = [] { throw std::runtime_error("render failed"); };
    // The exception leaves Run, and InFrame must still be reset.
    EXPECT_THROW(Engine->Run(), std::runtime_error);
    EXPECT_FALSE(Engine->InFrame);
}

TEST_F(FrameTest, APaintBeforeTheEngineIsAssignedStartsNoFrame) {
    // The constructor shows and paints its window before Engine holds it.
    auto engine = std::make_unique<TkreEngine>(nullptr, 64, 48, 0, true, "Test", CountingUpdate, CountingRender,
                                               false, true, true, false, false, true, 0, 0);
    ASSERT_TRUE(engine->Success);
    // engine is still local and the global Engine is empty, so this paint runs no frame. The same
    // message after the move runs one.
    SendMessageA(engine->Window, WM_PAINT, 0, 0);
    EXPECT_EQ(Updates, 0);
    Engine = std::move(engine);
    SendMessageA(Engine->Window, WM_PAINT, 0, 0);
    EXPECT_EQ(Updates, 1);
}

struct EndCase {
    const char* Name;
    std::function<void()> End;
};

TEST_F(FrameTest, EscapeTheCloseBoxAndQuitEachEndRun) {
    const EndCase cases[] = {
        {"Escape", [] { PostMessageA(Engine->Window, WM_KEYDOWN, VK_ESCAPE, 0); }},
        {"close box", [] { PostMessageA(Engine->Window, WM_SYSCOMMAND, SC_CLOSE, 0); }},
        {"Quit", [] { Engine->Quit(); }},
        {"Quit twice", [] {
             Engine->Quit();
             Engine->Quit();
         }},
    };
    for (const EndCase& c : cases) {
        // Each case builds its own engine, because Run leaves the window destroyed.
        CreateEngine();
        int frames = 0;
        // End the show from inside its third frame, as the show itself does.
        OnUpdateHook = [&frames, &c] {
            if (++frames == 3) c.End();
        };
        Engine->Run();
        EXPECT_TRUE(Engine->QuitReceived) << c.Name;
        EXPECT_FALSE(IsWindow(Engine->Window)) << c.Name;
        EXPECT_GE(frames, 3) << c.Name;
        Engine->Quit(); // after the window is gone: harmless
        Engine.reset();
        platform::ShutdownWin32();
    }
}

} // namespace

namespace {

using ShadowVolumeTest = EngineFixture;

TEST_F(ShadowVolumeTest, IsCreatedWithTheDeviceAndEnabledOnlyWithAStencilBuffer) {
    struct Case {
        bool AskShadows;
        bool NoStencilFormats;
        bool Enabled;
    };
    // With shadows asked and stencil formats present, the volume is enabled; with no stencil
    // formats it exists but is disabled; without the request it exists and is disabled. In each
    // case it is released with the engine.
    for (const Case c : {Case{true, false, true}, Case{true, true, false}, Case{false, false, false}}) {
        d3d9test::ClearFaults();
        d3d9test::CurrentFaults().NoStencilFormats = c.NoStencilFormats;
        Engine = std::make_unique<TkreEngine>(nullptr, 64, 48, 0, true, "Test", CountingUpdate, CountingRender,
                                              false, true, true, c.AskShadows, false, true, 0, 0);
        ASSERT_TRUE(Engine->Success);
        ASSERT_NE(ShadowVolume, nullptr);
        EXPECT_EQ(ShadowVolume->Enabled, c.Enabled) << c.AskShadows << c.NoStencilFormats;
        Engine.reset();
        EXPECT_EQ(ShadowVolume, nullptr);
        platform::ShutdownWin32();
    }
    d3d9test::ClearFaults();
}

TEST_F(ShadowVolumeTest, AFailedDeviceLeavesNoShadowVolumeAndReportsItsError) {
    d3d9test::ClearFaults();
    d3d9test::CurrentFaults().FailCreateDevice = 2;
    Engine = std::make_unique<TkreEngine>(nullptr, 64, 48, 0, true, "Test", CountingUpdate, CountingRender, false,
                                          true, true, true, false, true, 0, 0);
    EXPECT_FALSE(Engine->Success);
    EXPECT_EQ(Engine->ErrorText, "D3D device create error.");
    EXPECT_EQ(ShadowVolume, nullptr);
    d3d9test::ClearFaults();
}

} // namespace

namespace {

using LostDeviceTest = EngineFixture;

TEST_F(LostDeviceTest, TheEngineWaitsResetsAndCatchesUpWithTheLostTime) {
    struct Case {
        int LostPolls;   // TestCooperativeLevel answers "lost" this often before "not reset"
        int FailResets;  // Reset fails this often
        int StepsToRecover;
    };
    // {0, 0, 1}: the first poll answers "not reset" and the reset succeeds, so it takes one step.
    // {2, 0, 3}: two "lost" answers come before the reset. {0, 2, 3}: two resets fail before one
    // succeeds.
    for (const Case c : {Case{0, 0, 1}, Case{2, 0, 3}, Case{0, 2, 3}}) {
        d3d9test::ClearFaults();
        CreateEngine();
        d3d9test::CurrentFaults().LostPollsBeforeNotReset = c.LostPolls;
        d3d9test::CurrentFaults().FailReset = c.FailResets;
        Engine->RenderFrame();
        d3d9test::LoseDevice(Engine->D3D->Device.Get());
        Engine->RenderFrame();
        ASSERT_TRUE(Engine->DeviceLost);
        const int updates = Updates;
        const DWORD lostAt = timeGetTime();
        int steps = 0;
        // The cap of 10 steps lets a device that never recovers fail the expectation instead of
        // looping for ever.
        while (Engine->DeviceLost && steps < 10) {
            platform::AdvanceClock(50);
            Engine->RenderFrame();
            ++steps;
        }
        EXPECT_EQ(steps, c.StepsToRecover) << c.LostPolls << " " << c.FailResets;
        EXPECT_EQ(Updates, updates); // no frame ran while lost
        // Each "still lost" answer slept 100 ms; the next frame spans the whole lost period.
        Engine->RenderFrame();
        EXPECT_EQ(Engine->FrameTime, timeGetTime() - lostAt + 0u);
        // For {2, 0, 3} that is 50 × 3 + 100 × 2 = 350 ms.
        EXPECT_EQ(timeGetTime() - lostAt, static_cast<DWORD>(50 * steps + 100 * c.LostPolls));
        Engine.reset();
        platform::ShutdownWin32();
    }
    d3d9test::ClearFaults();
}

} // namespace
