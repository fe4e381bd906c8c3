// The effects of part one's second half, run every frame next to the step's own camera motion:
// the wires vibrate with the music's loudness, the camera dips on a 500 ms beat, the trees lean
// further and further in the wind and spring back, the camera zooms in short pulses and the
// look-at point shakes.
#include "production/qmPart1.h"

#include "d3dx/d3dx9math.h"
#include "engine/kreD3D.h"
#include "engine/kreEngine.h"
#include "engine/kreGlobals.h"
#include "production/qmGlobals.h"

#include <algorithm>
#include <cmath>

std::uint32_t WireTime = 0;
std::uint8_t PulseState = 0;
std::uint32_t PulseIndex = 1;
const std::array<std::uint32_t, 5> PulseGaps = {0, 250, 2300, 250, 2300};

namespace {

constexpr float Pi = 3.1415927f;

TkreD3D& D3D() {
    return *Engine->D3D;
}

} // namespace

// ---- The wire ----------------------------------------------------------------------------------

void TickWire() {
    // A grid of 20 ms ticks that does not drift; one refill per frame at most.
    const std::uint32_t d = Engine->GameTime - WireTime;
    if (d > 20) {
        RefillWire(Wire.get());
        WireTime += (d / 20) * 20;
    }
}

float WireAmplitude(std::uint32_t Level) {
    // Levels 500 … 4999 give 0 … 0.3, 5000 … 6400 give 0, louder ones up to about 1.1.
    const float L = static_cast<float>(Level);
    const float A = L < 5000 ? (L / 500 - 1) / 30 : (L / 800 - 8) / 30;
    return std::max(0.0f, A);
}

void RefillWire(TcvnObject* W) {
    const float A = WireAmplitude(ReadMusicLevel() & 0xFFFF); // the left channel
    const float D = A / 25;
    // The phase, and with it the number of waves along the span, moves only while the music is
    // loud enough to swing the wire.
    if (A > 0) {
        WirePhase += 0.2f;
        if (WirePhase >= Pi) WirePhase = 0;
    }
    if (!W) return;
    // The wave is pinned at the left end and tapers over the last 24 segments to A/25.
    std::array<float, 100> SegmentAmplitude{};
    float Tapered = A;
    for (std::int32_t i = 0; i < 100; ++i) {
        if (i > 75) Tapered -= D;
        SegmentAmplitude[static_cast<std::size_t>(i)] = i > 75 ? Tapered : A;
    }
    const float Waves = 1.5f * WirePhase / 20;
    WriteWire(*W, [&](std::int32_t Segment, std::int32_t Ring) {
        return WireSag(Ring) + SegmentAmplitude[static_cast<std::size_t>(Segment)] *
                                   std::sin(Waves * static_cast<float>(Ring));
    });
}

// ---- The camera's beat -------------------------------------------------------------------------

void BobCamera() {
    // Every 500 ms, counted from the end of step 20 without drift, the view drops by 0.5 and
    // rises back within 150 ms.
    const std::uint32_t d = Engine->GameTime - BobStart;
    if (d > 500) {
        D3D().CameraPosition.y = -0.5f;
        D3D().CameraTarget.y = -0.5f;
        BobStart += 500;
        LeanTrees();
        return;
    }
    const float y = std::min(0.0f, static_cast<float>(static_cast<double>(d) / 300 - 0.5));
    D3D().CameraPosition.y = y;
    D3D().CameraTarget.y = y;
}

// ---- The trees ---------------------------------------------------------------------------------

void LeanTrees() {
    // ±20° after 27.8 s, which is where step 32 ends; recomputed on the beats only.
    const double Elapsed = static_cast<double>(Engine->GameTime - TreeTiltStart);
    for (std::size_t s = 1; s <= 30; ++s)
        TreeSpots[s].Tilt = D3DXToRadian(static_cast<float>(TreeSpots[s].MaxTilt / 27800.0 * Elapsed));
}

void StraightenTrees() {
    // From the full lean back to upright within 500 ms, and no further.
    const double Elapsed = static_cast<double>(Engine->GameTime - TreeTiltStart);
    for (std::size_t s = 1; s <= 30; ++s) {
        const double MaxTilt = TreeSpots[s].MaxTilt;
        double v = MaxTilt - MaxTilt / 500 * Elapsed;
        if ((MaxTilt < 0 && v > 0) || (MaxTilt > 0 && v < 0)) v = 0;
        TreeSpots[s].Tilt = D3DXToRadian(static_cast<float>(v));
    }
}

// ---- The zoom pulses ---------------------------------------------------------------------------

void PulseZoom() {
    // Five pulses: each moves the eye about 11.2 units forward in 280 ms and back in the next
    // 280 ms; the waits between them come from PulseGaps, and when those run out the eye stays.
    float& z = D3D().CameraPosition.z;
    const std::uint32_t e = Engine->GameTime - ZoomStart;
    auto NextPhase = [&](std::uint8_t State) {
        PulseState = State;
        BaseEyeZ = z;
        ZoomStart = Engine->GameTime;
    };
    switch (PulseState) {
    case 0:
        z = static_cast<float>(BaseEyeZ + static_cast<double>(e) / 25);
        if (e >= 280) NextPhase(1);
        break;
    case 1:
        z = static_cast<float>(BaseEyeZ - static_cast<double>(e) / 25);
        if (e >= 280) NextPhase(2);
        break;
    case 2:
        if (PulseIndex < PulseGaps.size() && e > PulseGaps[PulseIndex]) {
            ++PulseIndex;
            NextPhase(0);
        }
        break;
    default:
        break;
    }
}

// ---- The shake ---------------------------------------------------------------------------------

void JitterCamera() {
    // A new look-at point of the square (−0.1, −0.1) … (0.29, 0.29) every 41 ms or more.
    if (Engine->GameTime - LastJitterTime > 40) {
        JitterX = static_cast<float>(RandomInt(40)) / 100 - 0.1f;
        JitterY = static_cast<float>(RandomInt(40)) / 100 - 0.1f;
        LastJitterTime = Engine->GameTime;
    }
    D3D().SetCameraTarget(JitterX, JitterY, 0);
}
