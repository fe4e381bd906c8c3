// Part one built on a small headless engine (128 × 96, depth and stencil) on the virtual
// clock, with the music read from a script instead of the player.
#pragma once

#include "engine/kreD3D.h"
#include "engine/kreEngine.h"
#include "production/qmPart1.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

struct PartOneFixture : ::testing::Test {
    static constexpr int Width = 128;
    static constexpr int Height = 96;

    // What the scripted music answers.
    static inline DWORD ScriptPosition = 0;
    static inline DWORD ScriptLevel = 0;
    static DWORD ScriptedPosition() { return ScriptPosition; }
    static DWORD ScriptedLevel() { return ScriptLevel; }

    void SetUp() override;
    void TearDown() override;
    // BuildPartOne with an archive that holds no pictures.
    void BuildWithoutPictures();

    TkreD3D& D3D() const { return *Engine->D3D; }
    IDirect3DDevice9* Device() const { return Engine->D3D->Device.Get(); }

    // One frame of the engine after Ms milliseconds.
    void Frame(DWORD Ms = 20);
    // Frames (20 ms apart) with the music at each cue until the timeline is in step Target; the
    // music then stays where it is.
    void RunTo(std::uint32_t Target);
    // GameTime − StepStart.
    std::uint32_t E() const { return Engine->GameTime - StepStart; }

    // The back buffer as top-down RGBA rows.
    std::vector<std::uint8_t> Pixels() const;
    static const std::uint8_t* Pixel(const std::vector<std::uint8_t>& P, int X, int Y) {
        return &P[(static_cast<std::size_t>(Y) * Width + static_cast<std::size_t>(X)) * 4];
    }
    // A texture of one opaque colour, for checks that need to see a model.
    RefPtr<IDirect3DTexture9> SolidTexture(D3DCOLOR Color) const;

    static double Degrees(float Radians) { return Radians * 180.0 / 3.14159265358979; }
};
