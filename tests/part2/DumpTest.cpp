// Part two in the scene dump: the corridor's objects by name, the tile table and the generator's
// state after InitTiles.
#include "Part2Fixture.h"

#include "engine/kreGlobals.h"
#include "production/SceneDump.h"

#include <string>

using namespace qmPart2;

using Part2Dump = Part2Fixture;

namespace {

// Each search resumes one character past the last match, so overlapping matches count too: "aa" is
// found 3 times in "aaaa".
int Occurrences(const std::string& Text, const std::string& Word) {
    int Count = 0;
    for (std::size_t At = Text.find(Word); At != std::string::npos; At = Text.find(Word, At + 1))
        ++Count;
    return Count;
}

} // namespace

TEST_F(Part2Dump, TheSceneDumpHoldsTheCorridorAndTheTiles) {
    ClearDumpNames();
    RandomSeed = 0;
    BuildPartTwo();
    // The lambda draws the tiles again from seed 0, so SeedAfterTiles is the generator state after
    // the tile draws alone, the value the dump must show right after "InitTiles":.
    const std::uint32_t SeedAfterTiles = [] {
        RandomSeed = 0;
        InitTiles();
        return RandomSeed;
    }();

    const std::string Text = SceneDump().Text();
    for (const char* Name : {"\"TileBlock\"", "\"TileTop\"", "\"FloorLeft\"", "\"FloorRight\"",
                             "\"WallLeft\"", "\"WallRight\"", "\"Tiles\"", "\"BirdText\"", "\"InitTiles\""})
        EXPECT_NE(Text.find(Name), std::string::npos) << Name;
    EXPECT_NE(Text.find("\"InitTiles\":" + std::to_string(SeedAfterTiles)), std::string::npos);
    EXPECT_NE(Text.find("\"BuildTile\""), std::string::npos);
    // The dump writes one "SpinPeriod" per tile, so its count must equal TileCount.
    EXPECT_EQ(Occurrences(Text, "\"SpinPeriod\""), TileCount);
}

TEST_F(Part2Dump, EachTileIsDumpedWithItsLayout) {
    TJson Root = TJson::Object();
    DumpPartTwo(Root);
    const std::string Text = Root.Text();
    const TTile& First = Tiles[0];
    // The JSON text of a number may end in newlines; they are trimmed so the value can be matched
    // directly after "Lift": in the dump.
    std::string FirstTile = TJson(First.Lift).Text();
    while (!FirstTile.empty() && FirstTile.back() == '\n') FirstTile.pop_back();
    // On failure the first 300 characters of the dump are printed.
    EXPECT_NE(Text.find("\"Lift\":" + FirstTile), std::string::npos) << Text.substr(0, 300);
    EXPECT_EQ(Occurrences(Text, "\"Base\""), TileCount);
    EXPECT_EQ(Occurrences(Text, "\"State\""), TileCount);
}
