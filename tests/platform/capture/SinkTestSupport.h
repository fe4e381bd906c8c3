// Pictures and sound the sink tests write, and a fresh folder for each test.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace sinktest {

inline std::filesystem::path Folder(const std::string& Name) {
    const auto folder =
        std::filesystem::temp_directory_path() / ("quen-capture-" + Name + "-" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

// A picture of one colour, RGBA rows.
inline std::vector<std::uint8_t> Flat(int Width, int Height, std::uint8_t R, std::uint8_t G, std::uint8_t B) {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(Width) * Height * 4);
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        pixels[i] = R;
        pixels[i + 1] = G;
        pixels[i + 2] = B;
        pixels[i + 3] = 0x5A; // the back buffer's alpha means nothing; it must not matter
    }
    return pixels;
}

// Stereo frames: a rising ramp on the left, a falling one on the right.
inline std::vector<std::int16_t> Ramp(std::size_t Frames, int Start = 0) {
    std::vector<std::int16_t> samples(Frames * 2);
    for (std::size_t i = 0; i < Frames; ++i) {
        samples[i * 2] = static_cast<std::int16_t>((Start + static_cast<int>(i)) * 7);
        samples[i * 2 + 1] = static_cast<std::int16_t>(-(Start + static_cast<int>(i)) * 5);
    }
    return samples;
}

// A file of an earlier run, to see that a capture leaves it alone or replaces it.
inline void WriteText(const std::filesystem::path& Path, const std::string& Text) {
    std::ofstream(Path, std::ios::binary) << Text;
}
inline std::string ReadText(const std::filesystem::path& Path) {
    std::ifstream in(Path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace sinktest
