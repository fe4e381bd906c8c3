// kreGlobals: the command-line switch test and the program's one random generator.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The parameters HasSwitch looks at (the program path, index 0, is never looked at). The
// program entry sets them once from the command line, leaving out long options and their
// values, so that "--trace showfps.log" turns no switch on.
void SetSwitchParameters(std::vector<std::string> Parameters);

// True if a parameter begins with Name, comparing ASCII letters without regard to case.
bool HasSwitch(const std::string& Name);

// The generator's state: 0 at program start and never seeded, so every run looks the same.
extern std::uint32_t RandomSeed;

// A number in 0 .. Range - 1 (0 when Range is 0 or 1), the high half of the 64-bit product of
// the advanced state and Range.
std::int32_t RandomInt(std::int32_t Range);
