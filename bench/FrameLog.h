// What the benchmark keeps of each frame, and how a measuring process hands it to the one
// that prints the tables: a text file, one line a frame.
#pragma once

#include "Views.h"

#include "profile/Zones.h"

#include <cstdint>
#include <string>
#include <vector>

namespace bench {

struct FrameRecord {
    std::int64_t Index = 0;
    View Shown = View::Title;
    // Clocks read when the frame reached the sink (after its read-back), in nanoseconds.
    std::int64_t WallNs = 0;       // monotonic
    std::int64_t ProcessCpuNs = 0; // every thread of the process: the renderer's threads too
    std::int64_t ThreadCpuNs = 0;  // the thread that runs the show
    profile::ZoneTimes Zones{};    // since the frame before reached the sink
    // The share of the window's width and height the scene was drawn at (the live show's
    // dynamic resolution); 1 at full resolution.
    double Scale = 1;
};

// What one measuring process found besides its frames.
struct RunFacts {
    std::string Renderer; // GL_RENDERER
    bool Shadows = false, HiResTextures = false, PostProcess = false, StencilShadows = false;
    std::int64_t Frames = 0;
    std::uint32_t ShowMs = 0;
    bool EndedByItself = false;
    double Seconds = 0; // the capture's own figure: first frame to the end
    std::uint64_t Bytes = 0;
    int ExitCode = 0;
    // Start-up runs: nanoseconds from before the process was spawned to its entry to main and
    // to its first frame.
    std::int64_t ToMainNs = 0;
    std::int64_t ToFirstFrameNs = 0;
};

void WriteLog(const std::string& Path, const RunFacts& Facts, const std::vector<FrameRecord>& Frames);
// False if the file is missing or unreadable (the measuring process failed). An earlier build's
// log reads too (--before): a frame line with fewer or more zones than this build's keeps the
// ones it has, and frames without a scale line were drawn at full resolution.
bool ReadLog(const std::string& Path, RunFacts& Facts, std::vector<FrameRecord>& Frames);

} // namespace bench
