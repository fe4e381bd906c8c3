// The show run ahead to a moment (--start): its frames from the beginning on the virtual clock,
// 60 to a second of show time as a capture at 60 frames a second runs them, draw-less but for
// the last two. Every update and render callback runs as in a whole run, with every random draw
// and counter, so the show reaches the moment in the state a whole run has there, and the frame
// at the moment is drawn as a whole run draws it. A second of show time costs a few
// milliseconds.
#pragma once

#include <cstdint>

inline constexpr std::int32_t RunAheadFps = 60;

// The show's length, the one figure for it: --start takes exactly the times before it. Part two
// begins at 2:02.083 of a run at 60 frames a second and goes black, ending the show, in the
// first frame more than 37 s later, so the last moment a run-ahead reaches with the show still
// going is 2:39.083, and 2:39.084 would run the whole show ahead and find it over. A capture at
// 60 frames a second goes on to 2:39.117, the frame in which the show quits; it reaches every
// moment before this length too.
inline constexpr std::uint32_t ShowLengthMs = 159084;

// Runs the frames at floor(k × 1000 / RunAheadFps) ms before StartMs, then one at StartMs: the
// clock is left reading StartMs after the music started. Needs the virtual clock, the engine's
// clock reset to it as the music started, and the music on the output paced by that clock.
// Takes no messages. Answers false when the show ended before StartMs (the engine has been
// asked to quit) or a quit signal came; the clock is then left where the run stopped.
bool RunAheadTo(std::uint32_t StartMs);
