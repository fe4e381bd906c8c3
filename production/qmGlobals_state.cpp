#include "production/qmGlobals_state.h"

std::uint32_t Step = 0;
std::uint32_t StepStart = 0;
std::uint32_t PartStart = 0;
std::int32_t ActivePart = 0;
