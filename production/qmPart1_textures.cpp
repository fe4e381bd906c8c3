// Part one's view of the shared texture table: its build tables name texture globals, and the
// scene dump reports those names.
#include "production/qmPart1.h"

#include "production/qmGlobals_textures.h"

#include <string>
#include <utility>

namespace {

const RefPtr<IDirect3DTexture9> NoTexture;

// The single texture globals part one names, by name.
const std::array<std::pair<std::string_view, const TTexture*>, 16> NamedTextures = {{
    {"TexMushroom", &TexMushroom},
    {"TexFlower", &TexFlower},
    {"TexHouseWall", &TexHouseWall},
    {"TexHouseRoof", &TexHouseRoof},
    {"TexWood", &TexWood},
    {"TexStone", &TexStone},
    {"TexLeaf", &TexLeaf},
    {"TexBladeOfGrass", &TexBladeOfGrass},
    {"TexWoodRings", &TexWoodRings},
    {"TexBark", &TexBark},
    {"TexPlant", &TexPlant},
    {"TexGround1", &TexGround1},
    {"TexGround2", &TexGround2},
    {"TexGround3", &TexGround3},
    {"TexTitle", &TexTitle},
    {"TexCode", &TexCode},
}};

// "TexTree[2]" → 2 when Name is Array followed by an index in brackets; 0 otherwise.
std::uint32_t ArrayIndex(std::string_view Name, std::string_view Array) {
    if (!Name.starts_with(Array) || Name.size() < Array.size() + 3 || Name.back() != ']' ||
        Name[Array.size()] != '[')
        return 0;
    std::uint32_t Index = 0;
    for (const char c : Name.substr(Array.size() + 1, Name.size() - Array.size() - 2)) {
        if (c < '0' || c > '9') return 0;
        Index = Index * 10 + static_cast<std::uint32_t>(c - '0');
        if (Index > 1000) return 0;
    }
    return Index;
}

} // namespace

const RefPtr<IDirect3DTexture9>& TextureGlobal(std::string_view Name) {
    for (const auto& [Known, Texture] : NamedTextures)
        if (Known == Name) return *Texture;
    if (const std::uint32_t Tree = ArrayIndex(Name, "TexTree")) return TreeTexture(Tree);
    if (const std::uint32_t Frame = ArrayIndex(Name, "TexCrow")) return CrowTexture(Frame);
    return NoTexture;
}

const RefPtr<IDirect3DTexture9>& TreeTexture(std::uint32_t Kind) {
    return Kind >= TexTree.Low() && Kind <= TexTree.High() ? TexTree[Kind] : NoTexture;
}

const RefPtr<IDirect3DTexture9>& CrowTexture(std::uint32_t Frame) {
    return Frame >= TexCrow.Low() && Frame <= TexCrow.High() ? TexCrow[Frame] : NoTexture;
}
