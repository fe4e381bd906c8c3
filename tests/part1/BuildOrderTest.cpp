// The order of building: the scene's random layout is the generator's draws in build order, so
// the generator's state after each builder of part one, and after part two's tiles, is fixed by
// how many numbers each builder draws. The counts come from what the builders make: a terrain
// draws one height per inner vertex, every plant one yaw, the trees one height and three numbers
// a spot, every tile four numbers; the others draw nothing.
#include "PartOneFixture.h"

#include "engine/kreGlobals.h"
#include "production/SceneDump.h"
#include "production/qmPart2.h"

#include <regex>
#include <string>
#include <utility>
#include <vector>

namespace {

using PartOneBuildOrder = PartOneFixture;

struct TBuilderDraws {
    const char* Builder;
    std::uint32_t Draws;
};

constexpr TBuilderDraws BuildOrder[] = {
    {"BuildMushrooms", 0}, {"BuildCloseGround", 14 * 14}, // 15 × 15 cells
    {"BuildClusters", 0},  {"BuildPlants", 30},
    {"BuildFlower", 0},    {"BuildStump", 0},
    {"BuildGrass", 0},     {"BuildWideGround", 29 * 29}, // 30 × 30 cells
    {"BuildPoles", 0},     {"BuildWires", 0},
    {"BuildHouse", 0},     {"BuildTrees", 1 + 30 * 3},
    {"BuildCrow", 0},      {"InitTiles", 480 * 4}, // part two, after all of part one
};

// The generator's state after Draws more numbers.
std::uint32_t Advance(std::uint32_t Seed, std::uint32_t Draws) {
    for (std::uint32_t i = 0; i < Draws; ++i)
        Seed = Seed * 134775813u + 1u;
    return Seed;
}

// The dump's "RandomSeed" member: builder and state, in the order recorded.
std::vector<std::pair<std::string, std::uint32_t>> RecordedSeeds(const std::string& Dump) {
    std::vector<std::pair<std::string, std::uint32_t>> Seeds;
    const std::size_t At = Dump.find("\"RandomSeed\":");
    if (At == std::string::npos) return Seeds;
    const std::string Member = Dump.substr(At, Dump.find('}', At) - At);
    const std::regex Entry("\"(\\w+)\":\\s*(\\d+)");
    for (auto It = std::sregex_iterator(Member.begin(), Member.end(), Entry); It != std::sregex_iterator();
         ++It)
        Seeds.emplace_back((*It)[1], static_cast<std::uint32_t>(std::stoul((*It)[2])));
    return Seeds;
}

TEST_F(PartOneBuildOrder, TheGeneratorsStateAfterEachBuilder) {
    // The fixture built part one from a generator at 0; part two follows as loading builds it.
    BuildPartTwo();
    const auto Seeds = RecordedSeeds(SceneDump().Text());
    FreePartTwo();

    ASSERT_EQ(Seeds.size(), std::size(BuildOrder));
    std::uint32_t Expected = 0;
    for (std::size_t i = 0; i < Seeds.size(); ++i) {
        SCOPED_TRACE(BuildOrder[i].Builder);
        Expected = Advance(Expected, BuildOrder[i].Draws);
        EXPECT_EQ(Seeds[i].first, BuildOrder[i].Builder);
        EXPECT_EQ(Seeds[i].second, Expected);
    }
    EXPECT_EQ(RandomSeed, Expected) << "nothing after the tiles draws";
}

} // namespace
