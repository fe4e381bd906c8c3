// kreBassPlayer: the music player. Plays the production's music through the audio library and
// answers the two questions the scenes ask every frame: how far the music has played (its
// byte position in the decoded 16-bit sound, 176,400 bytes a second at 44.1 kHz stereo) and
// how loud it is now (its level, left in the low word, right in the high word).
#pragma once

#include "bass/bass.h"
#include "engine/kreClasses.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

class TkreBassPlayer : public TkreObject {
public:
    // Initialises the audio output for Window; test Success. Without a sound device the
    // library's no-sound device plays instead (NoSoundDevice): the channels advance with the
    // clock and nothing is heard.
    explicit TkreBassPlayer(HWND Window);
    // Destroy: stops the output, frees every loaded channel and shuts the library down.
    ~TkreBassPlayer() override;

    // Loads FileName as a looping stream, else as a looping module; on success Channel is the
    // new handle. A missing file leaves Channel as it was.
    bool Load(DWORD& Channel, const std::string& FileName);
    // A silent stream of 44.1 kHz stereo that never ends, in place of music that could not be
    // loaded: its position advances as the music's would and its level stays 0.
    bool LoadSilence(DWORD& Channel);
    bool Play(DWORD Channel, bool Restart);
    // The low 32 bits of the byte position: 0xFFFFFFFF when there is no such channel. A
    // looping channel's position goes back to 0 at each loop.
    DWORD GetPosition(DWORD Channel);
    // Bytes played since the channel started, across its loops: the position plus the whole
    // file for each loop before it. Counted by the library where the loop wraps, so no time
    // between two calls loses a loop. All ones when there is no such channel.
    QWORD GetPlayed(DWORD Channel);
    // Places the channel where playing Played bytes from its start leaves it, and GetPlayed
    // goes on from Played: a looping file at Played modulo its length; the silent stream, the
    // same at every moment, where it is.
    bool SetPlayed(DWORD Channel, QWORD Played);
    // Bytes of the whole file, where the position of a looping channel wraps; 0 when the
    // length is not known (no such channel, or a stream of generated samples).
    QWORD GetLength(DWORD Channel);
    bool SetPosition(DWORD Channel, std::int64_t Position);
    DWORD GetLevel(DWORD Channel);
    // 0 .. 100, the whole output.
    void SetVolume(int Volume);

    // Every stream or module loaded, in loading order; empty (no list) when initialisation
    // failed.
    std::optional<std::vector<DWORD>> Channels;
    // Create found no sound device and plays on the no-sound device.
    bool NoSoundDevice = false;

private:
    // Bytes SetPlayed counted before the library's own count of a channel began.
    std::map<DWORD, QWORD> PlayedBefore;
};
