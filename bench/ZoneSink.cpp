/*
 * Turns each frame the capture hands over into a FrameRecord of zone times, clock readings, view
 * and scale, and drops the pixels.
 */
#include "ZoneSink.h"

#include "production/DynamicResolution.h"
#include "production/qmGlobals_state.h"

#include <time.h>

namespace bench {

namespace {

std::int64_t Read(clockid_t Clock) {
    timespec t{};
    clock_gettime(Clock, &t);
    // Whole nanoseconds: 2 s and 5 ns give 2000000005.
    return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

} // namespace

std::int64_t MonotonicNs() {
    return Read(CLOCK_MONOTONIC);
}

void ZoneSink::WriteFrame(std::int64_t Index, int, int, const std::uint8_t*) {
    FrameRecord frame;
    frame.Index = Index;
    frame.Zones = profile::Take();
    frame.WallNs = MonotonicNs();
    frame.ProcessCpuNs = Read(CLOCK_PROCESS_CPUTIME_ID);
    frame.ThreadCpuNs = Read(CLOCK_THREAD_CPUTIME_ID);
    frame.Shown = ViewOf(ActivePart, Step);
    frame.Scale = InternalScale(); // the frame's scene was drawn at it
    // Tested before the push, so the hook runs at most once.
    if (Records.empty() && OnFirstFrame) OnFirstFrame();
    Records.push_back(frame);
}

} // namespace bench
