// Ogg Vorbis files through libvorbisfile.
#include "bass/Decoder.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <vector>

namespace bass {
namespace {

class OggVorbisDecoder final : public Decoder {
public:
    ~OggVorbisDecoder() override {
        if (IsOpen) ov_clear(&File); // a failed ov_fopen has released everything itself
    }

    bool Open(const std::string& path) {
        if (ov_fopen(path.c_str(), &File) != 0) return false;
        IsOpen = true;
        const vorbis_info* info = ov_info(&File, -1);
        // The resampler steps through the file in units of the rate, which must stay well inside
        // 32 bits.
        if (info == nullptr || info->channels < 1 || info->rate < 1 || info->rate > 0x7FFFFFFF) return false;
        FileRate = static_cast<std::uint32_t>(info->rate);
        FileChannels = static_cast<std::uint32_t>(info->channels);
        const ogg_int64_t total = ov_pcm_total(&File, -1);
        Frames = total > 0 ? static_cast<std::uint64_t>(total) : 0;
        return true;
    }
    std::uint32_t Rate() const override { return FileRate; }
    std::uint32_t Channels() const override { return FileChannels; }
    std::uint64_t Length() const override { return Frames; }

    std::size_t Read(std::int16_t* stereo, std::size_t frames) override {
        std::size_t done = 0;
        while (done < frames) {
            const std::size_t want = std::min<std::size_t>(frames - done, 1024);
            Scratch.resize(want * FileChannels);
            int link = 0;
            const long bytes =
                ov_read(&File, reinterpret_cast<char*>(Scratch.data()),
                        static_cast<int>(Scratch.size() * sizeof(std::int16_t)), 0, 2, 1, &link);
            if (bytes == OV_HOLE) continue; // a gap in the data: vorbisfile resyncs on the next read
            if (bytes <= 0) break;
            // A chained file whose later link has another layout would be read as noise.
            const vorbis_info* info = ov_info(&File, link);
            if (info == nullptr || static_cast<std::uint32_t>(info->channels) != FileChannels) break;
            const std::size_t got = static_cast<std::size_t>(bytes) / (sizeof(std::int16_t) * FileChannels);
            for (std::size_t i = 0; i < got; ++i) {
                const std::int16_t* in = &Scratch[i * FileChannels];
                stereo[(done + i) * 2] = in[0];
                stereo[(done + i) * 2 + 1] = FileChannels > 1 ? in[1] : in[0];
            }
            done += got;
        }
        return done;
    }

    bool Seek(std::uint64_t frame) override {
        return ov_pcm_seek(&File, static_cast<ogg_int64_t>(frame)) == 0;
    }

private:
    OggVorbis_File File{};
    bool IsOpen = false;
    std::uint32_t FileRate = 0;
    std::uint32_t FileChannels = 0;
    std::uint64_t Frames = 0;
    std::vector<std::int16_t> Scratch;
};

} // namespace

std::unique_ptr<Decoder> OpenOggVorbis(const std::string& path) {
    auto decoder = std::make_unique<OggVorbisDecoder>();
    if (!decoder->Open(path)) return nullptr;
    return decoder;
}

} // namespace bass
