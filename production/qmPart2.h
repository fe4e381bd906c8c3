// qmPart2: part two of the show, the corridor, and the end of the show.
#pragma once

#include <cstdint>

// Builds the corridor, its tiles and the 3D word; called once while loading, after part one.
void BuildPartTwo();

// The engine callbacks part one hands over to when its own timeline ends; the elapsed-time
// argument is not used, both read the engine's GameTime.
void PartTwoUpdate(std::uint32_t ElapsedMs);
void PartTwoRender(std::uint32_t ElapsedMs);

// Frees part two's objects at shutdown; safe when nothing was built.
void FreePartTwo();
