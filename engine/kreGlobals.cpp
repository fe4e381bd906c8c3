#include "engine/kreGlobals.h"

#include <utility>

namespace {

std::vector<std::string>& SwitchParameters() {
    static std::vector<std::string> parameters;
    return parameters;
}

char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

} // namespace

std::uint32_t RandomSeed = 0;

void SetSwitchParameters(std::vector<std::string> Parameters) { SwitchParameters() = std::move(Parameters); }

bool HasSwitch(const std::string& Name) {
    const std::size_t n = Name.size();
    for (const std::string& parameter : SwitchParameters()) {
        const std::string head = parameter.substr(0, n);
        if (head.size() != n) continue; // a shorter parameter can never equal the name
        bool equal = true;
        for (std::size_t i = 0; i < n && equal; ++i) equal = UpperAscii(head[i]) == UpperAscii(Name[i]);
        if (equal) return true;
    }
    return false;
}

std::int32_t RandomInt(std::int32_t Range) {
    RandomSeed = RandomSeed * 134775813u + 1u;
    // Range is taken as the unsigned 32-bit pattern of the argument, as the generator did.
    const std::uint64_t product = std::uint64_t{RandomSeed} * std::uint64_t{static_cast<std::uint32_t>(Range)};
    return static_cast<std::int32_t>(product >> 32);
}
