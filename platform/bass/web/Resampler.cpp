#include "bass/Resampler.h"

#include <algorithm>

namespace bass {

Resampler::Resampler(std::uint32_t sourceRate, std::uint32_t outputRate)
    : SourceRate(sourceRate), OutputRate(outputRate) {}

void Resampler::Reset() {
    Held.clear();
    HeldStart = Produced = 0;
    Flushing = false;
}

std::size_t Resampler::Convert(const std::int16_t* source, std::size_t frames, std::int16_t* out,
                               std::size_t capacity) {
    if (frames > 0)
        Held.insert(Held.end(), source, source + frames * 2);
    else
        Flushing = true;
    const std::uint64_t heldEnd = HeldStart + Held.size() / 2;
    std::size_t taken = 0;
    while (taken < capacity) {
        // The instant of output frame Produced, in source frames: whole part and remainder.
        const std::uint64_t scaled = Produced * SourceRate;
        const std::uint64_t first = scaled / OutputRate;
        const std::uint64_t remainder = scaled % OutputRate;
        // The frame after `first` is needed, except at the very end of a flushed source.
        if (first + 1 >= heldEnd && !(Flushing && first < heldEnd)) break;
        const std::int16_t* a = &Held[(first - HeldStart) * 2];
        const std::int16_t* b = first + 1 < heldEnd ? a + 2 : a;
        for (int c = 0; c < 2; ++c) {
            const std::int64_t value = (std::int64_t{a[c]} * std::int64_t(OutputRate - remainder) +
                                        std::int64_t{b[c]} * std::int64_t(remainder));
            // Rounded to the nearest sample, halves away from zero.
            const std::int64_t half = OutputRate / 2;
            out[taken * 2 + c] = static_cast<std::int16_t>(value >= 0 ? (value + half) / OutputRate
                                                                      : -((-value + half) / OutputRate));
        }
        ++taken;
        ++Produced;
    }
    // Source frames before the next output instant are not needed again.
    const std::uint64_t needed = std::min<std::uint64_t>(Produced * SourceRate / OutputRate, heldEnd);
    if (needed > HeldStart) {
        Held.erase(Held.begin(), Held.begin() + static_cast<std::ptrdiff_t>((needed - HeldStart) * 2));
        HeldStart = needed;
    }
    return taken;
}

} // namespace bass
