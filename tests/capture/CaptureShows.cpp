/*
 * Runs the real engine with its own update and render callbacks, which clear every frame to a
 * colour that encodes the game time and can end the run at a chosen frame. It can also play a
 * music file and log the music's position at each update. Besides that, it builds a temporary data
 * folder for the real program (an archive copy and a generated WAV music file), runs the real
 * program with its setup skipped, and runs a body in a forked child. The file-scope Player,
 * Channel, QuitAt, FrameNumber and Action are shared between RunColourEngine and the two
 * callbacks: RunColourEngine sets them before the engine is created and clears them after it runs.
 */
#include "CaptureShows.h"

#include "audio/kreBassPlayer.h"
#include "engine/kreD3D.h"
#include "engine/kreEngine.h"
#include "engine/kreGlobals.h"
#include "production/Quenmere.h"
#include "production/qmSetup.h"
#include "win32/Platform.h"
#include "win32/win32.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>

namespace captureshows {

// Gets one entry per update while a Player exists, and is cleared at the start of every colour
// run.
std::vector<std::uint32_t> MusicPositions;

namespace {

std::unique_ptr<TkreBassPlayer> Player;
DWORD Channel = 0;
int QuitAt = 0;
int FrameNumber = 0;
FrameAction Action = nullptr;

// Runs before the frame's render, so FrameNumber still holds the count of frames drawn so far,
// which is this frame's index. Quitting in the update of frame QuitAt therefore still draws that
// frame: QuitAt 11 gives frames 0 to 11, twelve in all.
void ColourUpdate(std::uint32_t) {
    if (Player) MusicPositions.push_back(Player->GetPosition(Channel));
    if (Action) Action(FrameNumber);
    if (FrameNumber == QuitAt) Engine->Quit();
}

// The increment comes after the clear, so the next update sees the index of the next frame.
void ColourRender(std::uint32_t) {
    Engine->D3D->Clear(ColourAt(Engine->GameTime));
    ++FrameNumber;
}

} // namespace

// Low byte of the game time, for example 400 ms = 0x190 gives red 0x90 and green 0x01.
std::uint8_t RedAt(std::uint32_t GameTime) {
    return static_cast<std::uint8_t>(GameTime & 0xFF);
}
std::uint8_t GreenAt(std::uint32_t GameTime) {
    return static_cast<std::uint8_t>((GameTime >> 8) & 0xFF);
}

// Packs the value as ARGB with opaque alpha, for example game time 400 gives 0xFF900180.
std::uint32_t ColourAt(std::uint32_t GameTime) {
    return 0xFF000000u | (std::uint32_t{RedAt(GameTime)} << 16) | (std::uint32_t{GreenAt(GameTime)} << 8) |
           ColourBlue;
}

namespace {

// Shared state is reset before the engine exists because the callbacks read it from the first
// frame on. The answer is 1 when the engine reports no success and 0 after a run.
int RunColourEngine(int Width, int Height, int QuitFrame, FrameAction NewAction, bool Music) {
    QuitAt = QuitFrame;
    FrameNumber = 0;
    Action = NewAction;
    MusicPositions.clear();
    Engine = std::make_unique<TkreEngine>(nullptr, Width, Height, 0, true, "Capture test", ColourUpdate,
                                          ColourRender, false, true, true, false, false, true, 0, 0);
    int exitCode = 1;
    if (Engine->Success) {
        if (Music) {
            Player = std::make_unique<TkreBassPlayer>(Engine->Window);
            Player->Load(Channel, "Quenmere.ogg");
            Player->SetVolume(100);
            Sleep(1000);
            Player->Play(Channel, false);
        }
        // The clock is reset after the load and the one-second pause, so game time 0 is the moment
        // the music starts rather than the moment the engine was created.
        Engine->ResetClock();
        Engine->Run();
        exitCode = 0;
    }
    // The player was made with the engine's window, so it is released before the engine, and the
    // platform is shut down last.
    Player.reset();
    Channel = 0;
    Engine.reset();
    platform::ShutdownWin32();
    return exitCode;
}

} // namespace

int ColourShow(int Width, int Height, int QuitFrame, FrameAction NewAction) {
    return RunColourEngine(Width, Height, QuitFrame, NewAction, false);
}

int MusicShow(int Width, int Height, int QuitFrame) {
    return RunColourEngine(Width, Height, QuitFrame, nullptr, true);
}

// The folder name carries the process id, so concurrent test processes do not share a folder, and
// remove_all clears what an earlier run with the same name and id left. A failed copy reports
// through ec instead of throwing and falls back to an empty archive.
std::filesystem::path ProgramDataFolder(const std::string& Name, double MusicSeconds,
                                        std::vector<std::int16_t>* MusicSamples,
                                        const std::filesystem::path& Archive) {
    const auto folder = std::filesystem::temp_directory_path() /
                        ("quen-capture-program-" + Name + "-" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    std::error_code ec;
    if (Archive.empty() || !std::filesystem::copy_file(Archive, folder / "Quenmere.krr", ec))
        std::ofstream(folder / "Quenmere.krr", std::ios::binary).flush();
    if (MusicSeconds > 0) {
        // A chirp, different in each channel, so any shift of the sound shows.
        const auto frames = static_cast<std::size_t>(MusicSeconds * 44100);
        std::vector<std::int16_t> samples(frames * 2);
        for (std::size_t i = 0; i < frames; ++i) {
            const double t = static_cast<double>(i) / 44100;
            samples[i * 2] =
                static_cast<std::int16_t>(std::lround(12000 * std::sin(2 * 3.14159265 * (220 + 40 * t) * t)));
            samples[i * 2 + 1] =
                static_cast<std::int16_t>(std::lround(9000 * std::sin(2 * 3.14159265 * 331 * t)));
        }
        // Two channels of two bytes per frame, for example 3 s = 132,300 frames = 529,200 bytes.
        const std::uint32_t dataSize = static_cast<std::uint32_t>(samples.size() * 2);
        std::ofstream wav(folder / "Quenmere.ogg", std::ios::binary); // any format the player reads
        auto put32 = [&](std::uint32_t v) { wav.write(reinterpret_cast<const char*>(&v), 4); };
        auto put16 = [&](std::uint16_t v) { wav.write(reinterpret_cast<const char*>(&v), 2); };
        wav.write("RIFF", 4);
        // The canonical 44-byte WAV header: RIFF size 36 + data, a 16-byte PCM format chunk, 2
        // channels at 44,100 Hz, byte rate 176,400, block align 4, 16 bits.
        put32(36 + dataSize);
        wav.write("WAVEfmt ", 8);
        put32(16);
        put16(1);
        put16(2);
        put32(44100);
        put32(44100 * 4);
        put16(4);
        put16(16);
        wav.write("data", 4);
        put32(dataSize);
        wav.write(reinterpret_cast<const char*>(samples.data()), dataSize);
        if (MusicSamples) *MusicSamples = std::move(samples);
    }
    return folder;
}

// Passes no switches and a setup with only size, shadows and post-processing chosen, then answers
// RunQuenmere's exit code after the platform is shut down.
int ProgramShow(int Width, int Height, std::optional<bool> Shadows, bool PostProcess) {
    // As at the start of a process: the one generator has not been drawn from yet.
    RandomSeed = 0;
    SetSwitchParameters({});
    TSetupChoices choices;
    choices.NoSetup = true;
    choices.Width = Width;
    choices.Height = Height;
    choices.Shadows = Shadows;
    choices.NoPostProcess = !PostProcess;
    SetSetupChoices(choices);
    const int exitCode = RunQuenmere();
    platform::ShutdownWin32();
    return exitCode;
}

// Output is flushed before the fork so buffered text is not written by both processes. The child
// flushes and leaves with _exit, which skips atexit handlers and static destructors of the copied
// state. The answer is -1 when the fork or the wait fails or the child ends by a signal.
int RunInChild(const std::function<int()>& Body) {
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        const int exitCode = Body();
        std::fflush(nullptr);
        _exit(exitCode);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& Path) {
    std::ifstream in(Path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace captureshows
