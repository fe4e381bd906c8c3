#include "bass/DeviceOutput.h"

#include <SDL.h>

#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string_view>

namespace bass {

namespace {
// Frames per device chunk: about 23 ms at 44.1 kHz, small enough for the position to follow
// the sound closely.
constexpr Uint16 ChunkFrames = 1024;
// How long Stop waits for the device to play the fade-out before pausing it.
constexpr auto FadeWait = std::chrono::milliseconds(200);

void SDLCALL AudioCallback(void* user, Uint8* stream, int len) {
    static_cast<DeviceOutput*>(user)->Fill(stream, len);
}

// alsa-lib prints its own errors on stderr while SDL probes it: eight lines of "cannot find
// card" on a machine without a sound card, which the library's caller sums up in one line of
// its own. ALSA is reached as SDL reaches it, through dlopen, so a machine without it is fine;
// the library stays loaded for the handler's sake.
using AlsaErrorHandler = void (*)(const char* file, int line, const char* function, int error,
                                  const char* format, ...);
void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

void SilenceAlsaErrors() {
    static void* const Alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (Alsa == nullptr) return;
    using SetHandler = int (*)(AlsaErrorHandler);
    if (auto set = reinterpret_cast<SetHandler>(dlsym(Alsa, "snd_lib_error_set_handler")))
        set(&IgnoreAlsaError);
}
} // namespace

std::int64_t DeviceOutput::SteadyMicroseconds() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

DeviceOutput::DeviceOutput(Mixer& mixer, Clock clock) : Mixer_(mixer), Now(std::move(clock)) {}

DeviceOutput::~DeviceOutput() {
    // Closing waits for a running callback to return, so nothing touches the mixer after this.
    if (Device != 0) SDL_CloseAudioDevice(Device);
    if (AudioStarted) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool DeviceOutput::Open() {
    SilenceAlsaErrors();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    AudioStarted = true;
    const char* driver = SDL_GetCurrentAudioDriver();
    // The dummy driver discards the sound and the disk driver writes it to a file: neither is
    // a device anyone hears.
    if (driver == nullptr || std::string_view(driver) == "dummy" || std::string_view(driver) == "disk")
        return false;

    SDL_AudioSpec want{};
    want.freq = static_cast<int>(Mixer_.OutputRate());
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = ChunkFrames;
    want.callback = &AudioCallback;
    want.userdata = this;
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts to whatever the device really takes.
    Device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    return Device != 0;
}

bool DeviceOutput::Start() {
    State = Playback::Playing;
    if (Device != 0) SDL_PauseAudioDevice(Device, 0);
    return true;
}

void DeviceOutput::Stop() {
    if (State.load() == Playback::Silent) return;
    if (Device == 0) {
        State = Playback::Silent;
        return;
    }
    // Let the device play one faded chunk rather than cut the sound off mid-wave (a click).
    std::unique_lock lock(Bookkeeping);
    State = Playback::FadingOut;
    FadedOut.wait_for(lock, FadeWait, [this] { return State.load() == Playback::Silent; });
    State = Playback::Silent;
    lock.unlock();
    SDL_PauseAudioDevice(Device, 1);
}

void DeviceOutput::Fill(std::uint8_t* stream, int bytes) {
    const std::size_t frames = static_cast<std::size_t>(std::max(bytes, 0)) / (2 * sizeof(std::int16_t));
    const Playback state = State.load();
    if (state == Playback::Silent) {
        std::memset(stream, 0, static_cast<std::size_t>(std::max(bytes, 0)));
        return;
    }
    auto* samples = reinterpret_cast<std::int16_t*>(stream);
    Mixer_.Render(samples, frames);
    if (state == Playback::FadingOut) {
        for (std::size_t i = 0; i < frames; ++i) {
            const std::int64_t gain = static_cast<std::int64_t>(frames - i);
            samples[i * 2] = static_cast<std::int16_t>(samples[i * 2] * gain / std::int64_t(frames));
            samples[i * 2 + 1] = static_cast<std::int16_t>(samples[i * 2 + 1] * gain / std::int64_t(frames));
        }
    }
    {
        std::lock_guard lock(Bookkeeping);
        HandedOut += frames;
        LastChunk = frames;
        LastChunkTime = Now();
        if (state == Playback::FadingOut) State = Playback::Silent;
    }
    if (state == Playback::FadingOut) FadedOut.notify_all();
}

std::uint64_t DeviceOutput::Heard() {
    std::lock_guard lock(Bookkeeping);
    // The device asks for a chunk when it is about to play it: the chunk is heard over the
    // chunk's duration from that moment, and whatever is left of it is still queued.
    const std::int64_t elapsed = std::max<std::int64_t>(Now() - LastChunkTime, 0);
    const std::uint64_t played = static_cast<std::uint64_t>(elapsed) * Mixer_.OutputRate() / 1000000;
    const std::uint64_t queued = LastChunk > played ? LastChunk - played : 0;
    return HandedOut - queued;
}

} // namespace bass
