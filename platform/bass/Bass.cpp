// The library calls over the mixer and one of the two outputs. Every call comes from the main
// thread; the device's audio thread and the decoder thread only meet the mixer and the queues.
#include "bass/bass.h"

#include "bass/BassPlatform.h"
#include "bass/DeviceOutput.h"
#include "bass/DevicelessOutput.h"
#include "bass/Feeder.h"
#include "bass/Mixer.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>

namespace {

// Members are destroyed bottom up: the decoder thread stops, then the device closes, then the
// channels go.
struct Library {
    std::unique_ptr<bass::Mixer> Mixer;
    std::unique_ptr<bass::Output> Output;
    std::unique_ptr<bass::Feeder> Feeder;
};

std::optional<Library> Lib;
platform::AudioOutput ChosenOutput = platform::AudioOutput::Device;
platform::SoundSink Sink;
platform::BassCallCounts Counts;
// The playback buffer: 500 ms until BASS_SetConfig says otherwise.
DWORD BufferMs = 500;

// Brings the device-less output up to now, so each call acts at the clock's present moment.
Library* Ready() {
    if (!Lib) return nullptr;
    Lib->Output->Pump();
    return &*Lib;
}

void WakeFeeder(Library& lib) {
    if (lib.Feeder) lib.Feeder->Wake();
}

std::size_t QueueFrames(std::uint32_t rate) {
    return static_cast<std::size_t>(std::uint64_t{rate} * BufferMs / 1000);
}

DWORD AddChannel(Library& lib, std::unique_ptr<bass::Decoder> decoder, DWORD flags, bass::ChannelKind kind) {
    if (!decoder) return 0;
    const std::uint32_t rate = decoder->Rate();
    auto queue = std::make_shared<bass::SourceQueue>(std::move(decoder), (flags & BASS_SAMPLE_LOOP) != 0,
                                                     QueueFrames(rate));
    const DWORD handle = lib.Mixer->Add(std::move(queue), kind);
    WakeFeeder(lib);
    return handle;
}

// Only whole files on disk are played; memory and file sections are not part of this library.
const char* FileArgument(BOOL mem, const void* file, DWORD offset, DWORD length) {
    if (mem || file == nullptr || offset != 0 || length != 0) return nullptr;
    return static_cast<const char*>(file);
}

} // namespace

namespace platform {

void SetAudioOutput(AudioOutput output) {
    ChosenOutput = output;
}
AudioOutput GetAudioOutput() {
    return ChosenOutput;
}
void SetSoundSink(SoundSink sink) {
    Sink = std::move(sink);
}
void PumpAudio() {
    Ready();
}
std::uint64_t ChannelPlayedBytes(std::uint32_t handle) {
    Library* lib = Ready();
    if (!lib) return ~std::uint64_t{0};
    return lib->Mixer->Played(handle, lib->Output->Heard()).value_or(~std::uint64_t{0});
}
BassCallCounts GetBassCallCounts() {
    BassCallCounts counts = Counts;
    counts.FramesDecoded = bass::FramesDecoded();
    return counts;
}
void ResetBassCallCounts() {
    Counts = {};
    bass::ResetFramesDecoded();
}

} // namespace platform

BOOL BASS_Init(int device, DWORD freq, DWORD /*flags*/, HWND /*win*/, const void* /*dsguid*/) {
    if (Lib || device < -1 || device > 1 || freq == 0) return FALSE;
    const bool deviceless = device == 0 || ChosenOutput == platform::AudioOutput::Deviceless;
    Library lib;
    lib.Mixer = std::make_unique<bass::Mixer>(freq, deviceless);
    if (deviceless) {
        lib.Output = std::make_unique<bass::DevicelessOutput>(*lib.Mixer, Sink);
    } else {
        auto output = std::make_unique<bass::DeviceOutput>(*lib.Mixer);
        if (!output->Open()) return FALSE;
        lib.Output = std::move(output);
        lib.Feeder = std::make_unique<bass::Feeder>(*lib.Mixer);
    }
    lib.Output->Start(); // the output runs from the start; BASS_Start resumes it after BASS_Stop
    Lib = std::move(lib);
    return TRUE;
}

BOOL BASS_Free() {
    if (!Ready()) return FALSE;
    Lib.reset();
    return TRUE;
}

BOOL BASS_Start() {
    Library* lib = Ready();
    return lib && lib->Output->Start() ? TRUE : FALSE;
}

BOOL BASS_Stop() {
    Library* lib = Ready();
    if (!lib) return FALSE;
    lib->Output->Stop();
    return TRUE;
}

BOOL BASS_SetConfig(DWORD option, DWORD value) {
    if (option != BASS_CONFIG_BUFFER) return FALSE;
    BufferMs = std::clamp<DWORD>(value, 10, 5000);
    return TRUE;
}

BOOL BASS_SetVolume(DWORD volume) {
    Library* lib = Ready();
    if (!lib || volume > 100) return FALSE;
    lib->Mixer->SetVolume(volume);
    return TRUE;
}

HSTREAM BASS_StreamCreateFile(BOOL mem, const void* file, DWORD offset, DWORD length, DWORD flags) {
    ++Counts.StreamCreateFile;
    Library* lib = Ready();
    const char* path = FileArgument(mem, file, offset, length);
    if (!lib || path == nullptr) return 0;
    auto decoder = bass::OpenOggVorbis(path);
    if (!decoder) decoder = bass::OpenWave(path);
    return AddChannel(*lib, std::move(decoder), flags, bass::ChannelKind::Stream);
}

HSTREAM BASS_StreamCreate(DWORD freq, DWORD chans, DWORD flags, STREAMPROC* proc, void* user) {
    Library* lib = Ready();
    if (!lib || (flags & (BASS_SAMPLE_8BITS | BASS_SAMPLE_FLOAT)) != 0) return 0;
    // The caller's samples cannot be asked for again, so the stream never loops.
    return AddChannel(*lib, bass::OpenSampleProc(freq, chans, proc, user), flags & ~BASS_SAMPLE_LOOP,
                      bass::ChannelKind::Stream);
}

BOOL BASS_StreamFree(HSTREAM handle) {
    Library* lib = Ready();
    return lib && lib->Mixer->Free(handle, bass::ChannelKind::Stream) ? TRUE : FALSE;
}

HMUSIC BASS_MusicLoad(BOOL mem, const void* file, DWORD offset, DWORD length, DWORD flags, DWORD freq) {
    ++Counts.MusicLoad;
    Library* lib = Ready();
    const char* path = FileArgument(mem, file, offset, length);
    if (!lib || path == nullptr) return 0;
    const std::uint32_t rate = freq != 0 ? freq : lib->Mixer->OutputRate();
    const bool ramp = (flags & (BASS_MUSIC_RAMP | BASS_MUSIC_RAMPS)) != 0;
    return AddChannel(*lib, bass::OpenModule(path, rate, ramp), flags, bass::ChannelKind::Music);
}

BOOL BASS_MusicFree(HMUSIC handle) {
    Library* lib = Ready();
    return lib && lib->Mixer->Free(handle, bass::ChannelKind::Music) ? TRUE : FALSE;
}

BOOL BASS_ChannelPlay(DWORD handle, BOOL restart) {
    Library* lib = Ready();
    // A stopped output plays nothing; the library refuses rather than pretend.
    if (!lib || !lib->Output->Running()) return FALSE;
    const bool played = lib->Mixer->Play(handle, restart != FALSE);
    WakeFeeder(*lib);
    return played ? TRUE : FALSE;
}

QWORD BASS_ChannelGetPosition(DWORD handle) {
    Library* lib = Ready();
    if (!lib) return ~QWORD{0};
    return lib->Mixer->Position(handle, lib->Output->Heard()).value_or(~QWORD{0});
}

BOOL BASS_ChannelSetPosition(DWORD handle, QWORD pos) {
    Library* lib = Ready();
    if (!lib) return FALSE;
    const bool set = lib->Mixer->SetPosition(handle, pos);
    WakeFeeder(*lib);
    return set ? TRUE : FALSE;
}

QWORD BASS_ChannelGetLength(DWORD handle) {
    Library* lib = Ready();
    if (!lib) return ~QWORD{0};
    return lib->Mixer->Length(handle).value_or(~QWORD{0});
}

DWORD BASS_ChannelGetLevel(DWORD handle) {
    Library* lib = Ready();
    if (!lib || !lib->Output->Running()) return 0;
    return lib->Mixer->Level(handle, lib->Output->Heard());
}
