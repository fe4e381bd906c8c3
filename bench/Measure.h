// The measuring side of the show benchmark: one run of the show (or of the floor, the start-up,
// the .mp4 capture or the live show) in a process of its own, so that every run starts as the program
// starts and no state of one run reaches the next.
#pragma once

#include <cstdint>
#include <string>

namespace bench {

enum class RunKind {
    Show,    // the whole program under capture into the zone sink
    Floor,   // frames that only clear, read back and present, as many as the show's
    Startup, // the program until its first frame
    Mp4,     // the program captured into an .mp4 file
    Live,    // the program live and headless on the real clock, with the dynamic resolution
};

struct RunRequest {
    RunKind Kind = RunKind::Show;
    int Width = 1280;
    int Height = 720;
    int Fps = 60;
    // 0: until the show ends by itself. Live: milliseconds of real time from the first frame.
    std::uint32_t StopAtMs = 0;
    std::uint32_t StartMs = 0; // Live: the show time it begins at, as --start gives it
    std::string Data;          // the folder with Quenmere.krr and Quenmere.ogg
    std::string Log;           // where the measurements go (FrameLog.h); for Mp4 also Log + ".mp4"
    std::int64_t SpawnNs = 0;  // monotonic time just before the process was spawned
};

const char* RunKindName(RunKind Kind);
bool ParseRunKind(const std::string& Name, RunKind& Kind);

// Runs the request in this process and writes its log. Answers the capture's exit code.
int Measure(const RunRequest& Request, std::int64_t MainNs);

} // namespace bench
