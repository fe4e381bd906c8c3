// The channels of the library and their mix into the output: 16-bit stereo at the output
// rate, scaled by the whole output's volume. The outputs call Render (the device from its
// audio thread, the device-less output from the caller's); every other call comes from the
// main thread. One lock guards the table and the mix; decoding is never done under it except
// by the device-less output, which has no other thread.
#pragma once

#include "bass/Channel.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace bass {

class Mixer {
public:
    Mixer(std::uint32_t outputRate, bool decodeOnDemand);

    std::uint32_t OutputRate() const { return Rate; }
    bool DecodesOnDemand() const { return OnDemand; }

    // Returns the new handle (never 0).
    std::uint32_t Add(std::shared_ptr<SourceQueue> queue, ChannelKind kind);
    bool Free(std::uint32_t handle, ChannelKind kind);
    void FreeAll();

    bool Play(std::uint32_t handle, bool restart);
    bool SetPosition(std::uint32_t handle, std::uint64_t bytes);
    std::optional<std::uint64_t> Position(std::uint32_t handle, std::uint64_t heard);
    // Bytes played since the channel started or was sought, every loop included.
    std::optional<std::uint64_t> Played(std::uint32_t handle, std::uint64_t heard);
    std::uint32_t Level(std::uint32_t handle, std::uint64_t heard);
    // Bytes of the whole file; none when the decoder cannot tell.
    std::optional<std::uint64_t> Length(std::uint32_t handle) const;

    // 0 .. 100.
    void SetVolume(std::uint32_t volume);

    // Mixes the next `frames` output frames into `out` (interleaved stereo).
    void Render(std::int16_t* out, std::size_t frames);
    // Moves on `frames` output frames that nobody hears, seeking rather than decoding where it
    // can (the device-less output without a sound sink); the positions move on as in Render.
    void Skip(std::uint64_t frames);
    // Output frames rendered so far.
    std::uint64_t Rendered() const;

    // The queues the decoder thread keeps filled.
    std::vector<std::shared_ptr<SourceQueue>> Queues() const;

private:
    bool SeekChannel(std::uint32_t handle, std::uint64_t frame);

    const std::uint32_t Rate;
    const bool OnDemand;

    mutable std::mutex Lock;
    std::map<std::uint32_t, std::unique_ptr<Channel>> Channels;
    std::uint32_t NextHandle;
    std::uint32_t Volume = 100;
    std::uint64_t Mixed = 0;
    std::vector<std::int32_t> Sum;
};

} // namespace bass
