// The fixed-function key and the GLSL generator. The key holds exactly the states that change
// a program's code; everything else (matrices, colours, fog distances, reference values) is a
// uniform. Programs are generated once per key and cached by the pipeline.
#pragma once

#include "d3d9/DeviceState.h"
#include "d3d9/PixelShaderCode.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <string>

namespace d3d9 {

// Where each part of an FVF vertex lies, in bytes; -1 where the vertex has no such part.
struct VertexLayout {
    bool Valid = false;
    bool Pretransformed = false; // D3DFVF_XYZRHW: screen pixels and 1/w
    int Position = 0;
    int Normal = -1;
    int Diffuse = -1;
    int Specular = -1;
    int TexCoordSets = 0;
    std::array<int, 8> TexCoord{};
    std::array<int, 8> TexCoordSize{}; // floats per set, 1 to 4
    int Size = 0;
};

VertexLayout LayoutOf(DWORD fvf);

struct StageKey {
    std::uint8_t ColorOp, ColorArg0, ColorArg1, ColorArg2;
    std::uint8_t AlphaOp, AlphaArg0, AlphaArg1, AlphaArg2;
    std::uint8_t TexCoordSource; // set index for pass-through
    std::uint8_t TexGen;         // D3DTSS_TCI_… >> 16
    std::uint8_t TransformCount; // 0 (no transform) to 4
    std::uint8_t Projected;
    std::uint8_t Textured;  // a texture is bound; otherwise it reads as opaque white
    std::uint8_t CoordSize; // floats of the source set in the vertex, 0 when missing
};

// Plain bytes, zero-filled before use, so that hashing and comparing are byte-wise.
struct FixedFunctionKey {
    std::uint32_t PixelShader; // serial of the bound pixel shader, 0 for the stage pipeline
    std::uint8_t Pretransformed, HasNormal, HasDiffuse, HasSpecular;
    std::uint8_t Lighting, NormalizeNormals, ColorVertex, DiffuseSource;
    std::uint8_t AmbientSource, EmissiveSource, FlatShading,
        AlphaTest; // AlphaTest: the D3DCMP_ func, 0 = off
    std::uint8_t FogEnable, VertexFog, TableFog, RangeFog;
    std::uint8_t LightTypes[kMaxActiveLights]; // enabled lights in index order, 0 after the last
    StageKey Stages[kUsedStages];

    bool operator==(const FixedFunctionKey& other) const {
        return std::memcmp(this, &other, sizeof *this) == 0;
    }
};

struct FixedFunctionKeyHash {
    std::size_t operator()(const FixedFunctionKey& key) const;
};

struct GeneratedProgram {
    std::string Vertex;
    std::string Fragment;
};

GeneratedProgram GenerateProgram(const FixedFunctionKey& key, const PixelShaderCode* pixelShader);

// The fragment source of a pixel shader on its own, for the compile check at creation.
std::string PixelShaderFragment(const PixelShaderCode& code);

} // namespace d3d9
