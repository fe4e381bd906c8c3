/*
 * Brings up a headless engine on the virtual clock with part two's update and render callbacks,
 * and recreates what part one leaves behind: the fade sprite, the credits plane and light 0. It
 * then resets the generator and the row launcher and builds part two, so every test starts from
 * the same tile layout. Tests drive PartTwoUpdate directly through UpdateAt and UpdateUntil, which
 * only set GameTime relative to HandOver, or run whole engine frames with Frame. TearDown frees
 * part two, the sprite and plane, then the engine, and returns to the real clock.
 */
#include "Part2Fixture.h"

#include "d3d9/FrameHook.h"
#include "engine/kreGlobals.h"
#include "production/qmGlobals_state.h"
#include "sprite/kreSprite.h"

void Part2Fixture::SetUp() {
    platform::SetDisplayBackend(platform::DisplayBackend::Headless);
    platform::SetClockMode(platform::ClockMode::Virtual);
    Engine = std::make_unique<TkreEngine>(nullptr, Width, Height, 0, true, "Part two", PartTwoUpdate,
                                          PartTwoRender, false, true, true, true, false, true, 0, 0);
    ASSERT_TRUE(Engine->Success) << Engine->ErrorText;

    // What part one's construction and timeline leave behind.
    FadeSprite = std::make_unique<TkreSprite>(Engine->D3D.get());
    FadeSprite->CreateTexture(Width, Height, D3DFMT_A8R8G8B8);
    FadeSprite->FillTexture(0, 0, 0);
    FadeSprite->SetAlpha(0);
    TitlePlane = std::make_unique<TcvnObject>(Engine->D3D.get());
    TitlePlane->Param1 = 0.2f; // small, so the corridor shows around it
    TitlePlane->Param2 = 0.15f;
    TitlePlane->Param3 = 1;
    TitlePlane->Param4 = 1;
    TitlePlane->BuildPlane(false);
    Light = D3DLIGHT9{};
    Light.Type = D3DLIGHT_DIRECTIONAL;
    Light.Diffuse = {1, 1, 1, 1};
    Light.Direction = {-0.577f, -0.577f, 0.577f};
    Device()->SetLight(0, &Light);
    Device()->LightEnable(0, TRUE);

    // The tile values drawn in BuildPartTwo depend on RandomSeed, so it and the launcher state are
    // reset before the build.
    RandomSeed = 0;
    qmPart2::SpawnClock = 0;
    qmPart2::NextRow = 1;
    qmPart2::OrbitYaw = 0;
    BuildPartTwo();
    Step = 0;
    ActivePart = 1;
    Engine->ResetClock();
    // GameTime is set after ResetClock so that part time, GameTime − HandOver, starts at 0.
    Engine->GameTime = HandOver;
}

void Part2Fixture::TearDown() {
    FreePartTwo();
    TitlePlane.reset();
    FadeSprite.reset();
    Step = 0;
    ActivePart = 0;
    Engine.reset();
    platform::ShutdownWin32();
    platform::SetClockMode(platform::ClockMode::Real);
}

DWORD Part2Fixture::RenderState(D3DRENDERSTATETYPE State) const {
    // This sentinel is returned if GetRenderState leaves the value unwritten.
    DWORD Value = 0xDEADBEEF;
    Device()->GetRenderState(State, &Value);
    return Value;
}

void Part2Fixture::UpdateAt(std::uint32_t T) const {
    Engine->GameTime = HandOver + T;
    PartTwoUpdate(0);
}

// Steps by StepMs while a whole step fits, then makes one last update exactly at T; from part time
// 0 with T 250 and StepMs 100, updates run at 100, 200 and 250. If the part time is already at or
// past T, nothing runs.
void Part2Fixture::UpdateUntil(std::uint32_t T, std::uint32_t StepMs) const {
    while (PartTimeNow() + StepMs <= T)
        UpdateAt(PartTimeNow() + StepMs);
    if (PartTimeNow() < T) UpdateAt(T);
}

void Part2Fixture::Frame(std::uint32_t Ms) const {
    // The clock moves first so that the frame sees Ms milliseconds elapsed.
    platform::AdvanceClock(Ms);
    Engine->RenderFrame();
}

std::vector<std::uint8_t> Part2Fixture::BackBufferPixels() const {
    RefPtr<IDirect3DSurface9> BackBuffer;
    Device()->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, BackBuffer.ReleaseAndGetAddressOf());
    return platform::ReadSurfacePixels(BackBuffer.Get());
}
