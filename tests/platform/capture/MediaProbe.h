// What the capture tests read back: a media file as FFmpeg's demuxers and decoders see it, PNG
// frames, and WAV files taken apart field by field.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace probe {

struct StreamInfo {
    std::string Codec;
    int Width = 0;
    int Height = 0;
    double FrameRate = 0; // as FFmpeg guesses it from the container
    int SampleRate = 0;
    int Channels = 0;
    std::int64_t Packets = 0;
    double EndSeconds = 0; // end of the last packet
};

struct MediaInfo {
    bool Opened = false;
    std::string Error;
    double Duration = 0; // the container's
    std::vector<StreamInfo> Video;
    std::vector<StreamInfo> Sound;
};

MediaInfo Probe(const std::filesystem::path& Path);

// Every picture of the first video stream, decoded and converted to RGB (3 bytes a pixel).
std::vector<std::vector<std::uint8_t>> DecodePictures(const std::filesystem::path& Path);

struct Picture {
    int Width = 0;
    int Height = 0;
    std::vector<std::uint8_t> Rgb;
};
// Empty picture if the file is not a PNG.
Picture ReadPng(const std::filesystem::path& Path);

struct Wav {
    bool Valid = false;
    int Format = 0;
    int Channels = 0;
    int SampleRate = 0;
    int BitsPerSample = 0;
    std::uint32_t RiffSize = 0;
    std::vector<std::int16_t> Samples; // interleaved
    std::size_t Frames() const {
        return Channels > 0 ? Samples.size() / static_cast<std::size_t>(Channels) : 0;
    }
};
Wav ReadWav(const std::filesystem::path& Path);

std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& Path);

} // namespace probe
