// The film dust overlay drawn by both parts: its state and DrawFilmDust.
#include "production/qmFilmDust.h"

#include "d3dx/d3dx9math.h"
#include "engine/kreD3D.h"
#include "engine/kreEngine.h"
#include "engine/kreGlobals.h"

std::uint32_t DustInterval = 2000;
std::uint32_t DustTime = 0;
std::uint32_t ScratchTime = 0;
std::uint32_t DustIndex = 0;

namespace {

constexpr std::uint32_t SpeckDuration = 25; // ms a speck stays on screen
constexpr std::uint32_t ScratchStep = 15;   // the scratch moves when more than this has passed
constexpr std::int32_t SpeckMargin = 80;    // keeps specks clear of the right and bottom edges
constexpr std::uint32_t ScratchIndex = 5;

void DrawSprite(std::uint32_t Index) {
    if (DustSprites[Index]) DustSprites[Index]->DrawTransformed();
}

} // namespace

// The calls of RandomInt are part of the show's content: their order must not change.
void DrawFilmDust() {
    const std::uint32_t GameTime = Engine->GameTime;
    const std::int32_t Width = Engine->D3D->Width;
    const std::int32_t Height = Engine->D3D->Height;

    if (GameTime - DustTime > DustInterval) {
        DustInterval = static_cast<std::uint32_t>(RandomInt(1000)) + 1000;
        DustTime = GameTime;
        DustIndex = static_cast<std::uint32_t>(RandomInt(4)) + 1;
        const float NewX = static_cast<float>(RandomInt(Width - SpeckMargin));
        const float NewY = static_cast<float>(RandomInt(Height - SpeckMargin));
        const float NewRotation = D3DXToRadian(static_cast<float>(RandomInt(180)));
        if (auto& Speck = DustSprites[DustIndex]) {
            Speck->SetX(NewX);
            Speck->SetY(NewY);
            Speck->Rotation = NewRotation;
        }
    }
    if (GameTime - DustTime < SpeckDuration && DustIndex > 0) DrawSprite(DustIndex);
    if (GameTime - ScratchTime > ScratchStep) {
        const float NewX = static_cast<float>(RandomInt(Width));
        if (DustSprites[ScratchIndex]) DustSprites[ScratchIndex]->SetX(NewX);
        ScratchTime = GameTime;
    }
    DrawSprite(ScratchIndex); // every call
}
