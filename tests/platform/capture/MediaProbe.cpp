/*
 * Reads media files back for the capture tests. Probe opens a file with FFmpeg, reads every packet
 * to count them and track each stream's end time, and then sorts the streams into video and sound
 * lists. DecodePictures decodes the best video stream and converts each frame to packed RGB with
 * BT.709 coefficients. ReadPng uses libpng's simplified API to get RGB pixels, and ReadWav takes
 * apart only the canonical 44-byte WAV layout. The deleter structs let unique_ptr release each
 * FFmpeg object on every return path.
 */
#include "MediaProbe.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <png.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>

namespace probe {

namespace {

struct InputCloser {
    // avformat_close_input takes a pointer to the pointer, so the deleter passes the address of
    // its local copy.
    void operator()(AVFormatContext* Format) const { avformat_close_input(&Format); }
};
struct CodecFreer {
    void operator()(AVCodecContext* Codec) const { avcodec_free_context(&Codec); }
};
struct FrameFreer {
    void operator()(AVFrame* Frame) const { av_frame_free(&Frame); }
};
struct PacketFreer {
    void operator()(AVPacket* Packet) const { av_packet_free(&Packet); }
};
struct ScalerFreer {
    void operator()(SwsContext* Scaler) const { sws_freeContext(Scaler); }
};

using Input = std::unique_ptr<AVFormatContext, InputCloser>;

Input Open(const std::filesystem::path& Path, std::string& Error) {
    AVFormatContext* raw = nullptr;
    int result = avformat_open_input(&raw, Path.c_str(), nullptr, nullptr);
    if (result < 0) {
        char text[AV_ERROR_MAX_STRING_SIZE] = {};
        av_strerror(result, text, sizeof text);
        Error = text;
        return nullptr;
    }
    // Owned from here on, so a failure in stream-info lookup still closes the input when it
    // returns.
    Input input(raw);
    result = avformat_find_stream_info(raw, nullptr);
    if (result < 0) {
        Error = "no stream information";
        return nullptr;
    }
    return input;
}

std::uint32_t Get32(const std::uint8_t* At) {
    // At[3] is cast before the shift by 24 because a uint8 promotes to int, and a value of 0x80 or
    // more shifted by 24 does not fit in an int.
    return At[0] | (At[1] << 8) | (At[2] << 16) | (static_cast<std::uint32_t>(At[3]) << 24);
}
std::uint16_t Get16(const std::uint8_t* At) {
    return static_cast<std::uint16_t>(At[0] | (At[1] << 8));
}

} // namespace

MediaInfo Probe(const std::filesystem::path& Path) {
    MediaInfo info;
    Input input = Open(Path, info.Error);
    if (!input) return info;
    info.Opened = true;
    // Duration is counted in AV_TIME_BASE units; unknown values, including the negative
    // AV_NOPTS_VALUE, report 0.
    info.Duration = input->duration > 0 ? static_cast<double>(input->duration) / AV_TIME_BASE : 0;
    std::vector<StreamInfo> streams(input->nb_streams);
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        const AVStream* stream = input->streams[i];
        StreamInfo& s = streams[i];
        s.Codec = avcodec_get_name(stream->codecpar->codec_id);
        s.Width = stream->codecpar->width;
        s.Height = stream->codecpar->height;
        const AVRational rate = av_guess_frame_rate(input.get(), input->streams[i], nullptr);
        // A zero denominator means FFmpeg made no guess, so the rate is reported as 0.
        s.FrameRate = rate.den != 0 ? av_q2d(rate) : 0;
        s.SampleRate = stream->codecpar->sample_rate;
        s.Channels = stream->codecpar->ch_layout.nb_channels;
    }
    std::unique_ptr<AVPacket, PacketFreer> packet(av_packet_alloc());
    // Reads every packet of the file, updating the entry whose index matches the packet's stream.
    while (av_read_frame(input.get(), packet.get()) >= 0) {
        StreamInfo& s = streams[static_cast<std::size_t>(packet->stream_index)];
        ++s.Packets;
        if (packet->pts != AV_NOPTS_VALUE) {
            // End = (pts + duration) × time base: with a time base of 1/1000, pts 200 and duration
            // 100, that is 0.3 s. The maximum is kept because packets can arrive out of
            // presentation order.
            const double end = static_cast<double>(packet->pts + packet->duration) *
                               av_q2d(input->streams[packet->stream_index]->time_base);
            s.EndSeconds = std::max(s.EndSeconds, end);
        }
        // Unref releases the packet's data before the next read reuses the packet.
        av_packet_unref(packet.get());
    }
    // Sorting by type waits until after reading, so the per-index vector stays aligned with
    // stream_index; streams of other types land in neither list.
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        const AVMediaType type = input->streams[i]->codecpar->codec_type;
        if (type == AVMEDIA_TYPE_VIDEO) info.Video.push_back(streams[i]);
        if (type == AVMEDIA_TYPE_AUDIO) info.Sound.push_back(streams[i]);
    }
    return info;
}

std::vector<std::vector<std::uint8_t>> DecodePictures(const std::filesystem::path& Path) {
    std::vector<std::vector<std::uint8_t>> pictures;
    std::string error;
    Input input = Open(Path, error);
    if (!input) return pictures;
    const AVCodec* decoder = nullptr;
    const int index = av_find_best_stream(input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    // Without a video stream or a decoder for it, the result is empty rather than an error.
    if (index < 0 || !decoder) return pictures;
    std::unique_ptr<AVCodecContext, CodecFreer> codec(avcodec_alloc_context3(decoder));
    avcodec_parameters_to_context(codec.get(), input->streams[index]->codecpar);
    codec->thread_count = 1;
    if (avcodec_open2(codec.get(), decoder, nullptr) < 0) return pictures;
    std::unique_ptr<AVFrame, FrameFreer> frame(av_frame_alloc());
    std::unique_ptr<AVPacket, PacketFreer> packet(av_packet_alloc());
    std::unique_ptr<SwsContext, ScalerFreer> scaler;
    auto receive = [&] {
        // Takes every frame the decoder has ready, stopping when it wants more input or has
        // finished.
        while (avcodec_receive_frame(codec.get(), frame.get()) >= 0) {
            if (!scaler) {
                // Built once, from the first frame's size and format; every later frame goes
                // through the same scaler. Only the pixel format changes, to RGB24.
                scaler.reset(sws_getContext(
                    frame->width, frame->height, static_cast<AVPixelFormat>(frame->format), frame->width,
                    frame->height, AV_PIX_FMT_RGB24, SWS_BILINEAR, nullptr, nullptr, nullptr));
                const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
                // Source is limited-range BT.709 and target is full range; 1 << 16 is 1.0 in 16.16
                // fixed point for contrast and saturation.
                sws_setColorspaceDetails(scaler.get(), bt709, 0, bt709, 1, 0, 1 << 16, 1 << 16);
            }
            // Rows are packed with a stride of width × 3: a 64×48 frame takes 9216 bytes.
            std::vector<std::uint8_t> rgb(static_cast<std::size_t>(frame->width) * frame->height * 3);
            std::uint8_t* const target[1] = {rgb.data()};
            const int stride[1] = {frame->width * 3};
            sws_scale(scaler.get(), frame->data, frame->linesize, 0, frame->height, target, stride);
            pictures.push_back(std::move(rgb));
        }
    };
    while (av_read_frame(input.get(), packet.get()) >= 0) {
        if (packet->stream_index == index) {
            // Errors from sending a packet are not checked; frames are pulled after each packet
            // sent.
            avcodec_send_packet(codec.get(), packet.get());
            receive();
        }
        av_packet_unref(packet.get());
    }
    // A null packet switches the decoder to draining, and the following receive collects the
    // frames it held back.
    avcodec_send_packet(codec.get(), nullptr);
    receive();
    return pictures;
}

Picture ReadPng(const std::filesystem::path& Path) {
    Picture picture;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, Path.c_str())) return picture;
    // Asking for RGB makes every pixel 3 bytes, whatever the file stores.
    image.format = PNG_FORMAT_RGB;
    // PNG_IMAGE_SIZE gives the buffer size for packed rows, matching the row stride of 0 passed
    // below.
    std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
        png_image_free(&image);
        return picture;
    }
    picture.Width = static_cast<int>(image.width);
    picture.Height = static_cast<int>(image.height);
    picture.Rgb = std::move(rgb);
    return picture;
}

std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& Path) {
    std::ifstream file(Path, std::ios::binary);
    // Reads the whole file; a file that cannot be opened gives an empty vector.
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

Wav ReadWav(const std::filesystem::path& Path) {
    Wav wav;
    const std::vector<std::uint8_t> bytes = ReadBytes(Path);
    // Only the canonical layout is accepted: RIFF header, a fmt chunk at 12 with a 16-byte body,
    // and the data chunk header at 36; any other chunk makes the file invalid.
    if (bytes.size() < 44 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
        std::memcmp(&bytes[8], "WAVEfmt ", 8) != 0 || std::memcmp(&bytes[36], "data", 4) != 0)
        return wav;
    wav.RiffSize = Get32(&bytes[4]);
    wav.Format = Get16(&bytes[20]);
    wav.Channels = Get16(&bytes[22]);
    wav.SampleRate = static_cast<int>(Get32(&bytes[24]));
    wav.BitsPerSample = Get16(&bytes[34]);
    const std::uint32_t dataSize = Get32(&bytes[40]);
    // The data size must match the rest of the file exactly. On a mismatch the header fields stay
    // filled in but Valid stays false.
    if (dataSize != bytes.size() - 44) return wav;
    // Samples are read as 16-bit whatever BitsPerSample says; an odd trailing byte is dropped.
    wav.Samples.resize(dataSize / 2);
    for (std::size_t i = 0; i < wav.Samples.size(); ++i)
        wav.Samples[i] = static_cast<std::int16_t>(Get16(&bytes[44 + i * 2]));
    wav.Valid = true;
    return wav;
}

} // namespace probe
