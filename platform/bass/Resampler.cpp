#include "bass/Resampler.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace bass {

Resampler::Resampler(std::uint32_t sourceRate, std::uint32_t outputRate)
    : SourceRate(sourceRate), OutputRate(outputRate) {
    Open();
}

Resampler::~Resampler() {
    swr_free(&Context);
}

void Resampler::Open() {
    swr_free(&Context);
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    if (swr_alloc_set_opts2(&Context, &stereo, AV_SAMPLE_FMT_S16, static_cast<int>(OutputRate), &stereo,
                            AV_SAMPLE_FMT_S16, static_cast<int>(SourceRate), 0, nullptr) < 0)
        throw std::runtime_error("the resampler cannot be set up");
    // The filter works in float and the result is rounded to 16 bits without dither: the
    // engine's own 16-bit path would dither from a seed of its own, and the same music must
    // always give the same samples (a capture twice gives the same bytes).
    av_opt_set_sample_fmt(Context, "internal_sample_fmt", AV_SAMPLE_FMT_FLTP, 0);
    // SoX's engine with its defaults is the quality documented above; libswresample's own
    // engine stands in where FFmpeg was built without it.
    av_opt_set(Context, "resampler", "soxr", 0);
    if (swr_init(Context) >= 0) return;
    av_opt_set(Context, "resampler", "swr", 0);
    if (swr_init(Context) < 0) throw std::runtime_error("the resampler cannot be set up");
}

void Resampler::Reset() {
    Open();
}

std::size_t Resampler::Convert(const std::int16_t* source, std::size_t frames, std::int16_t* out,
                               std::size_t capacity) {
    const auto* in = reinterpret_cast<const std::uint8_t*>(source);
    auto* to = reinterpret_cast<std::uint8_t*>(out);
    constexpr std::size_t Most = std::numeric_limits<int>::max();
    const int got = swr_convert(Context, &to, static_cast<int>(std::min(capacity, Most)),
                                frames > 0 ? &in : nullptr, static_cast<int>(std::min(frames, Most)));
    return got > 0 ? static_cast<std::size_t>(got) : 0;
}

} // namespace bass
