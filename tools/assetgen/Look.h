// The production's one look: a pale, misty outdoor world under a light grey sky (the fog and
// clear colour 0xEEEEEE), muted greens, ochres and browns, slightly faded like old film stock.
// Every picture passes through the same grade so that they sit together on screen.
#pragma once

#include "Raster.h"

#include <cstdint>

namespace Look {

inline const Colour Fog = Rgb(0xEEEEEE);
inline const Colour Paper = Rgb(0xE9E7E1);
inline const Colour Ink = Rgb(0x47423B);
inline const Colour MossGreen = Rgb(0x6E7A4E);
inline const Colour DarkGreen = Rgb(0x3E4A34);
inline const Colour GrassGreen = Rgb(0x7D8A57);
inline const Colour Ochre = Rgb(0xB09658);
inline const Colour Soil = Rgb(0x6A5842);
inline const Colour DarkBrown = Rgb(0x4A3C2E);
inline const Colour WeatheredGrey = Rgb(0x8C8577);

// Lifts the blacks, pulls saturation down a little and leans towards the fog: the faded film.
Colour Faded(Colour C, float Amount = 1.0f);
void Grade(Image& Picture, float Amount = 1.0f);

// Fine film grain, the same pattern for the same seed.
void Grain(Image& Picture, float Strength, std::uint32_t Seed);

// Gives fully transparent texels the colour of their opaque neighbourhood, so that filtering at
// a silhouette's edge blends towards the silhouette's colour rather than towards black.
void BleedColour(Image& Picture);

} // namespace Look
