// The output to the default sound device through SDL2 audio: the device's audio thread asks
// for each chunk, which is mixed on the spot from what the decoder thread has decoded ahead.
// The chunk just handed over is still queued in the device while it plays; the frame being
// heard is estimated from the time since the device asked for it, so positions follow the
// speaker and not the mixer.
#pragma once

#include "bass/Mixer.h"
#include "bass/Output.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

namespace bass {

class DeviceOutput final : public Output {
public:
    // Microseconds of a monotonic clock; tests pass their own.
    using Clock = std::function<std::int64_t()>;
    static std::int64_t SteadyMicroseconds();

    explicit DeviceOutput(Mixer& mixer, Clock clock = SteadyMicroseconds);
    ~DeviceOutput() override;
    DeviceOutput(const DeviceOutput&) = delete;
    DeviceOutput& operator=(const DeviceOutput&) = delete;

    // Opens the default device for 16-bit stereo at the mixer's rate, paused. Fails when there
    // is no real device (SDL's dummy and disk drivers are no device).
    bool Open();

    bool Start() override;
    void Stop() override;
    bool Running() const override { return State.load() != Playback::Silent; }
    std::uint64_t Heard() override;

    // The audio callback's work: fills `bytes` of interleaved 16-bit stereo.
    void Fill(std::uint8_t* stream, int bytes);

private:
    enum class Playback { Playing, FadingOut, Silent };

    Mixer& Mixer_;
    Clock Now;
    std::uint32_t Device = 0; // SDL's device id
    bool AudioStarted = false;

    std::atomic<Playback> State{Playback::Silent};

    // What the device has been handed and when; read by Heard from the main thread.
    std::mutex Bookkeeping;
    std::condition_variable FadedOut;
    std::uint64_t HandedOut = 0;
    std::uint64_t LastChunk = 0;
    std::int64_t LastChunkTime = 0;
};

} // namespace bass
