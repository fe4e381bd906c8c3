// The program's own loading builds part one, then part two: its scene dump records the random
// generator's state after the last builder of part one and after part two's tiles. Part one
// draws 14 × 14 + 30 + 29 × 29 + 1 + 30 × 3 = 1158 numbers (its terrains, plants and trees),
// the tiles four each.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

std::uint32_t Advance(std::uint32_t Seed, std::uint32_t Draws) {
    for (std::uint32_t i = 0; i < Draws; ++i)
        Seed = Seed * 134775813u + 1u;
    return Seed;
}

// The number recorded for Builder in the dump's "RandomSeed" member.
std::string RecordedSeed(const std::string& Dump, const std::string& Builder) {
    const std::size_t Member = Dump.find("\"RandomSeed\":");
    const std::string Key = "\"" + Builder + "\":";
    const std::size_t At = Member == std::string::npos ? Member : Dump.find(Key, Member);
    if (At == std::string::npos) return "(none)";
    std::size_t From = At + Key.size();
    while (From < Dump.size() && Dump[From] == ' ')
        ++From;
    return Dump.substr(From, Dump.find_first_not_of("0123456789", From) - From);
}

TEST(Part2LoadOrder, PartTwosTilesContinueTheGeneratorWherePartOneLeftIt) {
    const fs::path Dump =
        fs::temp_directory_path() / ("quenmere-load-order-" + std::to_string(getpid()) + ".json");
    const std::string Command = std::string("'") + QUEN_PROGRAM + "' --dump-scene '" + Dump.string() +
                                "' --data '" + QUEN_DATA + "' > /dev/null 2>&1";
    ASSERT_EQ(std::system(Command.c_str()), 0) << Command;
    std::stringstream Text;
    Text << std::ifstream(Dump).rdbuf();
    fs::remove(Dump);

    const std::uint32_t AfterPartOne = Advance(0, 1158);
    EXPECT_EQ(RecordedSeed(Text.str(), "BuildCrow"), std::to_string(AfterPartOne));
    EXPECT_EQ(RecordedSeed(Text.str(), "InitTiles"), std::to_string(Advance(AfterPartOne, 480 * 4)));
}

} // namespace
