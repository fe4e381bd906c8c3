// One playing stream or module as the mixer sees it: takes its source frames from the queue,
// resamples them to the output rate, and keeps, for every output frame it was mixed into, the
// file position, the frames played before it (loops included) and the peak it played there.
// Position and level questions are answered from that history at the output frame being
// heard, which may lie behind the one being mixed.
//
// The position at output frame k since the channel started (or was sought) is that of source
// frame floor(k x rate / output rate) since then: exact integers at any pair of rates, and the
// sound of that source frame is what the resampler puts at that output frame.
#pragma once

#include "bass/Resampler.h"
#include "bass/SourceQueue.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace bass {

enum class ChannelKind { Stream, Music };

class Channel {
public:
    Channel(std::shared_ptr<SourceQueue> queue, ChannelKind kind, std::uint32_t outputRate,
            bool decodeOnDemand, std::uint64_t mixed);

    ChannelKind Kind() const { return ChannelKind_; }
    const std::shared_ptr<SourceQueue>& Queue() const { return Source; }

    // `mixed` is the output frame the next Mix starts at.
    // Play from where it is (from the start after the end of the file, or with `restart`).
    // Seeking the queue is the caller's part: it may wait for the decoder, so it is done
    // outside the mixer's lock between BeginSeek and the restart that ends it.
    void Play(std::uint64_t mixed);
    void BeginSeek() { Seeking = true; }
    void EndSeek() { Seeking = false; }
    void Restart(std::uint64_t frame, std::uint64_t mixed);
    bool NeedsRestart() const;
    std::uint32_t BytesPerFrame() const { return FrameBytes; }

    // Adds `frames` output frames (interleaved stereo) to `sum`, starting at output frame `first`.
    void Mix(std::int32_t* sum, std::size_t frames, std::uint64_t first);
    // Moves on `frames` output frames from output frame `first` as Mix would, for the
    // device-less output when nobody hears them: the file is sought rather than decoded where
    // it can be. What is heard next, and the position, are as after Mix to within a source frame.
    void Skip(std::uint64_t frames, std::uint64_t first);

    // Asked at output frame `heard`, with every frame before `mixed` already mixed: the byte
    // position in the file, and the bytes played since the start or the last seek.
    std::uint64_t PositionBytes(std::uint64_t heard, std::uint64_t mixed) const;
    std::uint64_t PlayedBytes(std::uint64_t heard, std::uint64_t mixed) const;
    std::uint32_t Level(std::uint64_t heard, std::uint64_t mixed) const;

private:
    struct HistoryEntry {
        std::uint64_t Played = 0; // frames played before the file frame played here
        std::uint32_t Index = 0;  // file frame played at this output frame
        std::uint16_t PeakLeft = 0;
        std::uint16_t PeakRight = 0;
    };

    void Restart(const FramePlace& place, std::uint64_t mixed);
    std::optional<SourceFrame> Fetch();
    FramePlace CurrentPlace() const;
    FramePlace PlaceHeard(std::uint64_t heard, std::uint64_t mixed) const;
    void Record(std::uint64_t frame, const FramePlace& place, int left, int right);
    // The next output frame and the file position it plays: false when there is none (the
    // end, or the decoder behind).
    bool NextFrame(int& left, int& right, FramePlace& place);
    bool NextResampledFrame(int& left, int& right, FramePlace& place);
    bool Resample();
    FramePlace ResampledPlace(std::uint64_t produced) const;
    std::uint64_t SourceOffset(std::uint64_t produced) const;

    std::shared_ptr<SourceQueue> Source;
    const ChannelKind ChannelKind_;
    const std::uint32_t OutputRate;
    const std::uint32_t FrameBytes;
    const bool DecodeOnDemand;

    bool Playing = false;
    bool Stalled = false;
    bool Seeking = false;

    // At the output rate: each source frame is one output frame.
    std::optional<SourceFrame> Current;
    FramePlace PlaceAfterCurrent; // position when Current is missing (stall or end)

    // At another rate: the source frames fed to the resampler and not yet passed by the output
    // keep their file positions in a ring, the first of them being source frame FedStart since
    // the start; Produced output frames have come out since the start.
    std::unique_ptr<Resampler> Converter;
    std::vector<std::int16_t> Feed;
    std::vector<std::int16_t> Converted;
    std::size_t ConvertedAt = 0;
    std::size_t ConvertedCount = 0;
    std::vector<FramePlace> FedPlace;
    std::size_t FedHead = 0;
    std::size_t FedCount = 0;
    std::uint64_t FedStart = 0;
    std::uint64_t Produced = 0;
    bool Flushed = false;

    std::vector<SourceFrame> Pending; // popped from the queue, not yet played
    std::size_t PendingAt = 0;
    std::size_t PendingCount = 0;

    std::vector<HistoryEntry> History; // ring indexed by output frame
    std::uint64_t HistoryStart = 0;    // output frame where the present history begins
    FramePlace StartPlace;             // position at HistoryStart
};

} // namespace bass
