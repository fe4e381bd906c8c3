/*
 * Defines the scene-state globals with their start values: step, times and part at 0, an empty
 * light, and no title plane or overlays yet.
 */
#include "production/qmGlobals_state.h"

#include "models/kreModells.h"
#include "sprite/kreSprite.h"

std::uint32_t Step = 0;
std::uint32_t StepStart = 0;
std::uint32_t PartStart = 0;
std::int32_t ActivePart = 0;
std::uint32_t MusicPosition = 0;

D3DLIGHT9 Light{};
D3DXVECTOR3 LightVector;

std::unique_ptr<TcvnObject> TitlePlane;

float JitterX = 0;
float JitterY = 0;
std::uint32_t LastJitterTime = 0;

std::unique_ptr<TkreSprite> FadeSprite;
std::unique_ptr<TkreSprite> FlashSprite;
