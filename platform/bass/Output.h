// Where the mix goes: a sound device, or nowhere but the sound sink, paced by the clock.
#pragma once

#include <cstdint>

namespace bass {

class Output {
public:
    virtual ~Output() = default;
    virtual bool Start() = 0;
    virtual void Stop() = 0;
    virtual bool Running() const = 0;
    // The output frame being heard at this moment (every frame before it has been heard).
    virtual std::uint64_t Heard() = 0;
    // Brings the output up to the present moment where it is not driven by a device.
    virtual void Pump() {}
};

} // namespace bass
