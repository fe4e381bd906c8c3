// qmGlobals: the scene state both parts of the show use in turn: the timeline step and its
// start times, which part draws, the music position, the one light, the title plane, the
// camera shake and the full-screen overlays.
#pragma once

#include "d3d9/d3d9.h"
#include "d3dx/d3dx9math.h"

#include <cstdint>
#include <memory>

class TcvnObject;
class TkreSprite;

// Current step of the running part's timeline: 0 before its first update (which sets 1).
extern std::uint32_t Step;
// GameTime when the current step began, and when the running part's first update ran.
extern std::uint32_t StepStart;
extern std::uint32_t PartStart;
// Which part draws: 1 part one, 2 part two. A render callback draws only while it is its own.
extern std::int32_t ActivePart;
// The music's byte position, read at the start of every update.
extern std::uint32_t MusicPosition;

// Light 0, a directional light. LightVector is its direction as the shadow volumes use it,
// not normalised; Light.Direction is the same vector normalised.
extern D3DLIGHT9 Light;
extern D3DXVECTOR3 LightVector;

// The plane the title, the end credit and part two's credits are shown on.
extern std::unique_ptr<TcvnObject> TitlePlane;

// Look-at offsets of the camera shake and when they were last drawn.
extern float JitterX;
extern float JitterY;
extern std::uint32_t LastJitterTime;

// Full-screen overlays: the black picture faded in and out, and the white flash.
extern std::unique_ptr<TkreSprite> FadeSprite;
extern std::unique_ptr<TkreSprite> FlashSprite;
