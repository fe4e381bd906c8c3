// The whole fixed-function state of a device as Direct3D keeps it, with Direct3D's defaults:
// render states, texture stage states, sampler states, transforms, material and lights.
#pragma once

#include "d3d9/d3d9.h"

#include <array>
#include <map>

namespace d3d9 {

constexpr DWORD kMaxStages = 8;  // texture stages whose states are kept
constexpr DWORD kUsedStages = 4; // stages the generated programs evaluate
constexpr DWORD kMaxSamplers = 16;
constexpr DWORD kRenderStateCount = 256;
constexpr DWORD kStageStateCount = 33;
constexpr DWORD kSamplerStateCount = 14;
constexpr DWORD kMaxActiveLights = 8;

struct LightSlot {
    D3DLIGHT9 Light{};
    bool Enabled = false;
};

struct DeviceState {
    std::array<DWORD, kRenderStateCount> RenderStates{};
    std::array<std::array<DWORD, kStageStateCount>, kMaxStages> StageStates{};
    std::array<std::array<DWORD, kSamplerStateCount>, kMaxSamplers> SamplerStates{};
    D3DMATRIX World{}, View{}, Projection{};
    std::array<D3DMATRIX, kMaxStages> TextureMatrices{};
    D3DMATERIAL9 Material{};
    std::map<DWORD, LightSlot> Lights; // by index; SetLight or LightEnable creates a slot
    DWORD FVF = 0;

    // Direct3D's state after device creation; ZENABLE depends on the automatic depth buffer.
    void SetDefaults(bool autoDepthStencil);
};

// The light LightEnable creates for an index never set: white, directional, along +z.
D3DLIGHT9 DefaultLight();
D3DMATRIX IdentityMatrix();
float FloatFromBits(DWORD bits);
DWORD BitsFromFloat(float value);

} // namespace d3d9
