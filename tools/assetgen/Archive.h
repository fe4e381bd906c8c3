// Assembly of the archive: every entry the program asks for, in the order it loads them, with
// the picture each holds (kept for the review sheet).
#pragma once

#include "Raster.h"
#include "resource/kreResourceWriter.h"

#include <optional>
#include <vector>

struct Asset {
    TkreResourceItem Item;
    std::optional<Image> Picture; // what the entry shows, colour key applied; none for the shader
};

// The texture table's colour keys, as the loaders apply them.
inline constexpr std::uint32_t KeyRed = 0xFFFF0000;
inline constexpr std::uint32_t KeyWhite = 0xFFFFFFFF;

std::vector<Asset> BuildAssets();
