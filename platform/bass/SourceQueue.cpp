#include "bass/SourceQueue.h"

#include <algorithm>

namespace bass {

namespace {
// Frames decoded in one go: small enough that a seek waits only briefly for the decoder.
constexpr std::size_t ChunkFrames = 4096;
// The most frames decoded ahead (8 MB), whatever rate a file claims: five seconds, the longest
// playback buffer, at 192 kHz fit.
constexpr std::size_t MostFrames = std::size_t{1} << 20;
} // namespace

SourceQueue::SourceQueue(std::unique_ptr<Decoder> decoder, bool loop, std::size_t capacityFrames)
    : Source(std::move(decoder)), Loop(loop), FileRate(Source->Rate()), FileChannels(Source->Channels()),
      FileLength(Source->Length()), Ring(std::clamp<std::size_t>(capacityFrames, 1, MostFrames)) {}

std::size_t SourceQueue::DecodeChunk(std::vector<SourceFrame>& out, std::size_t frames) {
    out.clear();
    Scratch.resize(frames * 2);
    bool restarted = false; // guards against a looping file that yields nothing at all
    while (out.size() < frames) {
        const std::size_t got = Source->Read(Scratch.data(), frames - out.size());
        if (got == 0) {
            if (!Loop || restarted || !Source->Seek(0)) {
                std::lock_guard ring(RingMutex);
                SourceEnded = true;
                break;
            }
            restarted = true;
            NextIndex = 0;
            continue;
        }
        restarted = false;
        for (std::size_t i = 0; i < got; ++i)
            out.push_back({Scratch[i * 2], Scratch[i * 2 + 1], NextIndex++});
    }
    return out.size();
}

void SourceQueue::SetHandle(std::uint32_t handle) {
    std::lock_guard decode(DecodeMutex);
    Source->SetHandle(handle);
}

std::size_t SourceQueue::Fill(std::size_t frames) {
    std::lock_guard decode(DecodeMutex);
    if (Closed) return 0;
    std::size_t space = 0;
    {
        std::lock_guard ring(RingMutex);
        if (SourceEnded) return 0;
        space = Ring.size() - Count;
    }
    std::size_t added = 0;
    frames = std::min(frames, space);
    while (added < frames) {
        const std::size_t got = DecodeChunk(Chunk, std::min(frames - added, ChunkFrames));
        std::lock_guard ring(RingMutex);
        for (std::size_t i = 0; i < got; ++i)
            Ring[(Head + Count + i) % Ring.size()] = Chunk[i];
        Count += got;
        added += got;
        if (SourceEnded || got == 0) break;
    }
    return added;
}

bool SourceQueue::Full() const {
    std::lock_guard ring(RingMutex);
    return SourceEnded || Count == Ring.size();
}

std::size_t SourceQueue::Pop(SourceFrame* out, std::size_t max) {
    std::lock_guard ring(RingMutex);
    const std::size_t n = std::min(max, Count);
    for (std::size_t i = 0; i < n; ++i)
        out[i] = Ring[(Head + i) % Ring.size()];
    Head = (Head + n) % Ring.size();
    Count -= n;
    return n;
}

bool SourceQueue::Drained() const {
    std::lock_guard ring(RingMutex);
    return SourceEnded && Count == 0;
}

void SourceQueue::Close() {
    std::lock_guard decode(DecodeMutex);
    Closed = true;
}

bool SourceQueue::Seek(std::uint64_t frame) {
    std::lock_guard decode(DecodeMutex);
    if (Closed) return false;
    if (FileLength != 0 && frame > FileLength) return false;
    if (!Source->Seek(frame)) return false;
    NextIndex = static_cast<std::uint32_t>(frame);
    std::lock_guard ring(RingMutex);
    Head = 0;
    Count = 0;
    SourceEnded = false;
    return true;
}

} // namespace bass
