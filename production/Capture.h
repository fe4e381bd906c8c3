// Capture: the show rendered frame-exact into a video file or a folder of PNG frames, on the
// virtual clock, without a display or a sound device. The show runs as it does live; only the
// back ends differ: headless windows, the virtual clock, the device-less sound output, and a
// frame sink at Present.
//
// Frame k of a capture at f frames per second shows the show at floor(k × 1000 / f) ms after
// the music started: each Present moves the clock on to the next frame's start, and the sound
// track receives exactly the samples of the show time the frames cover.
//
// Frames that are not written (before --start, or not among --frames) are run draw-less: the
// show's code runs as in every frame, the device puts no pixels anywhere. The frame before
// each written one is drawn all the same, since a frame whose render callback draws nothing
// (the hand-over from part one to part two) shows the picture before it again.
#pragma once

#include "capture/FrameSink.h"
#include "production/CatchUp.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct TCaptureSettings {
    std::string Out; // a .mp4 or .mkv file, or a folder
    std::int32_t Width = 1024;
    std::int32_t Height = 768;
    std::int32_t Fps = 60;
    // Show times in seconds whose frames alone are written (folders only); empty: every frame.
    std::vector<double> Frames;
    // The show time in ms the output begins at (not with Frames): it starts with the frame that
    // shows this moment, numbered 0, and its sound track with that frame's start.
    std::uint32_t StartMs = 0;
    // The progress bar and the summary, shown only when stderr is a terminal.
    bool ShowProgress = true;
    // For measurement and tests: end the capture once this much show time is covered, as if
    // the show had quit. 0: run until the show quits by itself.
    std::uint32_t StopAtMs = 0;
};

struct TCaptureReport {
    std::int64_t Frames = 0;        // frames presented
    std::int64_t FramesWritten = 0; // frames handed to the sink
    std::int64_t FramesDrawn = 0;   // frames drawn in full (the others were run draw-less)
    std::uint32_t StartMs = 0;      // show time of the output's first frame
    std::uint32_t ShowMs = 0;       // show time the frames cover
    std::uint64_t SoundFrames = 0;  // stereo sample frames handed to the sink
    std::uint64_t Bytes = 0;        // size of the output
    double Seconds = 0;             // real time from the first frame to the end (loading excluded)
    bool EndedByItself = false;     // the show quit on its own
    bool Interrupted = false;       // Ctrl+C or SIGTERM
    bool ShowFailed = false;        // the show ended with an error after frames were written
    std::string KeptAside;          // then: where they are (the output's name is as it was)
    std::string Error;
};

// The music's output rate (the player opens the output at 44.1 kHz stereo).
constexpr int CaptureSampleRate = 44100;
// The show's length for the progress bar's estimate: part one ends about 122 s into the
// music, part two lasts 37 s more (CatchUp.h).
constexpr std::uint32_t ExpectedShowMs = ShowLengthMs;

// The show time frame `Frame` shows: floor(Frame × 1000 / Fps) ms.
std::uint32_t CaptureFrameStart(std::int64_t Frame, std::int32_t Fps);
// The frame that shows the show at `Seconds` (rounded to the millisecond): the last frame that
// starts at or before it.
std::int64_t CaptureFrameAt(double Seconds, std::int32_t Fps);

// The show under capture: the whole program from setup to shutdown, answering its exit code.
using TCaptureShow = std::function<int()>;

// Opens the output Settings.Out names, runs Show with the capture's back ends and closes the
// output. The output is written beside the name and put in its place at the end; a capture
// that fails, or ends before its first frame, leaves what the name held as it was. Answers the
// exit code: Show's (when it failed after frames were written, the output's name keeps what it
// held and those frames are kept apart under a visible name of their own beside it, see
// FrameSink::KeepAside), or 1 when the output failed (the message names the file and the
// reason), 2 for settings that cannot be captured, 128 + the signal after Ctrl+C (130) or
// SIGTERM (143) (the output then holds every frame rendered until then and is complete and
// playable).
int RunCapture(const TCaptureSettings& Settings, const TCaptureShow& Show, TCaptureReport* Report = nullptr);

// The same into a sink of the caller's (a null sink for measurement, a test's sink); it is
// closed, not destroyed.
int RunCapture(capture::FrameSink& Sink, const TCaptureSettings& Settings, const TCaptureShow& Show,
               TCaptureReport* Report = nullptr);
