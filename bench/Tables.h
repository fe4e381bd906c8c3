// The benchmark's figures: per-frame times summed up by view, and the tables they print as.
#pragma once

#include "FrameLog.h"

#include <array>
#include <cstdio>
#include <optional>
#include <vector>

namespace bench {

// One frame's times in milliseconds. A frame runs from the moment the frame before reached
// the sink to its own arrival there.
struct FrameTimes {
    View Shown = View::Title;
    double Frame = 0;
    double Ours = 0;     // update + render + shadow + state
    double Renderer = 0; // driver + wait
    double Other = 0;    // the rest: the capture's clock and sound, the message loop
    double ProcessCpu = 0;
    double ThreadCpu = 0;
    std::array<double, profile::ZoneCount> Zones{};
    double Scale = 1; // the share of the window's width and height the scene was drawn at
};

// Frame 0 is left out: it spans the loading (see the start-up figures).
std::vector<FrameTimes> TimesOf(const std::vector<FrameRecord>& Records);

struct Summary {
    std::size_t Frames = 0;
    double Seconds = 0;
    double Fps = 0;
    double FrameMedian = 0, FrameP99 = 0;
    double OursMedian = 0, OursP99 = 0;
    double RendererMedian = 0, RendererP99 = 0;
    double OtherMedian = 0;
    double ProcessCpuMedian = 0, ThreadCpuMedian = 0;
    std::array<double, profile::ZoneCount> ZoneMean{};
    double OtherMean = 0;
    double ScaleMedian = 1;
};

// Of every frame, or of the frames of one view.
Summary Summarise(const std::vector<FrameTimes>& Times, std::optional<View> Only = std::nullopt);

// The view table of one size: a row per view, the whole show and the floor.
void PrintViewTable(std::FILE* Out, const std::vector<FrameTimes>& Show,
                    const std::vector<FrameTimes>& Floor);
// Mean milliseconds a frame by zone, a row per view.
void PrintZoneTable(std::FILE* Out, const std::vector<FrameTimes>& Show,
                    const std::vector<FrameTimes>& Floor);

// The frame rates a view is held to at the median at a size; 0: none at that size.
struct ViewGoals {
    double FullResolutionFps = 0; // every option on, the scene at the window's size
    double LiveFps = 0;           // the live show with the dynamic resolution
};
ViewGoals GoalsFor(int Width, int Height, View Which);

// The builds side by side at one size, a row per view, the whole show and the floor: the frame
// at full resolution before (Before, an earlier build; empty: not measured) and after (this
// build), the live show with the dynamic resolution (empty: not measured), and the goals.
void PrintComparisonTable(std::FILE* Out, int Width, int Height, const std::vector<FrameTimes>& Before,
                          const std::vector<FrameTimes>& After, const std::vector<FrameTimes>& Live,
                          const std::vector<FrameTimes>& Floor);

} // namespace bench
