// kreBassPlayer: the music player. Plays the production's music through the audio library and
// answers the two questions the scenes ask every frame: how far the music has played (its
// byte position in the decoded 16-bit sound, 176,400 bytes a second at 44.1 kHz stereo) and
// how loud it is now (its level, left in the low word, right in the high word).
#pragma once

#include "bass/bass.h"
#include "engine/kreClasses.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class TkreBassPlayer : public TkreObject {
public:
    // Initialises the audio output for Window; test Success.
    explicit TkreBassPlayer(HWND Window);
    // Destroy: stops the output, frees every loaded channel and shuts the library down.
    ~TkreBassPlayer() override;

    // Loads FileName as a looping stream, else as a looping module; on success Channel is the
    // new handle. A missing file leaves Channel as it was.
    bool Load(DWORD& Channel, const std::string& FileName);
    bool Play(DWORD Channel, bool Restart);
    // The low 32 bits of the byte position: 0xFFFFFFFF when there is no such channel.
    DWORD GetPosition(DWORD Channel);
    bool SetPosition(DWORD Channel, std::int64_t Position);
    DWORD GetLevel(DWORD Channel);
    // 0 .. 100, the whole output.
    void SetVolume(int Volume);

    // Every stream or module loaded, in loading order; empty (no list) when initialisation
    // failed.
    std::optional<std::vector<DWORD>> Channels;
};
