// The shadow volumes cut at the views' receiver bounds against full-length ones, every frame
// of a stretch of the show: for the whole-show comparison test and its benchmark command.
#pragma once

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace shadowcut {

// A stretch of the show with shadows, in ms of show time (end exclusive; 0: the show's end).
struct TStretch {
    const char* Name;
    std::uint32_t StartMs;
    std::uint32_t EndMs;
};

// The views whose casters cast: the poles with their wires' shadows (steps 21 to 89) and the
// corridor with its tiles' (part two, to the end).
inline const std::vector<TStretch> ShadowStretches{{"poles", 79900, 112300}, {"corridor", 122100, 0}};
// Shorter stretches of them for the suite: the poles' seconds with the most edge pixels
// differing and a frame whose eye lies inside a volume; the corridor's seconds in which volumes
// cut under its floor differed most (a patch of 14 pixels at 148.3 s, through the holes).
inline const std::vector<TStretch> ShortShadowStretches{{"poles", 91000, 94000},
                                                        {"corridor", 147000, 150000}};

inline void PrintTo(const TStretch& Stretch, std::ostream* Out) {
    *Out << Stretch.Name << ' ' << Stretch.StartMs << '-' << Stretch.EndMs << " ms";
}

struct TComparison {
    std::int64_t Frames = 0;          // frames compared
    std::int64_t FramesDiffering = 0; // frames with at least one pixel differing
    int LargestPatch = 0;             // the most pixels of one 8-connected patch of differing pixels
    double LargestPatchAt = 0;        // show time (s) of a frame with that patch
    int MostPixels = 0;               // the most differing pixels in one frame
    int Blocks = 0;                   // the most 2 × 2 blocks of differing pixels in one frame
    std::string Error;                // why the comparison could not be made
};

// The pixels of the largest 8-connected patch of differing pixels in two RGB pictures of
// Width × Height; Differing receives how many pixels differ, Blocks how many 2 × 2 blocks differ
// in all four pixels (none where the differences are lines one pixel wide, as along an edge).
int LargestPatch(const std::uint8_t* A, const std::uint8_t* B, int Width, int Height, int& Differing,
                 int& Blocks);

// Captures every frame of Stretch at Fps with shadows, in two child processes of the current
// one (the show starts afresh in each): once with full-length volumes, once as the show draws
// them, and compares them frame by frame. Work is a folder for the frames (removed after).
// The current folder must hold the production's data. With Keep, each frame that sets a new
// largest patch is written there as PNGs: full-FRAME.png, cut-FRAME.png and diff-FRAME.png (the
// differing pixels white).
TComparison CompareStretch(const TStretch& Stretch, int Width, int Height, int Fps, bool PostProcess,
                           const std::filesystem::path& Work, const std::filesystem::path& Keep = {});

} // namespace shadowcut
