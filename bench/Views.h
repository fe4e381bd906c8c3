// The show's views for the benchmark: which picture a frame drew, from the running part and
// its timeline step as the frame's render callback saw them.
#pragma once

#include <cstdint>

namespace bench {

enum class View : int {
    Title,        // part one, steps 1 and 2
    Mushrooms,    // steps 3 to 8
    Flower,       // steps 9 to 14
    Poles,        // steps 15 to 20: the wires hang still
    PolesShadows, // steps 21 to 34: the wires vibrate, so their shadow volumes change every refill
    Crow,         // steps 90 and 91: the pole view with the crow, then the end credit
    Corridor,     // part two
    Count
};

constexpr int ViewCount = static_cast<int>(View::Count);

// Part and Step as the globals hold them after the frame's update. Step 0 in part one is the
// hand-over frame, which part two's renderer draws.
View ViewOf(std::int32_t Part, std::uint32_t Step);
const char* ViewName(View Which);
// The show time in ms the view's first step begins at, from black or with a cut.
std::uint32_t ViewStartMs(View Which);

} // namespace bench
