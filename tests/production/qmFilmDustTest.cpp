// The film dust: the five sprites from the archive, and on the virtual clock when a speck is
// placed and drawn, when the scratch moves, and the order of the generator's draws.
#include "ShowDeviceFixture.h"

#include "engine/kreGlobals.h"
#include "production/qmFilmDust.h"
#include "tests/sprite/SpriteTestSupport.h"
#include "win32/Platform.h"

#include <cmath>
#include <string>
#include <vector>

using namespace spritetest;

namespace {

// "Zazed" with 0xF6 as its fourth byte, then the digit.
std::string DustName(int Index) {
    return std::string{'Z', 'a', 'z', '\xF6', 'd'} + std::to_string(Index);
}

// The generator as the show defines it, to follow the draws the overlay must make.
class TReferenceRandom {
public:
    std::int32_t Next(std::int32_t Range) {
        Seed = Seed * 134775813u + 1u;
        return static_cast<std::int32_t>((std::uint64_t{Seed} * static_cast<std::uint32_t>(Range)) >> 32);
    }
    std::uint32_t Seed = 0;
};

class FilmDustTest : public ShowDeviceFixture {
protected:
    static constexpr int Width = 160, Height = 120; // sprites scaled by 160 / 800 = 0.2

    // Specks: black squares of 40 pixels (8 on screen), white around them keyed out. The
    // scratch: a black line 10 pixels wide (2 on screen) and as high as the screen.
    std::vector<TkreResourceItem> DustItems() {
        std::vector<TkreResourceItem> Items;
        for (int Index = 1; Index <= 4; ++Index) {
            std::vector<std::uint32_t> Pixels(48 * 48, 0xFFFFFF);
            for (int Y = 4; Y < 44; ++Y)
                for (int X = 4; X < 44; ++X)
                    Pixels[Y * 48 + X] = 0x000000;
            Items.push_back(Item(DustName(Index), EncodeBmp(48, 48, Pixels), true));
        }
        Items.push_back(Item(DustName(5), SolidBmp(10, 600, 0x000000), true));
        return Items;
    }

    void LoadDust() {
        CreateEngine(Width, Height);
        OpenArchive(DustItems());
        LoadDustSprites();
        Engine->ResetClock();
        Engine->GameTime = 0;
    }

    // One frame at the next GameTime, DeltaMs later: white background, the overlay over it.
    Frame FrameAfter(std::uint32_t DeltaMs) {
        platform::AdvanceClock(DeltaMs);
        Engine->UpdateTiming();
        Device()->BeginScene();
        Engine->D3D->Clear(0xFFFFFFFF);
        DrawFilmDust();
        Frame F = ReadBackBuffer(Device());
        Device()->EndScene();
        return F;
    }

    // A speck is opaque black; the scratch is black at alpha 150 on white, about 105.
    static bool ShowsSpeck(const Frame& F) { return Count(F, 0, 20) > 0; }
    static bool ShowsScratch(const Frame& F) { return Count(F, 95, 115) > 0; }
    static int Count(const Frame& F, int Low, int High) {
        int N = 0;
        for (int Y = 0; Y < F.Height; ++Y)
            for (int X = 0; X < F.Width; ++X)
                if (const Rgb C = F.At(X, Y); C.R >= Low && C.R <= High) ++N;
        return N;
    }
};

TEST_F(FilmDustTest, LoadDustSpritesTakesTheFivePicturesScaledToTheScreen) {
    CreateEngine(Width, Height);
    std::vector<TkreResourceItem> Items = DustItems();
    // The name with a plain "e" is another entry and must not be taken for the first picture.
    Items.insert(Items.begin(), Item("Zazed1", SolidBmp(3, 3, 0x000000)));
    OpenArchive(Items);
    LoadDustSprites();
    for (int Index = 1; Index <= 5; ++Index) {
        SCOPED_TRACE(Index);
        const TkreSprite& Sprite = *DustSprites[Index];
        EXPECT_TRUE(Sprite.Success) << Sprite.ErrorText;
        EXPECT_TRUE(Sprite.Texture);
        EXPECT_EQ(Sprite.Width, Index < 5 ? 48 : 10);
        EXPECT_EQ(Sprite.Height, Index < 5 ? 48 : 600);
        EXPECT_EQ(Sprite.Scale, 160.0f / 800.0f);
        EXPECT_EQ(Sprite.RotationCenter,
                  D3DXVECTOR2(Sprite.Width * Sprite.Scale / 2, Sprite.Height * Sprite.Scale / 2));
        EXPECT_EQ(Sprite.Alpha, Index < 5 ? 255 : 150);
        EXPECT_EQ(Sprite.X, 0.0f);
        EXPECT_EQ(Sprite.Y, 0.0f);
    }
}

TEST_F(FilmDustTest, AMissingPictureLeavesThatSpriteEmpty) {
    CreateEngine(Width, Height);
    std::vector<TkreResourceItem> Items = DustItems();
    Items.erase(Items.begin() + 2); // the third
    OpenArchive(Items);
    LoadDustSprites();
    EXPECT_FALSE(DustSprites[3]->Texture);
    EXPECT_EQ(DustSprites[3]->ErrorText, "Sprite load texture from file error.");
    EXPECT_TRUE(DustSprites[4]->Texture);
    EXPECT_EQ(DustSprites[5]->Alpha, 150);
}

TEST_F(FilmDustTest, SpecksFollowTheirIntervalAndTheScratchEverySixteenMs) {
    LoadDust();
    struct Step {
        std::uint32_t Delta; // ms since the previous frame
        bool Speck;          // a speck is on screen
        bool ScratchMoves;   // the scratch was moved in this frame
    };
    // GameTime:   0      16      31     32     1000   2000   2001   2025   2026   2040
    const Step Steps[] = {{0, false, false},  {16, false, true},   {15, false, false}, {1, false, true},
                          {968, false, true}, {1000, false, true}, {1, true, false},   {24, true, true},
                          {1, false, false},  {14, false, false}};
    for (const Step& S : Steps) {
        const std::uint32_t ScratchBefore = ScratchTime;
        const Frame F = FrameAfter(S.Delta);
        SCOPED_TRACE(Engine->GameTime);
        EXPECT_EQ(ShowsSpeck(F), S.Speck);
        EXPECT_TRUE(ShowsScratch(F)); // every frame
        EXPECT_EQ(ScratchTime != ScratchBefore, S.ScratchMoves);
    }
    EXPECT_EQ(DustTime, 2001u);
    EXPECT_GE(DustInterval, 1000u);
    EXPECT_LT(DustInterval, 2000u);
}

// The draws of the generator, in the stated order, followed step by step with the reference.
TEST_F(FilmDustTest, TheGeneratorIsDrawnInTheStatedOrder) {
    LoadDust();
    TReferenceRandom Random;
    std::uint32_t ExpectedInterval = 2000, ExpectedDustTime = 0, ExpectedScratchTime = 0, ExpectedIndex = 0;
    float SpeckX[5] = {}, SpeckY[5] = {}, SpeckRotation[5] = {}, ScratchX = 0;
    // Long gaps so that several specks come and go, short ones so the scratch waits.
    const std::uint32_t Deltas[] = {0, 10, 6, 2000, 1, 12, 700, 999, 1500, 3, 30, 2500, 16, 16, 4000};
    for (const std::uint32_t Delta : Deltas) {
        FrameAfter(Delta);
        const std::uint32_t Now = Engine->GameTime;
        SCOPED_TRACE(Now);
        if (Now - ExpectedDustTime > ExpectedInterval) {
            ExpectedInterval = static_cast<std::uint32_t>(Random.Next(1000)) + 1000;
            ExpectedDustTime = Now;
            ExpectedIndex = static_cast<std::uint32_t>(Random.Next(4)) + 1;
            SpeckX[ExpectedIndex] = static_cast<float>(Random.Next(Width - 80));
            SpeckY[ExpectedIndex] = static_cast<float>(Random.Next(Height - 80));
            SpeckRotation[ExpectedIndex] = static_cast<float>(Random.Next(180)) * (3.1415927f / 180.0f);
        }
        if (Now - ExpectedScratchTime > 15) {
            ScratchX = static_cast<float>(Random.Next(Width));
            ExpectedScratchTime = Now;
        }
        ASSERT_EQ(RandomSeed, Random.Seed);
        EXPECT_EQ(DustInterval, ExpectedInterval);
        EXPECT_EQ(DustTime, ExpectedDustTime);
        EXPECT_EQ(DustIndex, ExpectedIndex);
        EXPECT_EQ(ScratchTime, ExpectedScratchTime);
        EXPECT_EQ(DustSprites[5]->X, ScratchX);
        if (ExpectedIndex > 0) {
            const TkreSprite& Speck = *DustSprites[ExpectedIndex];
            EXPECT_EQ(Speck.X, SpeckX[ExpectedIndex]);
            EXPECT_EQ(Speck.Y, SpeckY[ExpectedIndex]);
            EXPECT_FLOAT_EQ(Speck.Rotation, SpeckRotation[ExpectedIndex]);
        }
    }
    EXPECT_NE(RandomSeed, 0u);
}

} // namespace
