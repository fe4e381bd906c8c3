// The progress of a capture on a terminal: one line redrawn in place with a bar, the
// percentage, the show time, the rendering speed and the time left; a one-line summary at the
// end. Disabled (not a terminal) it writes nothing at all, so logs keep only the errors.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

namespace capture {

struct ProgressFigures {
    std::int64_t Frames = 0;      // frames rendered so far
    std::uint32_t ShowMs = 0;     // show time they reach
    std::uint32_t ExpectedMs = 0; // how long the capture should get; 0 when unknown
    double Seconds = 0;           // real time spent
};

struct SummaryFigures {
    std::string Out;
    std::int64_t Frames = 0;
    std::uint32_t ShowMs = 0;
    int Width = 0;
    int Height = 0;
    int Fps = 0;
    std::uint64_t Bytes = 0;
    double Seconds = 0;
};

// "[=======>      ]  42%  1:07.3 / 2:39  58.1 fps  1:12 left", fitted to Columns.
std::string FormatProgress(const ProgressFigures& Figures, int Columns);
// "show.mp4: 9540 frames, 2:39.00 at 60 fps, 1024x768, 123.4 MB; 58.1 frames per second, 0.97x
// real time".
std::string FormatSummary(const SummaryFigures& Figures);
// m:ss.d, or h:mm:ss.d from an hour on.
std::string FormatShowTime(std::uint32_t Ms, int Decimals);

class ProgressBar {
public:
    ProgressBar(std::FILE* Out, bool Enabled, std::uint32_t ExpectedMs);

    // Redraws the line, at most ten times a second.
    void Update(std::int64_t Frames, std::uint32_t ShowMs);
    // Clears the line and writes the summary in its place.
    void Finish(const std::string& Summary);
    // The rendering starts now: speeds and time left are measured from here, not from when
    // the bar was made (loading the show is no part of the rendering speed).
    void MarkStart();
    // Real time since MarkStart, or since the bar was made.
    double Seconds() const;
    bool Enabled() const { return IsEnabled; }

private:
    std::FILE* Out;
    bool IsEnabled;
    std::uint32_t ExpectedMs;
    std::chrono::steady_clock::time_point Start;
    std::chrono::steady_clock::time_point LastDrawn;
    bool Drawn = false;
};

// Columns of the terminal on Out, or 80.
int TerminalColumns(std::FILE* Out);

} // namespace capture
