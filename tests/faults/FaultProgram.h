// The program run in this process as the viewer runs it, from a data folder made for one fault:
// setup skipped at a tiny size, rendered headless on the virtual clock under the capture driver,
// for as much show time as the fault needs. What it wrote to stderr, how it ended, what each
// presented frame showed of the timeline, and what its shutdown left behind are answered.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace faults {

namespace fs = std::filesystem;

constexpr int Width = 64;
constexpr int Height = 48;

// The build's own archive and music (made by the asset generator).
fs::path BuildData();
// An empty folder of this test process's own.
fs::path FreshFolder(const std::string& Name);

std::vector<std::uint8_t> ReadBytes(const fs::path& File);
void WriteBytes(const fs::path& File, const std::vector<std::uint8_t>& Bytes);

// Where each entry of an archive's bytes lies.
struct TArchiveEntry {
    std::string Name;
    std::int64_t HeaderAt = 0;
    std::int64_t DataAt = 0;
    std::int64_t StoredSize = 0;
    bool Compressed = false;
};
std::vector<TArchiveEntry> ListArchive(const std::vector<std::uint8_t>& Bytes);
const TArchiveEntry& FindEntry(const std::vector<TArchiveEntry>& Entries, const std::string& Name);

// The show's state as a presented frame shows it.
struct TFrameState {
    std::uint32_t GameTime = 0;
    std::uint32_t Music = 0; // MusicPosition, as this frame's update read it
    std::int32_t Part = 0;
    std::uint32_t Step = 0;
    double Mean = 0; // brightness of the picture, 0 … 255
};

struct TProgramRun {
    int ExitCode = -1;
    std::string Errors; // everything written to stderr
    std::vector<TFrameState> Frames;
    std::string Left;   // the globals the shutdown left holding something; empty when clean
    bool Silent = true; // the sound track holds nothing but silence
};

// Called at every presented frame with its number (from 0), after its state was recorded.
using TFrameAction = std::function<void(int Frame)>;

struct TRunOptions {
    std::uint32_t StopAtMs = 1000; // show time to cover; the run ends earlier if the show does
    int Fps = 5;
    TFrameAction Action;
    // The sound goes to the real device output (as live) instead of the capture's.
    bool SoundDevice = false;
    bool FullScreen = false;
};

// Runs the program from Folder.
TProgramRun RunProgram(const fs::path& Folder, const TRunOptions& Options = {});

// The step part one's timeline is in at music position Position once every cue up to it has
// been passed: the step an uninterrupted run shows there.
std::uint32_t StepAtMusic(std::uint32_t Position);

} // namespace faults
