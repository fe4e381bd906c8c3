// Part two's update: the first-update set-up, the 37-second step timeline of credits and fade,
// the end of the show, the camera's orbit and shake, and the tiles.
#include "production/qmPart2.h"

#include "engine/kreD3D.h"
#include "engine/kreEngine.h"
#include "engine/kreGlobals.h"
#include "production/Trace.h"
#include "production/qmGlobals.h"
#include "production/qmGlobals_state.h"
#include "production/qmGlobals_textures.h"
#include "production/qmPart1.h"
#include "sprite/kreSprite.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace qmPart2 {

namespace {

// Steps 1, 3, 5 and 7 let the credits plane fall away, steps 2, 4 and 6 drop the next one in;
// step 8 is black and ends the show.
constexpr std::uint32_t FallLength = 7000;
constexpr std::uint32_t DropLength = 3000;
constexpr std::uint32_t FadeStart = 32000; // part time at which black starts to fade in
constexpr std::uint32_t QuitTime = 37000;  // part time after which the show ends
constexpr std::uint32_t LastStep = 8;

// A trace line for the step just begun. Part two does not follow the music; the line gives
// where the music is all the same (read every frame, so its loops are counted as in part one),
// so the trace lines both parts up with it.
void TraceNewStep() {
    TraceStep(2, Step, Engine->GameTime, MusicPosition);
}

// The credit each even step drops in, put on the plane as the step begins.
struct TCredit {
    std::uint32_t Step;
    const TTexture* Texture;
};
const std::array<TCredit, 3> Credits{{{2, &TexIdea}, {4, &TexMusic}, {6, &TexSigil07}}};

void BeginPart() {
    TkreD3D& D3D = *Engine->D3D;
    ActivePart = 2;
    Step = 1;
    D3D.Device->SetRenderState(D3DRS_NORMALIZENORMALS, TRUE);
    SetCorridorFog();
    // The light comes from the side, down and towards -X.
    const float LightAngle = D3DXToRadian(180);
    if (ShadowVolume)
        ShadowVolume->LightDirection = D3DXVECTOR3(std::cos(LightAngle), -1, std::sin(LightAngle));
    D3D.SetProjection(D3D.Aspect, 0.1f, 100, D3DX_PI / 4);
    D3D.SetCameraTarget(0, 0, 0);
    D3D.SetCameraPosition(0, 2, -14);
    LastJitterTime = 0;
    PartStart = Engine->GameTime;
    StepStart = Engine->GameTime;
    TraceNewStep();
}

// The step that ends lasted exactly its length: the next one begins at that boundary, not at
// the frame that noticed it, so the late part of a frame does not add up from step to step and
// the steps fall on the same show times at any frame rate.
void NextStep(std::uint32_t EndedStepLength) {
    ++Step;
    StepStart += EndedStepLength;
    for (const TCredit& Credit : Credits)
        if (Credit.Step == Step) TitlePlane->Texture = *Credit.Texture;
    TraceNewStep();
}

void FadeToBlack(std::uint32_t T, std::uint32_t Divisor) {
    FadeSprite->SetAlpha(static_cast<BYTE>(std::min<std::uint32_t>((T - FadeStart) / Divisor, 255)));
}

void AdvanceTimeline() {
    const std::uint32_t T = PartTime();
    const std::uint32_t S = StepTime();
    if (Step >= LastStep) {
        FadeToBlack(T, 10);
        // Repeated every update until the window has closed: the request is a posted message.
        if (T > QuitTime) Engine->Quit();
    } else if (Step % 2 == 1) {
        if (T > FadeStart) FadeToBlack(T, 12);
        if (S > FallLength) NextStep(FallLength);
    } else if (S > DropLength) {
        NextStep(DropLength);
    }
}

void Orbit() {
    TkreD3D& D3D = *Engine->D3D;
    // 330° to 405° in the first 30 seconds; once there it is not recomputed.
    if (OrbitYaw < 405) OrbitYaw = static_cast<float>(PartTime()) / 400 + 330;
    D3D.CameraYaw = D3DXToRadian(OrbitYaw);
    D3D.CameraPitch = D3DXToRadian(358);
}

void Jitter() {
    const std::uint32_t GameTime = Engine->GameTime;
    if (GameTime - LastJitterTime > 40) {
        // Two draws of the program's generator, x first.
        JitterX = static_cast<float>(RandomInt(20)) / 100 - 0.1f;
        JitterY = static_cast<float>(RandomInt(20)) / 100 - 0.1f;
        LastJitterTime = GameTime;
    }
    Engine->D3D->SetCameraTarget(JitterX, JitterY, 0);
}

} // namespace

std::uint32_t PartTime() {
    return Engine->GameTime - PartStart;
}
std::uint32_t StepTime() {
    return Engine->GameTime - StepStart;
}

} // namespace qmPart2

void PartTwoUpdate(std::uint32_t) {
    using namespace qmPart2;
    MusicPosition = ReadMusicPosition();
    // Part one's hand-over leaves Step at 0.
    if (Step == 0) BeginPart();
    AdvanceTimeline();
    Orbit();
    Jitter();
    UpdateTiles();
}
