#include "bass/Channel.h"

#include <algorithm>
#include <cstdlib>

namespace bass {

namespace {
// Output frames of history: the level window plus the most the device can have queued.
constexpr std::size_t HistoryFrames = 1 << 15;
// Frames taken from the queue at a time, so its lock is taken rarely.
constexpr std::size_t PopFrames = 256;
// Frames the device-less output decodes when the queue runs dry.
constexpr std::size_t DemandFrames = 4096;
} // namespace

Channel::Channel(std::shared_ptr<SourceQueue> queue, ChannelKind kind, std::uint32_t outputRate,
                 bool decodeOnDemand, std::uint64_t mixed)
    : Source(std::move(queue)), ChannelKind_(kind), OutputRate(outputRate),
      FrameBytes(Source->Channels() * 2), DecodeOnDemand(decodeOnDemand), Pending(PopFrames),
      History(HistoryFrames) {
    Restart(0, mixed);
}

void Channel::Restart(std::uint64_t frame, std::uint64_t mixed) {
    Current.reset();
    Next.reset();
    Phase = 0;
    PendingAt = PendingCount = 0;
    IndexAfterCurrent = frame;
    HistoryStart = mixed;
    StartIndex = frame;
    Stalled = false;
    Seeking = false;
}

bool Channel::NeedsRestart() const {
    return !Playing && !Current && Source->Drained();
}

void Channel::Play(std::uint64_t mixed) {
    if (Playing) return;
    // Frames already mixed while it was silent are still queued; they read as the position
    // it starts from.
    HistoryStart = std::max(HistoryStart, mixed);
    StartIndex = CurrentIndex();
    Playing = true;
}

std::optional<SourceFrame> Channel::Fetch() {
    if (PendingAt == PendingCount) {
        PendingAt = 0;
        PendingCount = Source->Pop(Pending.data(), Pending.size());
        if (PendingCount == 0 && DecodeOnDemand) {
            Source->Fill(DemandFrames);
            PendingCount = Source->Pop(Pending.data(), Pending.size());
        }
        if (PendingCount == 0) return std::nullopt;
    }
    return Pending[PendingAt++];
}

void Channel::Advance() {
    IndexAfterCurrent = Current->Index + std::uint64_t{1};
    Current = Next ? Next : Fetch();
    Next.reset();
}

std::uint64_t Channel::CurrentIndex() const {
    return Current ? Current->Index : IndexAfterCurrent;
}

void Channel::Record(std::uint64_t frame, std::uint32_t index, int left, int right) {
    HistoryEntry& entry = History[frame % History.size()];
    entry.Index = index;
    entry.PeakLeft = static_cast<std::uint16_t>(std::min(std::abs(left), 32768));
    entry.PeakRight = static_cast<std::uint16_t>(std::min(std::abs(right), 32768));
}

void Channel::Mix(std::int32_t* sum, std::size_t frames, std::uint64_t first) {
    const std::uint32_t rate = Source->Rate();
    for (std::size_t i = 0; i < frames; ++i) {
        const std::uint64_t frame = first + i;
        if (!Playing || Seeking) {
            Record(frame, static_cast<std::uint32_t>(CurrentIndex()), 0, 0);
            continue;
        }
        if (!Current) Current = Fetch();
        if (!Current) {
            // Nothing decoded: the end of the file, or the decoder has fallen behind.
            if (Source->Drained())
                Playing = false;
            else
                Stalled = true;
            Record(frame, static_cast<std::uint32_t>(CurrentIndex()), 0, 0);
            continue;
        }
        Stalled = false;
        int left = Current->Left;
        int right = Current->Right;
        if (Phase != 0) {
            if (!Next) Next = Fetch();
            if (Next) {
                left += static_cast<int>(std::int64_t{Next->Left - left} * Phase / OutputRate);
                right += static_cast<int>(std::int64_t{Next->Right - right} * Phase / OutputRate);
            }
        }
        sum[i * 2] += left;
        sum[i * 2 + 1] += right;
        Record(frame, Current->Index, left, right);
        Phase += rate;
        while (Phase >= OutputRate) {
            Phase -= OutputRate;
            Advance();
            if (!Current) {
                Phase %= OutputRate;
                break;
            }
        }
    }
}

std::uint64_t Channel::PositionBytes(std::uint64_t heard, std::uint64_t mixed) const {
    std::uint64_t index = 0;
    if (heard >= mixed || Seeking) {
        index = CurrentIndex();
    } else if (heard < HistoryStart) {
        // Still sounding from before a seek or restart; the new position is what counts.
        index = StartIndex;
    } else {
        heard = std::max(heard, mixed - std::min<std::uint64_t>(mixed, History.size()));
        index = History[heard % History.size()].Index;
    }
    return index * FrameBytes;
}

std::uint32_t Channel::Level(std::uint64_t heard, std::uint64_t mixed) const {
    if (!Playing || Stalled || Seeking) return 0;
    const std::uint64_t window = std::max<std::uint32_t>(OutputRate / 50, 1); // 20 ms
    const std::uint64_t end = std::min(heard, mixed);
    std::uint64_t begin = end > window ? end - window : 0;
    begin = std::max({begin, HistoryStart, mixed > History.size() ? mixed - History.size() : 0});
    std::uint32_t left = 0;
    std::uint32_t right = 0;
    for (std::uint64_t frame = begin; frame < end; ++frame) {
        const HistoryEntry& entry = History[frame % History.size()];
        left = std::max<std::uint32_t>(left, entry.PeakLeft);
        right = std::max<std::uint32_t>(right, entry.PeakRight);
    }
    return left | (right << 16);
}

} // namespace bass
