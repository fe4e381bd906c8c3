// A folder capture: every frame as frame-NNNNNN.png (the frame's number in the capture, so a
// selection of frames has the names those frames have in a full capture) and the sound as
// sound.wav.
//
// The files are written into a hidden folder of their own inside the folder (".capture.PID")
// and moved out over the files of the same names when the capture is closed: a capture that
// fails leaves every file of an earlier one as it was.
#pragma once

#include "capture/FrameSink.h"
#include "capture/WavWriter.h"

#include <filesystem>
#include <optional>

namespace capture {

class PngFolderSink final : public FrameSink {
public:
    // Creates the folder (and its parents), its hidden staging folder and sound.wav there when
    // the settings ask for sound.
    PngFolderSink(std::string Folder, const SinkSettings& Settings);
    // Discards what was written if Close was not called.
    ~PngFolderSink() override;
    PngFolderSink(const PngFolderSink&) = delete;
    PngFolderSink& operator=(const PngFolderSink&) = delete;

    void WriteFrame(std::int64_t Index, int Width, int Height, const std::uint8_t* Rgba) override;
    void WriteSound(const std::int16_t* Samples, std::size_t Frames) override;
    void Close() override;
    void Discard() override;
    std::uint64_t Size() const override;

    static std::string FrameName(std::int64_t Index);

private:
    std::string Folder;
    // Where the files go: the folder as it was named, made absolute at opening, since the
    // program changes its current folder to its data before the first frame.
    std::filesystem::path Directory;
    std::filesystem::path Staging;
    bool CreatedDirectory = false; // the folder did not exist before the capture
    bool Ended = false;            // closed or discarded
    SinkSettings Settings;
    std::optional<WavWriter> Sound;
    std::uint64_t FrameBytes = 0;
};

} // namespace capture
