#include "profile/Zones.h"

#include <time.h>

#include <algorithm>

namespace profile {

namespace detail {
bool On = false;
}

namespace {

// Deep enough for every nesting the show has (render → shadow → driver); deeper scopes are
// charged to the deepest kept zone.
constexpr int MaxDepth = 16;

ZoneTimes Totals{};
Zone Stack[MaxDepth];
int Depth = 0;
std::int64_t Since = 0; // when the innermost zone last started being charged

std::int64_t Now() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

void ChargeInnermost(std::int64_t At) {
    if (Depth > 0) Totals[static_cast<int>(Stack[std::min(Depth, MaxDepth) - 1])] += At - Since;
    Since = At;
}

} // namespace

const char* ZoneName(Zone Which) {
    static constexpr const char* Names[ZoneCount] = {"update", "render", "shadow", "state", "driver", "wait",
                                                    "archive", "textures", "models", "shader", "music"};
    const int index = static_cast<int>(Which);
    return index >= 0 && index < ZoneCount ? Names[index] : "?";
}

void SetEnabled(bool Enabled) {
    detail::On = Enabled;
    Totals = {};
    Depth = 0;
}

bool Enabled() {
    return detail::On;
}

ZoneTimes Take() {
    if (Depth > 0) ChargeInnermost(Now());
    const ZoneTimes taken = Totals;
    Totals = {};
    return taken;
}

namespace detail {

void Enter(Zone Which) {
    ChargeInnermost(Now());
    if (Depth < MaxDepth) Stack[Depth] = Which;
    ++Depth;
}

void Leave() {
    if (Depth == 0) return;
    ChargeInnermost(Now());
    --Depth;
}

} // namespace detail

} // namespace profile
