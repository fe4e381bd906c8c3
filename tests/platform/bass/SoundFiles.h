// Small sound files the audio tests write for themselves: generated tones as WAV and as Ogg
// Vorbis, a minimal tracker module, and a file that is none of these.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace soundfiles {

// Interleaved 16-bit samples of `channels` channels.
struct Sound {
    std::uint32_t Rate = 44100;
    std::uint32_t Channels = 2;
    std::vector<std::int16_t> Samples;
    std::size_t Frames() const { return Samples.size() / Channels; }
};

// A sine of `hertz` at `amplitude` (32767 is full scale) on every channel, or only on the left
// one of a stereo sound.
Sound Sine(std::uint32_t rate, std::uint32_t channels, double seconds, double hertz, double amplitude,
           bool leftOnly = false);
Sound Silence(std::uint32_t rate, std::uint32_t channels, double seconds);

void WriteWav(const std::filesystem::path& path, const Sound& sound);
void WriteOggVorbis(const std::filesystem::path& path, const Sound& sound);
// A four-channel ProTracker module of one pattern that plays a square-wave sample at full
// speed: 64 rows at speed 1 and tempo 125, 1.28 seconds.
void WriteModule(const std::filesystem::path& path);
void WriteText(const std::filesystem::path& path, const std::string& text);

// A fresh, empty folder for one test.
std::filesystem::path TestFolder(std::string name);

} // namespace soundfiles
