// The audio library calls the music player makes, with the library's names and meanings: one
// output device opened by BASS_Init, file streams and tracker modules as channels, and the
// byte position and peak level of what is being heard.
//
// This is the interface generation in which file offsets and lengths are 32-bit, the volume
// runs from 0 to 100 and BASS_ChannelGetPosition takes only the handle.
#pragma once

#include "win32/win32.h"

#include <cstdint>

using QWORD = std::uint64_t;
using HSTREAM = DWORD;
using HMUSIC = DWORD;

// BASS_SetConfig options.
constexpr DWORD BASS_CONFIG_BUFFER = 0; // ms of sound decoded ahead of playback (10 .. 5000)

// Channel flags. Only the loop and ramp flags change what is heard; the others are accepted:
// every channel is decoded to 16-bit samples, and effects are not part of this library.
constexpr DWORD BASS_SAMPLE_8BITS = 1;
constexpr DWORD BASS_SAMPLE_MONO = 2;
constexpr DWORD BASS_SAMPLE_LOOP = 4;
constexpr DWORD BASS_SAMPLE_FX = 128;
constexpr DWORD BASS_SAMPLE_FLOAT = 256;
constexpr DWORD BASS_MUSIC_RAMP = 0x200;
constexpr DWORD BASS_MUSIC_RAMPS = 0x400;

// Device -1 is the default output, 1 the first real output device (both the same here), 0 the
// "no sound" device, which plays paced by the clock without any device.
BOOL BASS_Init(int device, DWORD freq, DWORD flags, HWND win, const void* dsguid);
BOOL BASS_Free();
BOOL BASS_Start();
BOOL BASS_Stop();
BOOL BASS_SetConfig(DWORD option, DWORD value);
// Volume of the whole output, 0 (silent) to 100 (full).
BOOL BASS_SetVolume(DWORD volume);

// Ogg Vorbis and WAV files. Only whole files on disk: mem must be FALSE, offset and length 0.
HSTREAM BASS_StreamCreateFile(BOOL mem, const void* file, DWORD offset, DWORD length, DWORD flags);
BOOL BASS_StreamFree(HSTREAM handle);
// Tracker modules (MOD, S3M, XM, IT, ...); freq 0 renders at the output rate.
HMUSIC BASS_MusicLoad(BOOL mem, const void* file, DWORD offset, DWORD length, DWORD flags, DWORD freq);
BOOL BASS_MusicFree(HMUSIC handle);

// A stream of the caller's own samples: `proc` is called (on the library's decoding thread)
// for up to `length` bytes of 16-bit samples at `freq` with `chans` (1 or 2) channels
// interleaved, and returns how many it wrote, with BASS_STREAMPROC_END added when the stream
// ends there. A call that writes nothing ends the stream too. Such a stream cannot be sought
// or looped; 8-bit and float samples are not part of this library.
using STREAMPROC = DWORD(HSTREAM handle, void* buffer, DWORD length, void* user);
constexpr DWORD BASS_STREAMPROC_END = 0x80000000;
HSTREAM BASS_StreamCreate(DWORD freq, DWORD chans, DWORD flags, STREAMPROC* proc, void* user);

BOOL BASS_ChannelPlay(DWORD handle, BOOL restart);
// Bytes of the channel's decoded 16-bit data (rate x channels x 2 a second) that have been
// heard; all ones for an unknown handle.
QWORD BASS_ChannelGetPosition(DWORD handle);
BOOL BASS_ChannelSetPosition(DWORD handle, QWORD pos);
// Bytes of the whole decoded file, in the unit of the position (where a looping channel's
// position goes back to 0); all ones for an unknown handle and for a stream whose length
// cannot be known (one of BASS_StreamCreate).
QWORD BASS_ChannelGetLength(DWORD handle);
// Peak of the most recent 20 ms heard: left in the low word, right in the high word, each
// 0 .. 32768. 0 (not -1) for a channel that is not playing or unknown, so that a silent show
// reads as silence.
DWORD BASS_ChannelGetLevel(DWORD handle);
