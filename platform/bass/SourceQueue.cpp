#include "bass/SourceQueue.h"

#include <algorithm>
#include <atomic>

namespace bass {

namespace {
// Frames decoded in one go: small enough that a seek waits only briefly for the decoder.
constexpr std::size_t ChunkFrames = 4096;
// The most frames decoded ahead (8 MB), whatever rate a file claims: five seconds, the longest
// playback buffer, at 192 kHz fit.
constexpr std::size_t MostFrames = std::size_t{1} << 20;
// Frames asked of a caller's function at a time when they are thrown away unheard.
constexpr std::size_t DropFrames = std::size_t{1} << 16;

std::atomic<std::uint64_t> Decoded{0};
} // namespace

std::uint64_t FramesDecoded() {
    return Decoded.load();
}
void ResetFramesDecoded() {
    Decoded = 0;
}

std::size_t SourceQueue::ReadCounted(std::size_t frames, bool heard) {
    Scratch.resize(std::max(Scratch.size(), frames * 2));
    const std::size_t got =
        heard ? Source->Read(Scratch.data(), frames) : Source->Drop(Scratch.data(), frames);
    Decoded += got;
    return got;
}

SourceQueue::SourceQueue(std::unique_ptr<Decoder> decoder, bool loop, std::size_t capacityFrames)
    : Source(std::move(decoder)), Loop(loop), FileRate(Source->Rate()), FileChannels(Source->Channels()),
      FileLength(Source->Length()), Ring(std::clamp<std::size_t>(capacityFrames, 1, MostFrames)) {}

std::size_t SourceQueue::DecodeChunk(std::vector<SourceFrame>& out, std::size_t frames) {
    out.clear();
    bool restarted = false; // guards against a looping file that yields nothing at all
    while (out.size() < frames) {
        const std::size_t got = ReadCounted(frames - out.size(), true);
        if (got == 0) {
            if (!Loop || restarted || !Source->Seek(0)) {
                std::lock_guard ring(RingMutex);
                SourceEnded = true;
                break;
            }
            // The loop is counted here, where it wraps: the pass just ended was played whole.
            restarted = true;
            LoopBase += NextIndex;
            NextIndex = 0;
            continue;
        }
        restarted = false;
        for (std::size_t i = 0; i < got; ++i, ++NextIndex)
            out.push_back({Scratch[i * 2], Scratch[i * 2 + 1], NextIndex, LoopBase + NextIndex});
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

bool SourceQueue::Seek(std::uint64_t frame, std::uint64_t played) {
    std::lock_guard decode(DecodeMutex);
    if (Closed) return false;
    if (FileLength != 0 && frame > FileLength) return false;
    if (!Source->Seek(frame)) return false;
    ClearAt(frame, played, false);
    return true;
}

void SourceQueue::ClearAt(std::uint64_t index, std::uint64_t played, bool ended) {
    NextIndex = static_cast<std::uint32_t>(index);
    LoopBase = played - index;
    std::lock_guard ring(RingMutex);
    Head = 0;
    Count = 0;
    SourceEnded = ended;
}

std::optional<FramePlace> SourceQueue::Skip(const FramePlace& from, std::uint64_t frames) {
    std::lock_guard decode(DecodeMutex);
    if (Closed) return std::nullopt;
    return FileLength != 0 ? SeekAhead(from, frames) : DropAhead(from, frames);
}

// A file of known length is sought to where playing would have taken it.
std::optional<FramePlace> SourceQueue::SeekAhead(const FramePlace& from, std::uint64_t frames) {
    const std::uint64_t index = from.Index + frames;
    if (!Loop && index >= FileLength) {
        // Played to its end: nothing is left to decode.
        const std::uint64_t played = from.Played + (FileLength - std::min(from.Index, FileLength));
        ClearAt(FileLength, played, true);
        return FramePlace{FileLength, played};
    }
    const FramePlace to{Loop ? index % FileLength : index, from.Played + frames};
    if (!Source->Seek(to.Index)) return std::nullopt;
    ClearAt(to.Index, to.Played, false);
    return to;
}

// A caller's function cannot be sought: its frames are asked for in order and thrown away,
// after those already decoded ahead (counted from the place of the next one to decode).
std::optional<FramePlace> SourceQueue::DropAhead(const FramePlace& from, std::uint64_t frames) {
    const std::uint64_t next = LoopBase + NextIndex;
    if (Loop || next < from.Played || frames < next - from.Played) return std::nullopt;
    std::uint64_t left = frames - (next - from.Played);
    bool ended = false;
    {
        std::lock_guard ring(RingMutex);
        ended = SourceEnded;
    }
    while (left > 0 && !ended) {
        const std::size_t got =
            ReadCounted(static_cast<std::size_t>(std::min<std::uint64_t>(left, DropFrames)), false);
        ended = got == 0;
        NextIndex += static_cast<std::uint32_t>(got);
        left -= got;
    }
    ClearAt(NextIndex, LoopBase + NextIndex, ended);
    return FramePlace{NextIndex, LoopBase + NextIndex};
}

} // namespace bass
