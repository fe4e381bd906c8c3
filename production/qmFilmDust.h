// The old-film look over both parts: every one to two seconds a speck of dust flashes for 25 ms
// at a random place, and a thin vertical scratch jumps sideways across the screen all the time.
// LoadDustSprites is a step of part one's construction; DrawFilmDust runs near the end of every
// render callback of both parts.
#pragma once

#include "production/qmGlobals_textures.h"
#include "sprite/kreSprite.h"

#include <cstdint>
#include <memory>

// 1 to 4: dust specks; 5: the scratch. Freed by part one's release at shutdown.
extern TOneBasedArray<std::unique_ptr<TkreSprite>, 5> DustSprites;

// The dust state runs on from part one into part two and is never reset. Times are GameTime.
extern std::uint32_t DustInterval; // wait before the next speck, ms; 2000 at start
extern std::uint32_t DustTime;     // when the current speck was placed
extern std::uint32_t ScratchTime;  // when the scratch last moved
extern std::uint32_t DustIndex;    // current speck 1 to 4; 0 before the first

// Creates the five sprites from the archive pictures "Zazed1" .. "Zazed5" (0xF6 as the fourth
// byte), white keyed out, scaled to the screen width.
void LoadDustSprites();

// Places a new speck when its interval has passed, draws it for 25 ms, moves the scratch at most
// once per 16 ms and draws it every call.
void DrawFilmDust();
