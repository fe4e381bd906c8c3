// Part one's timeline: a chain of numbered steps, each ended by a cue in the music, so that the
// cuts, fades and camera moves stay on the music's beats even when frames are slow. Within a
// step every motion is a function of the engine clock since the step began.
#include "production/qmPart1.h"

#include "d3dx/d3dx9math.h"
#include "engine/kreD3D.h"
#include "engine/kreEngine.h"
#include "production/Trace.h"
#include "production/qmGlobals.h"
#include "production/qmGlobals_render.h"
#include "production/qmPart2.h"
#include "sprite/kreSprite.h"

#include <algorithm>
#include <cmath>

// Music byte positions (176,400 a second); the seconds are for orientation.
const std::array<std::uint32_t, 36> StepStarts = {
    0,
    100000,   // 1   0.57 s (not consulted)
    2650000,  // 2  15.02 s
    3560000,  // 3  20.18 s
    4000000,  // 4  22.68 s
    4400000,  // 5  24.94 s
    4850000,  // 6  27.49 s
    5280000,  // 7  29.93 s
    6200000,  // 8  35.15 s
    7050000,  // 9  39.97 s
    7500000,  // 10 42.52 s
    7940000,  // 11 45.01 s
    8420000,  // 12 47.73 s
    8820000,  // 13 50.00 s
    9700000,  // 14 54.99 s
    10580000, // 15 59.98 s
    11000000, // 16 62.36 s
    11450000, // 17 64.91 s
    11920000, // 18 67.57 s
    12340000, // 19 69.95 s
    13250000, // 20 75.11 s
    14100000, // 21 79.93 s
    14370000, // 22 81.46 s
    14720000, // 23 83.45 s
    15080000, // 24 85.49 s
    15440000, // 25 87.53 s
    15870000, // 26 89.97 s
    16220000, // 27 91.95 s
    16490000, // 28 93.48 s
    16930000, // 29 95.98 s
    17650000, // 30 100.06 s
    18340000, // 31 103.97 s
    18500000, // 32 104.88 s
    19000000, // 33 107.71 s
    19400000, // 34 109.98 s
    19800000, // end of step 34, 112.24 s
};

std::uint8_t FadeStartAlpha = 0;
float BaseYaw = 0, BasePitch = 0, BaseRoll = 0;
float BaseEyeZ = 0;
std::uint32_t ZoomStart = 0;
std::uint32_t BobStart = 0;
std::uint32_t TreeTiltStart = 0;

// A looping file's position goes back to 0 at each loop; the cues count the music played
// since it started, which the player counts where the loop wraps (a count kept here from two
// readings would lose a loop to a pause longer than the rest of the loop).
DWORD PlayerMusicPosition() {
    if (!MusicPlayer) return 0xFFFFFFFF;
    const QWORD Played = MusicPlayer->GetPlayed(MusicChannel);
    if (Played == ~QWORD{0}) return 0xFFFFFFFF; // no music
    return static_cast<DWORD>(Played);
}
DWORD PlayerMusicLevel() {
    return MusicPlayer ? MusicPlayer->GetLevel(MusicChannel) : 0;
}

TMusicReader ReadMusicPosition = PlayerMusicPosition;
TMusicReader ReadMusicLevel = PlayerMusicLevel;

namespace {

// ---- The camera, in the degrees the steps are written in ---------------------------------------

// What the step's action computed this frame, in degrees, before it became radians: the
// leaving actions continue from exactly these values.
float ActionYaw = 0;
float ActionPitch = 0;

TkreD3D& D3D() {
    return *Engine->D3D;
}

void Yaw(double Degrees) {
    ActionYaw = static_cast<float>(Degrees);
    D3D().CameraYaw = D3DXToRadian(ActionYaw);
}
void Pitch(double Degrees) {
    ActionPitch = static_cast<float>(Degrees);
    D3D().CameraPitch = D3DXToRadian(ActionPitch);
}
void Roll(double Degrees) {
    D3D().CameraRoll = D3DXToRadian(static_cast<float>(Degrees));
}
void EyeZ(double Z) {
    D3D().CameraPosition.z = static_cast<float>(Z);
}
// A new shot: the eye moves and the three angles go back to 0.
void Shot(float X, float Y, float Z) {
    D3D().SetCameraPosition(X, Y, Z);
}

void SaveAngles() {
    BasePitch = D3DXToDegree(D3D().CameraPitch);
    BaseYaw = D3DXToDegree(D3D().CameraYaw);
    BaseRoll = D3DXToDegree(D3D().CameraRoll);
}
void SaveZ() {
    BaseEyeZ = D3D().CameraPosition.z;
}
// The next step's fade continues from where this one left the picture.
void KeepFade() {
    FadeStartAlpha = FadeSprite->Alpha;
}

// Milliseconds converted exactly before they are divided by a real number.
double Ms(std::uint32_t E) {
    return static_cast<double>(E);
}

// ---- Fades -------------------------------------------------------------------------------------

enum class TFade {
    None,
    In,      // from black: 255 − E div k
    Out,     // to black, from where the last step left it: FadeStartAlpha + E div k
    InAgain, // from where the last step left it: FadeStartAlpha − E div k
    Rise,    // to black from a clear picture: E div k
    Flash,   // the white flash fades out: 255 − E div k
};

BYTE Clamped(std::int64_t Alpha) {
    return static_cast<BYTE>(std::clamp<std::int64_t>(Alpha, 0, 255));
}

void ApplyFade(TFade Fade, std::uint32_t k, std::uint32_t E) {
    // Signed sums, so a large E gives the clamp and never wraps around.
    const std::int64_t Steps = E / k;
    switch (Fade) {
    case TFade::None:
        break;
    case TFade::In:
        FadeSprite->SetAlpha(Clamped(255 - Steps));
        break;
    case TFade::Out:
        FadeSprite->SetAlpha(Clamped(FadeStartAlpha + Steps));
        break;
    case TFade::InAgain:
        FadeSprite->SetAlpha(Clamped(FadeStartAlpha - Steps));
        break;
    case TFade::Rise:
        FadeSprite->SetAlpha(Clamped(Steps));
        break;
    case TFade::Flash:
        FlashSprite->SetAlpha(Clamped(255 - Steps));
        break;
    }
}

// ---- The steps ---------------------------------------------------------------------------------

using TAction = void (*)(std::uint32_t E);
using TLeave = void (*)();

struct TStep {
    std::uint32_t Number;
    TFade Fade;
    std::uint32_t FadeDivisor;
    TAction Camera; // each frame; null: the step leaves the camera alone
    TLeave Leave;   // once, before the step changes; null: nothing
};

const TkreV3D& TheCrow() {
    return *Crow;
}

// Steps 90 and 91: the eye circles 0.05 units around a point beside the crow, once every
// 2π × 300 ms.
void CircleBesideCrow(std::uint32_t) {
    const double T = Ms(Engine->GameTime - PartStart);
    D3D().CameraPosition.x = static_cast<float>(TheCrow().Position.x - 0.5 + 0.05 * std::cos(T / 300));
    D3D().CameraPosition.y = static_cast<float>(4 + 0.05 * std::sin(T / 300));
}

// The turn of step 20 speeds up as its divisor shrinks towards zero, which it would reach after
// 5875 ms; the music normally ends the step after about 5160 ms. Should the step last longer
// (the music stalled), the yaw holds at its clamp instead of dividing by zero or by a negative
// number.
void TurnStep20(std::uint32_t E) {
    const float Divisor = static_cast<float>(235 - Ms(E) / 25);
    const double Y = Divisor > 0 ? std::max(-72.0, BaseYaw - Ms(E) / Divisor) : -72.0;
    Yaw(Y);
    Roll(BaseRoll + Ms(E) / 550);
}

const std::array<TStep, 36> Steps = {{
    // Title.
    {1, TFade::In, 45, nullptr, [] { KeepFade(); }},
    {2, TFade::Out, 18, nullptr,
     [] {
         BlurEnabled = true;
         Shot(0, 1, -5);
         Pitch(340);
         BaseYaw = 330;
         Yaw(330);
         SetFog(1);
     }},
    // Mushrooms.
    {3, TFade::In, 15, [](std::uint32_t E) { Yaw(BaseYaw + Ms(E) / 300); },
     [] {
         BaseYaw = ActionYaw;
         KeepFade();
     }},
    {4, TFade::Out, 9, [](std::uint32_t E) { Yaw(BaseYaw + Ms(E) / 300); },
     [] {
         KeepFade();
         BaseYaw = 40;
     }},
    {5, TFade::InAgain, 15, [](std::uint32_t E) { Yaw(BaseYaw + Ms(E) / 300); },
     [] {
         BaseYaw = ActionYaw;
         KeepFade();
     }},
    {6, TFade::Out, 9, [](std::uint32_t E) { Yaw(BaseYaw + Ms(E) / 300); },
     [] {
         KeepFade();
         Yaw(350);
         BasePitch = 300;
         Pitch(300);
         BaseEyeZ = -3;
         EyeZ(-3);
     }},
    {7, TFade::InAgain, 15,
     [](std::uint32_t E) {
         Pitch(BasePitch + Ms(E) / 300);
         // The slow zoom waits for its own cue inside the step.
         if (MusicPosition > Step7ZoomCue) {
             if (ZoomStart == 0) ZoomStart = Engine->GameTime;
             EyeZ(BaseEyeZ - Ms(Engine->GameTime - ZoomStart) / 3000);
         }
     },
     [] {
         BasePitch = ActionPitch;
         SaveZ();
         KeepFade();
     }},
    {8, TFade::Out, 18,
     [](std::uint32_t E) {
         Pitch(BasePitch + Ms(E) / 300);
         EyeZ(BaseEyeZ - Ms(E) / 2000);
     },
     [] {
         Shot(0, 1, -11);
         Pitch(320);
         BaseYaw = 310;
         Yaw(310);
         CloseGround->Texture = TextureGlobal("TexGround2");
         SetFog(2);
     }},
    // Flower.
    {9, TFade::In, 5, [](std::uint32_t E) { Yaw(BaseYaw + Ms(E) / 130); },
     [] {
         KeepFade();
         BaseYaw = ActionYaw;
     }},
    {10, TFade::Out, 8, [](std::uint32_t E) { Yaw(BaseYaw + Ms(E) / 130); },
     [] {
         Shot(0, 1, -12.5f);
         Pitch(285);
         BaseYaw = 340;
         Yaw(340);
     }},
    {11, TFade::In, 5, [](std::uint32_t E) { Yaw(BaseYaw - Ms(E) / 130); },
     [] {
         KeepFade();
         BaseYaw = ActionYaw;
     }},
    {12, TFade::Out, 8, [](std::uint32_t E) { Yaw(BaseYaw - Ms(E) / 130); },
     [] {
         Shot(0, 1, -10.5f);
         Pitch(310);
         BaseYaw = 40;
         Yaw(40);
     }},
    {13, TFade::In, 5, [](std::uint32_t E) { Yaw(BaseYaw - Ms(E) / 130); },
     [] {
         KeepFade();
         BaseYaw = ActionYaw;
         SaveZ();
         ZoomStart = 0;
     }},
    {14, TFade::Out, 18,
     [](std::uint32_t E) {
         Yaw(BaseYaw - Ms(E) / 130);
         if (ZoomStart == 0) ZoomStart = Engine->GameTime;
         EyeZ(BaseEyeZ - Ms(Engine->GameTime - ZoomStart) / 3000);
     },
     [] {
         BaseYaw = 120;
         Shot(0, 1, -10);
         SaveZ();
         Pitch(10);
         Yaw(120);
         Roll(350);
         SetFog(3);
     }},
    // Poles.
    {15, TFade::In, 5,
     [](std::uint32_t E) {
         Yaw(BaseYaw - Ms(E) / 200);
         EyeZ(BaseEyeZ - Ms(E) / 1000);
     },
     [] {
         SaveZ();
         BaseYaw = ActionYaw;
         KeepFade();
     }},
    {16, TFade::Out, 8,
     [](std::uint32_t E) {
         Yaw(BaseYaw - Ms(E) / 200);
         EyeZ(BaseEyeZ - Ms(E) / 1000);
     },
     [] {
         BasePitch = 330;
         Shot(0, 1, -10);
         SaveZ();
         Pitch(330);
         Yaw(0);
         Roll(10);
     }},
    {17, TFade::In, 5,
     [](std::uint32_t E) {
         Pitch(BasePitch + Ms(E) / 200);
         EyeZ(BaseEyeZ - Ms(E) / 1000);
     },
     [] {
         SaveZ();
         BasePitch = ActionPitch;
         KeepFade();
     }},
    {18, TFade::Out, 8,
     [](std::uint32_t E) {
         Pitch(BasePitch + Ms(E) / 200);
         EyeZ(BaseEyeZ - Ms(E) / 1000);
     },
     [] {
         BaseYaw = 120;
         Shot(0, 1, -20);
         Pitch(350);
         Yaw(120);
         BaseRoll = 350;
         Roll(350);
     }},
    {19, TFade::In, 5, [](std::uint32_t E) { Yaw(BaseYaw - Ms(E) / 200); },
     [] {
         BaseYaw = ActionYaw;
         KeepFade();
     }},
    // Step 20 closes to black from a clear picture; leaving it shows the picture at once.
    {20, TFade::Rise, 20, TurnStep20,
     [] {
         FadeSprite->SetAlpha(0);
         BobStart = Engine->GameTime;
         TreeTiltStart = Engine->GameTime;
     }},
    // The white flash fades out in 765 ms.
    {21, TFade::Flash, 3, nullptr,
     [] {
         SaveAngles();
         SaveZ();
     }},
    {22, TFade::None, 1, [](std::uint32_t E) { Yaw(std::min(40.0, BaseYaw + Ms(E) / 2)); },
     [] {
         BaseYaw = ActionYaw;
         SaveZ();
     }},
    {23, TFade::None, 1,
     [](std::uint32_t E) {
         const double Y = BaseYaw + Ms(E) / 5;
         if (Y >= 95) {
             Yaw(95);
             return;
         }
         Yaw(Y);
         Roll(BaseRoll - Ms(E) / 15);
         EyeZ(BaseEyeZ + Ms(E) / 40);
     },
     [] {
         SaveAngles();
         SaveZ();
     }},
    // In steps 24 to 28 the other motions stop where they are once the yaw reaches its limit.
    {24, TFade::None, 1,
     [](std::uint32_t E) {
         const double Y = std::min(145.0, BaseYaw + Ms(E) / 5);
         Yaw(Y);
         if (Y < 145) {
             Pitch(BasePitch + Ms(E) / 10);
             EyeZ(BaseEyeZ - Ms(E) / 40);
         }
     },
     [] {
         SaveAngles();
         SaveZ();
     }},
    {25, TFade::None, 1,
     [](std::uint32_t E) {
         const double Y = std::max(20.0, BaseYaw - Ms(E) / 2);
         Yaw(Y);
         if (Y > 20) {
             Pitch(BasePitch - Ms(E) / 10);
             EyeZ(BaseEyeZ - Ms(E) / 40);
         }
     },
     [] {
         SaveAngles();
         SaveZ();
     }},
    {26, TFade::None, 1,
     [](std::uint32_t E) {
         const double Y = std::min(92.0, BaseYaw + Ms(E) / 2);
         Yaw(Y);
         if (Y < 92) {
             Pitch(BasePitch - Ms(E) / 20);
             Roll(BaseRoll + Ms(E) / 20);
             EyeZ(BaseEyeZ + Ms(E) / 40);
         }
     },
     [] {
         SaveAngles();
         SaveZ();
     }},
    {27, TFade::None, 1,
     [](std::uint32_t E) {
         const double Y = std::min(230.0, BaseYaw + Ms(E) / 2);
         Yaw(Y);
         if (Y < 230) {
             Pitch(BasePitch + Ms(E) / 5);
             EyeZ(BaseEyeZ + Ms(E) / 40);
         }
     },
     [] {
         SaveAngles();
         SaveZ();
     }},
    {28, TFade::None, 1,
     [](std::uint32_t E) {
         const double Y = std::min(330.0, BaseYaw + Ms(E) / 3);
         Yaw(Y);
         if (Y < 330) {
             Pitch(BasePitch - Ms(E) / 7);
             Roll(BaseRoll + Ms(E) / 7);
         }
     },
     [] {
         SaveAngles();
         SaveZ();
     }},
    {29, TFade::None, 1,
     [](std::uint32_t E) {
         Yaw(BaseYaw + Ms(E) / 50);
         Pitch(BasePitch - Ms(E) / 150);
         Roll(BaseRoll - Ms(E) / 100);
         EyeZ(BaseEyeZ - Ms(E) / 1000);
     },
     [] {
         SaveAngles();
         SaveZ();
         ZoomStart = Engine->GameTime; // the zoom pulses begin
     }},
    {30, TFade::None, 1,
     [](std::uint32_t E) {
         Pitch(std::min(350.0, BasePitch + Ms(E) / 100));
         Yaw(std::max(0.0, BaseYaw - Ms(E) / 150));
     },
     [] { SaveAngles(); }},
    {31, TFade::None, 1, [](std::uint32_t E) { Yaw(std::max(0.0, BaseYaw - Ms(E) / 150)); },
     [] { SaveAngles(); }},
    {32, TFade::None, 1, [](std::uint32_t E) { Yaw(std::max(0.0, BaseYaw - Ms(E) / 150)); },
     [] {
         SaveAngles();
         TreeTiltStart = Engine->GameTime; // the trees straighten
     }},
    {33, TFade::Out, 14,
     [](std::uint32_t E) {
         Yaw(std::max(0.0, BaseYaw - Ms(E) / 150));
         Roll(BaseRoll + Ms(E) / 200);
     },
     [] {
         SaveAngles();
         KeepFade();
     }},
    {34, TFade::Out, 14, [](std::uint32_t E) { Roll(BaseRoll + Ms(E) / 200); },
     [] {
         Shot(0, 1, -6);
         D3D().SetCameraTarget(TheCrow().Position.x, TheCrow().Position.y + 1.5f, 0);
         Pitch(350);
         Yaw(10);
         SetFog(4);
     }},
    // The crow, and the credit.
    {90, TFade::In, 6, CircleBesideCrow, nullptr},
    {91, TFade::None, 1, CircleBesideCrow, nullptr},
}};

const TStep* FindStep(std::uint32_t Number) {
    const auto Found =
        std::find_if(Steps.begin(), Steps.end(), [&](const TStep& S) { return S.Number == Number; });
    return Found == Steps.end() ? nullptr : &*Found;
}

bool StepEnds(std::uint32_t Number, std::uint32_t E) {
    if (Number <= 34) return MusicPosition > StepStarts[Number + 1];
    if (Number == 90) return MusicPosition >= Step90EndCue;
    return E > 3000; // step 91
}

std::uint32_t NextStep(std::uint32_t Number) {
    return Number == 34 ? 90 : Number + 1;
}

// Part two recognises its first frame by step 0. The engine reads the render callback after
// this update has returned, so part two's render already runs in this frame.
void HandOver() {
    Step = 0;
    Engine->SetCallbacks(PartTwoUpdate, PartTwoRender);
}

// The effects of the later steps, in the order they run each frame.
struct TEffect {
    std::uint32_t First, Last;
    void (*Run)();
};
const std::array<TEffect, 6> Effects = {{
    {21, 32, BobCamera},
    {30, 33, PulseZoom},
    {33, 34, StraightenTrees},
    {21, 28, JitterCamera},
    {30, 32, JitterCamera}, // the shake pauses in step 29
    {21, 33, TickWire},
}};

void FirstUpdate() {
    ActivePart = 1;
    Step = 1;
    D3D().SetProjection(D3D().Aspect, 0.1f, 100, 0.7853982f);
    BlurEnabled = false; // the title is shown sharp
    Shot(0, 0, -0.7f);   // the look-at point stays at the origin
    PartStart = Engine->GameTime;
    StepStart = Engine->GameTime;
    TraceStep(1, Step, Engine->GameTime, MusicPosition);
}

} // namespace

void PartOneUpdate(std::uint32_t) {
    MusicPosition = ReadMusicPosition();
    if (Step == 0) FirstUpdate();

    if (const TStep* Current = FindStep(Step)) {
        const std::uint32_t E = Engine->GameTime - StepStart;
        ApplyFade(Current->Fade, Current->FadeDivisor, E);
        if (Current->Camera) Current->Camera(E);
        // At most one step ends per frame.
        if (StepEnds(Step, E)) {
            if (Step == 91) {
                HandOver();
                return;
            }
            if (Current->Leave) Current->Leave();
            Step = NextStep(Step);
            StepStart = Engine->GameTime;
            TraceStep(1, Step, Engine->GameTime, MusicPosition);
        }
    }

    for (const TEffect& Effect : Effects)
        if (Step >= Effect.First && Step <= Effect.Last) Effect.Run();
}

void ResetPartOneTimeline() {
    ActivePart = 1;
    Step = 0;
    StepStart = PartStart = 0;
    MusicPosition = 0;
    FadeStartAlpha = 0;
    BaseYaw = BasePitch = BaseRoll = BaseEyeZ = 0;
    ZoomStart = BobStart = TreeTiltStart = 0;
    ActionYaw = ActionPitch = 0;
    WireTime = 0;
    PulseState = 0;
    PulseIndex = 1;
    JitterX = JitterY = 0;
    LastJitterTime = 0;
    CrowTime = 0;
    CrowFrame = 1;
}
