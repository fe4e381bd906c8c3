#include "production/qmGlobals_textures.h"

#include "d3dx/d3dx9tex.h"
#include "engine/kreD3D.h"
#include "engine/kreEngine.h"
#include "production/qmGlobals.h"
#include "production/qmSetup.h"

#include <cstdio>

TTexture TexMushroom;
TTexture TexFlower;
TTexture TexHouseWall;
TTexture TexHouseRoof;
TOneBasedArray<TTexture, 3> TexTree;
TTexture TexWood;
TTexture TexStone;
TTexture TexLeaf;
TTexture TexBladeOfGrass;
TTexture TexWoodRings;
TTexture TexBark;
TTexture TexPlant;
TOneBasedArray<TTexture, 26> TexCrow;
TTexture TexGround1;
TTexture TexGround2;
TTexture TexGround3;
TTexture TexWall;
TTexture TexTitle;
TTexture TexCode;
TTexture TexIdea;
TTexture TexMusic;
TTexture TexSigil07;

namespace {

constexpr D3DCOLOR OpaqueRed = 0xFFFF0000;   // the flower's background
constexpr D3DCOLOR OpaqueWhite = 0xFFFFFFFF; // the crows' background

// One row of the table: the global, its archive name and its colour key (0: none).
struct TTextureSlot {
    TTexture* Texture;
    std::string Name;
    D3DCOLOR ColorKey;
};

// The table in load order: 40 pictures of one size, then the nine large ones, which exist twice
// in the archive (plain for high resolution, "_256" appended for low) and switch together.
std::array<TTextureSlot, 49> TextureTable(bool HighResolution) {
    const std::string Suffix = HighResolution ? "" : "_256";
    std::array<TTextureSlot, 49> Table;
    std::size_t At = 0;
    auto Add = [&](TTexture& Texture, const std::string& Name, D3DCOLOR ColorKey) {
        Table.at(At++) = TTextureSlot{&Texture, Name, ColorKey};
    };
    Add(TexMushroom, "Mushroom", 0);
    Add(TexFlower, "Flower", OpaqueRed);
    Add(TexHouseWall, "HouseWall", 0);
    Add(TexHouseRoof, "HouseRoof", 0);
    for (std::size_t Index = TexTree.Low(); Index <= TexTree.High(); ++Index)
        Add(TexTree[Index], "Tree" + std::to_string(Index), 0);
    Add(TexWood, "Wood", 0);
    Add(TexStone, "Stone", 0);
    Add(TexLeaf, "Leaf", 0);
    Add(TexBladeOfGrass, "BladeOfGrass", 0);
    Add(TexWoodRings, "WoodRings", 0);
    Add(TexBark, "Bark", 0);
    Add(TexPlant, "Plant", 0);
    // Always two digits: "Crow09", then "Crow10".
    for (std::size_t Index = TexCrow.Low(); Index <= TexCrow.High(); ++Index)
        Add(TexCrow[Index], (Index < 10 ? "Crow0" : "Crow") + std::to_string(Index), OpaqueWhite);
    Add(TexGround1, "Ground1" + Suffix, 0);
    Add(TexGround2, "Ground2" + Suffix, 0);
    Add(TexGround3, "Ground3" + Suffix, 0);
    Add(TexWall, "Wall" + Suffix, 0);
    Add(TexTitle, "Title" + Suffix, 0);
    Add(TexCode, "Code" + Suffix, 0);
    Add(TexIdea, "Idea" + Suffix, 0);
    Add(TexMusic, "Music" + Suffix, 0);
    Add(TexSigil07, "Sigil07" + Suffix, 0);
    return Table;
}

} // namespace

void LoadTexture(const std::string& Name, TTexture& Texture, DWORD Stage, D3DCOLOR ColorKey) {
    // A missing entry leaves Texture as it was; only the reader's own ErrorText tells why.
    if (!Resource->ReadByName(Name, ResourceEntry)) return;
    IDirect3DDevice9* Device = Engine->D3D->Device.Get();
    Texture = nullptr;
    const void* Data = ResourceEntry.Data.data();
    const UINT Size = static_cast<UINT>(ResourceEntry.Data.size());
    HRESULT Result;
    if (ColorKey == 0) {
        Result = D3DXCreateTextureFromFileInMemory(Device, Data, Size, Texture.ReleaseAndGetAddressOf());
    } else {
        D3DXIMAGE_INFO Info{}; // received and not used
        Result = D3DXCreateTextureFromFileInMemoryEx(
            Device, Data, Size, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0, D3DFMT_UNKNOWN, D3DPOOL_DEFAULT,
            D3DX_FILTER_NONE, D3DX_FILTER_NONE, ColorKey, &Info, nullptr, Texture.ReleaseAndGetAddressOf());
    }
    if (Result == D3D_OK) {
        // States of the sampler, not of the texture: after start-up sampler 0 filters linearly
        // whatever is bound to it.
        Device->SetSamplerState(Stage, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
        Device->SetSamplerState(Stage, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    } else {
        Texture = nullptr;
        Engine->D3D->SetError("Error during load texture " + Name);
        // The show goes on without this picture; say which one.
        std::fprintf(stderr, "quenmere: %s: %s: the picture cannot be read; its texture stays empty\n",
                     Resource->FileName.c_str(), Name.c_str());
    }
}

bool UseHighResolution(DWORD MaxTextureWidth, DWORD MaxTextureHeight, bool HiRes) {
    return MaxTextureWidth >= 512 && MaxTextureHeight >= 512 && HiRes;
}

std::array<std::string, 49> TextureNames(bool HighResolution) {
    std::array<std::string, 49> Names;
    const auto Table = TextureTable(HighResolution);
    for (std::size_t Index = 0; Index < Table.size(); ++Index)
        Names[Index] = Table[Index].Name;
    return Names;
}

void LoadTextures() {
    const D3DCAPS9& Caps = Engine->D3D->Caps;
    const bool High = UseHighResolution(Caps.MaxTextureWidth, Caps.MaxTextureHeight, HiResTextures);
    for (const TTextureSlot& Slot : TextureTable(High))
        LoadTexture(Slot.Name, *Slot.Texture, 0, Slot.ColorKey);
}

void FreeShared() {
    for (const TTextureSlot& Slot : TextureTable(true))
        *Slot.Texture = nullptr;
}
