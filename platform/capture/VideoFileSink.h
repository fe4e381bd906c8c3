// A video file through the FFmpeg libraries: H.264 (or VP9) pictures and AAC (or Vorbis)
// sound, muxed as MP4 or Matroska. Everything that makes the bytes depend on the run or the
// machine (dates, random track numbers, thread count) is fixed, so the same frames and sound
// give the same file.
#pragma once

#include "capture/FrameSink.h"
#include "capture/VideoModule.h"

#include <memory>
#include <string>

namespace capture {

// The H.264 encoder's speed preset for pictures of this size (see the table in the source).
std::string VideoPresetFor(int Width, int Height);

class VideoFileSink final : public FrameSink {
public:
    // Chooses and opens the encoders, then creates the file: a temporary one (".NAME.PID.part")
    // beside the file Path leads to (through its links), which Close puts in that file's place
    // with its mode, owner and group. A pipe or a device is written to directly (Matroska only).
    // Throws CaptureError: an encoder missing, a size the encoder refuses, a file that cannot be
    // created, an MP4 file to a pipe.
    VideoFileSink(std::string Path, const SinkSettings& Settings, VideoContainer Container);
    // Removes the temporary file if Close was not called: Path stays as it was.
    ~VideoFileSink() override;

    void WriteFrame(std::int64_t Index, int Width, int Height, const std::uint8_t* Rgba) override;
    void WriteSound(const std::int16_t* Samples, std::size_t Frames) override;
    void Close() override;
    void Discard() override;
    std::string KeepAside() override;
    std::uint64_t Size() const override;

    // The encoders chosen, e.g. "libx264" and "aac".
    std::string VideoEncoderName() const;
    std::string SoundEncoderName() const;

    struct State;

private:
    std::unique_ptr<State> S;
};

} // namespace capture
