// qmGlobals: what the parts of the show share: the archive reader while loading, the music
// player, the timeline state, and (in their own headers) the texture table and the render
// target with its blur pass.
#pragma once

#include "audio/kreBassPlayer.h"
#include "production/qmGlobals_state.h"
#include "production/qmGlobals_render.h"
#include "production/qmGlobals_textures.h"
#include "resource/kreResource.h"

#include <memory>

// The archive reader and the one entry record every loader reads into; alive only while
// loading.
extern std::unique_ptr<TkreResource> Resource;
extern TkreResourceEntry ResourceEntry;

// The music player and the handle of the loaded music (0 until loaded).
extern std::unique_ptr<TkreBassPlayer> MusicPlayer;
extern DWORD MusicChannel;
