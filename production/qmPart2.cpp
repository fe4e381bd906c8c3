/*
 * Part two's four entry points, each with an empty body.
 */
#include "production/qmPart2.h"

void BuildPartTwo() {}
void PartTwoUpdate(std::uint32_t) {}
void PartTwoRender(std::uint32_t) {}
void FreePartTwo() {}
