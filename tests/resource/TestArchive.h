// Archives for the tests: built in memory through the writer, written to a temporary file
// because the reader opens files by name.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

#include "resource/kreResourceWriter.h"

inline std::vector<std::uint8_t> BytesOf(std::string_view Text) {
    return {Text.begin(), Text.end()};
}

// Bytes that deflate hardly at all, the same on every run.
inline std::vector<std::uint8_t> NoiseBytes(std::size_t Count, std::uint32_t Seed = 1) {
    std::vector<std::uint8_t> Bytes(Count);
    for (auto& Byte : Bytes) {
        Seed = Seed * 1664525u + 1013904223u;
        Byte = static_cast<std::uint8_t>(Seed >> 24);
    }
    return Bytes;
}

// A file under the temporary folder, unique to this process, removed again by the destructor.
class TTempFile {
public:
    explicit TTempFile(const std::vector<std::uint8_t>& Bytes) : Path(UniquePath()) {
        std::ofstream(Path, std::ios::binary)
            .write(reinterpret_cast<const char*>(Bytes.data()), Bytes.size());
    }
    ~TTempFile() {
        std::error_code Ignored;
        std::filesystem::remove(Path, Ignored);
    }
    TTempFile(const TTempFile&) = delete;
    TTempFile& operator=(const TTempFile&) = delete;

    std::string Name() const { return Path.string(); }

    static std::filesystem::path UniquePath() {
        static std::atomic<int> Counter{0};
        return std::filesystem::temp_directory_path() /
               ("quen-resource-" + std::to_string(getpid()) + "-" + std::to_string(Counter++) + ".krr");
    }

private:
    std::filesystem::path Path;
};
