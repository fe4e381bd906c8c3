/*
 * Fills each queue in 4096-frame steps until it is full or a fill yields nothing.
 */
#include "bass/Feeder.h"

namespace bass {

namespace {
constexpr std::size_t FillFrames = 4096;
} // namespace

void FillQueues(Mixer& mixer) {
    for (const auto& queue : mixer.Queues())
        while (!queue->Full() && queue->Fill(FillFrames) > 0) {
        }
}

} // namespace bass
