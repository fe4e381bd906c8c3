// Effects over whole tracks: reverb, echo and the master's peak limiter.
#pragma once

#include "Synth.h"

// A plate-like reverb (parallel damped combs into series all-passes, per channel), wet only.
Track Reverb(const Track& In, float RoomSize, float Damping);
// A ping-pong echo, wet only: each repeat Feedback times the last, darker each time.
Track Echo(const Track& In, double DelaySeconds, float Feedback);
// Keeps every sample within Ceiling by looking ahead and easing the gain down before a peak
// (no clipping, no clicks); the gain recovers slowly afterwards.
void Limit(Track& Io, float Ceiling);
// Rides the level of frames From..To towards a steady peak of Target: a slow automatic gain
// that evens out a bed of chords and bass whose loudness changes from chord to chord.
void Level(Track& Io, std::size_t From, std::size_t To, float Target);
