/*
 * Defines the shared archive reader, its entry record, the music player and channel handle.
 */
#include "production/qmGlobals.h"

std::unique_ptr<TkreResource> Resource;
TkreResourceEntry ResourceEntry;

std::unique_ptr<TkreBassPlayer> MusicPlayer;
DWORD MusicChannel = 0;
