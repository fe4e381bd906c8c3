#include "audio/kreBassPlayer.h"

#include "bass/BassPlatform.h"

#include <cstring>
#include <filesystem>

namespace {
// Flags of the music: it loops, so it plays on from the start and its position restarts at
// 0; modules ramp their volume changes to avoid clicks.
constexpr DWORD StreamFlags = BASS_SAMPLE_LOOP | BASS_SAMPLE_FX;
constexpr DWORD MusicFlags = BASS_SAMPLE_LOOP | BASS_SAMPLE_FX | BASS_MUSIC_RAMP;

// The silent stream plays at the rate of the cues (176,400 bytes a second).
constexpr DWORD SilenceRate = 44100;

bool FileExists(const std::string& FileName) {
    std::error_code error;
    return std::filesystem::is_regular_file(FileName, error);
}

// Called on the library's decoding thread: silence as long as it is asked for, so that the
// show keeps its time however long it is paused or left running.
DWORD WriteSilence(HSTREAM, void* Buffer, DWORD Length, void*) {
    std::memset(Buffer, 0, Length);
    return Length;
}
} // namespace

TkreBassPlayer::TkreBassPlayer(HWND Window) {
    // Device 1 is the first real output device. Without one, device 0 ("no sound") plays the
    // channels paced by the clock, so the music position, and with it the show, keeps time.
    if (!BASS_Init(1, 44100, 0, Window, nullptr)) {
        if (!BASS_Init(0, 44100, 0, Window, nullptr)) {
            SetError("BASS player initialization error.");
            return;
        }
        NoSoundDevice = true;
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

bool TkreBassPlayer::LoadSilence(DWORD& Channel) {
    Channel = BASS_StreamCreate(SilenceRate, 2, 0, WriteSilence, nullptr);
    if (Channel == 0) return false;
    if (Channels) Channels->push_back(Channel);
    return true;
}

bool TkreBassPlayer::Play(DWORD Channel, bool Restart) {
    if (!BASS_ChannelPlay(Channel, Restart)) return false;
    if (Restart) PlayedBefore.erase(Channel); // the library counts from 0 again
    return true;
}

DWORD TkreBassPlayer::GetPosition(DWORD Channel) {
    return static_cast<DWORD>(BASS_ChannelGetPosition(Channel) & 0xFFFFFFFFu);
}

QWORD TkreBassPlayer::GetPlayed(DWORD Channel) {
    const QWORD Played = platform::ChannelPlayedBytes(Channel);
    if (Played == ~QWORD{0}) return Played;
    const auto Before = PlayedBefore.find(Channel);
    return Before == PlayedBefore.end() ? Played : Before->second + Played;
}

bool TkreBassPlayer::SetPlayed(DWORD Channel, QWORD Played) {
    const QWORD Length = GetLength(Channel);
    if (Length != 0) {
        // A looping file: sought to where the loops leave it; the library counts on from there.
        if (!BASS_ChannelSetPosition(Channel, Played % Length)) return false;
        PlayedBefore[Channel] = Played - Played % Length;
        return true;
    }
    // A stream of generated samples cannot be sought: it counts on from where it is.
    const QWORD Now = platform::ChannelPlayedBytes(Channel);
    if (Now == ~QWORD{0}) return false;
    PlayedBefore[Channel] = Played - Now;
    return true;
}

QWORD TkreBassPlayer::GetLength(DWORD Channel) {
    const QWORD Length = BASS_ChannelGetLength(Channel);
    return Length == ~QWORD{0} ? 0 : Length;
}

bool TkreBassPlayer::SetPosition(DWORD Channel, std::int64_t Position) {
    if (!BASS_ChannelSetPosition(Channel, static_cast<QWORD>(Position))) return false;
    PlayedBefore.erase(Channel); // the library counts from Position again
    return true;
}

DWORD TkreBassPlayer::GetLevel(DWORD Channel) {
    return BASS_ChannelGetLevel(Channel);
}

void TkreBassPlayer::SetVolume(int Volume) {
    BASS_SetVolume(static_cast<DWORD>(Volume));
}
