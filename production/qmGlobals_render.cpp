#include "production/qmGlobals_render.h"

#include "d3d9/DrawMode.h"
#include "engine/kreD3D.h"
#include "engine/kreEngine.h"
#include "models/kreModells.h"
#include "production/DynamicResolution.h"
#include "production/qmGlobals.h"
#include "production/qmSetup.h"

#include <algorithm>

RefPtr<IDirect3DTexture9> RenderTexture;
RefPtr<IDirect3DSurface9> RenderSurface;
RefPtr<IDirect3DSurface9> SavedBackBuffer;
RefPtr<IDirect3DPixelShader9> BlurShader;
RefPtr<ID3DXConstantTable> BlurConstants;
std::array<TScreenVertex, 4> ScreenQuad{};
bool BlurEnabled = true;
std::uint32_t BarFrames = 0;
bool FillSavings = true;
std::unique_ptr<TkreSprite> BarSprite;
std::vector<TScaledRenderTexture> ScaledRenderTextures;

namespace {

IDirect3DDevice9* Device() {
    return Engine->D3D->Device.Get();
}

// Whether this frame's drawing went into a render texture. When the switch failed the picture
// is on the back buffer already, and putting the texture over it would hide it.
bool DrawingIntoTexture = false;

// The scale this frame's scene is drawn at, and the texture it is drawn into: RenderTexture at
// the full resolution, else the scale's own.
float FrameScale = 1.0f;
IDirect3DTexture9* SceneTexture = nullptr;

// The render texture of a lower internal resolution, made the first time the scale is used and
// kept: switching scales re-creates nothing. Each has exactly the picture's size, so that the
// screen quad's filtering and the blur's taps, which stop at the texture's edges, read nothing
// but the scene.
IDirect3DTexture9* ScaledRenderTexture(float Scale) {
    const std::int32_t Width = ScaledSize(Engine->D3D->Width, Scale);
    const std::int32_t Height = ScaledSize(Engine->D3D->Height, Scale);
    for (const TScaledRenderTexture& Scaled : ScaledRenderTextures)
        if (Scaled.Width == Width && Scaled.Height == Height) return Scaled.Texture.Get();
    D3DSURFACE_DESC BackBuffer{};
    Engine->D3D->GetBackBufferDesc(BackBuffer);
    TScaledRenderTexture Scaled;
    Scaled.Width = Width;
    Scaled.Height = Height;
    if (FAILED(Device()->CreateTexture(static_cast<UINT>(Width), static_cast<UINT>(Height), 1,
                                       D3DUSAGE_RENDERTARGET, BackBuffer.Format, D3DPOOL_DEFAULT,
                                       Scaled.Texture.ReleaseAndGetAddressOf(), nullptr)))
        return nullptr;
    ScaledRenderTextures.push_back(std::move(Scaled));
    return ScaledRenderTextures.back().Texture.Get();
}

// The blur costs five texture reads a pixel of its output, so at a lower resolution it runs over
// the scaled picture's pixels, into a second texture of that size, and the screen quad only
// stretches the blurred picture over the window. Answers that texture, or none on failure (the
// quad then blurs at the window's size). Covers the rows the screen quad shows, and one more
// above and below for its filtering.
IDirect3DTexture9* BlurAtInternalSize() {
    auto Scaled = std::find_if(ScaledRenderTextures.begin(), ScaledRenderTextures.end(),
                               [](const TScaledRenderTexture& T) { return T.Texture.Get() == SceneTexture; });
    if (Scaled == ScaledRenderTextures.end()) return nullptr;
    D3DSURFACE_DESC Desc{};
    if (FAILED(SceneTexture->GetLevelDesc(0, &Desc))) return nullptr;
    if (!Scaled->Blurred &&
        FAILED(Device()->CreateTexture(Desc.Width, Desc.Height, 1, D3DUSAGE_RENDERTARGET, Desc.Format,
                                       D3DPOOL_DEFAULT, Scaled->Blurred.ReleaseAndGetAddressOf(), nullptr)))
        return nullptr;
    RefPtr<IDirect3DSurface9> Surface;
    if (FAILED(Scaled->Blurred->GetSurfaceLevel(0, Surface.ReleaseAndGetAddressOf())) ||
        FAILED(Device()->SetRenderTarget(0, Surface.Get())))
        return nullptr;
    // Texel for pixel: Direct3D's pixel centres lie on whole coordinates, half a texel in.
    const float Width = static_cast<float>(Desc.Width), Height = static_cast<float>(Desc.Height);
    const float Top = std::max(0.0f, static_cast<float>(Desc.Height / 8) - 1.0f);
    const float Bottom = std::min(Height, Height - static_cast<float>(Desc.Height / 8) + 2.0f);
    const std::array<TScreenVertex, 4> Quad = {
        TScreenVertex{-0.5f, Top - 0.5f, 0.0f, 1.0f, 0.0f, Top / Height},
        TScreenVertex{Width - 0.5f, Top - 0.5f, 0.0f, 1.0f, 1.0f, Top / Height},
        TScreenVertex{-0.5f, Bottom - 0.5f, 0.0f, 1.0f, 0.0f, Bottom / Height},
        TScreenVertex{Width - 0.5f, Bottom - 0.5f, 0.0f, 1.0f, 1.0f, Bottom / Height}};
    SetBlurLevel(BlurLevel * FrameScale);
    Device()->SetTexture(0, SceneTexture);
    Device()->SetFVF(ScreenVertexFVF);
    Device()->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    Device()->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, Quad.data(), sizeof(TScreenVertex));
    Device()->SetPixelShader(nullptr);
    return Scaled->Blurred.Get();
}

} // namespace

void LoadBlurShader() {
    if (!Resource->ReadByName("pshBlur", ResourceEntry)) return; // no blur shader, no message
    RefPtr<ID3DXBuffer> Code;                                    // released on every way out
    if (FAILED(D3DXCompileShader(reinterpret_cast<const char*>(ResourceEntry.Data.data()),
                                 static_cast<UINT>(ResourceEntry.Data.size()), nullptr, nullptr, "BlurShader",
                                 "ps_2_0", 0, Code.ReleaseAndGetAddressOf(), nullptr,
                                 BlurConstants.ReleaseAndGetAddressOf())))
        return;
    BlurShader = nullptr;
    Device()->CreatePixelShader(static_cast<const DWORD*>(Code->GetBufferPointer()),
                                BlurShader.ReleaseAndGetAddressOf()); // the answer is not examined
}

void CreateRenderTarget() {
    ForgetBars(); // a new device (and a new bar sprite), or what loading drew on the back buffer
    D3DSURFACE_DESC BackBuffer{};
    Engine->D3D->GetBackBufferDesc(BackBuffer);
    const std::int32_t Width = Engine->D3D->Width;
    const std::int32_t Height = Engine->D3D->Height;
    RenderTexture = nullptr;
    Device()->CreateTexture(static_cast<UINT>(Width), static_cast<UINT>(Height), 1, D3DUSAGE_RENDERTARGET,
                            BackBuffer.Format, D3DPOOL_DEFAULT, RenderTexture.ReleaseAndGetAddressOf(),
                            nullptr); // the answer is not examined: without it the frame stays unblurred

    // The quad covers the picture area between the bars and shows the middle three quarters of
    // the texture's height; the triangle strip goes top-left, top-right, bottom-left,
    // bottom-right.
    const float Bar = static_cast<float>(Height / 8);
    const float Right = static_cast<float>(Width);
    const float Bottom = static_cast<float>(Height) - Bar + 1.0f;
    ScreenQuad = {TScreenVertex{0.0f, Bar, 0.0f, 1.0f, 0.0f, 0.125f},
                  TScreenVertex{Right, Bar, 0.0f, 1.0f, 1.0f, 0.125f},
                  TScreenVertex{0.0f, Bottom, 0.0f, 1.0f, 0.0f, 0.875f},
                  TScreenVertex{Right, Bottom, 0.0f, 1.0f, 1.0f, 0.875f}};
}

void SetBlurLevel(float Level) {
    if (BlurConstants) BlurConstants->SetFloat(Device(), "fBlurLevel", Level);
    Device()->SetPixelShader(BlurShader.Get());
}

void BeginRenderToTexture() {
    // On any failure the frame is simply drawn on the back buffer, at the full resolution.
    DrawingIntoTexture = false;
    SceneTexture = FrameScale < 1.0f ? ScaledRenderTexture(FrameScale) : RenderTexture.Get();
    if (FAILED(Device()->GetRenderTarget(0, SavedBackBuffer.ReleaseAndGetAddressOf()))) return;
    if (!SceneTexture || FAILED(SceneTexture->GetSurfaceLevel(0, RenderSurface.ReleaseAndGetAddressOf())))
        return;
    DrawingIntoTexture = SUCCEEDED(Device()->SetRenderTarget(0, RenderSurface.Get()));
    // Overlays placed in screen pixels land scaled with the scene.
    if (DrawingIntoTexture) Engine->D3D->TargetScale = FrameScale;
}

void RestoreBackBuffer() {
    Device()->SetRenderTarget(0, SavedBackBuffer.Get());
    Engine->D3D->TargetScale = 1.0f;
}

void DrawScreenQuad() {
    // The quad's texture coordinates are fractions of the texture: a scaled texture holds the
    // whole picture, stretched back to the window's size.
    const bool Scaled = SceneTexture && SceneTexture != RenderTexture.Get();
    Device()->SetTexture(0, SceneTexture ? SceneTexture : RenderTexture.Get());
    Device()->SetFVF(ScreenVertexFVF);
    Device()->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    // Stretched, the picture's outer pixels would take their filtering from the opposite side
    // through the wrapping sampler: clamped while the quad is drawn.
    if (Scaled) {
        Device()->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
        Device()->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
    }
    Device()->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, ScreenQuad.data(), sizeof(TScreenVertex));
    if (Scaled) {
        Device()->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
        Device()->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
    }
}

namespace {

// The depth states of the scene, put back after the overlays.
bool OverlaysBegun = false;
DWORD SceneZEnable = D3DZB_TRUE;
DWORD SceneZWrite = TRUE;

// The rows a render texture keeps beyond the picture's: the blur reads up to fBlurLevel rows
// past them (its outer taps and their bilinear neighbours), the stretch of a scaled picture one;
// twice the blur level is kept.
constexpr LONG TextureMargin = 2 * static_cast<LONG>(BlurLevel);

// Only the rows between the bars reach the screen: the screen quad shows rows Height/8 to
// Height - Height/8 of the render texture, and without post-processing the bars cover the rest
// of the back buffer. A render texture keeps TextureMargin rows more for the blur; the back
// buffer's colour gets none (Margin 0), so that the scene never reaches the bars there and they
// need not be drawn again over it. Turns the scissor test on for the current render target,
// whose rectangle SetRenderTarget resets; answers whether the draws are bounded.
bool BoundToPicture(LONG Margin) {
    if (!FillSavings) return false;
    RefPtr<IDirect3DSurface9> Target;
    D3DSURFACE_DESC Desc{};
    if (FAILED(Device()->GetRenderTarget(0, Target.ReleaseAndGetAddressOf())) ||
        FAILED(Target->GetDesc(&Desc)))
        return false;
    const LONG Height = static_cast<LONG>(Desc.Height);
    const LONG Bar = Height / 8;
    const RECT Rows{0, std::max<LONG>(0, Bar - Margin), static_cast<LONG>(Desc.Width),
                    std::min(Height, Height - Bar + 1 + Margin)};
    if (FAILED(Device()->SetScissorRect(&Rows))) return false;
    return SUCCEEDED(Device()->SetRenderState(D3DRS_SCISSORTESTENABLE, TRUE));
}

// Whether this frame's scene and overlays leave the back buffer's bar rows as they were: they
// went into a render texture, or onto the back buffer bounded to the picture's rows.
bool SceneMissesBars = false;

// The bars drawn last, as long as nothing has been drawn over them since: the back buffer's
// rows outside the picture hold exactly what drawing them again would put there. They are
// remembered with the back buffer's size and the device's resets: another size or a reset (a
// lost context's back buffer is made anew, cleared) takes them to be gone.
struct TBarsShown {
    bool Whole = false;
    std::int32_t Width = 0, Height = 0;
    std::uint32_t DeviceResets = 0;
};
TBarsShown BarsShown;

bool BarsStillShown() {
    return BarsShown.Whole && BarsShown.Width == Engine->D3D->Width &&
           BarsShown.Height == Engine->D3D->Height && BarsShown.DeviceResets == Engine->DeviceResets;
}

void DrawBarsWhereNeeded() {
    // The back buffer keeps its pixels from frame to frame (the device's Present copies it to the
    // window and leaves it), and drawing the opaque bars puts the same pixels there whatever lay
    // under them: they are drawn again only where something may have changed those rows since
    // they were drawn last. That is the first frame, a frame after the frame-rate text (the
    // engine draws it over the top bar after each frame), a scene on the back buffer that was
    // not bounded to the picture's rows, another size or a reset device, and whatever called
    // ForgetBars; without the fill savings they are drawn every frame.
    const bool Needed = !FillSavings || BarFrames == 1 || !SceneMissesBars || !BarsStillShown();
    if (Needed) {
        BarSprite->SetY(0.0f);
        BarSprite->Draw();
        BarSprite->SetY(static_cast<float>(Engine->D3D->Height - BarSprite->Height + 1));
        BarSprite->Draw();
    }
    // A draw-less frame (DrawMode.h) changed no pixel: the bars are as they were before it.
    if (platform::GetDrawMode() == platform::DrawMode::Drawless) return;
    BarsShown = {!Engine->ShowFPS, Engine->D3D->Width, Engine->D3D->Height, Engine->DeviceResets};
}

void EndOverlays() {
    if (!OverlaysBegun) return;
    OverlaysBegun = false;
    Device()->SetRenderState(D3DRS_ZENABLE, SceneZEnable);
    Device()->SetRenderState(D3DRS_ZWRITEENABLE, SceneZWrite);
}

} // namespace

void PrepareFrame() {
    // Without post-processing a scene drawn at a lower resolution goes through a render texture
    // too, put on the screen by the quad without the blur.
    FrameScale = NextFrameScale(Engine->FrameTime, Engine->GameTime);
    const bool Scaled = FrameScale < 1.0f;
    DWORD Flags = D3DCLEAR_ZBUFFER;
    if (ShadowVolume && ShadowVolume->Enabled) Flags |= D3DCLEAR_STENCIL;
    // The back buffer is the target here; the colour is left to the render callbacks. A scene
    // drawn into the render texture uses the depth of its margin rows too.
    BoundToPicture(TextureMargin); // the clears too
    if (!Scaled) Device()->Clear(0, nullptr, Flags, 0, 1.0f, 0);
    Engine->D3D->UpdateView();
    if (PostProcess || Scaled)
        BeginRenderToTexture(); // the scene goes into the render texture, with the back buffer's depth
    // SetRenderTarget reset the rectangle: again for the target the scene goes into.
    const bool Bounded = BoundToPicture(DrawingIntoTexture ? TextureMargin : 0);
    SceneMissesBars = DrawingIntoTexture || Bounded;
    // A smaller target uses the top-left corner of the depth and stencil buffer, whose rows the
    // back buffer's bounds may leave out: cleared through its own viewport and bounds instead.
    if (Scaled) Device()->Clear(0, nullptr, Flags, 0, 1.0f, 0);
}

void BeginOverlays() {
    // The overlays and the screen quad lie at depth 0, which passes LESSEQUAL against any depth:
    // the test decides nothing, and the depth they would write is cleared before it is read.
    if (!FillSavings || OverlaysBegun) return;
    OverlaysBegun = true;
    Device()->GetRenderState(D3DRS_ZENABLE, &SceneZEnable);
    Device()->GetRenderState(D3DRS_ZWRITEENABLE, &SceneZWrite);
    Device()->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    Device()->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
}

void FinishFrame() {
    BeginOverlays();
    // The bars and the frame-rate text lie outside the picture's rows.
    if (FillSavings) Device()->SetRenderState(D3DRS_SCISSORTESTENABLE, FALSE);
    if (DrawingIntoTexture) {
        // The blur's reach is in texels: a picture at a lower resolution blurs over fewer of them,
        // the same distance on the screen. Without the blur no shader: the quad copies the picture.
        const bool Blur = PostProcess && BlurEnabled;
        IDirect3DTexture9* Blurred = Blur && FrameScale < 1.0f ? BlurAtInternalSize() : nullptr;
        RestoreBackBuffer();
        if (Blurred)
            SceneTexture = Blurred;
        else if (Blur)
            SetBlurLevel(BlurLevel * FrameScale);
        DrawScreenQuad();
        Device()->SetPixelShader(nullptr);
    }
    DrawingIntoTexture = false;
    SceneTexture = nullptr;
    FrameScale = 1.0f;
    ++BarFrames;
    // The bar sprite is part one's; until its construction has run there is nothing to draw.
    if (BarSprite) DrawBarsWhereNeeded();
    SceneMissesBars = false;
    EndOverlays();
}

void ForgetBars() {
    BarsShown = {};
}

void ReleaseRenderTarget() {
    ForgetBars();
    SavedBackBuffer = nullptr;
    RenderSurface = nullptr;
    BlurConstants = nullptr;
    BlurShader = nullptr;
    RenderTexture = nullptr;
    ScaledRenderTextures.clear();
}
