// What the archive reader gives for named entries, printed so that the native build and the web
// build (whose inflate is the page's bridge, platform/zlib/web) can be compared:
//
//   resource_probe ARCHIVE NAME...   per name, given as the hex digits of its bytes (names need
//                                    not be text: "Zaz\xF6d1"), "entry NAME SIZE HASH" for a
//                                    lookup that found it, "entry NAME failed: ERRORTEXT" for one
//                                    that returned False, "entry NAME raised: TEXT" for a corrupt
//                                    stream
//
// The hash is FNV-1a over the entry's data.
#include "resource/kreResource.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

unsigned long long Fnv1a(const std::vector<std::uint8_t>& bytes) {
    unsigned long long value = 1469598103934665603ull;
    for (const std::uint8_t byte : bytes) {
        value ^= byte;
        value *= 1099511628211ull;
    }
    return value;
}

std::string FromHex(const std::string& hex) {
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs("usage: resource_probe ARCHIVE NAME...\n", stderr);
        return 2;
    }
    try {
        TkreResource resource;
        if (!resource.Open(argv[1])) {
            std::printf("open failed: %s\n", resource.ErrorText.c_str());
            return 1;
        }
        TkreResourceEntry entry;
        for (int i = 2; i < argc; ++i) {
            try {
                if (resource.ReadByName(FromHex(argv[i]), entry))
                    std::printf("entry %s %zu %016llx\n", argv[i], entry.Data.size(), Fnv1a(entry.Data));
                else
                    std::printf("entry %s failed: %s\n", argv[i], resource.ErrorText.c_str());
            } catch (const TkreInflateError& error) {
                std::printf("entry %s raised: %s\n", argv[i], error.what());
            }
        }
    } catch (const TkreFileError& error) {
        std::printf("open raised: %s\n", error.what());
        return 1;
    }
    return 0;
}
