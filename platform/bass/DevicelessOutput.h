// The output without a device: plays exactly as many frames as the clock timeGetTime reads
// has advanced since it started, when asked (every library call asks first), and hands them
// to the sound sink. Nothing is queued, so what is mixed is what is heard, and the same clock
// readings always give the same positions, levels and samples. Without a sink, a long gap is
// passed over by seeking: the positions move on as if it had been played.
#pragma once

#include "bass/BassPlatform.h"
#include "bass/Mixer.h"
#include "bass/Output.h"

#include <vector>

namespace bass {

class DevicelessOutput final : public Output {
public:
    // `sink` is read at every pump, so it may be set or changed while the output runs.
    DevicelessOutput(Mixer& mixer, const platform::SoundSink& sink);

    bool Start() override;
    void Stop() override;
    bool Running() const override { return IsRunning; }
    std::uint64_t Heard() override { return Mixer_.Rendered(); }
    void Pump() override;

private:
    Mixer& Mixer_;
    const platform::SoundSink& Sink;
    bool IsRunning = false;
    std::uint32_t LastTime = 0;
    std::uint64_t ElapsedMs = 0; // clock time the output has been running
    std::uint64_t Played = 0;
    std::vector<std::int16_t> Buffer;
};

} // namespace bass
