/*
 * Each test starts here with part one built on a headless engine, under a virtual clock that
 * starts at 1000 ms. The build uses a file that is not an archive, and the music readers point at
 * the scripted answers, so a test drives the timeline by setting ScriptPosition and calling Frame.
 * Frame advances the clock and then renders one engine frame. RunTo moves the script past each cue
 * in turn, Pixels reads back the back buffer, and SolidTexture makes a 4 × 4 texture of one
 * colour. TearDown restores the player's music readers, frees the part and then destroys the
 * engine.
 */
#include "PartOneFixture.h"

#include "d3d9/FrameHook.h"
#include "d3dx/d3dx9tex.h"
#include "engine/kreGlobals.h"
#include "production/qmGlobals.h"
#include "production/qmGlobals_render.h"
#include "production/qmSetup.h"
#include "win32/Platform.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

// The display backend and the clock mode are set before the engine is made, so it is built
// headless and reads virtual time from the start.
void PartOneFixture::SetUp() {
    platform::SetDisplayBackend(platform::DisplayBackend::Headless);
    platform::SetClockMode(platform::ClockMode::Virtual);
    platform::SetVirtualTime(1000);
    PostProcess = false;
    Shadows = true;
    Engine = std::make_unique<TkreEngine>(nullptr, Width, Height, 0, true, "Part one", PartOneUpdate,
                                          PartOneRender, false, true, true, true, false, false, 0, 0);
    // A fatal failure here ends SetUp early, and gtest then skips the test body.
    ASSERT_TRUE(Engine->Success) << Engine->ErrorText;
    // The seed is set to 0 before the build, so every test builds from the same seed.
    RandomSeed = 0;
    BuildWithoutPictures();
    ScriptPosition = 0;
    ScriptLevel = 0;
    // From here on the timeline reads ScriptPosition and ScriptLevel through these function
    // pointers.
    ReadMusicPosition = ScriptedPosition;
    ReadMusicLevel = ScriptedLevel;
    ResetPartOneTimeline();
    BlurEnabled = true;
    Engine->ResetClock();
}

void PartOneFixture::BuildWithoutPictures() {
    // A file that is no archive: every picture lookup fails and the models stay untextured, as
    // they would with a damaged archive.
    // One file per process: the suite runs tests side by side.
    const auto Path = std::filesystem::temp_directory_path() /
                      ("quenmere-part1-no-archive-" + std::to_string(getpid()) + ".krr");
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // Open reads the path.
    std::ofstream(Path) << "no archive";
    Resource = std::make_unique<TkreResource>();
    Resource->Open(Path.string());
    BuildPartOne();
    // The resource is dropped before its file is deleted.
    Resource.reset();
    std::filesystem::remove(Path);
}

void PartOneFixture::TearDown() {
    // The music readers are shared globals, so they are pointed back at the player for whatever
    // runs after the test.
    ReadMusicPosition = PlayerMusicPosition;
    ReadMusicLevel = PlayerMusicLevel;
    // Part one is freed while the engine and its device still exist, because the part's objects
    // were made on that device.
    FreePartOne();
    Engine.reset();
    platform::ShutdownWin32();
    platform::SetClockMode(platform::ClockMode::Real);
}

void PartOneFixture::Frame(DWORD Ms) {
    platform::AdvanceClock(Ms);
    Engine->RenderFrame();
}

void PartOneFixture::RunTo(std::uint32_t Target) {
    // Each pass sets the script one byte past the cue that ends the current step. For example, in
    // step 5 the position becomes StepStarts[6] + 1 and the next frame enters step 6. Step 90 ends
    // at Step90EndCue itself. In step 0, before the first frame, the position is left alone and
    // the frame opens step 1. After 200 frames the loop stops and the assertion reports the step
    // it reached.
    for (int Guard = 0; Guard < 200 && Step != Target; ++Guard) {
        if (Step >= 1 && Step <= 34)
            ScriptPosition = StepStarts[Step + 1] + 1;
        else if (Step == 90)
            ScriptPosition = Step90EndCue;
        Frame();
    }
    ASSERT_EQ(Step, Target);
}

std::vector<std::uint8_t> PartOneFixture::Pixels() const {
    RefPtr<IDirect3DSurface9> BackBuffer;
    Device()->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, BackBuffer.ReleaseAndGetAddressOf());
    return platform::ReadSurfacePixels(BackBuffer.Get());
}

RefPtr<IDirect3DTexture9> PartOneFixture::SolidTexture(D3DCOLOR Color) const {
    RefPtr<IDirect3DTexture9> Texture;
    D3DXCreateTexture(Device(), 4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                      Texture.ReleaseAndGetAddressOf());
    D3DLOCKED_RECT Locked{};
    // If the texture cannot be made or locked, it is returned unfilled, or as null.
    if (Texture && SUCCEEDED(Texture->LockRect(0, &Locked, nullptr, 0))) {
        for (int y = 0; y < 4; ++y) {
            // Rows are Pitch bytes apart, and Pitch can be more than 16 bytes, so each row's start
            // is worked out from the byte pointer.
            auto* Row = reinterpret_cast<DWORD*>(static_cast<std::uint8_t*>(Locked.pBits) + y * Locked.Pitch);
            for (int x = 0; x < 4; ++x)
                Row[x] = Color;
        }
        Texture->UnlockRect(0);
    }
    return Texture;
}
