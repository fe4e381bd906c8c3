// qmGlobals: the frame both parts of the show share. The scene is drawn, when post-processing,
// into a screen-sized texture that is then put on the screen through the blur pixel shader, and
// black letterbox bars cover the top and bottom eighth of the screen. Every render callback opens
// with PrepareFrame and closes with FinishFrame.
#pragma once

#include "d3d9/RefPtr.h"
#include "d3d9/d3d9.h"
#include "d3dx/d3dx9shader.h"
#include "sprite/kreSprite.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

// A pre-transformed vertex of the screen quad: screen pixels and texture coordinates.
struct TScreenVertex {
    float X, Y, Z, RHW;
    float U, V;
};
static_assert(sizeof(TScreenVertex) == 24);
inline constexpr DWORD ScreenVertexFVF = D3DFVF_XYZRHW | D3DFVF_TEX1; // 0x104

// The value FinishFrame gives the shader's "fBlurLevel" every frame.
inline constexpr float BlurLevel = 4.0f;

extern RefPtr<IDirect3DTexture9> RenderTexture;   // back-buffer size and format, one level
extern RefPtr<IDirect3DSurface9> RenderSurface;   // level 0 of RenderTexture, fetched every frame
extern RefPtr<IDirect3DSurface9> SavedBackBuffer; // render target 0 as the frame began
extern RefPtr<IDirect3DPixelShader9> BlurShader;  // none when "pshBlur" is missing or broken
extern RefPtr<ID3DXConstantTable> BlurConstants;
extern std::array<TScreenVertex, 4> ScreenQuad; // the picture area between the bars
extern bool BlurEnabled;                        // part one turns it off for its title
extern std::uint32_t BarFrames;                 // frames finished so far

// The black bar, created by part one's construction (screen width × height div 8, black).
extern std::unique_ptr<TkreSprite> BarSprite;

// Whether frames are drawn with less fill for the same picture: every draw and clear of the
// scene bounded to the rows that reach the screen, no depth work for the overlays and the screen
// quad (they lie at depth 0 and always pass), one-level textures for the flat-colour overlays, no
// draw of an overlay at alpha 0, the bars drawn only when their rows may have changed. The
// frames are byte for byte the same without them; the tests turn them off to show it.
extern bool FillSavings;

// A render texture of a lower internal resolution (DynamicResolution.h), made the first time
// the show draws at it, and the texture of its size the blur writes into.
struct TScaledRenderTexture {
    std::int32_t Width = 0, Height = 0;
    RefPtr<IDirect3DTexture9> Texture;
    RefPtr<IDirect3DTexture9> Blurred;
};
extern std::vector<TScaledRenderTexture> ScaledRenderTextures;

// Start-up, while the archive is open: compiles "pshBlur" (function "BlurShader", "ps_2_0").
void LoadBlurShader();
// Start-up, after the archive is closed: the render texture and the screen quad.
void CreateRenderTarget();
// Sets "fBlurLevel" and binds the blur shader (none when it did not load).
void SetBlurLevel(float Level);
void BeginRenderToTexture();
void RestoreBackBuffer();
void DrawScreenQuad();

// The first call of every render callback: clears depth (and stencil with shadows), sets the
// view, and with post-processing sends the drawing into RenderTexture, or into the render
// texture of the internal resolution when the live show draws at a lower one.
void PrepareFrame();
// Before a render callback's 2D overlays (dust, fade, flash): from here to the end of FinishFrame
// nothing is depth-tested or depth-written (with FillSavings).
void BeginOverlays();
// The last call of every render callback: when the frame went into the texture puts it on the
// screen (blurred while BlurEnabled), then draws the bars where something may have changed
// their rows since they were drawn last (with FillSavings; without, every frame).
void FinishFrame();
// The next frame draws the bars whatever else holds: for code that draws on the back buffer
// outside the frames. Start-up (CreateRenderTarget) and shutdown call it.
void ForgetBars();

// Shutdown, before the engine and its device go: SavedBackBuffer, RenderSurface, BlurConstants,
// BlurShader, then RenderTexture and the textures of lower resolutions.
void ReleaseRenderTarget();
