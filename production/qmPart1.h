// qmPart1: part one of the show, the outdoor scene.
#pragma once

#include <cstdint>

void PartOneUpdate(std::uint32_t ElapsedMs);
void PartOneRender(std::uint32_t ElapsedMs);
void FreePartOne();
