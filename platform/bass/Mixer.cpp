/*
 * Keeps the channels in a table keyed by handle and mixes them into 16-bit stereo output in
 * blocks, scaled by the whole output's volume. Every call takes Lock, but Free, FreeAll and
 * SeekChannel do their slow work (closing or seeking a queue) with the lock released. After such
 * work they look the handle up again, because the channel may have been freed in the meantime.
 * Mixed counts the output frames rendered or skipped. It is handed to each channel so that
 * positions, played counts and levels are all measured on the same output clock.
 */
#include "bass/Mixer.h"

#include <algorithm>

namespace bass {

namespace {
// Handles are never reused within a run, and never look like small numbers a caller might
// pass by mistake.
constexpr std::uint32_t FirstHandle = 0x80000001;
// Sum holds one block of interleaved stereo as 32-bit sums, so channels can add up past 16 bits
// before the final clamp. A request for 2500 frames is mixed as blocks of 1024, 1024 and 452.
constexpr std::size_t MixBlock = 1024;
} // namespace

Mixer::Mixer(std::uint32_t outputRate, bool decodeOnDemand)
    : Rate(outputRate), OnDemand(decodeOnDemand), NextHandle(FirstHandle), Sum(MixBlock * 2) {}

std::uint32_t Mixer::Add(std::shared_ptr<SourceQueue> queue, ChannelKind kind) {
    std::lock_guard lock(Lock);
    const std::uint32_t handle = NextHandle++;
    // When NextHandle wraps past the top of 32 bits to 0, it starts over at FirstHandle, so 0 is
    // never handed out.
    if (NextHandle == 0) NextHandle = FirstHandle;
    // Before the decoder thread can see the queue: it only fills the queues of the table.
    queue->SetHandle(handle);
    Channels.emplace(handle, std::make_unique<Channel>(std::move(queue), kind, Rate, OnDemand, Mixed));
    return handle;
}

bool Mixer::Free(std::uint32_t handle, ChannelKind kind) {
    std::unique_ptr<Channel> freed; // destroyed outside the lock: closing a decoder takes time
    {
        std::lock_guard lock(Lock);
        const auto it = Channels.find(handle);
        // The kind must match as well as the handle, so a handle of one kind cannot free a channel
        // of another kind.
        if (it == Channels.end() || it->second->Kind() != kind) return false;
        freed = std::move(it->second);
        Channels.erase(it);
    }
    freed->Queue()->Close(); // the decoder thread may still hold the queue
    return true;
}

void Mixer::FreeAll() {
    std::map<std::uint32_t, std::unique_ptr<Channel>> freed;
    {
        std::lock_guard lock(Lock);
        freed.swap(Channels);
    }
    for (const auto& [handle, channel] : freed)
        channel->Queue()->Close();
}

bool Mixer::SeekChannel(std::uint32_t handle, std::uint64_t frame) {
    std::shared_ptr<SourceQueue> queue;
    {
        std::lock_guard lock(Lock);
        const auto it = Channels.find(handle);
        if (it == Channels.end()) return false;
        // The channel is marked as seeking while the lock is held. The queue is then sought with
        // the lock released, so Render can go on mixing meanwhile.
        it->second->BeginSeek();
        queue = it->second->Queue();
    }
    const bool sought = queue->Seek(frame);
    std::lock_guard lock(Lock);
    const auto it = Channels.find(handle);
    // Free may have removed the channel while the queue was being sought.
    if (it == Channels.end()) return false;
    if (sought)
        it->second->Restart(frame, Mixed);
    else
        it->second->EndSeek(); // the queue is as it was: play on
    return sought;
}

bool Mixer::Play(std::uint32_t handle, bool restart) {
    bool fromStart = restart;
    {
        std::lock_guard lock(Lock);
        const auto it = Channels.find(handle);
        if (it == Channels.end()) return false;
        // A stream that has played to its end starts again from the beginning.
        fromStart = fromStart || it->second->NeedsRestart();
    }
    // A restart first seeks to frame 0; if that seek fails, the channel is not played.
    if (fromStart && !SeekChannel(handle, 0)) return false;
    std::lock_guard lock(Lock);
    const auto it = Channels.find(handle);
    if (it == Channels.end()) return false;
    it->second->Play(Mixed);
    return true;
}

bool Mixer::SetPosition(std::uint32_t handle, std::uint64_t bytes) {
    std::uint32_t frameBytes = 0;
    {
        std::lock_guard lock(Lock);
        const auto it = Channels.find(handle);
        if (it == Channels.end()) return false;
        frameBytes = it->second->BytesPerFrame();
    }
    // Bytes become frames by whole division: with 4 bytes per frame, byte 4002 becomes frame 1000.
    return SeekChannel(handle, bytes / frameBytes);
}

std::optional<std::uint64_t> Mixer::Position(std::uint32_t handle, std::uint64_t heard) {
    std::lock_guard lock(Lock);
    const auto it = Channels.find(handle);
    if (it == Channels.end()) return std::nullopt;
    return it->second->PositionBytes(heard, Mixed);
}

std::optional<std::uint64_t> Mixer::Played(std::uint32_t handle, std::uint64_t heard) {
    std::lock_guard lock(Lock);
    const auto it = Channels.find(handle);
    if (it == Channels.end()) return std::nullopt;
    return it->second->PlayedBytes(heard, Mixed);
}

std::optional<std::uint64_t> Mixer::Length(std::uint32_t handle) const {
    std::lock_guard lock(Lock);
    const auto it = Channels.find(handle);
    // A queue length of 0 means the decoder cannot tell, so no length is returned rather than 0
    // bytes.
    if (it == Channels.end() || it->second->Queue()->Length() == 0) return std::nullopt;
    return it->second->Queue()->Length() * it->second->BytesPerFrame();
}

std::uint32_t Mixer::Level(std::uint32_t handle, std::uint64_t heard) {
    std::lock_guard lock(Lock);
    const auto it = Channels.find(handle);
    if (it == Channels.end()) return 0;
    return it->second->Level(heard, Mixed);
}

void Mixer::SetVolume(std::uint32_t volume) {
    std::lock_guard lock(Lock);
    Volume = std::min<std::uint32_t>(volume, 100);
}

void Mixer::Render(std::int16_t* out, std::size_t frames) {
    std::lock_guard lock(Lock);
    while (frames > 0) {
        const std::size_t block = std::min(frames, MixBlock);
        std::fill(Sum.begin(), Sum.begin() + static_cast<std::ptrdiff_t>(block * 2), 0);
        for (auto& [handle, channel] : Channels)
            channel->Mix(Sum.data(), block, Mixed);
        for (std::size_t i = 0; i < block * 2; ++i) {
            // At volume 50 a sum of 40000 becomes 20000. Sums outside the 16-bit range are
            // clamped, so 70000 at full volume gives 32767.
            const std::int64_t scaled = std::int64_t{Sum[i]} * Volume / 100;
            out[i] = static_cast<std::int16_t>(std::clamp<std::int64_t>(scaled, -32768, 32767));
        }
        // Mixed moves on only after every channel has mixed the block, so each channel sees the
        // block's first frame number.
        Mixed += block;
        out += block * 2;
        frames -= block;
    }
}

void Mixer::Skip(std::uint64_t frames) {
    std::lock_guard lock(Lock);
    for (auto& [handle, channel] : Channels)
        channel->Skip(frames, Mixed);
    Mixed += frames;
}

std::uint64_t Mixer::Rendered() const {
    std::lock_guard lock(Lock);
    return Mixed;
}

std::vector<std::shared_ptr<SourceQueue>> Mixer::Queues() const {
    std::lock_guard lock(Lock);
    std::vector<std::shared_ptr<SourceQueue>> queues;
    for (const auto& [handle, channel] : Channels)
        queues.push_back(channel->Queue());
    return queues;
}

} // namespace bass
