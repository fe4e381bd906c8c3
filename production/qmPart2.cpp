#include "production/qmPart2.h"

void FreePartTwo() {}
