#include "bass/Channel.h"

#include <algorithm>
#include <cstdlib>

namespace bass {

namespace {
// Output frames of history: the level window plus the most the device can have queued (the
// page's output schedules 1.25 s ahead: about 3 s at 44.1 kHz leaves room at any rate to 96 kHz).
constexpr std::size_t HistoryFrames = 1 << 17;
// Frames taken from the queue at a time, so its lock is taken rarely.
constexpr std::size_t PopFrames = 256;
// Frames the device-less output decodes when the queue runs dry.
constexpr std::size_t DemandFrames = 4096;
// Source frames fed to the resampler at a time, and room for what it gives back (it holds
// back a few hundred output frames and may then give them at once).
constexpr std::size_t FeedFrames = 256;
constexpr std::size_t ConvertedFrames = 1 << 14;
// Source frames inside the resampler at most: its filter's reach at 192 kHz with room to spare.
constexpr std::size_t FedFrames = 1 << 16;
} // namespace

Channel::Channel(std::shared_ptr<SourceQueue> queue, ChannelKind kind, std::uint32_t outputRate,
                 bool decodeOnDemand, std::uint64_t mixed)
    : Source(std::move(queue)), ChannelKind_(kind), OutputRate(outputRate),
      FrameBytes(Source->Channels() * 2), DecodeOnDemand(decodeOnDemand), Pending(PopFrames),
      History(HistoryFrames) {
    if (Source->Rate() != OutputRate) {
        Converter = std::make_unique<Resampler>(Source->Rate(), OutputRate);
        Feed.resize(FeedFrames * 2);
        Converted.resize(ConvertedFrames * 2);
        FedPlace.resize(FedFrames);
    }
    Restart(0, mixed);
}

void Channel::Restart(std::uint64_t frame, std::uint64_t mixed) {
    Restart(FramePlace{frame, frame}, mixed);
}

void Channel::Restart(const FramePlace& place, std::uint64_t mixed) {
    Current.reset();
    if (Converter) Converter->Reset();
    ConvertedAt = ConvertedCount = 0;
    FedHead = FedCount = 0;
    FedStart = Produced = 0;
    Flushed = false;
    PendingAt = PendingCount = 0;
    PlaceAfterCurrent = place;
    HistoryStart = mixed;
    StartPlace = place;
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
    StartPlace = CurrentPlace();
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

FramePlace Channel::CurrentPlace() const {
    if (Converter) return ResampledPlace(Produced);
    return Current ? FramePlace{Current->Index, Current->Played} : PlaceAfterCurrent;
}

// The source frame, counted since the last restart, that output frame `produced` plays.
std::uint64_t Channel::SourceOffset(std::uint64_t produced) const {
    return produced * Source->Rate() / OutputRate;
}

FramePlace Channel::ResampledPlace(std::uint64_t produced) const {
    const std::uint64_t offset = SourceOffset(produced);
    if (offset < FedStart || offset - FedStart >= FedCount) return PlaceAfterCurrent;
    return FedPlace[(FedHead + (offset - FedStart)) % FedPlace.size()];
}

// Feeds the resampler until it gives output; at the end of the source, flushes it once.
bool Channel::Resample() {
    ConvertedAt = ConvertedCount = 0;
    while (ConvertedCount == 0) {
        std::size_t fed = 0;
        while (fed < FeedFrames && FedCount < FedPlace.size()) {
            const std::optional<SourceFrame> frame = Fetch();
            if (!frame) break;
            Feed[fed * 2] = frame->Left;
            Feed[fed * 2 + 1] = frame->Right;
            FedPlace[(FedHead + FedCount) % FedPlace.size()] = {frame->Index, frame->Played};
            ++FedCount;
            PlaceAfterCurrent = {frame->Index + std::uint64_t{1}, frame->Played + 1};
            ++fed;
        }
        if (fed == 0) {
            if (Flushed || !Source->Drained()) return false;
            Flushed = true;
            ConvertedCount = Converter->Convert(nullptr, 0, Converted.data(), ConvertedFrames);
            return ConvertedCount > 0;
        }
        ConvertedCount = Converter->Convert(Feed.data(), fed, Converted.data(), ConvertedFrames);
    }
    return true;
}

bool Channel::NextResampledFrame(int& left, int& right, FramePlace& place) {
    if (ConvertedAt == ConvertedCount && !Resample()) return false;
    place = ResampledPlace(Produced);
    left = Converted[ConvertedAt * 2];
    right = Converted[ConvertedAt * 2 + 1];
    ++ConvertedAt;
    ++Produced;
    // The source frames the output has passed are no longer asked about.
    const std::uint64_t passed = SourceOffset(Produced);
    while (FedCount > 0 && FedStart < passed) {
        FedHead = (FedHead + 1) % FedPlace.size();
        --FedCount;
        ++FedStart;
    }
    return true;
}

bool Channel::NextFrame(int& left, int& right, FramePlace& place) {
    if (Converter) return NextResampledFrame(left, right, place);
    if (!Current) Current = Fetch();
    if (!Current) return false;
    place = {Current->Index, Current->Played};
    left = Current->Left;
    right = Current->Right;
    PlaceAfterCurrent = {Current->Index + std::uint64_t{1}, Current->Played + 1};
    Current = Fetch();
    return true;
}

void Channel::Record(std::uint64_t frame, const FramePlace& place, int left, int right) {
    HistoryEntry& entry = History[frame % History.size()];
    entry.Index = static_cast<std::uint32_t>(place.Index);
    entry.Played = place.Played;
    entry.PeakLeft = static_cast<std::uint16_t>(std::min(std::abs(left), 32768));
    entry.PeakRight = static_cast<std::uint16_t>(std::min(std::abs(right), 32768));
}

void Channel::Mix(std::int32_t* sum, std::size_t frames, std::uint64_t first) {
    for (std::size_t i = 0; i < frames; ++i) {
        const std::uint64_t frame = first + i;
        if (!Playing || Seeking) {
            Record(frame, CurrentPlace(), 0, 0);
            continue;
        }
        int left = 0;
        int right = 0;
        FramePlace place;
        if (!NextFrame(left, right, place)) {
            // Nothing decoded: the end of the file, or the decoder has fallen behind.
            if (Source->Drained() && (!Converter || Flushed))
                Playing = false;
            else
                Stalled = true;
            Record(frame, CurrentPlace(), 0, 0);
            continue;
        }
        Stalled = false;
        sum[i * 2] += left;
        sum[i * 2 + 1] += right;
        Record(frame, place, left, right);
    }
}

void Channel::Skip(std::uint64_t frames, std::uint64_t first) {
    if (Playing && !Seeking) {
        const std::uint64_t source =
            Converter ? SourceOffset(Produced + frames) - SourceOffset(Produced) : frames;
        if (const std::optional<FramePlace> to = Source->Skip(CurrentPlace(), source)) {
            Restart(*to, first + frames);
            return;
        }
        // Only a few frames decoded ahead to pass: they are played, unheard.
        std::vector<std::int32_t> unheard(2 * std::min<std::uint64_t>(frames, PopFrames));
        for (std::uint64_t done = 0; done < frames;) {
            const std::size_t block =
                static_cast<std::size_t>(std::min<std::uint64_t>(frames - done, PopFrames));
            Mix(unheard.data(), block, first + done);
            done += block;
        }
        return;
    }
    // Not playing: the position stands, and no sound of the stretch is left to measure.
    StartPlace = CurrentPlace();
    HistoryStart = first + frames;
}

FramePlace Channel::PlaceHeard(std::uint64_t heard, std::uint64_t mixed) const {
    if (heard >= mixed || Seeking) return CurrentPlace();
    // Still sounding from before a seek or restart; the new position is what counts.
    if (heard < HistoryStart) return StartPlace;
    heard = std::max(heard, mixed - std::min<std::uint64_t>(mixed, History.size()));
    const HistoryEntry& entry = History[heard % History.size()];
    return {entry.Index, entry.Played};
}

std::uint64_t Channel::PositionBytes(std::uint64_t heard, std::uint64_t mixed) const {
    return PlaceHeard(heard, mixed).Index * FrameBytes;
}

std::uint64_t Channel::PlayedBytes(std::uint64_t heard, std::uint64_t mixed) const {
    return PlaceHeard(heard, mixed).Played * FrameBytes;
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
