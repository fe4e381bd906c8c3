#include "bass/Feeder.h"

#include <chrono>

namespace bass {

namespace {
constexpr std::size_t FillFrames = 4096;
// How often a full set of queues is looked at again; well under the shortest buffer (10 ms
// of the playback buffer setting is the documented minimum, the device takes ~23 ms chunks).
constexpr auto Idle = std::chrono::milliseconds(5);
} // namespace

Feeder::Feeder(Mixer& mixer) : Mixer_(mixer), Thread([this](std::stop_token stop) { Run(stop); }) {}

Feeder::~Feeder() {
    Thread.request_stop();
    // jthread joins here; the stop request wakes the wait below.
}

void Feeder::Wake() {
    {
        std::lock_guard lock(WakeLock);
        Woken = true;
    }
    WakeSignal.notify_one();
}

bool Feeder::FillRound() {
    bool busy = false;
    for (const auto& queue : Mixer_.Queues()) {
        if (queue->Full()) continue;
        queue->Fill(FillFrames);
        busy = true;
    }
    return busy;
}

void Feeder::Run(std::stop_token stop) {
    while (!stop.stop_requested()) {
        if (FillRound()) continue;
        std::unique_lock lock(WakeLock);
        WakeSignal.wait_for(lock, stop, Idle, [this] { return Woken; });
        Woken = false;
    }
}

} // namespace bass
