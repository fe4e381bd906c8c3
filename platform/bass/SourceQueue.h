// The sound of one channel decoded ahead of playback: a ring of source frames, each with its
// frame number in the file, filled by the decoder thread (or on demand by the device-less
// output) and emptied by the mixer. A looping channel's frames run on from the end of the file
// to frame 0 again, so whoever plays them sees the position wrap without asking.
#pragma once

#include "bass/Decoder.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace bass {

struct SourceFrame {
    std::int16_t Left = 0;
    std::int16_t Right = 0;
    std::uint32_t Index = 0; // frame number in the file
};

class SourceQueue {
public:
    SourceQueue(std::unique_ptr<Decoder> decoder, bool loop, std::size_t capacityFrames);

    std::uint32_t Rate() const { return FileRate; }
    std::uint32_t Channels() const { return FileChannels; }
    std::uint64_t Length() const { return FileLength; }
    // The channel's handle, for a decoder that hands it on; before the first Fill.
    void SetHandle(std::uint32_t handle);

    // Producer: decodes up to `frames` more (never beyond the capacity); returns how many.
    std::size_t Fill(std::size_t frames);
    bool Full() const;

    // Consumer: up to `max` frames in order; fewer when the decoder has not caught up.
    std::size_t Pop(SourceFrame* out, std::size_t max);
    // True once the file has ended (not looping) and every frame has been taken.
    bool Drained() const;

    // From the main thread: drops what was decoded ahead and goes on from `frame`.
    bool Seek(std::uint64_t frame);
    // The channel is freed: waits for a decode in progress and decodes nothing more, so a
    // caller's sample function is never called once its stream is gone.
    void Close();

private:
    std::size_t DecodeChunk(std::vector<SourceFrame>& out, std::size_t frames);

    // Held while decoding and seeking, so a seek never meets a half-decoded chunk; the mixer
    // never takes it and so never waits for the decoder.
    std::mutex DecodeMutex;
    std::unique_ptr<Decoder> Source;
    const bool Loop;
    const std::uint32_t FileRate;
    const std::uint32_t FileChannels;
    const std::uint64_t FileLength;
    std::uint32_t NextIndex = 0;
    bool Closed = false;
    std::vector<std::int16_t> Scratch;
    std::vector<SourceFrame> Chunk;

    // The ring, shared with the consumer.
    mutable std::mutex RingMutex;
    std::vector<SourceFrame> Ring;
    std::size_t Head = 0;
    std::size_t Count = 0;
    bool SourceEnded = false;
};

} // namespace bass
