// A decoder turns one sound file into 16-bit stereo frames at the file's own rate. The channel
// above it resamples and counts positions; the file's channel count only sets the byte unit
// of the position (rate x channels x 2 bytes a second).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace bass {

class Decoder {
public:
    virtual ~Decoder() = default;

    virtual std::uint32_t Rate() const = 0;
    // Channels of the decoded data as the file has them (1 for a mono file).
    virtual std::uint32_t Channels() const = 0;
    // Frames in the file; 0 when the format cannot tell before it has been played through.
    virtual std::uint64_t Length() const = 0;

    // Up to `frames` interleaved stereo frames (a mono file on both sides, a file of more than
    // two channels by its first two); 0 at the end of the file.
    virtual std::size_t Read(std::int16_t* stereo, std::size_t frames) = 0;
    virtual bool Seek(std::uint64_t frame) = 0;
    // Passes over up to `frames` frames that nobody will hear, for a decoder that cannot seek;
    // returns how many (fewer only at the end). `scratch` holds room for `frames` stereo frames.
    virtual std::size_t Drop(std::int16_t* scratch, std::size_t frames) { return Read(scratch, frames); }
    // The library's handle of the channel the decoder plays, given before the first Read.
    virtual void SetHandle(std::uint32_t /*handle*/) {}
};

// Each returns null when the file is not of its format (or cannot be read).
std::unique_ptr<Decoder> OpenOggVorbis(const std::string& path);
std::unique_ptr<Decoder> OpenWave(const std::string& path);
// `rate` is the rate the module is rendered at; `ramp` smooths volume steps (avoids clicks).
std::unique_ptr<Decoder> OpenModule(const std::string& path, std::uint32_t rate, bool ramp);
// The samples a caller's function writes (BASS_StreamCreate); null for a format the library
// does not take (only 16-bit, one or two channels).
using SampleProc = std::uint32_t(std::uint32_t handle, void* buffer, std::uint32_t length, void* user);
std::unique_ptr<Decoder> OpenSampleProc(std::uint32_t rate, std::uint32_t channels, SampleProc* proc,
                                        void* user);

} // namespace bass
