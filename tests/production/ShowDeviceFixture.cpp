/*
 * Gives the show's device tests a known start and a clean end: SetUp puts the backend, virtual
 * clock and the show's globals at fixed values, and the helpers build the engine, an archive and
 * the bar sprite when a test asks. CreateBarSprite reads the engine's back buffer size, so
 * CreateEngine must come first. TearDown releases the readers, sprites and shared objects before
 * the engine they were made on, then shuts the platform down and restores the real clock.
 */
#include "ShowDeviceFixture.h"

#include "engine/kreGlobals.h"
#include "production/qmFilmDust.h"
#include "production/qmSetup.h"
#include "win32/Platform.h"

namespace {

// The engine takes two frame callbacks; these tests need neither to do anything.
void NoFrame(std::uint32_t) {}

} // namespace

void ShowDeviceFixture::SetUp() {
    platform::SetDisplayBackend(platform::DisplayBackend::Headless);
    platform::SetClockMode(platform::ClockMode::Virtual);
    platform::SetVirtualTime(0);
    RandomSeed = 0;
    PostProcess = false;
    HiResTextures = true;
    BlurEnabled = true;
    BarFrames = 0;
    DustInterval = 2000;
    DustTime = 0;
    ScratchTime = 0;
    DustIndex = 0;
}

void ShowDeviceFixture::TearDown() {
    // The reader goes before the temporary file it has open.
    Resource.reset();
    ResourceEntry = TkreResourceEntry{};
    ArchiveFile.reset();
    BarSprite.reset();
    for (auto& Sprite : DustSprites)
        Sprite.reset();
    FreeShared();
    ReleaseRenderTarget();
    ScreenQuad = {};
    // The engine goes last, after everything created on its device.
    Engine.reset();
    platform::ShutdownWin32();
    platform::SetClockMode(platform::ClockMode::Real);
    RandomSeed = 0;
}

void ShowDeviceFixture::CreateEngine(int Width, int Height, bool Stencil) {
    Engine = std::make_unique<TkreEngine>(nullptr, Width, Height, 0, true, "Test", NoFrame, NoFrame, false,
                                          true, true, Stencil, false, true, 0, 0);
    ASSERT_TRUE(Engine->Success) << Engine->ErrorText;
    ASSERT_EQ(Engine->D3D->Width, Width);
    ASSERT_EQ(Engine->D3D->Height, Height);
}

void ShowDeviceFixture::OpenArchive(const std::vector<TkreResourceItem>& Items) {
    ArchiveFile = std::make_unique<TTempFile>(BuildResourceArchive(Items));
    Resource = std::make_unique<TkreResource>();
    ASSERT_TRUE(Resource->Open(ArchiveFile->Name())) << Resource->ErrorText;
}

void ShowDeviceFixture::CreateBarSprite() {
    BarSprite = std::make_unique<TkreSprite>(Engine->D3D.get());
    // A strip one eighth of the screen tall: 75 rows on a 600-row back buffer.
    BarSprite->CreateTexture(Engine->D3D->Width, Engine->D3D->Height / 8, D3DFMT_A8R8G8B8);
    BarSprite->FillTexture(0, 0, 0);
    ASSERT_TRUE(BarSprite->Success) << BarSprite->ErrorText;
}

// Compressed defaults to false, as declared in the header.
TkreResourceItem Item(const std::string& Name, std::vector<std::uint8_t> Bytes, bool Compressed) {
    TkreResourceItem Result;
    Result.Name = Name;
    Result.Compressed = Compressed;
    Result.Data = std::move(Bytes);
    return Result;
}
