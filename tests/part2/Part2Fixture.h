// A headless engine on the virtual clock with part two built, as part one's hand-over leaves
// the show: the fade sprite, the credits plane and light 0 exist, Step is 0 and ActivePart 1.
#pragma once

#include "engine/kreD3D.h"
#include "engine/kreEngine.h"
#include "models/kreModells.h"
#include "production/qmPart2.h"
#include "win32/Platform.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

struct Part2Fixture : ::testing::Test {
    static constexpr int Width = 80;
    static constexpr int Height = 60;
    // GameTime at the hand-over: about where part one ends.
    static constexpr std::uint32_t HandOver = 122000;

    void SetUp() override;
    void TearDown() override;

    IDirect3DDevice9* Device() const { return Engine->D3D->Device.Get(); }
    DWORD RenderState(D3DRENDERSTATETYPE State) const;

    // Runs PartTwoUpdate alone (no frame, no drawing) with GameTime at HandOver + T.
    void UpdateAt(std::uint32_t T) const;
    // Runs updates every StepMs from the current GameTime until the part time reaches T.
    void UpdateUntil(std::uint32_t T, std::uint32_t StepMs) const;
    // The part time of the current GameTime (valid after the first update).
    std::uint32_t PartTimeNow() const { return Engine->GameTime - HandOver; }

    // One whole engine frame, Ms milliseconds after the previous one.
    void Frame(std::uint32_t Ms) const;
    // The back buffer as top-down RGBA rows.
    std::vector<std::uint8_t> BackBufferPixels() const;
};
