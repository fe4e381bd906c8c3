// The decoder thread of the device output: keeps every channel's queue topped up to the
// playback buffer length, so the audio thread only mixes and never waits for a file.
#pragma once

#include "bass/Mixer.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace bass {

class Feeder {
public:
    explicit Feeder(Mixer& mixer);
    ~Feeder();
    Feeder(const Feeder&) = delete;
    Feeder& operator=(const Feeder&) = delete;

    // A channel was added or sought: fill it now rather than at the next round.
    void Wake();

private:
    void Run(std::stop_token stop);
    bool FillRound();

    Mixer& Mixer_;
    std::mutex WakeLock;
    std::condition_variable_any WakeSignal;
    bool Woken = false;
    std::jthread Thread; // last: started after everything it uses exists
};

} // namespace bass
