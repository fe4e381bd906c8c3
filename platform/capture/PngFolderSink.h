// A folder capture: every frame as frame-NNNNNN.png (the frame's number in the capture, so a
// selection of frames has the names those frames have in a full capture) and the sound as
// sound.wav.
//
// The files are written into a hidden folder of their own inside the folder (".capture.PID")
// and moved out over the files of the same names when the capture is closed, all of them or,
// when one cannot be, none: a capture that fails leaves every file of an earlier one as it was.
#pragma once

#include "capture/FrameSink.h"
#include "capture/WavWriter.h"

#include <filesystem>
#include <optional>
#include <vector>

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
    // The hidden folder becomes a visible one beside the folder: "NAME.failed".
    std::string KeepAside() override;
    std::uint64_t Size() const override;

    static std::string FrameName(std::int64_t Index);

private:
    struct MovedFile {
        std::filesystem::path Name;
        bool HadEarlier = false; // an earlier file of that name is kept in the staging folder
    };

    void FinishSound();
    // Moves the staged files into the folder; answers an error text (empty: done), after which
    // the folder is as it was.
    std::string MoveIn();
    void PutBack(const std::vector<MovedFile>& Moved, const std::filesystem::path& Earlier);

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
