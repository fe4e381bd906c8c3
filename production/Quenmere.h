// The program's start-up, main loop and shutdown sequence.
#pragma once

#include <cstdint>

// Runs the whole program once: setup, engine, loading, the show, shutdown. Answers the exit
// code: 0 when the show ended or the viewer quit in the setup, 1 when start-up failed.
int RunQuenmere();

// The load sequence, between engine creation and the main loop.
void LoadAll();

// --start: the show time in ms the live show begins at (0: its beginning). Loading then runs
// the show ahead to that moment before the music is heard (CatchUp.h).
void SetShowStart(std::uint32_t StartMs);

// Hides the mouse cursor in full screen.
void ApplyCursor();

// Frees part one, part two, the shared textures, the music player and the engine, in this
// order. Safe to call whatever was created.
void ShutdownQuenmere();
