// A headless engine on the virtual clock, with callbacks that record what they saw.
#pragma once

#include "engine/kreD3D.h"
#include "engine/kreEngine.h"
#include "win32/Platform.h"

#include <gtest/gtest.h>

#include <functional>

struct EngineFixture : ::testing::Test {
    // What the callbacks do besides counting; tests set them.
    static inline std::function<void()> OnUpdateHook;
    static inline std::function<void()> OnRenderHook;
    static inline int Updates = 0;
    static inline int Renders = 0;
    static inline int OtherRenders = 0;

    static void CountingUpdate(std::uint32_t);
    static void CountingRender(std::uint32_t);
    static void OtherRender(std::uint32_t);

    void SetUp() override;
    void TearDown() override;
    void CreateEngine(bool FullScreen = false);
};
