// qmGlobals: the texture table. Every picture the scenes put on their models is loaded once at
// start-up from the archive into one of these globals, and released again at shutdown.
#pragma once

#include "d3d9/RefPtr.h"
#include "d3d9/d3d9.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

// A fixed array indexed from 1, as the scenes number their trees, crows and dust specks.
// An index outside 1 .. Count raises std::out_of_range rather than touching other memory.
template <typename T, std::size_t Count>
class TOneBasedArray {
public:
    T& operator[](std::size_t Index) { return Items.at(Index - 1); }
    const T& operator[](std::size_t Index) const { return Items.at(Index - 1); }
    static constexpr std::size_t Low() { return 1; }
    static constexpr std::size_t High() { return Count; }
    auto begin() { return Items.begin(); }
    auto end() { return Items.end(); }
    auto begin() const { return Items.begin(); }
    auto end() const { return Items.end(); }

private:
    std::array<T, Count> Items{};
};

using TTexture = RefPtr<IDirect3DTexture9>;

// The 49 shared textures, in the order LoadTextures loads them. Empty until loaded (and for
// good when the archive lacks the picture).
extern TTexture TexMushroom;
extern TTexture TexFlower;
extern TTexture TexHouseWall;
extern TTexture TexHouseRoof;
extern TOneBasedArray<TTexture, 3> TexTree;
extern TTexture TexWood;
extern TTexture TexStone;
extern TTexture TexLeaf;
extern TTexture TexBladeOfGrass;
extern TTexture TexWoodRings;
extern TTexture TexBark;
extern TTexture TexPlant;
extern TOneBasedArray<TTexture, 26> TexCrow;
extern TTexture TexGround1;
extern TTexture TexGround2;
extern TTexture TexGround3;
extern TTexture TexWall;
extern TTexture TexTitle;
extern TTexture TexCode;
extern TTexture TexIdea;
extern TTexture TexMusic;
extern TTexture TexSigil07;

// Loads the archive entry Name into Texture. A missing entry leaves Texture as it was; a picture
// D3DX cannot read empties it and becomes the device layer's error ("Error during load texture "
// and the name). After a successful load the sampler Stage filters linearly. ColorKey 0 is none.
void LoadTexture(const std::string& Name, TTexture& Texture, DWORD Stage, D3DCOLOR ColorKey);

// Fills the whole table from the open archive; the nine large pictures come in their "_256"
// versions unless the card takes 512-texel textures both ways and HiResTextures is set.
void LoadTextures();

// True when the high-resolution pictures are to be loaded for these limits and the choice.
bool UseHighResolution(DWORD MaxTextureWidth, DWORD MaxTextureHeight, bool HiRes);

// The archive names of the table in load order, for a given resolution: 49 names.
std::array<std::string, 49> TextureNames(bool HighResolution);

// Releases all 49 textures (shutdown, before the engine and its device go).
void FreeShared();
