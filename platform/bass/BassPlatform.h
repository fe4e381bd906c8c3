// Controls of the audio stand-in that the library itself has no calls for: which output
// BASS_Init opens, where the device-less output hands its sound, how much a channel has played
// across its loops, and counters the tests read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace platform {

enum class AudioOutput {
    Device,    // the default sound device through SDL2 audio
    Deviceless // no device: paced by the clock timeGetTime reads (headless, capture, tests)
};

// Takes effect at the next BASS_Init.
void SetAudioOutput(AudioOutput output);
AudioOutput GetAudioOutput();

// Receives every sample the device-less output plays, in order, on the thread that made the
// library call: interleaved stereo 16-bit frames at the rate given to BASS_Init, silence
// included, from BASS_Init on (not while the output is stopped by BASS_Stop).
using SoundSink = std::function<void(const std::int16_t* samples, std::size_t frames)>;
void SetSoundSink(SoundSink sink);

// Plays the device-less output up to the clock's present moment. Every library call does this
// first; the capture calls it once a frame so the sound track keeps up with the pictures.
void PumpAudio();

// Bytes a channel has played since it started or was placed (BASS_ChannelSetPosition, or a
// restart), every loop included: its position plus the whole file for each loop before it,
// counted where the loop wraps, so it keeps growing where BASS_ChannelGetPosition goes back to
// 0, however long between two calls. Follows what is heard, as the position does. All ones
// for an unknown handle.
std::uint64_t ChannelPlayedBytes(std::uint32_t handle);

// How often the player asked for a stream and for a module (tests check the order of trying),
// and how many frames the decoders gave (files and callers' functions; what a pause costs).
struct BassCallCounts {
    int StreamCreateFile = 0;
    int MusicLoad = 0;
    std::uint64_t FramesDecoded = 0;
};
BassCallCounts GetBassCallCounts();
void ResetBassCallCounts();

} // namespace platform
