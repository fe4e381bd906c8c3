// Where a capture's frames and sound go. A sink receives the frames in order, each once, and
// the sound that plays while they are shown; Close finishes the files and puts them in place,
// Discard throws them away, KeepAside finishes them under a name of their own. Until then
// nothing the output's name held before is touched.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

namespace capture {

// A file that cannot be created or written, a name of no known kind, an encoder that is
// missing: the text names the file and the reason.
struct CaptureError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct SinkSettings {
    int Width = 1024;
    int Height = 768;
    int Fps = 60;
    // Sound: interleaved stereo 16-bit frames at this rate.
    int SampleRate = 44100;
    // False: a folder gets the frames only (a selection of frames has no sound track of its own).
    bool Sound = true;
    // Video files: the H.264 encoder's speed preset ("ultrafast" ... "veryslow"); empty: the one
    // chosen for the size (VideoPresetFor). For measurement.
    std::string VideoPreset;
    // Told what the sink did besides writing (temporaries of killed captures cleared away), one
    // line without a newline; nothing is said when empty.
    std::function<void(const std::string&)> Notice;
};

class FrameSink {
public:
    virtual ~FrameSink() = default;

    // Frame `Index` of the capture, shown at floor(Index × 1000 / Fps) ms: Height top-down rows
    // of Width × 4 bytes (R, G, B, A). Alpha is not kept. Throws CaptureError.
    virtual void WriteFrame(std::int64_t Index, int Width, int Height, const std::uint8_t* Rgba) = 0;
    // The sound that follows what was written before. Throws CaptureError.
    virtual void WriteSound(const std::int16_t* Samples, std::size_t Frames) = 0;
    // Finishes every file, so that what was written is complete and playable, and puts it in
    // place of what the name held before. Nothing is written afterwards. Throws CaptureError.
    virtual void Close() = 0;
    // Ends a capture that failed or has nothing worth keeping: what was written is thrown
    // away and whatever the name held before stays as it was. Nothing is written afterwards.
    virtual void Discard() {}
    // Ends a capture whose show failed after frames were written: what was written is finished
    // (complete and playable) under a visible name of its own beside the output that no file
    // had, and whatever the name held before stays as it was. Answers that name. A pipe or a
    // device cannot keep anything apart: what was written is finished there, and its name is
    // answered. A sink without files discards and answers nothing. Throws CaptureError.
    virtual std::string KeepAside() {
        Discard();
        return {};
    }
    // Bytes written to disk so far.
    virtual std::uint64_t Size() const = 0;
};

enum class SinkKind {
    Folder, // frame-000000.png ... and sound.wav
    Mp4,    // H.264 and AAC
    Mkv,    // H.264 (VP9 without it) and Vorbis
};

// By the name: ".mp4" and ".mkv" (any letter case) are video files; an existing folder, a
// name ending in '/' or a name without an extension is a folder. Throws CaptureError for any
// other extension.
SinkKind SinkKindOf(const std::string& Out);

// Opens the sink the name asks for; the files are created now, so that a name that cannot be
// written is reported before the show starts. The sink encodes and writes on a thread of its own
// (PipelinedSink) while the capture draws the next frame. Throws CaptureError.
std::unique_ptr<FrameSink> OpenFrameSink(const std::string& Out, const SinkSettings& Settings);

// Frame size as the sinks check it: the frames must come at the size the sink was opened for.
void CheckFrameSize(const std::string& Out, const SinkSettings& Settings, int Width, int Height);

} // namespace capture
