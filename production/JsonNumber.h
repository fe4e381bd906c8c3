// Numbers of the scene dump in their shortest exact form: the fewest significant digits that
// read back as the same float (or double), the nearest such digits to the value, written plain
// or with an exponent, whichever is shorter (plain on a tie). This is what std::to_chars writes
// without a format; it is done here by printf and a read-back, which every C++ library has.
#pragma once

#include <string>

std::string ShortestNumberText(double Value);
std::string ShortestNumberText(float Value);
