// qmGlobals: the timeline state both parts of the show use in turn.
#pragma once

#include <cstdint>

extern std::uint32_t Step;
extern std::uint32_t StepStart;
extern std::uint32_t PartStart;
extern std::int32_t ActivePart;
