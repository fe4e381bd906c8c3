// Review sheets written next to the data (never into the archive): every picture with its name,
// and the music's waveform and level with the show's cues marked.
#pragma once

#include "Archive.h"

#include <cstdint>
#include <vector>

Image ContactSheet(const std::vector<Asset>& Assets);
Image MusicPlot(const std::vector<std::int16_t>& Interleaved);
