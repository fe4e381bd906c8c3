// A folder capture: every frame as frame-NNNNNN.png (the frame's number in the capture, so a
// selection of frames has the names those frames have in a full capture) and the sound as
// sound.wav.
#pragma once

#include "capture/FrameSink.h"
#include "capture/WavWriter.h"

#include <filesystem>
#include <optional>

namespace capture {

class PngFolderSink final : public FrameSink {
public:
    // Creates the folder (and its parents) and sound.wav when the settings ask for sound.
    PngFolderSink(std::string Folder, const SinkSettings& Settings);

    void WriteFrame(std::int64_t Index, int Width, int Height, const std::uint8_t* Rgba) override;
    void WriteSound(const std::int16_t* Samples, std::size_t Frames) override;
    void Close() override;
    std::uint64_t Size() const override;

    static std::string FrameName(std::int64_t Index);

private:
    std::string Folder;
    // Where the files go: the folder as it was named, made absolute at opening, since the
    // program changes its current folder to its data before the first frame.
    std::filesystem::path Directory;
    SinkSettings Settings;
    std::optional<WavWriter> Sound;
    std::uint64_t FrameBytes = 0;
};

} // namespace capture
