/*
 * Turns frame records into per-frame milliseconds, sums them up by view and prints three
 * fixed-width tables: per-view timings against the floor run, mean zone times, and a
 * before/after/live comparison with frame-rate goals. TimesOf pairs each record with the one
 * before it. Summarise filters the frames by view and takes medians, 99th percentiles and means
 * through Stats. The print functions call Summarise afresh for every row. Depending on the table,
 * a view without frames prints "(no frames)", is left out, or shows dashes.
 */
#include "Tables.h"

#include "Stats.h"

#include <cmath>
#include <string>

namespace bench {

namespace {

constexpr double NsPerMs = 1e6;

using profile::Zone;

double Ms(std::int64_t Ns) {
    return static_cast<double>(Ns) / NsPerMs;
}

double ZoneMs(const profile::ZoneTimes& Zones, Zone Which) {
    return Ms(Zones[static_cast<int>(Which)]);
}

// Guards every division by a count or a time that can be zero: a divisor that is not positive
// gives 0 instead of infinity or NaN.
double Ratio(double A, double B) {
    return B > 0 ? A / B : 0;
}

void PrintRow(std::FILE* Out, const char* Label, const Summary& Row, const Summary& Floor) {
    if (Row.Frames == 0) {
        // A literal 0 with %d, because %zu would need a size_t argument.
        std::fprintf(Out, "%-19s %6d   (no frames)\n", Label, 0);
        return;
    }
    // The columns are frames, fps and its ratio to the floor, frame median and p99, the p99 as a
    // rate (1000 / p99 ms), the median against the floor's, then the ours, renderer and other
    // figures, and the process and thread CPU medians.
    std::fprintf(Out,
                 "%-19s %6zu %7.1f %6.2fx | %7.2f %7.2f %6.1f %6.1fx | %6.2f %6.2f | %6.2f %6.2f | %5.2f | "
                 "%6.2f %6.2f\n",
                 Label, Row.Frames, Row.Fps, Ratio(Row.Fps, Floor.Fps), Row.FrameMedian, Row.FrameP99,
                 Ratio(1000, Row.FrameP99), Ratio(Row.FrameMedian, Floor.FrameMedian), Row.OursMedian,
                 Row.OursP99, Row.RendererMedian, Row.RendererP99, Row.OtherMedian, Row.ProcessCpuMedian,
                 Row.ThreadCpuMedian);
}

void PrintZoneRow(std::FILE* Out, const char* Label, const Summary& Row) {
    if (Row.Frames == 0) return;
    std::fprintf(Out, "%-19s", Label);
    // Only the zones up to Wait get a column, to match the header that PrintZoneTable prints.
    for (int z = 0; z <= static_cast<int>(Zone::Wait); ++z)
        std::fprintf(Out, " %7.3f", Row.ZoneMean[z]);
    // The last column is the mean frame. Seconds is the sum of the frame times, so Seconds × 1000
    // / Frames gives milliseconds; for example, 10 s over 600 frames is 16.667.
    std::fprintf(Out, " %7.3f %7.3f\n", Row.OtherMean, Row.Seconds * 1000 / static_cast<double>(Row.Frames));
}

} // namespace

std::vector<FrameTimes> TimesOf(const std::vector<FrameRecord>& Records) {
    std::vector<FrameTimes> times;
    // Starts at 1 because each frame's wall and CPU times are differences from the record before
    // it; fewer than two records give no times.
    for (std::size_t i = 1; i < Records.size(); ++i) {
        const FrameRecord& now = Records[i];
        const FrameRecord& before = Records[i - 1];
        FrameTimes t;
        t.Shown = now.Shown;
        t.Frame = Ms(now.WallNs - before.WallNs);
        for (int z = 0; z < profile::ZoneCount; ++z)
            t.Zones[z] = Ms(now.Zones[z]);
        t.Ours = ZoneMs(now.Zones, Zone::Update) + ZoneMs(now.Zones, Zone::Render) +
                 ZoneMs(now.Zones, Zone::Shadow) + ZoneMs(now.Zones, Zone::State);
        t.Renderer = ZoneMs(now.Zones, Zone::Driver) + ZoneMs(now.Zones, Zone::Wait);
        // The part of the wall time that no zone accounts for: a 16 ms frame with 9 ms ours and 4
        // ms renderer leaves 3 ms.
        t.Other = t.Frame - t.Ours - t.Renderer;
        t.ProcessCpu = Ms(now.ProcessCpuNs - before.ProcessCpuNs);
        t.ThreadCpu = Ms(now.ThreadCpuNs - before.ThreadCpuNs);
        t.Scale = now.Scale;
        times.push_back(t);
    }
    return times;
}

Summary Summarise(const std::vector<FrameTimes>& Times, std::optional<View> Only) {
    std::vector<double> frame, ours, renderer, other, processCpu, threadCpu, scale;
    Summary s;
    for (const FrameTimes& t : Times) {
        if (Only && t.Shown != *Only) continue;
        frame.push_back(t.Frame);
        ours.push_back(t.Ours);
        renderer.push_back(t.Renderer);
        other.push_back(t.Other);
        processCpu.push_back(t.ProcessCpu);
        threadCpu.push_back(t.ThreadCpu);
        scale.push_back(t.Scale);
        for (int z = 0; z < profile::ZoneCount; ++z)
            s.ZoneMean[z] += t.Zones[z];
    }
    s.Frames = frame.size();
    // With no frames every figure keeps its default, ScaleMedian 1 included; the printers detect
    // this through Frames == 0.
    if (s.Frames == 0) return s;
    for (double& z : s.ZoneMean)
        z /= static_cast<double>(s.Frames);
    // Seconds is the sum of the frame spans, not a first-to-last clock reading, so under a view
    // filter it counts only that view's frames. For example, 300 frames summing to 10 s give 30
    // fps.
    s.Seconds = Sum(frame) / 1000;
    s.Fps = Ratio(static_cast<double>(s.Frames), s.Seconds);
    s.FrameMedian = Median(frame);
    s.FrameP99 = Percentile(frame, 99);
    s.OursMedian = Median(ours);
    s.OursP99 = Percentile(ours, 99);
    s.RendererMedian = Median(renderer);
    s.RendererP99 = Percentile(renderer, 99);
    s.OtherMedian = Median(other);
    s.OtherMean = Mean(other);
    s.ProcessCpuMedian = Median(processCpu);
    s.ThreadCpuMedian = Median(threadCpu);
    s.ScaleMedian = Median(scale);
    return s;
}

void PrintViewTable(std::FILE* Out, const std::vector<FrameTimes>& Show,
                    const std::vector<FrameTimes>& Floor) {
    // The floor is summarised once and serves as the denominator of every row's ratios.
    const Summary floor = Summarise(Floor);
    // The two header lines split words across columns ("render" over "er ms"), so each column's
    // title reads from top to bottom.
    std::fprintf(Out, "%-19s %6s %7s %7s | %7s %7s %6s %7s | %6s %6s | %6s %6s | %5s | %6s %6s\n", "", "",
                 "wall", "fps", "frame", "ms", "p99", "median", "ours", "ms", "render", "er ms", "other",
                 "cpu", "ms");
    std::fprintf(Out, "%-19s %6s %7s %7s | %7s %7s %6s %7s | %6s %6s | %6s %6s | %5s | %6s %6s\n", "view",
                 "frames", "fps", "/floor", "median", "p99", "as fps", "/floor", "median", "p99", "median",
                 "p99", "med", "proc", "thread");
    for (int v = 0; v < ViewCount; ++v)
        PrintRow(Out, ViewName(static_cast<View>(v)), Summarise(Show, static_cast<View>(v)), floor);
    PrintRow(Out, "whole show", Summarise(Show), floor);
    // Measured against itself, the floor row shows 1.00x ratios.
    PrintRow(Out, "floor (clear only)", floor, floor);
}

void PrintZoneTable(std::FILE* Out, const std::vector<FrameTimes>& Show,
                    const std::vector<FrameTimes>& Floor) {
    std::fprintf(Out, "%-19s", "mean ms a frame");
    for (int z = 0; z <= static_cast<int>(Zone::Wait); ++z)
        std::fprintf(Out, " %7s", profile::ZoneName(static_cast<Zone>(z)));
    std::fprintf(Out, " %7s %7s\n", "other", "frame");
    for (int v = 0; v < ViewCount; ++v)
        PrintZoneRow(Out, ViewName(static_cast<View>(v)), Summarise(Show, static_cast<View>(v)));
    PrintZoneRow(Out, "whole show", Summarise(Show));
    PrintZoneRow(Out, "floor (clear only)", Summarise(Floor));
}

ViewGoals GoalsFor(int Width, int Height, View Which) {
    ViewGoals goals;
    if (Width == 1280 && Height == 720) {
        // At 1280x720 the Corridor view is held to 20 fps at full resolution and every other view
        // to 30. At 800x600 there is no live goal, and at other sizes there are no goals at all.
        goals.FullResolutionFps = Which == View::Corridor ? 20 : 30;
        goals.LiveFps = 55;
    } else if (Width == 800 && Height == 600) {
        goals.FullResolutionFps = 45;
    }
    return goals;
}

namespace {

// The cells of one build's figures; a build not measured, or without frames there, shows dashes.
std::string FrameCells(const Summary& Row, bool WithFps) {
    char text[64];
    if (Row.Frames == 0)
        std::snprintf(text, sizeof text, WithFps ? "%7s %7s %6s" : "%7s %7s", "-", "-", "-");
    else if (WithFps)
        std::snprintf(text, sizeof text, "%7.1f %7.1f %6.*f", Row.FrameMedian, Row.FrameP99,
                      Ratio(1000, Row.FrameMedian) < 1000 ? 1 : 0, Ratio(1000, Row.FrameMedian));
    else
        std::snprintf(text, sizeof text, "%7.1f %7.1f", Row.FrameMedian, Row.FrameP99);
    return text;
}

std::string LiveCells(const Summary& Row, int Width, int Height) {
    char text[80];
    if (Row.Frames == 0) {
        std::snprintf(text, sizeof text, "%6s %6s %7s %10s", "-", "-", "-", "-");
    } else {
        char internal[32];
        // The internal size is the window size times the median scale, rounded: 1280x720 at 0.75
        // gives 960x540.
        std::snprintf(internal, sizeof internal, "%ldx%ld", std::lround(Width * Row.ScaleMedian),
                      std::lround(Height * Row.ScaleMedian));
        std::snprintf(text, sizeof text, "%6zu %6.1f %7.1f %10s", Row.Frames, Ratio(1000, Row.FrameMedian),
                      Row.FrameP99, internal);
    }
    return text;
}

std::string GoalCell(double GoalFps, const Summary& Row) {
    char text[32] = "";
    // The goal is met when the median frame, as a rate, reaches it: a goal of 30 with a 32 ms
    // median (31.25 fps) is met. A goal with no frames shows a dash, and no goal leaves the cell
    // empty.
    if (GoalFps > 0 && Row.Frames > 0)
        std::snprintf(text, sizeof text, ">=%2.0f %s", GoalFps,
                      Ratio(1000, Row.FrameMedian) >= GoalFps ? "met" : "NOT met");
    else if (GoalFps > 0)
        std::snprintf(text, sizeof text, ">=%2.0f -", GoalFps);
    return text;
}

} // namespace

void PrintComparisonTable(std::FILE* Out, int Width, int Height, const std::vector<FrameTimes>& Before,
                          const std::vector<FrameTimes>& After, const std::vector<FrameTimes>& Live,
                          const std::vector<FrameTimes>& Floor) {
    std::fprintf(Out, "%-19s | %-15s | %-22s | %-33s | %s\n", "", "before full res", "after full res",
                 "live, dynamic resolution", "goals, fps at the median");
    std::fprintf(Out, "%-19s | %7s %7s | %7s %7s %6s | %6s %6s %7s %10s | %-12s %s\n", "view", "median",
                 "p99", "median", "p99", "fps", "frames", "fps", "p99", "internal", "full res", "live");
    for (int v = 0; v < ViewCount; ++v) {
        const View view = static_cast<View>(v);
        const Summary after = Summarise(After, view);
        const Summary live = Summarise(Live, view);
        const ViewGoals goals = GoalsFor(Width, Height, view);
        char row[256];
        std::snprintf(row, sizeof row, "%-19s | %s | %s | %s | %-12s %s", ViewName(view),
                      FrameCells(Summarise(Before, view), false).c_str(), FrameCells(after, true).c_str(),
                      LiveCells(live, Width, Height).c_str(),
                      GoalCell(goals.FullResolutionFps, after).c_str(),
                      GoalCell(goals.LiveFps, live).c_str());
        std::string text = row;
        // The padded or empty goal cells leave trailing spaces, which are cut here.
        text.erase(text.find_last_not_of(' ') + 1);
        std::fprintf(Out, "%s\n", text.c_str());
    }
    std::fprintf(Out, "%-19s | %s | %s | %s |\n", "whole show", FrameCells(Summarise(Before), false).c_str(),
                 FrameCells(Summarise(After), true).c_str(),
                 LiveCells(Summarise(Live), Width, Height).c_str());
    // The floor is measured only at full resolution in this build, so the before and live cells
    // get an empty Summary and print dashes.
    std::fprintf(Out, "%-19s | %s | %s | %s |\n", "floor (clear only)", FrameCells(Summary{}, false).c_str(),
                 FrameCells(Summarise(Floor), true).c_str(), LiveCells(Summary{}, Width, Height).c_str());
}

} // namespace bench
