#include "audio/kreBassPlayer.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

namespace {
// Flags of the music: it loops, so it plays on from the start and its position restarts at
// 0; modules ramp their volume changes to avoid clicks.
constexpr DWORD StreamFlags = BASS_SAMPLE_LOOP | BASS_SAMPLE_FX;
constexpr DWORD MusicFlags = BASS_SAMPLE_LOOP | BASS_SAMPLE_FX | BASS_MUSIC_RAMP;

// The silent stream: the rate of the cues (176,400 bytes a second) and ten minutes, longer
// than the whole show, after which it ends.
constexpr DWORD SilenceRate = 44100;
constexpr QWORD SilenceBytes = QWORD{SilenceRate} * 4 * 600;

bool FileExists(const std::string& FileName) {
    std::error_code error;
    return std::filesystem::is_regular_file(FileName, error);
}
} // namespace

struct TkreSilence {
    QWORD BytesLeft = SilenceBytes;
};

namespace {
// Called on the library's decoding thread, the only one that touches BytesLeft.
DWORD WriteSilence(HSTREAM, void* Buffer, DWORD Length, void* User) {
    auto& Silence = *static_cast<TkreSilence*>(User);
    const auto Bytes = static_cast<DWORD>(std::min<QWORD>(Length, Silence.BytesLeft));
    std::memset(Buffer, 0, Bytes);
    Silence.BytesLeft -= Bytes;
    return Silence.BytesLeft == 0 ? Bytes | BASS_STREAMPROC_END : Bytes;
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
    auto Silence = std::make_unique<TkreSilence>();
    Channel = BASS_StreamCreate(SilenceRate, 2, 0, WriteSilence, Silence.get());
    if (Channel == 0) return false;
    Silences.push_back(std::move(Silence));
    if (Channels) Channels->push_back(Channel);
    return true;
}

bool TkreBassPlayer::Play(DWORD Channel, bool Restart) {
    return BASS_ChannelPlay(Channel, Restart) != 0;
}

DWORD TkreBassPlayer::GetPosition(DWORD Channel) {
    return static_cast<DWORD>(BASS_ChannelGetPosition(Channel) & 0xFFFFFFFFu);
}

QWORD TkreBassPlayer::GetLength(DWORD Channel) {
    const QWORD Length = BASS_ChannelGetLength(Channel);
    return Length == ~QWORD{0} ? 0 : Length;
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
