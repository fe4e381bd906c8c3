// qmGlobals: scene state shared by both parts of the show.
#pragma once

#include "audio/kreBassPlayer.h"
#include "resource/kreResource.h"

#include <cstdint>
#include <memory>

// The archive reader and the one entry record every loader reads into; alive only while
// loading.
extern std::unique_ptr<TkreResource> Resource;
extern TkreResourceEntry ResourceEntry;

// The music player and the handle of the loaded music (0 until loaded).
extern std::unique_ptr<TkreBassPlayer> MusicPlayer;
extern DWORD MusicChannel;

extern std::uint32_t Step;
extern std::uint32_t StepStart;
extern std::uint32_t PartStart;
extern std::int32_t ActivePart;
