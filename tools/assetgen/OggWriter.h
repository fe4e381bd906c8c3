// Ogg Vorbis encoding of the finished mix.
#pragma once

#include <cstdint>
#include <vector>

// 16-bit stereo frames (interleaved L, R) at 44.1 kHz, variable bit rate at the given quality.
// The stream's serial number is fixed so that the same samples give the same file.
std::vector<std::uint8_t> EncodeOggVorbis(const std::vector<std::int16_t>& Interleaved, float Quality);
