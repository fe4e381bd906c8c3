// Two runs of the generator give the same files: the build's data folder is compared with a
// fresh run into a temporary folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

std::vector<char> Bytes(const std::filesystem::path& Path) {
    std::ifstream in(Path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(AssetRepeatTest, ASecondRunWritesTheSameBytes) {
    const std::filesystem::path fresh = std::filesystem::temp_directory_path() / ("assetgen-repeat-" + std::to_string(::getpid()));
    std::filesystem::create_directories(fresh);
    const std::string command = std::string("\"") + ASSETGEN_PROGRAM + "\" \"" + fresh.string() + "\" >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    for (const char* name : {"Quenmere.krr", "Quenmere.ogg", "logo.jpg", "contact-sheet.png", "music.png"}) {
        const std::vector<char> built = Bytes(std::filesystem::path(QUEN_ASSET_DIR) / name);
        EXPECT_FALSE(built.empty()) << name;
        EXPECT_TRUE(built == Bytes(fresh / name)) << name << " differs between runs";
    }
    std::filesystem::remove_all(fresh);
}

} // namespace
