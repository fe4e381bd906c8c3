// The music: a score of chords, notes and hits placed on the show's cues, rendered by the
// synthesiser and mixed to 16-bit stereo.
#pragma once

#include <cstdint>
#include <vector>

// The show's cue positions in bytes of decoded 16-bit stereo at 44.1 kHz (176,400 bytes a
// second): the starts of part one's steps 1 to 35, then the start of the slow zoom in step 7 and
// the end of the crow's step.
const std::vector<std::uint32_t>& CueBytes();
double CueSeconds(std::uint32_t Bytes);

// The drop: from here the piece runs at 120 beats a minute, a beat exactly on this cue.
constexpr double DropSeconds = 14100000.0 / 176400.0;
constexpr double BreakStart = 109.7, BreakEnd = 110.0; // the left channel rests here
constexpr double MusicSeconds = 166.0;

// Interleaved L, R 16-bit frames, MusicSeconds long.
std::vector<std::int16_t> ComposeMusic();
