// Part one's drawing: the view that belongs to the current step, the crow and the end credit of
// the last steps, the overlays, all inside the frame preparation and finish both parts share.
// Also the fog presets, the light's flicker, and freeing part one at shutdown.
#include "production/qmPart1.h"

#include "d3dx/d3dx9math.h"
#include "engine/kreD3D.h"
#include "engine/kreEngine.h"
#include "production/qmFilmDust.h"
#include "production/qmGlobals.h"
#include "production/qmGlobals_render.h"
#include "sprite/kreSprite.h"

#include <algorithm>
#include <cmath>
#include <cstring>

std::uint32_t CrowTime = 0;

namespace {

TkreD3D& D3D() {
    return *Engine->D3D;
}
IDirect3DDevice9* Device() {
    return Engine->D3D->Device.Get();
}

// The fog colour is the clear colour, so distant parts of the scene fade into the light grey.
constexpr D3DCOLOR FogColor = 0xFFEEEEEE;

struct TFogPreset {
    float Start, End; // along the range, world units
};
// [1..4]: set as the mushrooms, the flower, the poles and the crow come into view.
constexpr std::array<TFogPreset, 5> FogPresets = {{{0, 0}, {6, 10}, {9, 14}, {16, 42}, {15, 25}}};

DWORD FloatBits(float Value) {
    DWORD Bits;
    std::memcpy(&Bits, &Value, sizeof Bits);
    return Bits;
}

void DrawAlone(TcvnObject& Object, bool KeepStates) {
    Object.UpdateWorld();
    Object.Draw(false, KeepStates);
}

void DrawGround(TcvnObject& Ground) {
    Ground.UpdateWorld();
    Ground.DrawIndexed(false, false);
}

void DrawTitleView() {
    // The target takes effect with the next frame's PrepareFrame: the title weaves slightly.
    const double T = static_cast<double>(Engine->GameTime - PartStart);
    D3D().CameraTarget.y = static_cast<float>(0.0005 * std::sin(T / 100));
    DrawAlone(*TitlePlane, false);
}

void DrawMushroomView() {
    DrawGround(*CloseGround);
    DrawPlants();
    for (std::size_t k = 1; k <= 3; ++k)
        MushroomSets[k]->Draw(false);
    DrawAlone(*Stones[1], true);
    DrawAlone(*Stones[2], true);
    DrawClusters();
    DrawGrass(3);
}

void DrawFlowerView() {
    DrawGround(*CloseGround);
    DrawPlants();
    StumpSet->Draw(true);
    DrawGrass(1);
    FlowerSet->Draw(false);
}

void DrawPoleView() {
    DrawGround(*WideGround);
    DrawPolesAndWires();
    HouseSet->Draw(true);
    DrawTrees();
    if (ShadowVolume && ShadowVolume->Enabled) DrawWireShadows();
}

} // namespace

void PartOneRender(std::uint32_t) {
    // After the hand-over the sprites and the camera belong to part two.
    if (ActivePart != 1) return;
    PrepareFrame();
    // The title plane fills the picture of steps 1 and 2 by itself.
    if (Step > 2) {
        D3D().Clear(FogColor);
        Device()->SetRenderState(D3DRS_FOGENABLE, TRUE);
    }
    if (Step == 1 || Step == 2)
        DrawTitleView();
    else if (Step >= 3 && Step <= 8)
        DrawMushroomView();
    else if (Step >= 9 && Step <= 14)
        DrawFlowerView();
    else
        DrawPoleView();
    if (Step >= 90) DrawCrow();
    if (Step >= 91) DrawEndCredit();
    FlickerLight();
    BeginOverlays();
    DrawFilmDust();
    if (FadeSprite->Alpha > 0) FadeSprite->Draw();
    // At alpha 0 the flash changes no pixel: the sprite's alpha test drops all of it.
    if (Step == 21 && (FlashSprite->Alpha > 0 || !FillSavings)) FlashSprite->Draw();
    // The screen quad and the bars are drawn without fog.
    Device()->SetRenderState(D3DRS_FOGENABLE, FALSE);
    FinishFrame();
}

void SetFog(std::int32_t Preset) {
    Device()->SetRenderState(D3DRS_FOGENABLE, TRUE);
    Device()->SetRenderState(D3DRS_RANGEFOGENABLE, TRUE);
    Device()->SetRenderState(D3DRS_FOGCOLOR, FogColor);
    Device()->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR);
    if (Preset < 1 || Preset > 4) return;
    const TFogPreset& Fog = FogPresets[static_cast<std::size_t>(Preset)];
    Device()->SetRenderState(D3DRS_FOGSTART, FloatBits(Fog.Start));
    Device()->SetRenderState(D3DRS_FOGEND, FloatBits(Fog.End));
}

void FlickerLight() {
    // 10 Hz between 95 % and 100 %, in phase with the start of the step.
    const float b = (Engine->GameTime - StepStart) % 100 < 50 ? 0.95f : 1.0f;
    Light.Diffuse.r = Light.Diffuse.g = Light.Diffuse.b = b;
    Device()->SetLight(0, &Light);
}

void DrawPolesAndWires() {
    // Each wire span right after the pole at its right end.
    for (std::size_t p = 1; p <= 6; ++p) {
        PoleSets[p]->Draw(true);
        if (p >= 2) {
            Wire->Position.x = WireX[p - 1];
            DrawAlone(*Wire, true);
        }
    }
}

void DrawTrees() {
    // Billboards: one quad, one stream set-up, a bare draw per tree. Turning the quad by minus
    // the camera's extra yaw keeps it facing the viewer; its roll is the tree's lean.
    Device()->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    Device()->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    Device()->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    Device()->SetStreamSource(0, TreeQuad->VertexBuffer.Get(), 0, static_cast<UINT>(TreeQuad->VertexStride));
    Device()->SetFVF(TreeQuad->FVF);
    // From step 28 only rows A and B without spot 20.
    const std::size_t Count = Step < 28 ? 30 : 19;
    for (std::size_t s = 1; s <= Count; ++s) {
        TreeQuad->Rotation.y = -D3D().CameraYaw;
        TreeQuad->Rotation.z = TreeSpots[s].Tilt;
        TreeQuad->Position = D3DXVECTOR3(TreeSpots[s].X, TreeSpots[s].Y, TreeSpots[s].Z);
        Device()->SetTexture(0, TreeTexture(TreeKind[s]).Get());
        TreeQuad->UpdateWorld();
        Device()->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2);
    }
    Device()->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
}

void DrawGrass(std::int32_t First) {
    for (std::size_t k = static_cast<std::size_t>(std::max(First, 1)); k <= 8; ++k)
        GrassSets[k]->Draw(false);
}

void DrawClusters() {
    for (std::size_t l = 1; l <= 3; ++l)
        ClusterSets[l]->Draw(false);
}

void DrawPlants() {
    // One plant set drawn thirty times; a few plants sink a little into the ground.
    for (std::size_t i = 1; i <= 30; ++i) {
        const bool Sunk = i == 1 || i == 15 || i == 20 || i == 21 || i == 22 || i == 24;
        PlantSet->Position = D3DXVECTOR3(PlantSpots[i].X, Sunk ? -0.1f : 0.05f, PlantSpots[i].Z);
        PlantSet->Rotation.y = PlantSpots[i].Yaw;
        PlantSet->Draw(false);
    }
}

void DrawCrow() {
    // 2.2 s into step 90 the crow's 26 pictures play once, one per 60 ms, catching up whole
    // pictures after a slow frame; the last one stays.
    if (Engine->GameTime - StepStart > 2200) {
        if (CrowTime == 0) CrowTime = Engine->GameTime;
        const std::uint32_t d = Engine->GameTime - CrowTime;
        if (d > 60) {
            CrowFrame = std::min<std::uint32_t>(26, CrowFrame + d / 60);
            CrowTime += (d / 60) * 60;
        }
    }
    Crow->Texture = CrowTexture(CrowFrame);
    Crow->Rotation.y = -D3D().CameraYaw;
    DrawAlone(*Crow, false);
}

void DrawEndCredit() {
    // The credit plane swings in within 900 ms: its roll goes from 40° to −10° while it slides
    // from y = 1 down to 0.4.
    const double E = static_cast<double>(Engine->GameTime - StepStart);
    Device()->SetRenderState(D3DRS_FOGENABLE, FALSE);
    D3D().SetCameraTarget(0, 0, 0);
    D3D().SetCameraPosition(0, 0, -0.8f);
    D3D().CameraRoll = D3DXToRadian(static_cast<float>(std::max(-10.0, 40 - E / 18)));
    D3D().UpdateView();
    TitlePlane->Texture = TextureGlobal("TexCode");
    TitlePlane->Position.y = static_cast<float>(std::max(0.4, 1 - E / 1500));
    DrawAlone(*TitlePlane, false);
    // The scene camera back for the next frame.
    D3D().SetCameraPosition(0, 1, -6);
    D3D().CameraPitch = D3DXToRadian(350);
    D3D().CameraYaw = D3DXToRadian(10);
    D3D().SetCameraTarget(Crow->Position.x, Crow->Position.y + 1.5f, 0);
}

void DrawWireShadows() {
    // The eye and everything this view shows stand on the ground, whose lowest point is at
    // height 0 (poles, houses and trees stand at 0, the terrain rises up to 0.35): the wires'
    // volumes need not reach further down than a little below it. The depth buffer keeps the
    // far plane, far below, only where an eye ray passes the ground's edge (x and z from -31 to
    // 29) without meeting it; such a ray stays above the ground until it is past the edge, and
    // no wire volume reaches past it (the wires span x from -21 to 21 at z = 0, and their
    // volumes run at most 10 units along the light, towards +z).
    ShadowVolume->ReceiverBounds = {THalfSpace{0, 1, 0, 0.5f}};
    // Only the three middle spans cast shadows.
    ShadowVolume->BeginVolumes();
    for (std::size_t k = 2; k <= 4; ++k) {
        Wire->Position.x = WireX[k];
        Wire->UpdateWorld();
        CastShadow(*Wire);
    }
    ShadowVolume->EndVolumes();
    ShadowVolume->DrawShadow();
    ShadowVolume->ReceiverBounds.clear();
}

void FreePartOne() {
    // Sets do not own their members: each object is freed exactly once, through its global.
    BarSprite.reset();
    FadeSprite.reset();
    FlashSprite.reset();
    TitlePlane.reset();
    for (auto& Sprite : DustSprites)
        Sprite.reset();
    CloseGround.reset();
    auto FreeAll = [](auto& Slots) {
        for (auto& Slot : Slots)
            Slot.reset();
    };
    FreeAll(MushroomSets);
    FreeAll(MushroomCaps);
    FreeAll(MushroomStems);
    FreeAll(Stones);
    FreeAll(ClusterSets);
    FreeAll(ClusterLeaves);
    FreeAll(ClusterStalks);
    FreeAll(ClusterCaps);
    PlantSet.reset();
    FreeAll(PlantLeaves);
    FlowerSet.reset();
    FlowerHead.reset();
    FlowerCenter.reset();
    FlowerStem.reset();
    FreeAll(FlowerLeaves);
    StumpSet.reset();
    StumpBody.reset();
    StumpTop.reset();
    FreeAll(GrassSets);
    FreeAll(GrassBlades);
    WideGround.reset();
    FreeAll(PoleSets);
    FreeAll(PoleParts);
    Wire.reset();
    HouseSet.reset();
    HouseBody.reset();
    HouseRoof.reset();
    TreeQuad.reset();
    Crow.reset();
}
