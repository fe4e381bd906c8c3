#include "bass/DevicelessOutput.h"

#include "win32/win32.h"

#include <algorithm>

namespace bass {

namespace {
constexpr std::size_t PumpBlock = 4096;
// Without a sound sink, a gap longer than this (ms) is passed over, all but its end: the last
// moments are played, for the level to measure.
constexpr std::uint64_t SkipAfterMs = 1000;
constexpr std::uint64_t PlayedEndMs = 100;
} // namespace

DevicelessOutput::DevicelessOutput(Mixer& mixer, const platform::SoundSink& sink)
    : Mixer_(mixer), Sink(sink), Buffer(PumpBlock * 2) {}

bool DevicelessOutput::Start() {
    if (!IsRunning) {
        LastTime = timeGetTime();
        IsRunning = true;
    }
    return true;
}

void DevicelessOutput::Stop() {
    Pump();
    IsRunning = false;
}

void DevicelessOutput::Pump() {
    if (!IsRunning) return;
    const std::uint32_t now = timeGetTime();
    // Millisecond differences are taken modulo 2^32; one of more than 2^31 ms is a clock that
    // was set back (a test restarting the virtual clock), not 25 days of sound to catch up.
    const std::uint32_t delta = now - LastTime;
    LastTime = now;
    if (delta < 0x80000000u) ElapsedMs += delta;
    const std::uint64_t target = ElapsedMs * Mixer_.OutputRate() / 1000;
    // Nobody hears this output but the sink. Without one, a long gap between calls (a stopped
    // process, a window minimised for minutes) costs a seek, not the decoding of all of it.
    if (!Sink && target - Played > SkipAfterMs * Mixer_.OutputRate() / 1000) {
        const std::uint64_t skipped = target - Played - PlayedEndMs * Mixer_.OutputRate() / 1000;
        Mixer_.Skip(skipped);
        Played += skipped;
    }
    while (Played < target) {
        const std::size_t frames =
            static_cast<std::size_t>(std::min<std::uint64_t>(target - Played, PumpBlock));
        Mixer_.Render(Buffer.data(), frames);
        Played += frames;
        if (Sink) Sink(Buffer.data(), frames);
    }
}

} // namespace bass
