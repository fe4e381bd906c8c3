// DynamicResolution: on a software renderer the live show draws its scene at a lower internal
// resolution while frames run late, and at the full one again once there is time. The render
// texture's picture is stretched over the window by the screen quad anyway, so a smaller
// picture only looks softer; the show keeps moving smoothly.
//
// Only the live show (a window, or --headless on the real clock) ever scales, and only on a
// software renderer. A capture, --frames, --dump-scene, a hardware renderer and
// --full-resolution always draw at the full resolution, so their frames stay frame-exact.
#pragma once

#include <array>
#include <cstdint>
#include <string>

// The switching rules, fed with the length of every frame. The scale is the internal
// resolution's size over the screen's, per side: 1 is the full resolution.
class TDynamicResolution {
public:
    struct TSettings {
        // For the display's 60 frames a second (16.7 ms a frame), with whole milliseconds measured:
        float LateMs = 17.5f;     // a frame of 18 ms or more missed its refresh
        float HeadroomMs = 12.5f; // a frame shorter than this would have time for more
        int LateWindow = 10;      // the short window of recent frames looked at...
        int LateCount = 7;        // ...lowered when at least this many of them ran late
        int HeadroomRun = 90;     // raised after this many frames in a row with headroom
        int ProbeRun = 600;       // ...or this many in a row none late (a retrace-paced
                                  // display shows no headroom)
        int SettleFrames = 180;   // a raise lowered again within this many frames failed
        int MaxBackOff = 8;       // each failed raise doubles the run it waits, up to this
        float Step = 0.125f;
        float Floor = 0.5f;
    };

    TDynamicResolution() : TDynamicResolution(TSettings{}) {}
    explicit TDynamicResolution(const TSettings& Settings);

    // One frame's length, of a frame drawn at Scale(). Answers whether the scale changed; the
    // frames measured before a change say nothing about the new scale and are forgotten.
    bool AddFrame(float FrameMs);
    float Scale() const;
    const TSettings& Settings() const { return Config; }
    // Back to the full resolution with nothing measured.
    void Reset();

private:
    int LowestLevel() const; // the floor's level: levels count steps below the full resolution
    void ChangeTo(int NewLevel);

    TSettings Config;
    int Level = 0;
    std::uint32_t RecentLate = 0; // one bit a frame, the newest lowest
    int HeadroomFrames = 0;
    int OnTimeFrames = 0;
    int FramesSinceRaise = -1;     // -1: no raise waiting to prove itself
    std::array<int, 32> BackOff{}; // per level: doublings of the run a raise from it waits
};

// The show's use of it. Whether this run may scale: the program turns it on for the live show
// unless --full-resolution was given; a capture leaves it off.
void SetDynamicResolution(bool On);
bool DynamicResolutionWanted();

// Called once as the show starts, with the renderer's name (the adapter's Description): the
// scaling becomes active when it is wanted, the clock is the real one and the renderer is a
// software one, and then one line on stderr says so. Answers whether it is active.
bool StartDynamicResolution(const std::string& RendererName);
// The same with the name the engine's adapter reports.
bool StartDynamicResolution();
bool DynamicResolutionActive();

// Whether a renderer's name is that of a software rasteriser (Mesa's llvmpipe or softpipe,
// "Software Rasterizer", ...).
bool IsSoftwareRenderer(const std::string& RendererName);

// The scale the current frame's scene is drawn at: 1 unless the scaling is active.
float InternalScale();
// The frame's length in ms, once a frame, before its scene is drawn; answers InternalScale().
float NextFrameScale(std::uint32_t FrameTimeMs, std::uint32_t GameTimeMs = 0);

// Tests and measurements: a fixed scale for every frame, whether or not the scaling is active
// (0 lets the controller decide again).
void ForceInternalScale(float Scale);
// Stops the scaling and forgets every setting above (the state of a fresh start).
void ResetDynamicResolution();

// The internal resolution of a screen side at a scale: rounded, never below 1.
std::int32_t ScaledSize(std::int32_t ScreenSize, float Scale);
