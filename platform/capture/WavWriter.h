// The sound track of a folder capture: a canonical RIFF WAVE file of 16-bit PCM. The sizes in
// the header are written when the file is closed, so an interrupted capture still leaves a
// valid file of the sound written so far.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace capture {

class WavWriter {
public:
    // Creates the file; throws CaptureError naming it and the reason.
    WavWriter(std::string Path, int SampleRate, int Channels);
    ~WavWriter(); // closes the file if Close was not called, without reporting
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    // Interleaved 16-bit frames of the channel count given. Throws CaptureError.
    void Write(const std::int16_t* Samples, std::size_t Frames);
    // Writes the final sizes and closes the file. Throws CaptureError.
    void Close();

    std::uint64_t Frames() const { return FrameCount; }
    std::uint64_t Size() const;

private:
    struct FileCloser {
        void operator()(std::FILE* File) const { std::fclose(File); }
    };
    void WriteHeader();

    std::string Path;
    int SampleRate;
    int Channels;
    std::unique_ptr<std::FILE, FileCloser> File;
    std::uint64_t FrameCount = 0;
};

} // namespace capture
