// A stream whose samples come from the caller's function (BASS_StreamCreate): the function
// fills a buffer of 16-bit samples in the stream's own channel count, and the decoder widens
// mono to stereo like every other decoder.
#include "bass/Decoder.h"

#include <algorithm>
#include <atomic>
#include <vector>

namespace bass {
namespace {

// Added to the byte count the function returns when the stream ends there.
constexpr std::uint32_t EndFlag = 0x80000000;

class SampleProcDecoder final : public Decoder {
public:
    SampleProcDecoder(std::uint32_t rate, std::uint32_t channels, SampleProc* proc, void* user)
        : StreamRate(rate), StreamChannels(channels), Proc(proc), User(user) {}

    std::uint32_t Rate() const override { return StreamRate; }
    std::uint32_t Channels() const override { return StreamChannels; }
    std::uint64_t Length() const override { return 0; } // known only when the function says so

    std::size_t Read(std::int16_t* stereo, std::size_t frames) override {
        const std::size_t got = Ask(frames);
        for (std::size_t i = 0; i < got; ++i) {
            const std::int16_t* in = &Buffer[i * StreamChannels];
            stereo[i * 2] = in[0];
            stereo[i * 2 + 1] = StreamChannels > 1 ? in[1] : in[0];
        }
        return got;
    }

    // The function's samples cannot be asked for again.
    bool Seek(std::uint64_t) override { return false; }
    // The function is still asked for every frame, in order; only the widening is spared.
    std::size_t Drop(std::int16_t*, std::size_t frames) override { return Ask(frames); }
    void SetHandle(std::uint32_t handle) override { Handle = handle; }

private:
    // Up to `frames` frames of the function's samples into Buffer; returns how many it wrote.
    std::size_t Ask(std::size_t frames) {
        if (Ended || frames == 0) return 0;
        const std::size_t frameBytes = StreamChannels * sizeof(std::int16_t);
        Buffer.resize(frames * StreamChannels);
        const std::uint32_t result =
            Proc(Handle.load(), Buffer.data(), static_cast<std::uint32_t>(frames * frameBytes), User);
        const std::size_t bytes = std::min<std::size_t>(result & ~EndFlag, frames * frameBytes);
        const std::size_t got = bytes / frameBytes;
        Ended = (result & EndFlag) != 0 || got == 0;
        return got;
    }

    const std::uint32_t StreamRate;
    const std::uint32_t StreamChannels;
    SampleProc* const Proc;
    void* const User;
    std::atomic<std::uint32_t> Handle{0};
    bool Ended = false;
    std::vector<std::int16_t> Buffer;
};

} // namespace

std::unique_ptr<Decoder> OpenSampleProc(std::uint32_t rate, std::uint32_t channels, SampleProc* proc,
                                        void* user) {
    if (rate == 0 || channels < 1 || channels > 2 || proc == nullptr) return nullptr;
    return std::make_unique<SampleProcDecoder>(rate, channels, proc, user);
}

} // namespace bass
