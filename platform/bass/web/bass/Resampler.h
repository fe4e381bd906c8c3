// Rate conversion of 16-bit stereo frames to the output rate in a web page, where FFmpeg's
// resampler is not to be had: linear interpolation between the two source frames around each
// output instant. The page's music is at the mixer's rate and never comes here; Web Audio
// converts the mix to the device's rate. This header stands in for the native one.
//
// Output frame k stands for the instant k / outputRate since the last Reset, exactly as source
// frame j stands for j / sourceRate, as natively.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace bass {

class Resampler {
public:
    Resampler(std::uint32_t sourceRate, std::uint32_t outputRate);

    void Reset();

    // Feeds `frames` source frames (none to flush at the end of the source) and takes up to
    // `capacity` output frames; returns how many it took.
    std::size_t Convert(const std::int16_t* source, std::size_t frames, std::int16_t* out,
                        std::size_t capacity);

private:
    const std::uint32_t SourceRate;
    const std::uint32_t OutputRate;
    std::vector<std::int16_t> Held; // source frames from HeldStart on, interleaved
    std::uint64_t HeldStart = 0;
    std::uint64_t Produced = 0;
    bool Flushing = false;
};

} // namespace bass
