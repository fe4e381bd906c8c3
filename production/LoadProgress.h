// How far loading has come, for a viewer who would otherwise look at a black window: once
// loading has lasted longer than a moment, a thin bar across the live window. Captures and
// off-screen runs never show it, so their frames are only the show's.
#pragma once

#include "d3d9/d3d9.h"

#include <cstdint>

class TLoadProgress {
public:
    // Loading shorter than this shows nothing.
    static constexpr std::uint32_t MomentMs = 300;
    // Shown again at most this often.
    static constexpr std::uint32_t MinIntervalMs = 100;

    // The moment counts from here, on the program's clock (timeGetTime).
    explicit TLoadProgress(IDirect3DDevice9* Device);
    TLoadProgress(const TLoadProgress&) = delete;
    TLoadProgress& operator=(const TLoadProgress&) = delete;

    // Draws the bar filled to Fraction (0 to 1) and presents it, in the live window once the
    // moment has passed (and not again within MinIntervalMs); otherwise does nothing.
    void Show(float Fraction);
    // Sleep(Ms) with the full bar shown from the moment on, where the bar is shown at all.
    void Pause(std::uint32_t Ms);
    // After a bar was shown: the back buffer transparent black again, as a new device's, so the
    // first frame starts from what it would without the bar.
    void Finish();

    bool Live() const { return LiveWindow; }
    bool Shown() const { return Presented; }

private:
    bool Due() const;
    void Draw(float Fraction);

    IDirect3DDevice9* Device;
    std::uint32_t StartMs;
    bool LiveWindow;
    bool Presented = false;
    std::uint32_t LastShownMs = 0;
};
