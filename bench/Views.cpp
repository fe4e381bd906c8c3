/*
 * Maps a frame's part and timeline step to the view it drew, and each view to a label and a start
 * time in show ms; both tables are indexed by the enum's value, giving "?" or 0 outside it.
 */
#include "Views.h"

namespace bench {

View ViewOf(std::int32_t Part, std::uint32_t Step) {
    if (Part == 2 || Step == 0) return View::Corridor;
    // The upper bounds are tested in order, so step 15 fails the first three and gets Poles.
    if (Step <= 2) return View::Title;
    if (Step <= 8) return View::Mushrooms;
    if (Step <= 14) return View::Flower;
    if (Step <= 20) return View::Poles;
    if (Step <= 34) return View::PolesShadows;
    return View::Crow;
}

const char* ViewName(View Which) {
    static constexpr const char* Names[ViewCount] = {
        "title", "mushrooms", "flower", "poles", "poles with shadows", "crow", "corridor"};
    const int index = static_cast<int>(Which);
    return index >= 0 && index < ViewCount ? Names[index] : "?";
}

std::uint32_t ViewStartMs(View Which) {
    // As --trace writes the steps' beginnings: steps 1, 3, 9, 15, 21 and 90, and part two.
    static constexpr std::uint32_t StartMs[ViewCount] = {0, 20200, 40000, 60000, 79900, 112300, 122100};
    const int index = static_cast<int>(Which);
    return index >= 0 && index < ViewCount ? StartMs[index] : 0;
}

} // namespace bench
