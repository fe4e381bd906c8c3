// Replays every stored input of one fuzz target: the seed corpus and the regression inputs (the
// damaged inputs of faults found and mended, one file each). Deterministic; the timed, mutating
// runs are scripts/fuzz. Each folder must hold inputs: an empty one would pass without testing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size);

namespace {

std::vector<std::filesystem::path> InputsIn(const std::filesystem::path& Folder) {
    std::vector<std::filesystem::path> Files;
    if (std::filesystem::is_directory(Folder))
        for (const auto& Item : std::filesystem::directory_iterator(Folder))
            if (Item.is_regular_file()) Files.push_back(Item.path());
    std::sort(Files.begin(), Files.end());
    return Files;
}

void Replay(const std::filesystem::path& Folder) {
    for (const auto& File : InputsIn(Folder)) {
        SCOPED_TRACE(File.string());
        std::ifstream Stream(File, std::ios::binary);
        const std::vector<std::uint8_t> Bytes{std::istreambuf_iterator<char>(Stream), {}};
        EXPECT_EQ(LLVMFuzzerTestOneInput(Bytes.data(), Bytes.size()), 0);
    }
}

const std::filesystem::path Inputs = QUEN_FUZZ_INPUTS;

TEST(FuzzReplay, Corpus) {
    ASSERT_FALSE(InputsIn(Inputs / "corpus" / QUEN_FUZZ_TARGET).empty()) << "no seed corpus";
    Replay(Inputs / "corpus" / QUEN_FUZZ_TARGET);
}

TEST(FuzzReplay, Regressions) {
    ASSERT_FALSE(InputsIn(Inputs / "regressions" / QUEN_FUZZ_TARGET).empty()) << "no regression inputs";
    Replay(Inputs / "regressions" / QUEN_FUZZ_TARGET);
}

} // namespace
