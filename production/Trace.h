// The timeline trace (--trace FILE): one CSV line whenever a part's timeline changes its step,
// for whoever lines the show up with its music.
//
//   part,step,game_time_ms,music_position
//   1,1,0,4294967295
//
// A line is written when a part's first update sets step 1 and at every later change of the
// step by that part's update; part one's hand-over, which leaves the step at 0 for part two,
// is not a line. Each line is flushed as it is written, so a trace cut short by a crash still
// holds every step reached.
#pragma once

#include <cstdint>
#include <string>

// Starts a trace into Path (the header line is written at once). False, with errno set, when
// the file cannot be created; tracing then stays off.
bool OpenTrace(const std::string& Path);
// Ends the trace and closes the file; nothing happens when no trace is open.
void CloseTrace();
bool TraceOpen();

// One line; nothing happens when no trace is open.
void TraceStep(std::int32_t Part, std::uint32_t Step, std::uint32_t GameTimeMs, std::uint32_t MusicPosition);
