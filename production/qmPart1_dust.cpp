// The film dust sprites: a step of part one's construction.
#include "production/qmFilmDust.h"

#include "engine/kreD3D.h"
#include "engine/kreEngine.h"
#include "production/qmGlobals.h"

#include <string>

TOneBasedArray<std::unique_ptr<TkreSprite>, 5> DustSprites;

namespace {

constexpr D3DCOLOR OpaqueWhite = 0xFFFFFFFF; // the pictures' background, keyed out
constexpr BYTE ScratchAlpha = 150;           // the scratch shows half transparent

// "Zazed" with the byte 0xF6 (ö in the Windows Latin-1 code page) as its fourth character,
// then the digit. The archive matches that byte exactly.
std::string DustPictureName(std::size_t Index) {
    return std::string{'Z', 'a', 'z', '\xF6', 'd'} + std::to_string(Index);
}

} // namespace

void LoadDustSprites() {
    // The pictures are drawn for an 800-pixel-wide screen and scaled to the real width.
    const float Scale = static_cast<float>(Engine->D3D->Width) / 800.0f;
    for (std::size_t Index = DustSprites.Low(); Index <= DustSprites.High(); ++Index) {
        auto& Sprite = DustSprites[Index];
        Sprite = std::make_unique<TkreSprite>(Engine->D3D.get());
        // A missing entry leaves the record empty, so the load below fails and the sprite stays
        // without a texture.
        Resource->ReadByName(DustPictureName(Index), ResourceEntry);
        Sprite->SetScale(Scale);
        Sprite->LoadTextureFromMemory(ResourceEntry.Data.data(),
                                      static_cast<std::int32_t>(ResourceEntry.Data.size()), OpaqueWhite,
                                      D3DFMT_UNKNOWN);
        Sprite->SetX(0.0f);
        Sprite->SetY(0.0f);
    }
    DustSprites[5]->SetAlpha(ScratchAlpha);
}
