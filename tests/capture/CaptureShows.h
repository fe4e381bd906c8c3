// Shows for the capture tests and the benchmark: the real engine with callbacks of their own
// instead of the production's, and the real program in a data folder made for the test.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace captureshows {

// The colour a frame of the colour show is cleared to: red and green carry the game time
// (low and high byte), blue is fixed, so a picture tells which moment of the show it shows.
std::uint32_t ColourAt(std::uint32_t GameTime);
std::uint8_t RedAt(std::uint32_t GameTime);
std::uint8_t GreenAt(std::uint32_t GameTime);
constexpr std::uint8_t ColourBlue = 0x80;

// What the colour show does at each frame besides clearing; the frame's number is given.
using FrameAction = void (*)(int Frame);

// An engine of Width × Height whose every frame clears to ColourAt(GameTime); it quits by
// itself in the update of frame QuitFrame (that frame is still drawn). Answers 0, or 1 when the
// engine could not be created.
int ColourShow(int Width, int Height, int QuitFrame, FrameAction Action = nullptr);

// The colour show with the music of the current folder ("Quenmere.ogg"), started as the
// program starts it: loaded, volume 100, a pause of one second, played, the frame clock reset.
// MusicPositions receives the music's byte position as each frame's update reads it.
int MusicShow(int Width, int Height, int QuitFrame);
extern std::vector<std::uint32_t> MusicPositions;

// A data folder for the real program: a copy of Archive as its archive (an empty one when
// Archive is empty or missing: every load then fails quietly) and, when MusicSeconds > 0, a WAV
// music file of that length named like the production's music. Answers the music's samples
// in MusicSamples if asked.
std::filesystem::path ProgramDataFolder(const std::string& Name, double MusicSeconds,
                                        std::vector<std::int16_t>* MusicSamples = nullptr,
                                        const std::filesystem::path& Archive = {});

// The real program with the setup skipped at Width × Height, from the current folder, as at
// the start of a process (the one generator not drawn from yet). Shadows unset keeps the
// setup's default.
int ProgramShow(int Width, int Height, std::optional<bool> Shadows = std::nullopt, bool PostProcess = true);

// Runs Body in a child process, as a program of its own: the show's state starts afresh.
// Answers Body's answer, or -1 when the child could not run or did not exit.
int RunInChild(const std::function<int()>& Body);

// The bytes of a file (none when it cannot be read).
std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& Path);

} // namespace captureshows
