// The sound of one channel decoded ahead of playback: a ring of source frames, each with its
// frame number in the file, filled by the decoder thread (or on demand by the device-less
// output) and emptied by the mixer. A looping channel's frames run on from the end of the file
// to frame 0 again, so whoever plays them sees the position wrap without asking; each frame
// also carries the count of frames played before it, loops included, which never wraps.
#pragma once

#include "bass/Decoder.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace bass {

struct SourceFrame {
    std::int16_t Left = 0;
    std::int16_t Right = 0;
    std::uint32_t Index = 0; // frame number in the file
    // Frames of the file played before this one since the channel started or was placed:
    // Index plus the whole file for every loop before (a seek to frame f starts it at f).
    std::uint64_t Played = 0;
};

// Where a channel is in its file: the frame number and the frames played before it, as above.
struct FramePlace {
    std::uint64_t Index = 0;
    std::uint64_t Played = 0;
};

// Frames taken from decoders (files and callers' functions) since the counter was reset; tests
// read it to see what a long pause costs.
std::uint64_t FramesDecoded();
void ResetFramesDecoded();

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

    // From the main thread: drops what was decoded ahead and goes on from `frame`, with
    // `played` frames counted as played before it.
    bool Seek(std::uint64_t frame, std::uint64_t played);
    bool Seek(std::uint64_t frame) { return Seek(frame, frame); }
    // The device-less output's consumer, when nobody hears a stretch: from `from`, the place of
    // the next frame to play, goes on `frames` frames later as if they had been played (across
    // loops, or to the end), dropping what was decoded ahead; returns the new place. A file is
    // sought; a caller's function is asked for the frames, which are thrown away. None when the
    // frames cannot be passed over so (fewer than were decoded ahead, or a failed seek): the
    // caller plays them.
    std::optional<FramePlace> Skip(const FramePlace& from, std::uint64_t frames);
    // The channel is freed: waits for a decode in progress and decodes nothing more, so a
    // caller's sample function is never called once its stream is gone.
    void Close();

private:
    std::size_t DecodeChunk(std::vector<SourceFrame>& out, std::size_t frames);
    // Decodes into Scratch; what nobody will hear (not `heard`) is only passed over.
    std::size_t ReadCounted(std::size_t frames, bool heard);
    std::optional<FramePlace> SeekAhead(const FramePlace& from, std::uint64_t frames);
    std::optional<FramePlace> DropAhead(const FramePlace& from, std::uint64_t frames);
    // The ring is emptied and decoding goes on at `index` with `played` frames before it.
    void ClearAt(std::uint64_t index, std::uint64_t played, bool ended);

    // Held while decoding and seeking, so a seek never meets a half-decoded chunk; the mixer
    // never takes it and so never waits for the decoder.
    std::mutex DecodeMutex;
    std::unique_ptr<Decoder> Source;
    const bool Loop;
    const std::uint32_t FileRate;
    const std::uint32_t FileChannels;
    const std::uint64_t FileLength;
    std::uint32_t NextIndex = 0;
    std::uint64_t LoopBase = 0; // frames played before frame 0 of the present pass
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
