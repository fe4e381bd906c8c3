// Ogg Vorbis files through the page's bridge (QuenBridge.decodeVorbis: libvorbis compiled to
// WebAssembly), which decodes the whole file at once into the 16-bit stereo frames libvorbisfile
// gives natively. The decoding is asynchronous in the browser; the call waits for it (the
// program yields to the browser meanwhile), so the decoder is ready when it is opened.
#include "bass/Decoder.h"

#include <emscripten.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

struct DecodedFile {
    std::int16_t* Samples = nullptr; // malloc'ed by the bridge's caller below, frames × 2
    std::uint32_t Frames = 0;
    std::uint32_t Rate = 0;
    std::uint32_t Channels = 0;
};

// The JavaScript below is not C++.
// clang-format off
// Fills `out` (a DecodedFile) and returns 1, or 0 when the bridge cannot decode the bytes. The
// bytes are copied out of the heap before anything is allocated there (growth detaches views).
EM_ASYNC_JS(int, quen_decode_vorbis, (const std::uint8_t* bytes, std::size_t size, DecodedFile* out), {
    const file = HEAPU8.slice(bytes, bytes + size);
    let decoded;
    try {
        decoded = await globalThis.QuenBridge.decodeVorbis(file);
    } catch (error) {
        return 0;
    }
    const samples = decoded.samples;
    const frames = samples.length / 2;
    const at = _malloc(Math.max(samples.length * 2, 2));
    if (!at) return 0;
    HEAP16.set(samples, at >> 1);
    HEAPU32[out >> 2] = at;
    HEAPU32[(out >> 2) + 1] = frames;
    HEAPU32[(out >> 2) + 2] = decoded.rate;
    HEAPU32[(out >> 2) + 3] = decoded.channels;
    return 1;
});
// clang-format on

} // namespace

namespace bass {
namespace {

class OggVorbisDecoder final : public Decoder {
public:
    explicit OggVorbisDecoder(const DecodedFile& file)
        : Samples(file.Samples, &std::free), Frames(file.Frames), FileRate(file.Rate),
          FileChannels(file.Channels) {}

    std::uint32_t Rate() const override { return FileRate; }
    std::uint32_t Channels() const override { return FileChannels; }
    std::uint64_t Length() const override { return Frames; }

    std::size_t Read(std::int16_t* stereo, std::size_t frames) override {
        const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(frames, Frames - Next));
        std::copy_n(Samples.get() + Next * 2, count * 2, stereo);
        Next += count;
        return count;
    }

    bool Seek(std::uint64_t frame) override {
        if (frame > Frames) return false;
        Next = frame;
        return true;
    }

private:
    std::unique_ptr<std::int16_t, decltype(&std::free)> Samples;
    std::uint64_t Frames;
    std::uint32_t FileRate;
    std::uint32_t FileChannels;
    std::uint64_t Next = 0;
};

bool LooksLikeOgg(const std::vector<std::uint8_t>& bytes) {
    return bytes.size() >= 4 && bytes[0] == 'O' && bytes[1] == 'g' && bytes[2] == 'g' && bytes[3] == 'S';
}

} // namespace

std::unique_ptr<Decoder> OpenOggVorbis(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return nullptr;
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(file),
                                          std::istreambuf_iterator<char>()};
    // Anything else (a WAV or a module tried next) is not handed to the bridge at all.
    if (!LooksLikeOgg(bytes)) return nullptr;
    DecodedFile decoded;
    if (!quen_decode_vorbis(bytes.data(), bytes.size(), &decoded)) return nullptr;
    // The resampler steps through the file in units of the rate, which must stay well inside
    // 32 bits, as natively.
    if (decoded.Frames == 0 || decoded.Channels < 1 || decoded.Rate < 1 || decoded.Rate > 0x7FFFFFFF) {
        std::free(decoded.Samples);
        return nullptr;
    }
    return std::make_unique<OggVorbisDecoder>(decoded);
}

} // namespace bass
