// What a long pause costs the first frame after it without a sound device: the music player on
// the device-less output and the virtual clock, played for a second, then the clock moved on by
// the pause and the position read once. Prints the time of that read, the position and the
// frames the decoders gave meanwhile, for the file given and for the silent stream that stands
// in for missing music. Asserts nothing.
//
//   build/bench/pause_bench [MUSIC-FILE] [--seconds N]     (default: the build's Quenmere.ogg, 3600)
#include "audio/kreBassPlayer.h"
#include "bass/BassPlatform.h"
#include "win32/Platform.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

void Measure(const char* Name, const std::string& File, DWORD PauseMs) {
    auto Player = std::make_unique<TkreBassPlayer>(nullptr);
    DWORD Channel = 0;
    if (File.empty() ? !Player->LoadSilence(Channel) : !Player->Load(Channel, File)) {
        std::printf("%-8s cannot be played: %s\n", Name, File.c_str());
        return;
    }
    Player->Play(Channel, false);
    platform::AdvanceClock(1000);
    Player->GetPosition(Channel);
    platform::ResetBassCallCounts();
    platform::AdvanceClock(PauseMs);
    const auto Start = std::chrono::steady_clock::now();
    const DWORD Position = Player->GetPosition(Channel);
    const double Ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - Start).count();
    std::printf("%-8s first read after %u s: %8.1f ms, position %u, played %llu, frames decoded %llu\n", Name,
                PauseMs / 1000, Ms, Position, static_cast<unsigned long long>(Player->GetPlayed(Channel)),
                static_cast<unsigned long long>(platform::GetBassCallCounts().FramesDecoded));
}

} // namespace

int main(int argc, char** argv) {
    std::string File = QUEN_DATA_DIR "/Quenmere.ogg";
    DWORD Seconds = 3600;
    for (int i = 1; i < argc; ++i) {
        const std::string Argument = argv[i];
        if (Argument == "--seconds" && i + 1 < argc)
            Seconds = static_cast<DWORD>(std::strtoul(argv[++i], nullptr, 10));
        else
            File = Argument;
    }
    platform::SetClockMode(platform::ClockMode::Virtual);
    platform::SetAudioOutput(platform::AudioOutput::Deviceless);
    Measure("music", File, Seconds * 1000);
    Measure("silence", "", Seconds * 1000);
    return 0;
}
