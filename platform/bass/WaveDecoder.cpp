// WAV files through SDL2's WAV reader, which knows the format's many sample encodings; every
// one is converted once to 16-bit at the file's own rate and channel count.
#include "bass/Decoder.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace bass {
namespace {

// Holds the whole file decoded in memory as interleaved 16-bit samples and hands it out as stereo
// frames from a read cursor.
class WaveDecoder final : public Decoder {
public:
    // Frames counts whole frames only. Channels must not be zero, which OpenWave checks before
    // constructing.
    WaveDecoder(std::vector<std::int16_t> samples, std::uint32_t rate, std::uint32_t channels)
        : Samples(std::move(samples)), FileRate(rate), FileChannels(channels),
          Frames(Samples.size() / channels) {}

    std::uint32_t Rate() const override { return FileRate; }
    std::uint32_t Channels() const override { return FileChannels; }
    std::uint64_t Length() const override { return Frames; }

    std::size_t Read(std::int16_t* stereo, std::size_t frames) override {
        // Seek keeps Next at most Frames, so the subtraction never wraps; at the end Read returns
        // 0.
        const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(frames, Frames - Next));
        for (std::size_t i = 0; i < count; ++i) {
            const std::int16_t* in = &Samples[(Next + i) * FileChannels];
            stereo[i * 2] = in[0];
            // A mono file is copied into both sides; with more than two channels only the first
            // two are taken.
            stereo[i * 2 + 1] = FileChannels > 1 ? in[1] : in[0];
        }
        Next += count;
        return count;
    }

    bool Seek(std::uint64_t frame) override {
        // Seeking to exactly Frames is allowed and leaves nothing to read.
        if (frame > Frames) return false;
        Next = frame;
        return true;
    }

private:
    std::vector<std::int16_t> Samples;
    std::uint32_t FileRate;
    std::uint32_t FileChannels;
    std::uint64_t Frames;
    std::uint64_t Next = 0;
};

// The buffer SDL_LoadWAV hands out, released with SDL_FreeWAV.
struct WavBuffer {
    Uint8* Data = nullptr;
    Uint32 Length = 0;
    ~WavBuffer() { SDL_FreeWAV(Data); }
};

} // namespace

std::unique_ptr<Decoder> OpenWave(const std::string& path) {
    SDL_RWops* file = SDL_RWFromFile(path.c_str(), "rb");
    if (file == nullptr) return nullptr;
    SDL_AudioSpec spec{};
    WavBuffer wav;
    // Passing 1 makes SDL close the file whether loading succeeds or fails; the WavBuffer then
    // frees the data on every return below.
    if (SDL_LoadWAV_RW(file, 1, &spec, &wav.Data, &wav.Length) == nullptr) return nullptr;
    if (spec.channels < 1 || spec.freq < 1) return nullptr;

    SDL_AudioCVT cvt{};
    const int built = SDL_BuildAudioCVT(&cvt, spec.format, spec.channels, spec.freq, AUDIO_S16SYS,
                                        spec.channels, spec.freq);
    if (built < 0) return nullptr;
    // Sized so the conversion can work in place: len_mult is how many times the input it may grow,
    // e.g. 8-bit samples need twice the bytes as 16-bit.
    std::vector<Uint8> converted(static_cast<std::size_t>(wav.Length) * std::max(cvt.len_mult, 1));
    std::memcpy(converted.data(), wav.Data, wav.Length);
    // Zero means the data is already 16-bit native-endian, so the copy is used as it stands.
    if (built > 0) {
        cvt.buf = converted.data();
        cvt.len = static_cast<int>(wav.Length);
        if (SDL_ConvertAudio(&cvt) != 0) return nullptr;
        converted.resize(static_cast<std::size_t>(cvt.len_cvt));
    } else {
        converted.resize(wav.Length);
    }

    // Trailing bytes short of a whole frame are dropped.
    const std::size_t frames = converted.size() / (sizeof(std::int16_t) * spec.channels);
    std::vector<std::int16_t> samples(frames * spec.channels);
    std::memcpy(samples.data(), converted.data(), samples.size() * sizeof(std::int16_t));
    return std::make_unique<WaveDecoder>(std::move(samples), static_cast<std::uint32_t>(spec.freq),
                                         static_cast<std::uint32_t>(spec.channels));
}

} // namespace bass
