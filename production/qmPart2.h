// qmPart2: part two of the show, the corridor, and the end of the show.
#pragma once

#include <cstdint>

void FreePartTwo();
