// The decoder of the web page's device output. A page has no threads of its own to spare, so
// the channels are decoded on the calling thread: when a channel is added, played or sought
// (Wake), and by the output itself before each block it mixes. This header stands in for the
// native one (a decoder thread), which the web build finds after this folder.
#pragma once

#include "bass/Mixer.h"

namespace bass {

// Tops every channel's queue up to its playback buffer length.
void FillQueues(Mixer& mixer);

class Feeder {
public:
    explicit Feeder(Mixer& mixer) : Mixer_(mixer) {}
    Feeder(const Feeder&) = delete;
    Feeder& operator=(const Feeder&) = delete;

    void Wake() { FillQueues(Mixer_); }

private:
    Mixer& Mixer_;
};

} // namespace bass
