// Rate conversion of 16-bit stereo frames to the output rate, by FFmpeg's libswresample with
// its SoX engine at SoX's "high quality": 20-bit precision, flat to 91 % of the lower rate's
// Nyquist frequency (the whole audio band to 20 kHz at 44.1 kHz), images and aliases
// rejected from there on.
//
// Output frame k stands for the instant k / outputRate since the last Reset, exactly as source
// frame j stands for j / sourceRate: the filter's delay is not added to the output, it only
// holds output back until enough source frames have come in.
#pragma once

#include <cstddef>
#include <cstdint>

struct SwrContext;

namespace bass {

class Resampler {
public:
    Resampler(std::uint32_t sourceRate, std::uint32_t outputRate);
    ~Resampler();
    Resampler(const Resampler&) = delete;
    Resampler& operator=(const Resampler&) = delete;

    // Drops everything held: the next frame fed is at instant 0 again.
    void Reset();

    // Feeds `frames` source frames (none to flush at the end of the source) and takes up to
    // `capacity` output frames; returns how many it took.
    std::size_t Convert(const std::int16_t* source, std::size_t frames, std::int16_t* out,
                        std::size_t capacity);

private:
    void Open();

    const std::uint32_t SourceRate;
    const std::uint32_t OutputRate;
    SwrContext* Context = nullptr;
};

} // namespace bass
