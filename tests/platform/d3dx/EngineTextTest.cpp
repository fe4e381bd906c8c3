// The frame-rate text of "SHOWFPS" through the engine's device wrapper and the D3DX font: white,
// at the top left of a headless frame.
#include "d3d9/FrameHook.h"
#include "engine/kreD3D.h"
#include "engine/kreEngine.h"
#include "win32/Platform.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

constexpr int Size = 64;

void Black(std::uint32_t) {
    Engine->D3D->Clear(0xFF000000u);
}

TEST(EngineText, ShowFpsDrawsTheRateWhiteAtTheTopLeft) {
    platform::SetDisplayBackend(platform::DisplayBackend::Headless);
    platform::SetClockMode(platform::ClockMode::Virtual);
    Engine = std::make_unique<TkreEngine>(nullptr, Size, Size, 0, true, "Text", nullptr, Black, false, true,
                                          true, false, false, false, 0, 0);
    ASSERT_TRUE(Engine->Success) << Engine->ErrorText;
    ASSERT_TRUE(Engine->D3D->Font);
    std::vector<std::uint8_t> frame;
    platform::SetFrameHook([&](int width, int height, const std::uint8_t* pixels) {
        frame.assign(pixels, pixels + std::size_t(width) * height * 4);
    });
    Engine->ShowFPS = true;
    Engine->FPS = 60;
    Engine->RenderFrame();
    platform::SetFrameHook({});
    ASSERT_EQ(frame.size(), std::size_t(Size) * Size * 4);

    int white = 0, lit = 0, elsewhere = 0;
    for (int y = 0; y < Size; ++y)
        for (int x = 0; x < Size; ++x) {
            const std::uint8_t* p = &frame[(std::size_t(y) * Size + x) * 4];
            if (p[0] == 0 && p[1] == 0 && p[2] == 0) continue;
            EXPECT_TRUE(p[0] == p[1] && p[1] == p[2]) << "white text, grey edges: " << x << "," << y;
            if (y < 10 && x < 48) {
                ++lit;
                if (p[0] >= 250) ++white;
            } else {
                ++elsewhere;
            }
        }
    EXPECT_GE(white, 5); // small antialiased glyphs: full white only on the straight stems
    EXPECT_GT(lit, 40);
    EXPECT_EQ(elsewhere, 0); // a 10-pixel cell, "FPS:60" well within 48 pixels

    Engine.reset();
    platform::ShutdownWin32();
    platform::SetClockMode(platform::ClockMode::Real);
}

} // namespace
