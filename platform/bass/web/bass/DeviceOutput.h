// The output to the page's sound device through Web Audio. The mix is made on the calling
// thread, a block at a time, over a second ahead of the speaker, and each block is handed to the
// audio context as a buffer at the mixer's rate, scheduled to start exactly where the previous
// one ends (the browser converts to the device's rate). The frame being heard is the one the
// context's clock has reached less the output's latency, so positions follow the speaker and
// not the mixer. This header stands in for the native one (SDL2 audio).
#pragma once

#include "bass/Mixer.h"
#include "bass/Output.h"

#include <cstdint>
#include <deque>
#include <vector>

namespace bass {

class DeviceOutput final : public Output {
public:
    explicit DeviceOutput(Mixer& mixer);
    ~DeviceOutput() override;
    DeviceOutput(const DeviceOutput&) = delete;
    DeviceOutput& operator=(const DeviceOutput&) = delete;

    // Makes the page's audio context (once a page; the setup form's Run is the user gesture
    // that lets it play) and waits for it to run. Fails when the browser has no audio or does
    // not let the context start.
    bool Open();

    bool Start() override;
    void Stop() override;
    bool Running() const override { return Playing; }
    std::uint64_t Heard() override;
    // Mixes and schedules up to the look-ahead past the context's present moment.
    void Pump() override;

private:
    // Context seconds at which output frame `frame` plays.
    double TimeOf(std::uint64_t frame) const;

    Mixer& Mixer_;
    bool Opened = false;
    bool Playing = false;
    std::uint64_t Played = 0;      // frames mixed (and scheduled, unless silent)
    std::uint64_t HeardFrames = 0; // the last answer of Heard: it never goes back
    bool Quiet = true;             // the last block mixed was silence
    // Frame AnchorFrame plays at context time AnchorTime; set at Start and again whenever the
    // page fell so far behind that the next block could no longer start in time.
    std::uint64_t AnchorFrame = 0;
    double AnchorTime = 0;
    std::vector<std::int16_t> Block;
    // The blocks scheduled and not yet wholly heard (silent ones are not scheduled): a Start
    // after a Stop schedules them again from the frame last heard.
    struct Unheard {
        std::uint64_t First; // output frame of its first sample
        std::vector<std::int16_t> Samples;
    };
    std::deque<Unheard> Scheduled;
};

} // namespace bass
