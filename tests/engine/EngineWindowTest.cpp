// A real window under an X server (Xvfb in the test run).
#include "engine/kreD3D.h"
#include "engine/kreEngine.h"
#include "win32/Platform.h"
#include "win32/Win32Internal.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// A plain function serves as the engine callback, so the update count lives at file scope.
int Frames = 0;

// On the third update, queues an Escape key press for the engine's window in SDL's event queue, so
// Run ends through the window's own key handling.
void PressEscapeOnThirdFrame(std::uint32_t) {
    if (++Frames != 3) return;
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    // The window ID ties the event to the engine's SDL window.
    event.key.windowID = SDL_GetWindowID(win32::SdlWindow(Engine->Window));
    event.key.state = SDL_PRESSED;
    event.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
    event.key.keysym.sym = SDLK_ESCAPE;
    SDL_PushEvent(&event);
}

void Render(std::uint32_t) { Engine->D3D->Clear(0xFF203040); }

TEST(EngineWindow, OpensWithTheAskedClientSizeAndTitleAndClosesOnEscape) {
    // The SDL backend needs an X server, so the test is skipped when DISPLAY is unset.
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server";
    platform::SetDisplayBackend(platform::DisplayBackend::Sdl);
    platform::SetClockMode(platform::ClockMode::Virtual);
    Engine = std::make_unique<TkreEngine>(nullptr, 320, 240, 0, true, "Quenmere", PressEscapeOnThirdFrame, Render,
                                          false, true, true, false, false, true, 0, 0);
    ASSERT_TRUE(Engine->Success) << Engine->ErrorText;
    SDL_Window* window = win32::SdlWindow(Engine->Window);
    ASSERT_NE(window, nullptr);
    int width = 0, height = 0;
    SDL_GetWindowSize(window, &width, &height);
    EXPECT_EQ(width, 320);
    EXPECT_EQ(height, 240);
    EXPECT_STREQ(SDL_GetWindowTitle(window), "Quenmere");

    Engine->Run();
    EXPECT_GE(Frames, 3);
    // Run returns only after the Escape has closed and destroyed the window.
    EXPECT_FALSE(IsWindow(Engine->Window));
    Engine.reset();
    platform::ShutdownWin32();
}

} // namespace
