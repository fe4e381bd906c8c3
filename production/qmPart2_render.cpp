// Part two's picture: the foggy corridor with its tiles, the 3D word and the tiles' shadows,
// then the credits plane close in front of the camera, the film dust and the fade.
#include "production/qmPart2.h"

#include "engine/kreD3D.h"
#include "engine/kreEngine.h"
#include "production/qmFilmDust.h"
#include "production/qmGlobals_render.h"
#include "production/qmGlobals_state.h"
#include "sprite/kreSprite.h"

#include <algorithm>
#include <cstring>

namespace qmPart2 {

namespace {

// A float's bit pattern, as render states that take floats want it.
DWORD FloatBits(float Value) {
    DWORD Bits;
    std::memcpy(&Bits, &Value, sizeof Bits);
    return Bits;
}

} // namespace

namespace {

constexpr D3DCOLOR FogColor = 0xFFEEEEEE;

IDirect3DDevice9& Device() {
    return *Engine->D3D->Device;
}

void PoseFlying(const TTile& Tile) {
    TileBlock->Position = D3DXVECTOR3(Tile.X, Tile.Y, Tile.Z);
    TileBlock->Rotation = D3DXVECTOR3(Tile.RotX, Tile.RotY, Tile.RotZ);
}

// All tiles share TileBlock's states, set once; between tiles only the world matrix changes.
void DrawTiles() {
    for (const TTile& Tile : Tiles) {
        TcvnObject* Model = TileBlock.get();
        if (Tile.State == 0) {
            Model = TileTop.get();
            Model->Position.x = Tile.X;
            Model->Position.z = Tile.Z;
        } else {
            PoseFlying(Tile);
        }
        Model->UpdateWorld();
        Model->DrawGeometry();
    }
}

// Only flying tiles cast shadows; whatever lies inside their volumes is darkened: the floor, the
// walls, the word and the other tiles.
void DrawTileShadows() {
    if (!ShadowVolume || !ShadowVolume->Enabled) return;
    // The tiles' volumes keep their full length. Where a tile has lifted off, the floor has a
    // hole, and past the floor's far end nothing is drawn: there the depth buffer keeps the far
    // plane, which lies tens of units below the floor, and eye rays to it cross the volumes
    // below any bound short of that (ReceiverBounds).
    ShadowVolume->BeginVolumes();
    for (const TTile& Tile : Tiles) {
        if (Tile.State == 0) continue;
        PoseFlying(Tile);
        TileBlock->UpdateWorld();
        CastShadow(*TileBlock);
    }
    ShadowVolume->EndVolumes();
    ShadowVolume->DrawShadow();
}

void DrawCreditsPlane() {
    TkreD3D& D3D = *Engine->D3D;
    const float S = static_cast<float>(StepTime());
    D3D.SetCameraPosition(0, 0, -0.8f);
    D3D.SetCameraTarget(0, 0, 0);
    if (Step % 2 == 1) {
        // The plane falls away, turning.
        D3D.CameraRoll = D3DXToRadian(S / 30 - 10);
        D3D.UpdateView();
        TitlePlane->Position.y = 0.4f - S / 1000;
    } else {
        // The next credit drops in and settles.
        D3D.CameraRoll = D3DXToRadian(std::max(40 - S / 18, -10.0f));
        D3D.UpdateView();
        TitlePlane->Position.y = std::max(1 - S / 1500, 0.4f);
    }
    TitlePlane->UpdateWorld();
    TitlePlane->Draw(false, false);
}

} // namespace

void SetCorridorFog() {
    IDirect3DDevice9& D = Device();
    D.SetRenderState(D3DRS_FOGENABLE, TRUE);
    D.SetRenderState(D3DRS_RANGEFOGENABLE, TRUE);
    D.SetRenderState(D3DRS_FOGCOLOR, FogColor);
    D.SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR);
    // The distances go in as the bit patterns of the floats.
    D.SetRenderState(D3DRS_FOGSTART, FloatBits(10.0f));
    D.SetRenderState(D3DRS_FOGEND, FloatBits(55.0f));
}

void DrawCorridor() {
    IDirect3DDevice9& D = Device();
    for (TcvnObject* Wall : {WallLeft.get(), WallRight.get()}) {
        Wall->UpdateWorld();
        Wall->Draw(false, false);
    }

    D.SetRenderState(D3DRS_SHADEMODE, TileBlock->ShadeMode);
    D.SetRenderState(D3DRS_FILLMODE, TileBlock->FillMode);
    D.SetRenderState(D3DRS_CULLMODE, TileBlock->CullMode);
    D.SetMaterial(&TileBlock->Material);
    D.SetTexture(0, nullptr);

    FloorLeft->UpdateWorld();
    FloorLeft->DrawGeometry();
    DrawBirdText();
    D.SetMaterial(&TileBlock->Material);
    DrawTiles();
    FloorRight->UpdateWorld();
    FloorRight->DrawGeometry();

    DrawTileShadows();
}

void DrawBirdText() {
    // The word starts 50 units down the corridor and comes one unit nearer every 560 ms; it
    // passes the eye's plane (z -14) at about t = 35840.
    BirdText.Position.z = 50 - static_cast<float>(PartTime()) / 560;
    D3DXMATRIX Rotation, Scaling, Translation;
    D3DXMatrixRotationYawPitchRoll(&Rotation, BirdText.Rotation.y, BirdText.Rotation.x, BirdText.Rotation.z);
    D3DXMatrixScaling(&Scaling, 6, 6, 6);
    D3DXMatrixTranslation(&Translation, BirdText.Position.x, BirdText.Position.y, BirdText.Position.z);
    D3DXMatrixMultiply(&BirdText.World, &Rotation, &Scaling);
    D3DXMatrixMultiply(&BirdText.World, &BirdText.World, &Translation);

    IDirect3DDevice9& D = Device();
    D.SetTransform(D3DTS_WORLD, &BirdText.World);
    D.SetMaterial(&BirdText.Material);
    if (BirdText.Mesh) BirdText.Mesh->DrawSubset(0);
}

void DrawCredits() {
    if (Step <= 8) DrawCreditsPlane();
    // The eye goes back for the next update, which clears the angles; the view matrix stays
    // the credits view until the next frame prepares its own.
    Engine->D3D->SetCameraPosition(0, 2, -14);
}

void FlickerLight() {
    const float Level = (StepTime() % 100 < 50) ? 0.95f : 1.0f;
    Light.Diffuse.r = Level;
    Light.Diffuse.g = Level;
    Light.Diffuse.b = Level;
    Device().SetLight(0, &Light);
}

} // namespace qmPart2

void PartTwoRender(std::uint32_t) {
    using namespace qmPart2;
    // In the frame of the hand-over this runs before part two's first update has.
    if (ActivePart != 2) return;
    PrepareFrame();
    Engine->D3D->Clear(FogColor);
    IDirect3DDevice9& D = Device();
    D.SetRenderState(D3DRS_FOGENABLE, TRUE);
    DrawCorridor();
    D.SetRenderState(D3DRS_FOGENABLE, FALSE);
    DrawCredits();
    FlickerLight();
    BeginOverlays();
    DrawFilmDust();
    if (FadeSprite->Alpha > 0) FadeSprite->Draw();
    FinishFrame();
}
