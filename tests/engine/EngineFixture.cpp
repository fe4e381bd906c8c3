/*
 * Provides the shared test fixture. The static callbacks count updates and renders, then run any
 * hook a test has set. SetUp puts the platform on the headless display and virtual clock and
 * clears the counters and hooks. TearDown destroys the engine, shuts the platform down and
 * restores the real clock.
 */
#include "EngineFixture.h"

void EngineFixture::CountingUpdate(std::uint32_t) {
    ++Updates;
    if (OnUpdateHook) OnUpdateHook();
}

void EngineFixture::CountingRender(std::uint32_t) {
    ++Renders;
    if (OnRenderHook) OnRenderHook();
}

void EngineFixture::OtherRender(std::uint32_t) { ++OtherRenders; }

void EngineFixture::SetUp() {
    platform::SetDisplayBackend(platform::DisplayBackend::Headless);
    platform::SetClockMode(platform::ClockMode::Virtual);
    // Hooks and counters are static, so without this a previous test's values would carry over.
    OnUpdateHook = nullptr;
    OnRenderHook = nullptr;
    Updates = Renders = OtherRenders = 0;
}

void EngineFixture::TearDown() {
    Engine.reset();
    platform::ShutdownWin32();
    platform::SetClockMode(platform::ClockMode::Real);
}

void EngineFixture::CreateEngine(bool FullScreen) {
    Engine = std::make_unique<TkreEngine>(nullptr, 64, 48, 0, true, "Test", CountingUpdate, CountingRender,
                                          FullScreen, true, true, false, false, true, 0, 0);
    ASSERT_TRUE(Engine->Success) << Engine->ErrorText;
}
