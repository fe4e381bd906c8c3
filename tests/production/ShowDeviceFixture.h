// A headless engine on the virtual clock for the tests of the shared frame, the texture table
// and the film dust: archives built in memory and opened as the show's reader, and every global
// these units touch put back after each test.
#pragma once

#include "engine/kreD3D.h"
#include "engine/kreEngine.h"
#include "production/qmGlobals.h"
#include "tests/resource/TestArchive.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

class ShowDeviceFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The engine with a back buffer of Width × Height; Stencil turns the shadow volume on.
    void CreateEngine(int Width, int Height, bool Stencil = false);
    // The items as the archive the loaders read from (Resource, ResourceEntry).
    void OpenArchive(const std::vector<TkreResourceItem>& Items);
    // The bar as part one's construction makes it: screen width × height div 8, black.
    void CreateBarSprite();

    IDirect3DDevice9* Device() const { return Engine->D3D->Device.Get(); }

    std::unique_ptr<TTempFile> ArchiveFile;
};

// The tests' own "pshBlur": averages the picture four texels (fBlurLevel) to the left and to the
// right, which turns a sharp vertical edge into a grey band.
inline constexpr const char* TestBlurSource = R"(
uniform sampler2D Picture;
uniform float fBlurLevel;
vec4 BlurShader(vec2 TexCoord0) {
    vec2 Step = vec2(fBlurLevel / float(textureSize(Picture, 0).x), 0.0);
    return 0.5 * (texture(Picture, TexCoord0 - Step) + texture(Picture, TexCoord0 + Step));
}
)";

// An archive item holding Bytes, stored or compressed.
TkreResourceItem Item(const std::string& Name, std::vector<std::uint8_t> Bytes, bool Compressed = false);
