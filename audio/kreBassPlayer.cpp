#include "audio/kreBassPlayer.h"

#include <filesystem>

namespace {
// Flags of the music: it loops, so it plays on from the start and its position restarts at
// 0; modules ramp their volume changes to avoid clicks.
constexpr DWORD StreamFlags = BASS_SAMPLE_LOOP | BASS_SAMPLE_FX;
constexpr DWORD MusicFlags = BASS_SAMPLE_LOOP | BASS_SAMPLE_FX | BASS_MUSIC_RAMP;

bool FileExists(const std::string& FileName) {
    std::error_code error;
    return std::filesystem::is_regular_file(FileName, error);
}
} // namespace

TkreBassPlayer::TkreBassPlayer(HWND Window) {
    // Device 1 is the first real output device.
    if (!BASS_Init(1, 44100, 0, Window, nullptr)) {
        SetError("BASS player initialization error.");
        return;
    }
    BASS_Start();
    BASS_SetConfig(BASS_CONFIG_BUFFER, 1000);
    Channels.emplace();
}

TkreBassPlayer::~TkreBassPlayer() {
    BASS_Stop();
    if (Channels) {
        // The handle of the other kind is refused, so both calls are safe for every handle.
        for (const DWORD Handle : *Channels) {
            BASS_StreamFree(Handle);
            BASS_MusicFree(Handle);
        }
    }
    Channels.reset();
    BASS_Free();
}

bool TkreBassPlayer::Load(DWORD& Channel, const std::string& FileName) {
    if (!FileExists(FileName)) {
        SetError("File not exists.");
        return false;
    }
    Channel = BASS_StreamCreateFile(FALSE, FileName.c_str(), 0, 0, StreamFlags);
    if (Channel == 0) Channel = BASS_MusicLoad(FALSE, FileName.c_str(), 0, 0, MusicFlags, 0);
    if (Channel != 0) {
        if (Channels) Channels->push_back(Channel);
        return true;
    }
    SetError("Not supported music file.");
    return false;
}

bool TkreBassPlayer::Play(DWORD Channel, bool Restart) {
    return BASS_ChannelPlay(Channel, Restart) != 0;
}

DWORD TkreBassPlayer::GetPosition(DWORD Channel) {
    return static_cast<DWORD>(BASS_ChannelGetPosition(Channel) & 0xFFFFFFFFu);
}

bool TkreBassPlayer::SetPosition(DWORD Channel, std::int64_t Position) {
    return BASS_ChannelSetPosition(Channel, static_cast<QWORD>(Position)) != 0;
}

DWORD TkreBassPlayer::GetLevel(DWORD Channel) {
    return BASS_ChannelGetLevel(Channel);
}

void TkreBassPlayer::SetVolume(int Volume) {
    BASS_SetVolume(static_cast<DWORD>(Volume));
}
