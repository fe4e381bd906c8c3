// The texture table: its names and order, the resolution rule, LoadTexture's outcomes and
// LoadTextures and FreeShared over an archive built in memory.
#include "ShowDeviceFixture.h"

#include "production/qmSetup.h"
#include "tests/sprite/SpriteTestSupport.h"

#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

using spritetest::EncodeBmp;
using spritetest::SolidBmp;

namespace {

// Every global of the table with the name it loads at high resolution, in load order, written
// out here independently of the loader.
std::vector<std::pair<TTexture*, std::string>> TableInOrder() {
    // The first 14 are scene textures. With the 26 crows they make the 40 names that do not change
    // with resolution, as NamesInLoadOrder checks.
    std::vector<std::pair<TTexture*, std::string>> Table = {{&TexMushroom, "Mushroom"},
                                                            {&TexFlower, "Flower"},
                                                            {&TexHouseWall, "HouseWall"},
                                                            {&TexHouseRoof, "HouseRoof"},
                                                            {&TexTree[1], "Tree1"},
                                                            {&TexTree[2], "Tree2"},
                                                            {&TexTree[3], "Tree3"},
                                                            {&TexWood, "Wood"},
                                                            {&TexStone, "Stone"},
                                                            {&TexLeaf, "Leaf"},
                                                            {&TexBladeOfGrass, "BladeOfGrass"},
                                                            {&TexWoodRings, "WoodRings"},
                                                            {&TexBark, "Bark"},
                                                            {&TexPlant, "Plant"}};
    // TexCrow is indexed from 1 to 26, so the loop starts at 1. These fill table positions 14 to
    // 39.
    for (int Index = 1; Index <= 26; ++Index) {
        char Name[8];
        // "%02d" pads to two digits: 9 gives "Crow09" and 26 gives "Crow26", six characters plus
        // the terminator, inside the 8 bytes.
        std::snprintf(Name, sizeof Name, "Crow%02d", Index);
        Table.push_back({&TexCrow[Index], Name});
    }
    // These nine fill positions 40 to 48. They are the only ones whose low-resolution name takes
    // "_256".
    for (auto [Texture, Name] : std::vector<std::pair<TTexture*, std::string>>{{&TexGround1, "Ground1"},
                                                                               {&TexGround2, "Ground2"},
                                                                               {&TexGround3, "Ground3"},
                                                                               {&TexWall, "Wall"},
                                                                               {&TexTitle, "Title"},
                                                                               {&TexCode, "Code"},
                                                                               {&TexIdea, "Idea"},
                                                                               {&TexMusic, "Music"},
                                                                               {&TexSigil07, "Sigil07"}})
        Table.push_back({Texture, Name});
    return Table;
}

// Width of the top level. The tests give each entry its own width, so this tells which entry a
// global was loaded from.
UINT TextureWidth(const TTexture& Texture) {
    D3DSURFACE_DESC Desc{};
    Texture->GetLevelDesc(0, &Desc);
    return Desc.Width;
}

// Adds nothing to ShowDeviceFixture. The tests below use its CreateEngine, Item, OpenArchive,
// Device and Engine.
class TextureTableTest : public ShowDeviceFixture {};

TEST(TextureTable, NamesInLoadOrder) {
    const auto High = TextureNames(true);
    const auto Low = TextureNames(false);
    const auto Expected = TableInOrder();
    // 14 scene textures + 26 crows + 9 others = 49.
    ASSERT_EQ(Expected.size(), 49u);
    for (std::size_t Index = 0; Index < 49; ++Index) {
        SCOPED_TRACE(Index);
        EXPECT_EQ(High[Index], Expected[Index].second);
        // Index 40 is "Ground1" at high resolution and "Ground1_256" at low.
        EXPECT_EQ(Low[Index], Index < 40 ? Expected[Index].second : Expected[Index].second + "_256");
    }
    // Crow names always end in two digits.
    EXPECT_EQ(High[14 + 8], "Crow09");
    EXPECT_EQ(High[14 + 9], "Crow10");
}

TEST(TextureTable, HighResolutionNeeds512BothWaysAndTheChoice) {
    struct Case {
        DWORD MaxWidth, MaxHeight;
        bool HiRes, High;
    };
    // High only when both limits reach 512 and high resolution was chosen. For example, 511x512
    // with HiRes gives low, and 512x512 without HiRes gives low.
    for (const Case& C :
         {Case{512, 512, true, true}, Case{4096, 8192, true, true}, Case{511, 512, true, false},
          Case{512, 511, true, false}, Case{512, 512, false, false}, Case{256, 256, false, false}}) {
        SCOPED_TRACE(std::to_string(C.MaxWidth) + "x" + std::to_string(C.MaxHeight) +
                     (C.HiRes ? " hi" : " lo"));
        EXPECT_EQ(UseHighResolution(C.MaxWidth, C.MaxHeight, C.HiRes), C.High);
    }
}

TEST(TextureTable, IndexesStartAtOne) {
    // Bounds are inclusive, and an index outside them throws instead of reading past the array.
    EXPECT_EQ(TexTree.Low(), 1u);
    EXPECT_EQ(TexTree.High(), 3u);
    EXPECT_EQ(TexCrow.High(), 26u);
    EXPECT_EQ(&TexCrow[1], &*TexCrow.begin());
    EXPECT_THROW(TexCrow[0], std::out_of_range);
    EXPECT_THROW(TexTree[4], std::out_of_range);
}

// Every name of both resolutions gets a picture of its own width, so the width of each loaded
// texture tells which entry it came from.
TEST_F(TextureTableTest, LoadTexturesFillsEveryGlobalFromItsOwnEntry) {
    CreateEngine(64, 64);
    std::map<std::string, UINT> Widths;
    std::vector<TkreResourceItem> Items;
    // Widths start at 2 and rise by one per distinct name. The 40 names shared by both resolutions
    // get one entry each, and the second pass adds only the "_256" names.
    UINT Width = 2;
    for (bool High : {true, false})
        for (const std::string& Name : TextureNames(High))
            if (!Widths.count(Name)) {
                Widths[Name] = Width;
                Items.push_back(Item(Name, SolidBmp(static_cast<int>(Width), 2, 0x336699), Width % 2 == 0));
                ++Width;
            }
    // 40 shared + 9 plain + 9 "_256" = 58.
    ASSERT_EQ(Items.size(), 58u);
    OpenArchive(Items);

    // The device's limits and the viewer's choice, and whether the plain names are loaded.
    struct Case {
        DWORD MaxWidth, MaxHeight;
        bool HiRes, High;
    };
    for (const Case& C :
         {Case{512, 512, true, true}, Case{512, 512, false, false}, Case{511, 512, true, false},
          Case{512, 511, true, false}, Case{8192, 8192, true, true}}) {
        SCOPED_TRACE(std::to_string(C.MaxWidth) + "x" + std::to_string(C.MaxHeight) +
                     (C.HiRes ? " hi" : " lo"));
        // Limits and choice are set before LoadTextures because it reads them to decide the names.
        // For example, 512x511 with HiRes loads "Ground1_256".
        Engine->D3D->Caps.MaxTextureWidth = C.MaxWidth;
        Engine->D3D->Caps.MaxTextureHeight = C.MaxHeight;
        HiResTextures = C.HiRes;
        const bool HiRes = C.High;
        LoadTextures();
        EXPECT_TRUE(Engine->D3D->Success) << Engine->D3D->ErrorText;
        const auto Table = TableInOrder();
        for (std::size_t Index = 0; Index < Table.size(); ++Index) {
            const auto& [Texture, Name] = Table[Index];
            // For 8192x8192 hi, index 40 expects Widths["Ground1"]. For 512x512 lo, it expects
            // Widths["Ground1_256"], a different width.
            const std::string Loaded = (Index < 40 || HiRes) ? Name : Name + "_256";
            SCOPED_TRACE(Loaded);
            ASSERT_TRUE(*Texture);
            EXPECT_EQ(TextureWidth(*Texture), Widths[Loaded]);
        }
        // Every global must be empty before the next case; otherwise a texture left from the
        // previous round could pass the ASSERT_TRUE above.
        FreeShared();
        for (const auto& [Texture, Name] : Table)
            EXPECT_FALSE(*Texture) << Name;
    }
}

TEST_F(TextureTableTest, ColourKeysOfTheFlowerAndTheCrows) {
    CreateEngine(64, 64);
    // Red, white and blue texels in every picture.
    const auto Picture = EncodeBmp(3, 1, {0xFF0000, 0xFFFFFF, 0x0000FF});
    std::vector<TkreResourceItem> Items;
    for (const std::string& Name : TextureNames(true))
        Items.push_back(Item(Name, Picture));
    OpenArchive(Items);
    LoadTextures();

    // Copies the first three texels of the top level. If LockRect fails, the row stays zeros and
    // the comparisons fail.
    auto Texels = [](const TTexture& Texture) {
        D3DLOCKED_RECT Locked{};
        std::vector<std::uint32_t> Row(3);
        if (SUCCEEDED(Texture->LockRect(0, &Locked, nullptr, D3DLOCK_READONLY))) {
            std::memcpy(Row.data(), Locked.pBits, 3 * sizeof(std::uint32_t));
            Texture->UnlockRect(0);
        }
        return Row;
    };
    // The textures come back as ARGB with alpha in the top byte. In Flower the red texel is keyed
    // out to 0, and in the crows the white one is.
    EXPECT_EQ(Texels(TexFlower), (std::vector<std::uint32_t>{0x00000000, 0xFFFFFFFF, 0xFF0000FF}));
    EXPECT_EQ(Texels(TexCrow[1]), (std::vector<std::uint32_t>{0xFFFF0000, 0x00000000, 0xFF0000FF}));
    EXPECT_EQ(Texels(TexCrow[26]), (std::vector<std::uint32_t>{0xFFFF0000, 0x00000000, 0xFF0000FF}));
    // No key: every texel opaque.
    for (std::uint32_t Texel : Texels(TexMushroom))
        EXPECT_EQ(Texel >> 24, 0xFFu);
}

TEST_F(TextureTableTest, LoadTextureOutcomes) {
    CreateEngine(64, 64);
    // A 4x4 picture, an 8x4 one with Item's flag set, and five bytes that begin like a bitmap but
    // end there.
    OpenArchive({Item("Good", SolidBmp(4, 4, 0x102030)), Item("Other", SolidBmp(8, 4, 0x102030), true),
                 Item("Broken", {'B', 'M', 1, 2, 3})});
    DWORD Filter = 0;

    // Success: the sampler of the stage filters linearly.
    TTexture Texture;
    // The third argument is the sampler stage whose filters are set: stage 1 here, stage 2 for
    // "Broken" below.
    LoadTexture("Good", Texture, 1, 0);
    ASSERT_TRUE(Texture);
    Device()->GetSamplerState(1, D3DSAMP_MINFILTER, &Filter);
    EXPECT_EQ(Filter, DWORD(D3DTEXF_LINEAR));
    Device()->GetSamplerState(1, D3DSAMP_MAGFILTER, &Filter);
    EXPECT_EQ(Filter, DWORD(D3DTEXF_LINEAR));
    EXPECT_TRUE(Engine->D3D->Success);

    // A missing entry keeps what the global held, and says nothing.
    IDirect3DTexture9* Before = Texture.Get();
    // "Missing" is not in the archive, so the global is untouched and Success stays true.
    LoadTexture("Missing", Texture, 0, 0);
    EXPECT_EQ(Texture.Get(), Before);
    EXPECT_TRUE(Engine->D3D->Success);

    // Loading again releases the first texture.
    TTexture First = Texture;
    // "other" finds the entry "Other", so lookup ignores case. Its width of 8 below confirms which
    // entry it was.
    LoadTexture("other", Texture, 0, 0xFFFFFFFF);
    ASSERT_TRUE(Texture);
    EXPECT_NE(Texture.Get(), First.Get());
    // AddRef followed by a Release returning 1 shows First holds the only reference left, so
    // LoadTexture released its own.
    First->AddRef();
    EXPECT_EQ(First->Release(), 1u);
    EXPECT_EQ(TextureWidth(Texture), 8u);

    // A picture D3DX cannot read: the global is emptied and the device layer records the name.
    LoadTexture("Broken", Texture, 2, 0);
    EXPECT_FALSE(Texture);
    EXPECT_FALSE(Engine->D3D->Success);
    EXPECT_EQ(Engine->D3D->ErrorText, "Error during load texture Broken");
    Device()->GetSamplerState(2, D3DSAMP_MINFILTER, &Filter);
    // Stage 2 keeps the Direct3D 9 default of point filtering, so a failed load sets no sampler
    // state.
    EXPECT_EQ(Filter, DWORD(D3DTEXF_POINT));
}

TEST_F(TextureTableTest, AFailedPictureDoesNotStopTheOthers) {
    CreateEngine(64, 64);
    std::vector<TkreResourceItem> Items;
    // Only the low-resolution names are stored, and "Leaf" gets four bytes no decoder reads.
    for (const std::string& Name : TextureNames(false))
        Items.push_back(Item(Name, Name == "Leaf" ? std::vector<std::uint8_t>{0xFF, 0xD8, 0xFF, 0}
                                                  : SolidBmp(2, 2, 0x808080)));
    OpenArchive(Items); // the low-resolution names only
    HiResTextures = true;
    LoadTextures();
    // After the whole table has loaded, ErrorText still names Leaf. Later successes and missing
    // entries leave it as it was.
    EXPECT_EQ(Engine->D3D->ErrorText, "Error during load texture Leaf");
    EXPECT_FALSE(TexLeaf);
    // These come after Leaf in the load order, so one failure does not end the loop.
    EXPECT_TRUE(TexBladeOfGrass);
    EXPECT_TRUE(TexCrow[26]);
    // The device takes large textures and high resolution was chosen: the plain names are
    // asked for, and are missing here.
    EXPECT_FALSE(TexGround1);
    EXPECT_FALSE(TexSigil07);
}

} // namespace
