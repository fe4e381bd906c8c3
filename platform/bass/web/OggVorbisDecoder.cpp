// Ogg Vorbis files through the page's bridge (QuenBridge.openVorbis: libvorbis compiled to
// WebAssembly), decoded as they are played, as libvorbisfile decodes them natively: opening
// decodes only the headers and the first audio, and each Read decodes on as far as it needs, so
// the show need not wait for the whole file before it starts. What is decoded is kept, so a seek
// back (the loop's return to the start) decodes nothing again. Opening is asynchronous in the
// browser (the decoder's WebAssembly is instantiated); the call waits for it, the program
// yielding to the browser meanwhile. Decoding on is synchronous.
#include "bass/Decoder.h"

#include <emscripten.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

struct OpenedFile {
    std::uint32_t Frames = 0;
    std::uint32_t Rate = 0;
    std::uint32_t Channels = 0;
};

// The JavaScript below is not C++.
// clang-format off
// Opens the bytes with the bridge and keeps the decoder on the JavaScript side; returns its
// number (> 0), with `out` (an OpenedFile) filled, or 0 when the bridge cannot decode the bytes.
// The bytes are copied out of the heap: the decoder reads them on as the file is played.
EM_ASYNC_JS(int, quen_vorbis_open, (const std::uint8_t* bytes, std::size_t size, OpenedFile* out), {
    const file = HEAPU8.slice(bytes, bytes + size);
    let stream;
    try {
        stream = await globalThis.QuenBridge.openVorbis(file);
    } catch (error) {
        return 0;
    }
    if (!(stream.frames > 0 && stream.frames <= 0xFFFFFFFF)) {
        stream.free();
        return 0;
    }
    const streams = globalThis.QuenVorbisStreams || (globalThis.QuenVorbisStreams = new Map());
    const id = (globalThis.QuenVorbisCount = (globalThis.QuenVorbisCount || 0) + 1);
    streams.set(id, stream);
    HEAPU32[out >> 2] = stream.frames;
    HEAPU32[(out >> 2) + 1] = stream.rate;
    HEAPU32[(out >> 2) + 2] = stream.channels;
    return id;
});

// Decodes on: writes the next at most `frames` stereo frames at `to` and returns how many; 0 at
// the end of the file.
EM_JS(int, quen_vorbis_read, (int id, std::int16_t* to, int frames), {
    const samples = globalThis.QuenVorbisStreams.get(id).read(frames);
    HEAP16.set(samples, to >> 1);
    return samples.length >> 1;
});

EM_JS(void, quen_vorbis_close, (int id), {
    const streams = globalThis.QuenVorbisStreams;
    streams.get(id).free();
    streams.delete(id);
});
// clang-format on

} // namespace

namespace bass {
namespace {

class OggVorbisDecoder final : public Decoder {
public:
    OggVorbisDecoder(int Id, const OpenedFile& File)
        : Id(Id), Frames(File.Frames), FileRate(File.Rate), FileChannels(File.Channels) {}
    ~OggVorbisDecoder() override { quen_vorbis_close(Id); }
    OggVorbisDecoder(const OggVorbisDecoder&) = delete;
    OggVorbisDecoder& operator=(const OggVorbisDecoder&) = delete;

    std::uint32_t Rate() const override { return FileRate; }
    std::uint32_t Channels() const override { return FileChannels; }
    std::uint64_t Length() const override { return Frames; }

    std::size_t Read(std::int16_t* stereo, std::size_t frames) override {
        DecodeTo(std::min<std::uint64_t>(Next + frames, Frames));
        const std::size_t count =
            Next < Decoded ? static_cast<std::size_t>(std::min<std::uint64_t>(frames, Decoded - Next)) : 0;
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
    // Room is added a few seconds at a time and doubles from there, up to the file's length.
    static constexpr std::uint64_t MinRoom = 1 << 18;

    // Decodes on until `frame` frames are known, or the file gives no more (or no room is left
    // for them: the file then ends there).
    void DecodeTo(std::uint64_t frame) {
        while (!Ended && Decoded < frame) {
            if (Capacity - Decoded < MinRoom && Capacity < Frames && !Grow()) break;
            const auto room = static_cast<int>(std::min<std::uint64_t>(Capacity - Decoded, 0x7FFFFFFF));
            const int got = quen_vorbis_read(Id, Samples.get() + Decoded * 2, room);
            Decoded += static_cast<std::uint64_t>(got);
            Ended = got == 0;
        }
    }

    bool Grow() {
        const std::uint64_t wanted = std::min(Frames, std::max(Capacity * 2, Decoded + MinRoom));
        void* grown = std::realloc(Samples.get(), static_cast<std::size_t>(wanted) * 4);
        if (!grown) {
            Ended = true;
            return false;
        }
        Samples.release();
        Samples.reset(static_cast<std::int16_t*>(grown));
        Capacity = wanted;
        return true;
    }

    struct Free {
        void operator()(std::int16_t* p) const { std::free(p); }
    };

    int Id;
    std::uint64_t Frames;
    std::uint32_t FileRate;
    std::uint32_t FileChannels;
    std::unique_ptr<std::int16_t, Free> Samples; // the file's first frames, stereo, room for Capacity
    std::uint64_t Capacity = 0;
    std::uint64_t Decoded = 0;
    bool Ended = false;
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
    OpenedFile opened;
    const int id = quen_vorbis_open(bytes.data(), bytes.size(), &opened);
    if (id == 0) return nullptr;
    // The resampler steps through the file in units of the rate, which must stay well inside
    // 32 bits, as natively.
    if (opened.Channels < 1 || opened.Rate < 1 || opened.Rate > 0x7FFFFFFF) {
        quen_vorbis_close(id);
        return nullptr;
    }
    return std::make_unique<OggVorbisDecoder>(id, opened);
}

} // namespace bass
