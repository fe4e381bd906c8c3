#include "capture/VideoFileSink.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include "capture/OutputName.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

namespace capture {

namespace {

struct FormatFreer {
    void operator()(AVFormatContext* Format) const {
        if (Format->pb && !(Format->oformat->flags & AVFMT_NOFILE)) avio_closep(&Format->pb);
        avformat_free_context(Format);
    }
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
// Encoder options; the encoder takes the ones it knows out of the dictionary.
struct Options {
    AVDictionary* Raw = nullptr;
    Options() = default;
    ~Options() { av_dict_free(&Raw); }
    Options(const Options&) = delete;
    Options& operator=(const Options&) = delete;
    void Set(const char* Key, const char* Value) { av_dict_set(&Raw, Key, Value, 0); }
};

std::string AvError(int Code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(Code, text, sizeof text);
    return text;
}

// A fixed count rather than the machine's cores: x264's output depends on its thread count,
// and the same capture must give the same file everywhere.
constexpr int EncoderThreads = 4;
constexpr int SoundBitRate = 192000;
// For encoders that take any number of samples a frame.
constexpr int DefaultSoundFrameSize = 1024;

// x264's speed preset by the picture's size, at CRF 18, always without B-frames: with them this
// x264's macroblock tree gives a slightly different stream for the same pictures depending on
// what its memory held before (the same frames encoded twice in one process differed, and so
// did the same capture run twice); without them the stream is the same every time, and the
// macroblock tree, which keeps the file at a third of the size at the same CRF, can stay.
//
// `capture_bench presets` (half a second of each view; processor time a frame on 2 cores, the
// file's size a frame, the PSNR of the decoded pictures), at 1280x720 and at 1024x768:
//
//   veryfast as x264 has it (B-frames)   15.5 ms  3.8 kB  44.56 dB   15.1 ms  3.3 kB  44.41 dB
//   veryfast without B-frames            11.4 ms  4.0 kB  44.33 dB   10.7 ms  3.6 kB  44.26 dB
//   veryfast without macroblock tree     16.7 ms  8.2 kB  45.40 dB   14.6 ms  6.9 kB  45.10 dB
//   superfast                            11.5 ms 11.5 kB  45.50 dB    8.8 ms  9.9 kB  45.04 dB
//   ultrafast                             6.4 ms 12.8 kB  45.06 dB    5.4 ms 11.2 kB  44.71 dB
//
// Up to 1280x800 veryfast without B-frames: three quarters of the time it took with them, the
// same size and a quarter of a decibel less. Larger pictures take ultrafast, half that time
// again where every frame's drawing is slower still, for three times the bytes.
struct PresetBySize {
    long long Pixels; // up to this many pixels a picture
    const char* Preset;
};
constexpr PresetBySize PresetsBySize[] = {
    {1280 * 800, "veryfast"},
    {1LL << 40, "ultrafast"},
};

struct EncoderChoice {
    const AVCodec* Video = nullptr;
    const AVCodec* Sound = nullptr;
};

} // namespace

std::string VideoPresetFor(int Width, int Height) {
    const long long pixels = static_cast<long long>(Width) * Height;
    for (const PresetBySize& entry : PresetsBySize)
        if (pixels <= entry.Pixels) return entry.Preset;
    return PresetsBySize[std::size(PresetsBySize) - 1].Preset;
}

struct VideoFileSink::State {
    std::string Path;
    // What the name leads to, made absolute at opening since the program changes its current
    // folder to its data before the first frame: the file the capture replaces or creates (links followed),
    // or a pipe or a device written to as it is.
    OutputTarget Target;
    // What is written goes to a file of its own beside the file the name leads to, put in its
    // place at the end: a capture that fails leaves a file that was there before as it was.
    std::filesystem::path TemporaryPath;
    SinkSettings Settings;
    std::unique_ptr<AVFormatContext, FormatFreer> Format;
    std::unique_ptr<AVCodecContext, CodecFreer> Video;
    std::unique_ptr<AVCodecContext, CodecFreer> Sound;
    AVStream* VideoStream = nullptr; // owned by Format
    AVStream* SoundStream = nullptr; // owned by Format
    std::unique_ptr<AVFrame, FrameFreer> Picture;
    std::unique_ptr<AVFrame, FrameFreer> SoundFrame;
    std::unique_ptr<AVPacket, PacketFreer> Packet;
    std::unique_ptr<SwsContext, ScalerFreer> Scaler;
    // Sound not yet making a whole encoder frame, one list a channel.
    std::vector<float> PendingLeft, PendingRight;
    int SoundFrameSize = DefaultSoundFrameSize;
    std::int64_t SoundPts = 0;
    std::uint64_t FinalSize = 0;
    bool Closed = false;
    bool Created = false; // the temporary file exists

    bool Streaming() const { return Target.Kind == OutputKind::Stream; }

    [[noreturn]] void Fail(const std::string& What, int Code = 0) const {
        throw CaptureError(Path + ": " + What + (Code != 0 ? ": " + AvError(Code) : std::string()));
    }

    EncoderChoice ChooseEncoders(VideoContainer Container) const;
    void OpenVideo(const AVCodec* Codec);
    void OpenSound(const AVCodec* Codec);
    void CreateTemporary();
    void OpenFile();
    void Encode(AVCodecContext* Codec, AVStream* Stream, const AVFrame* Frame);
    void EncodeSound(int Frames);
    void FinishWriting();
    void Finish();
    std::filesystem::path FinishAside();
    void RemoveTemporary();
};

EncoderChoice VideoFileSink::State::ChooseEncoders(VideoContainer Container) const {
    EncoderChoice choice;
    choice.Video = avcodec_find_encoder_by_name("libx264");
    if (!choice.Video && Container == VideoContainer::Mkv)
        choice.Video = avcodec_find_encoder_by_name("libvpx-vp9");
    if (!choice.Video)
        Fail(Container == VideoContainer::Mp4
                 ? "no H.264 encoder (libx264) in this FFmpeg"
                 : "no H.264 (libx264) or VP9 (libvpx-vp9) encoder in this FFmpeg");
    choice.Sound = avcodec_find_encoder_by_name(Container == VideoContainer::Mp4 ? "aac" : "libvorbis");
    if (!choice.Sound)
        Fail(Container == VideoContainer::Mp4 ? "no AAC encoder in this FFmpeg"
                                              : "no Vorbis encoder (libvorbis) in this FFmpeg");
    return choice;
}

void VideoFileSink::State::OpenVideo(const AVCodec* Codec) {
    // 4:2:0 pictures have one colour sample for every 2x2 pixels.
    if (Settings.Width % 2 != 0 || Settings.Height % 2 != 0)
        Fail("a video needs an even width and height, not " + std::to_string(Settings.Width) + "x" +
             std::to_string(Settings.Height));
    Video.reset(avcodec_alloc_context3(Codec));
    if (!Video) Fail("out of memory");
    AVCodecContext& c = *Video;
    c.width = Settings.Width;
    c.height = Settings.Height;
    c.pix_fmt = AV_PIX_FMT_YUV420P;
    c.time_base = AVRational{1, Settings.Fps};
    c.framerate = AVRational{Settings.Fps, 1};
    c.sample_aspect_ratio = AVRational{1, 1};
    // The pictures are converted with the BT.709 matrix into the video range; saying so lets
    // players convert them back the same way.
    c.color_range = AVCOL_RANGE_MPEG;
    c.colorspace = AVCOL_SPC_BT709;
    c.color_primaries = AVCOL_PRI_BT709;
    c.color_trc = AVCOL_TRC_BT709;
    c.thread_count = EncoderThreads;
    c.flags |= AV_CODEC_FLAG_BITEXACT;
    if (Format->oformat->flags & AVFMT_GLOBALHEADER) c.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;

    Options options;
    if (std::string(Codec->name) == "libx264") {
        const std::string preset = Settings.VideoPreset.empty()
                                       ? VideoPresetFor(Settings.Width, Settings.Height)
                                       : Settings.VideoPreset;
        options.Set("preset", preset.c_str());
        options.Set("crf", "18");
        // Without B-frames, so that the same pictures give the same stream (see the table).
        options.Set("x264-params", "bframes=0");
    } else {
        options.Set("crf", "30");
        options.Set("b", "0");
        options.Set("cpu-used", "5");
        options.Set("row-mt", "0");
    }
    const int opened = avcodec_open2(&c, Codec, &options.Raw);
    if (opened < 0) Fail(std::string("cannot open the ") + Codec->name + " encoder", opened);

    VideoStream = avformat_new_stream(Format.get(), nullptr);
    if (!VideoStream) Fail("out of memory");
    const int copied = avcodec_parameters_from_context(VideoStream->codecpar, &c);
    if (copied < 0) Fail("video stream", copied);
    VideoStream->time_base = c.time_base;
    VideoStream->avg_frame_rate = c.framerate;
    VideoStream->r_frame_rate = c.framerate;

    Picture.reset(av_frame_alloc());
    if (!Picture) Fail("out of memory");
    Picture->format = c.pix_fmt;
    Picture->width = c.width;
    Picture->height = c.height;
    const int allocated = av_frame_get_buffer(Picture.get(), 0);
    if (allocated < 0) Fail("picture buffer", allocated);

    Scaler.reset(sws_getContext(c.width, c.height, AV_PIX_FMT_RGBA, c.width, c.height, AV_PIX_FMT_YUV420P,
                                SWS_BILINEAR | SWS_ACCURATE_RND, nullptr, nullptr, nullptr));
    if (!Scaler) Fail("cannot convert RGBA pictures to YUV 4:2:0");
    const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
    sws_setColorspaceDetails(Scaler.get(), bt709, 1, bt709, 0, 0, 1 << 16, 1 << 16);
}

void VideoFileSink::State::OpenSound(const AVCodec* Codec) {
    Sound.reset(avcodec_alloc_context3(Codec));
    if (!Sound) Fail("out of memory");
    AVCodecContext& c = *Sound;
    // The sound arrives as 16-bit integers and is handed over as planar floats, which both
    // encoders take.
    c.sample_fmt = AV_SAMPLE_FMT_FLTP;
    if (Codec->sample_fmts) {
        bool planarFloat = false;
        for (const AVSampleFormat* f = Codec->sample_fmts; *f != AV_SAMPLE_FMT_NONE; ++f)
            planarFloat = planarFloat || *f == AV_SAMPLE_FMT_FLTP;
        if (!planarFloat)
            Fail(std::string("the ") + Codec->name + " encoder does not take planar float sound");
    }
    c.sample_rate = Settings.SampleRate;
    av_channel_layout_default(&c.ch_layout, 2);
    c.bit_rate = SoundBitRate;
    c.time_base = AVRational{1, Settings.SampleRate};
    c.thread_count = 1;
    c.flags |= AV_CODEC_FLAG_BITEXACT;
    if (Format->oformat->flags & AVFMT_GLOBALHEADER) c.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    const int opened = avcodec_open2(&c, Codec, nullptr);
    if (opened < 0) Fail(std::string("cannot open the ") + Codec->name + " encoder", opened);
    if (c.frame_size > 0 && !(Codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE))
        SoundFrameSize = c.frame_size;

    SoundStream = avformat_new_stream(Format.get(), nullptr);
    if (!SoundStream) Fail("out of memory");
    const int copied = avcodec_parameters_from_context(SoundStream->codecpar, &c);
    if (copied < 0) Fail("sound stream", copied);
    SoundStream->time_base = c.time_base;

    SoundFrame.reset(av_frame_alloc());
    if (!SoundFrame) Fail("out of memory");
    SoundFrame->format = c.sample_fmt;
    SoundFrame->sample_rate = c.sample_rate;
    SoundFrame->nb_samples = SoundFrameSize;
    const int layout = av_channel_layout_copy(&SoundFrame->ch_layout, &c.ch_layout);
    if (layout < 0) Fail("sound frame", layout);
    const int allocated = av_frame_get_buffer(SoundFrame.get(), 0);
    if (allocated < 0) Fail("sound buffer", allocated);
}

// The temporary file is created here rather than by the file library, so that it is as private
// as the file it is to replace from its first byte on: that file's mode, owner and group.
void VideoFileSink::State::CreateTemporary() {
    const int fd = ::open(TemporaryPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC,
                          Target.Kind == OutputKind::File ? 0600 : 0666);
    if (fd < 0) Fail(std::string("cannot create the file: ") + std::strerror(errno));
    Created = true;
    ::close(fd);
    CopyModeAndOwner(Target.Final, TemporaryPath);
}

void VideoFileSink::State::OpenFile() {
    if (Streaming()) {
        // Written as it goes, never replaced: a reader on the pipe gets the capture.
        const int opened = avio_open(&Format->pb, Target.Named.c_str(), AVIO_FLAG_WRITE);
        if (opened < 0) Fail("cannot open", opened);
        // Matroska would otherwise go back at the end to fill in the sizes, the duration and the
        // index, which a pipe cannot; so it writes none of them.
        Format->pb->seekable = 0;
    } else if (!(Format->oformat->flags & AVFMT_NOFILE)) {
        std::string prefix = ".";
        prefix += Target.Final.filename().string();
        prefix += '.';
        RemoveLeftovers(TemporaryPath.parent_path(), prefix, ".part", Settings.Notice);
        CreateTemporary();
        const int opened = avio_open(&Format->pb, TemporaryPath.c_str(), AVIO_FLAG_WRITE);
        if (opened < 0) Fail("cannot create the file", opened);
    }
    const int written = avformat_write_header(Format.get(), nullptr);
    if (written < 0) Fail("cannot write the file header", written);
}

void VideoFileSink::State::Encode(AVCodecContext* Codec, AVStream* Stream, const AVFrame* Frame) {
    const int sent = avcodec_send_frame(Codec, Frame);
    if (sent < 0) Fail(std::string("the ") + Codec->codec->name + " encoder failed", sent);
    for (;;) {
        const int received = avcodec_receive_packet(Codec, Packet.get());
        if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) return;
        if (received < 0) Fail(std::string("the ") + Codec->codec->name + " encoder failed", received);
        // One frame lasts one frame period; without it the last picture would have no length.
        if (Codec == Video.get() && Packet->duration == 0) Packet->duration = 1;
        av_packet_rescale_ts(Packet.get(), Codec->time_base, Stream->time_base);
        Packet->stream_index = Stream->index;
        const int written = av_interleaved_write_frame(Format.get(), Packet.get());
        if (written < 0) Fail("cannot write", written);
    }
}

void VideoFileSink::State::EncodeSound(int Frames) {
    const int writable = av_frame_make_writable(SoundFrame.get());
    if (writable < 0) Fail("sound buffer", writable);
    SoundFrame->nb_samples = Frames;
    std::copy_n(PendingLeft.begin(), Frames, reinterpret_cast<float*>(SoundFrame->data[0]));
    std::copy_n(PendingRight.begin(), Frames, reinterpret_cast<float*>(SoundFrame->data[1]));
    PendingLeft.erase(PendingLeft.begin(), PendingLeft.begin() + Frames);
    PendingRight.erase(PendingRight.begin(), PendingRight.begin() + Frames);
    SoundFrame->pts = SoundPts;
    SoundPts += Frames;
    Encode(Sound.get(), SoundStream, SoundFrame.get());
}

void VideoFileSink::State::FinishWriting() {
    Closed = true;
    // The last sound frame may be shorter than the others; the encoders take that.
    if (!PendingLeft.empty()) EncodeSound(static_cast<int>(PendingLeft.size()));
    Encode(Video.get(), VideoStream, nullptr);
    Encode(Sound.get(), SoundStream, nullptr);
    const int trailer = av_write_trailer(Format.get());
    if (trailer < 0) Fail("cannot finish the file", trailer);
    if (Format->pb) {
        const std::int64_t written = avio_tell(Format->pb);
        FinalSize = written > 0 ? static_cast<std::uint64_t>(written) : 0;
        const int closed = avio_closep(&Format->pb);
        if (closed < 0) Fail("cannot close the file", closed);
    }
}

void VideoFileSink::State::Finish() {
    FinishWriting();
    if (Streaming()) return;
    // As it is now: its mode may have changed while the show ran.
    CopyModeAndOwner(Target.Final, TemporaryPath);
    const std::string error = PutInPlace(TemporaryPath, Target.Final);
    if (!error.empty()) {
        // The file's other links could not take the new capture (the file is as the failed
        // write left it): the capture stays, under a name to find it by.
        std::filesystem::path aside;
        try {
            aside = MoveAside(TemporaryPath, Target.Final, false);
            Created = false;
        } catch (const std::filesystem::filesystem_error&) {
        }
        Fail(aside.empty() ? error : error + "; the capture is in " + aside.string());
    }
    Created = false;
    std::error_code ec;
    const auto size = std::filesystem::file_size(Target.Final, ec);
    FinalSize = ec ? 0 : static_cast<std::uint64_t>(size);
}

std::filesystem::path VideoFileSink::State::FinishAside() {
    FinishWriting();
    if (Streaming()) return Target.Named;
    try {
        const std::filesystem::path aside = MoveAside(TemporaryPath, Target.Final, false);
        Created = false;
        return aside;
    } catch (const std::filesystem::filesystem_error& e) {
        Fail("cannot keep the capture apart: " + e.code().message());
    }
}

void VideoFileSink::State::RemoveTemporary() {
    if (Format && Format->pb) avio_closep(&Format->pb);
    if (!Created) return;
    std::error_code ec;
    std::filesystem::remove(TemporaryPath, ec);
    Created = false;
}

VideoFileSink::VideoFileSink(std::string Path, const SinkSettings& Settings, VideoContainer Container)
    : S(std::make_unique<State>()) {
    // The libraries report their settings and statistics on stderr; a capture writes nothing
    // there but errors (the progress bar has the line to itself on a terminal).
    av_log_set_level(AV_LOG_ERROR);
    S->Path = std::move(Path);
    S->Target = ResolveOutput(S->Path);
    if (S->Streaming() && Container == VideoContainer::Mp4)
        S->Fail("a pipe or a device cannot take an MP4 file, which is finished by going back to its "
                "start (.mkv can be written to one)");
    // Hidden, and named after the process, so that two captures never share one and a capture
    // that was killed can be told by it.
    std::string temporary = ".";
    temporary += S->Target.Final.filename().string();
    temporary += '.';
    temporary += std::to_string(getpid());
    temporary += ".part";
    S->TemporaryPath = S->Target.Final.parent_path() / temporary;
    S->Settings = Settings;
    AVFormatContext* raw = nullptr;
    const int allocated = avformat_alloc_output_context2(
        &raw, nullptr, Container == VideoContainer::Mp4 ? "mp4" : "matroska", S->Path.c_str());
    if (allocated < 0 || !raw) S->Fail("no muxer for this kind of file", allocated);
    S->Format.reset(raw);
    // No dates, no random track identifiers, no library version strings.
    S->Format->flags |= AVFMT_FLAG_BITEXACT;
    const EncoderChoice encoders = S->ChooseEncoders(Container);
    S->OpenVideo(encoders.Video);
    S->OpenSound(encoders.Sound);
    S->Packet.reset(av_packet_alloc());
    if (!S->Packet) S->Fail("out of memory");
    try {
        S->OpenFile();
    } catch (const CaptureError&) {
        S->RemoveTemporary();
        throw;
    }
}

VideoFileSink::~VideoFileSink() {
    if (S) S->RemoveTemporary();
}

void VideoFileSink::WriteFrame(std::int64_t Index, int Width, int Height, const std::uint8_t* Rgba) {
    CheckFrameSize(S->Path, S->Settings, Width, Height);
    if (S->Closed) S->Fail("written after it was closed");
    const int writable = av_frame_make_writable(S->Picture.get());
    if (writable < 0) S->Fail("picture buffer", writable);
    const std::uint8_t* const source[1] = {Rgba};
    const int sourceStride[1] = {Width * 4};
    sws_scale(S->Scaler.get(), source, sourceStride, 0, Height, S->Picture->data, S->Picture->linesize);
    S->Picture->pts = Index;
    S->Encode(S->Video.get(), S->VideoStream, S->Picture.get());
}

void VideoFileSink::WriteSound(const std::int16_t* Samples, std::size_t Frames) {
    if (S->Closed) S->Fail("written after it was closed");
    for (std::size_t i = 0; i < Frames; ++i) {
        S->PendingLeft.push_back(static_cast<float>(Samples[i * 2]) / 32768.0f);
        S->PendingRight.push_back(static_cast<float>(Samples[i * 2 + 1]) / 32768.0f);
    }
    while (static_cast<int>(S->PendingLeft.size()) >= S->SoundFrameSize)
        S->EncodeSound(S->SoundFrameSize);
}

void VideoFileSink::Close() {
    if (S->Closed) return;
    try {
        S->Finish();
    } catch (const CaptureError&) {
        S->RemoveTemporary();
        throw;
    }
}

void VideoFileSink::Discard() {
    S->Closed = true;
    S->RemoveTemporary();
}

std::string VideoFileSink::KeepAside() {
    if (S->Closed) throw CaptureError(S->Path + ": kept apart after it was closed");
    try {
        return S->FinishAside().string();
    } catch (const CaptureError&) {
        S->RemoveTemporary();
        throw;
    }
}

std::uint64_t VideoFileSink::Size() const {
    if (S->Closed) return S->FinalSize;
    const std::int64_t written = S->Format->pb ? avio_tell(S->Format->pb) : 0;
    return written > 0 ? static_cast<std::uint64_t>(written) : 0;
}

std::string VideoFileSink::VideoEncoderName() const {
    return S->Video->codec->name;
}
std::string VideoFileSink::SoundEncoderName() const {
    return S->Sound->codec->name;
}

} // namespace capture
