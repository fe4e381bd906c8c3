// What a texture holds before and after it is written: transparent black until a lock or a draw
// puts something there, however it is then looked at (sampling, reading back, drawing into).
#include "TestDevice.h"
#include "d3d9/Resources.h"

using namespace d3d9testing;

namespace {

// Used both as lock data written byte for byte and, through ColourOf, as the expected opaque
// white.
constexpr D3DCOLOR kWhite = 0xFFFFFFFF;
// All four channels zero: alpha is checked too.
constexpr Rgba kTransparentBlack{0, 0, 0, 0};

class TextureContents : public DeviceTest {
protected:
    void SetUp() override {
        // The base SetUp runs first so that Device exists before Clear uses it.
        DeviceTest::SetUp();
        // A red back buffer, so that drawing transparent black shows as a change.
        Device->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_XRGB(255, 0, 0), 1.0f, 0);
        // New GL storage full of white, as a driver may leave it: any zero read comes from the
        // stand-in.
        d3d9test::SetNewTextureStorageFill(0xFF);
    }

    // The fill setting is reset before the device goes, so later tests get the default storage
    // again.
    void TearDown() override {
        d3d9test::SetNewTextureStorageFill(std::nullopt);
        DeviceTest::TearDown();
    }

    // The colour the whole back buffer takes from a texture drawn over it, at (x, y).
    Rgba Sampled(IDirect3DTexture9* texture, int x, int y) {
        // The draw covers all 64 × 64 pixels, so every pixel shows what the texture holds.
        // Unbinding afterwards keeps the texture off later draws.
        Device->SetTexture(0, texture);
        EXPECT_EQ(DrawStrip(Device.Get(), kRhwTexFvf, RhwTexRect(0, 0, kSize, kSize)), D3D_OK);
        Device->SetTexture(0, nullptr);
        return ReadBackBuffer().At(x, y);
    }

    static Frame ReadLevel(IDirect3DTexture9* texture, UINT level) {
        RefPtr<IDirect3DSurface9> surface;
        // The surface holds a reference of its own, and ReadSurface copies the level's pixels out
        // before it is released.
        texture->GetSurfaceLevel(level, surface.ReleaseAndGetAddressOf());
        return ReadSurface(surface.Get());
    }
};

TEST_F(TextureContents, NewTextureSamplesAndReadsAsTransparentBlack) {
    RefPtr<IDirect3DTexture9> fresh;
    ASSERT_EQ(Device->CreateTexture(16, 16, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                    fresh.ReleaseAndGetAddressOf(), nullptr),
              D3D_OK);
    // A 16 × 16 texture stretched over 64 × 64: each texel covers 4 × 4 pixels.
    EXPECT_EQ(Sampled(fresh.Get(), 5, 40), kTransparentBlack);
    EXPECT_EQ(ReadLevel(fresh.Get(), 0).At(15, 15), kTransparentBlack);

    // A read-only lock of a level never written hands out zeros too.
    RefPtr<IDirect3DTexture9> other;
    ASSERT_EQ(Device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                    other.ReleaseAndGetAddressOf(), nullptr),
              D3D_OK);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(other->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    const auto* bytes = static_cast<const std::uint8_t*>(locked.pBits);
    // Three whole rows plus the first 16 bytes of the fourth (4 texels × 4 bytes) reach the last
    // texel, whatever the Pitch. With a Pitch of 16 that is 64 bytes.
    EXPECT_TRUE(std::all_of(bytes, bytes + 3 * locked.Pitch + 16, [](std::uint8_t b) { return b == 0; }));
    other->UnlockRect(0);
    // Sampling after the read-only lock shows that the lock put nothing into the texture.
    EXPECT_EQ(Sampled(other.Get(), 60, 60), kTransparentBlack);
}

TEST_F(TextureContents, NewRenderTargetSamplesBlackAndKeepsBlackOutsideWhatIsDrawn) {
    RefPtr<IDirect3DTexture9> target;
    ASSERT_EQ(Device->CreateTexture(32, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT,
                                    target.ReleaseAndGetAddressOf(), nullptr),
              D3D_OK);
    EXPECT_EQ(Sampled(target.Get(), 33, 33), kTransparentBlack);

    // The second call replaces the first target through ReleaseAndGetAddressOf. The partial Clear
    // therefore goes into a texture that has never been sampled.
    ASSERT_EQ(Device->CreateTexture(32, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT,
                                    target.ReleaseAndGetAddressOf(), nullptr),
              D3D_OK);
    RefPtr<IDirect3DSurface9> surface, back;
    target->GetSurfaceLevel(0, surface.ReleaseAndGetAddressOf());
    Device->GetRenderTarget(0, back.ReleaseAndGetAddressOf());
    ASSERT_EQ(Device->SetRenderTarget(0, surface.Get()), D3D_OK);
    // D3DRECT's right and bottom edges are exclusive, so the rect covers x 4 … 7 and y 2 … 5.
    // Pixel (5, 3) is inside it, and (8, 3) is just to its right.
    const D3DRECT part{4, 2, 8, 6};
    Device->Clear(1, &part, D3DCLEAR_TARGET, D3DCOLOR_XRGB(0, 255, 0), 1.0f, 0);
    // The back buffer is put back before reading, so the target surface is no longer bound for
    // drawing.
    Device->SetRenderTarget(0, back.Get());
    const Frame drawn = ReadSurface(surface.Get());
    EXPECT_EQ(drawn.At(5, 3), (Rgba{0, 255, 0, 255}));
    EXPECT_EQ(drawn.At(0, 0), kTransparentBlack);
    EXPECT_EQ(drawn.At(31, 15), kTransparentBlack);
    EXPECT_EQ(drawn.At(8, 3), kTransparentBlack);
}

TEST_F(TextureContents, PartialLockKeepsZerosOutsideItsRect) {
    RefPtr<IDirect3DTexture9> texture;
    ASSERT_EQ(Device->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                    texture.ReleaseAndGetAddressOf(), nullptr),
              D3D_OK);
    // RECT {left 2, top 4, right 6, bottom 6} is 4 × 2 texels. pBits points at texel (2, 4), so
    // the loops write offsets relative to it.
    const RECT rect{2, 4, 6, 6};
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(texture->LockRect(0, &locked, &rect, 0), D3D_OK);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            std::memcpy(static_cast<std::uint8_t*>(locked.pBits) + y * locked.Pitch + x * 4, &kWhite, 4);
    ASSERT_EQ(texture->UnlockRect(0), D3D_OK);
    const Frame level = ReadLevel(texture.Get(), 0);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const bool inside = x >= 2 && x < 6 && y >= 4 && y < 6;
            EXPECT_EQ(level.At(x, y), inside ? ColourOf(kWhite) : kTransparentBlack) << x << ", " << y;
        }
    // Each texel covers 8 × 8 back-buffer pixels.
    EXPECT_EQ(Sampled(texture.Get(), 2 * 8 + 3, 4 * 8 + 3), ColourOf(kWhite));
    // Texel (1, 4) lies one to the left of the locked rect, and the next line's (2, 3) lies one
    // above it.
    EXPECT_EQ(Sampled(texture.Get(), 1 * 8 + 3, 4 * 8 + 3), kTransparentBlack);
    EXPECT_EQ(Sampled(texture.Get(), 2 * 8 + 3, 3 * 8 + 3), kTransparentBlack);
}

TEST_F(TextureContents, FullyWrittenLevelReadsExactlyWhatWasWritten) {
    // One level locked whole with no rect, the other with a rect covering all of it.
    RefPtr<IDirect3DTexture9> texture;
    // Two levels: 8 × 4 and 4 × 2.
    ASSERT_EQ(Device->CreateTexture(8, 4, 2, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                    texture.ReleaseAndGetAddressOf(), nullptr),
              D3D_OK);
    auto pattern = [](UINT level, int x, int y) -> D3DCOLOR {
        // The low byte of the sum is copied into all four bytes by multiplying by 0x01010101, then
        // the red byte is inverted. For level 0, x 1, y 0: 29 is 0x1D, giving 0x1DE21D1D, which
        // reads back as (226, 29, 29, 29).
        return static_cast<D3DCOLOR>((x * 29 + y * 71 + level * 101) & 0xFF) * 0x01010101u ^ 0x00FF0000u;
    };
    // Level 1 is 4 × 2, so this rect covers all of it.
    const RECT whole1{0, 0, 4, 2};
    for (UINT level = 0; level < 2; ++level) {
        D3DLOCKED_RECT locked{};
        ASSERT_EQ(texture->LockRect(level, &locked, level == 0 ? nullptr : &whole1, 0), D3D_OK);
        // Halving by shifting gives the level sizes: 8 × 4 for level 0 and 4 × 2 for level 1.
        for (int y = 0; y < static_cast<int>(4 >> level); ++y)
            for (int x = 0; x < static_cast<int>(8 >> level); ++x) {
                const D3DCOLOR c = pattern(level, x, y);
                std::memcpy(static_cast<std::uint8_t*>(locked.pBits) + y * locked.Pitch + x * 4, &c, 4);
            }
        ASSERT_EQ(texture->UnlockRect(level), D3D_OK);
    }
    for (UINT level = 0; level < 2; ++level) {
        const Frame read = ReadLevel(texture.Get(), level);
        for (int y = 0; y < read.Height; ++y)
            for (int x = 0; x < read.Width; ++x)
                EXPECT_EQ(read.At(x, y), ColourOf(pattern(level, x, y))) << level << ": " << x << ", " << y;
    }
    // Horizontally 64 / 8 gives 8 pixels per texel, and vertically 64 / 4 gives 16. Pixel (59, 53)
    // therefore falls in texel (7, 3), and its alpha must come through as written.
    EXPECT_EQ(Sampled(texture.Get(), 7 * 8 + 3, 3 * 16 + 5), ColourOf(pattern(0, 7, 3)));
}

TEST_F(TextureContents, LowerLevelsNeverWrittenSampleBlack) {
    RefPtr<IDirect3DTexture9> texture;
    // A level count of 0 asks for the full chain: 16, 8, 4, 2 and 1, which is five levels.
    ASSERT_EQ(Device->CreateTexture(16, 16, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                    texture.ReleaseAndGetAddressOf(), nullptr),
              D3D_OK);
    ASSERT_EQ(texture->GetLevelCount(), 5u);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    for (int y = 0; y < 16; ++y)
        std::memset(static_cast<std::uint8_t*>(locked.pBits) + y * locked.Pitch, 0xFF, 16 * 4);
    ASSERT_EQ(texture->UnlockRect(0), D3D_OK);
    EXPECT_EQ(Sampled(texture.Get(), 30, 30), ColourOf(kWhite));

    // Point mip filtering, with MAXMIPLEVEL naming the most detailed level that may be used.
    Device->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_POINT);
    // The texture is magnified, so with point mip filtering the level sampled is the one
    // MAXMIPLEVEL names. Each of levels 1 … 4 has never been written.
    for (DWORD level = 1; level < 5; ++level) {
        Device->SetSamplerState(0, D3DSAMP_MAXMIPLEVEL, level);
        EXPECT_EQ(Sampled(texture.Get(), 30, 30), kTransparentBlack) << level;
        EXPECT_EQ(ReadLevel(texture.Get(), level).At(0, 0), kTransparentBlack) << level;
    }
}

TEST_F(TextureContents, ASamplerTurningToAMipFilterReachesTheLowerLevelsOfABoundTexture) {
    // Both levels written before anything drew with the texture; the first draw, without a mip
    // filter, needs only the top one.
    RefPtr<IDirect3DTexture9> texture;
    ASSERT_EQ(Device->CreateTexture(16, 16, 2, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                    texture.ReleaseAndGetAddressOf(), nullptr),
              D3D_OK);
    // Level 0 is white and level 1 is green, so the pixel shows which level was sampled.
    const D3DCOLOR colours[2] = {kWhite, 0xFF00FF00};
    for (UINT level = 0; level < 2; ++level) {
        D3DLOCKED_RECT locked{};
        ASSERT_EQ(texture->LockRect(level, &locked, nullptr, 0), D3D_OK);
        for (UINT y = 0; y < (16u >> level); ++y)
            for (UINT x = 0; x < (16u >> level); ++x)
                std::memcpy(static_cast<std::uint8_t*>(locked.pBits) + y * locked.Pitch + x * 4,
                            &colours[level], 4);
        ASSERT_EQ(texture->UnlockRect(level), D3D_OK);
    }
    Device->SetTexture(0, texture.Get());
    EXPECT_EQ(DrawStrip(Device.Get(), kRhwTexFvf, RhwTexRect(0, 0, kSize, kSize)), D3D_OK);
    // Without a mip filter only level 0 is sampled, so this reads white.
    EXPECT_EQ(ReadBackBuffer().At(30, 30), ColourOf(kWhite));
    // The texture stays bound; only the sampler changes.
    Device->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_POINT);
    Device->SetSamplerState(0, D3DSAMP_MAXMIPLEVEL, 1);
    EXPECT_EQ(DrawStrip(Device.Get(), kRhwTexFvf, RhwTexRect(0, 0, kSize, kSize)), D3D_OK);
    // Green can only come from level 1, written before the first draw, which needed only level 0.
    EXPECT_EQ(ReadBackBuffer().At(30, 30), ColourOf(colours[1]));
    // Unbound so the texture is not left on stage 0 when the device is released.
    Device->SetTexture(0, nullptr);
}

} // namespace
