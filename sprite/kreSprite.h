// kreSprite: a textured rectangle drawn in screen pixels over the 3D picture through a D3DX
// sprite. Each sprite owns its texture: created empty and filled with one colour, or loaded from
// a picture file held in memory. A colour with alpha tints and fades it.
#pragma once

#include "d3d9/RefPtr.h"
#include "d3d9/d3d9.h"
#include "d3dx/d3dx9core.h"
#include "d3dx/d3dx9math.h"
#include "d3dx/d3dx9tex.h"
#include "engine/kreClasses.h"

#include <cstdint>

class TkreD3D;

class TkreSprite : public TkreObject {
public:
    explicit TkreSprite(TkreD3D* D3D); // Create
    // Releases the texture, the D3DX sprite and the device reference (members, in reverse order).
    ~TkreSprite() override = default;

    // Each setter does nothing for the current value; otherwise it keeps the derived fields in
    // step: DrawColor (SetAlpha, SetColor), Position (SetX, SetY), ScaleVector and
    // RotationCenter (SetScale).
    void SetAlpha(BYTE Value);
    void SetColor(std::int32_t Value);
    void SetX(float Value);
    void SetY(float Value);
    void SetScale(float Value);

    // A new, empty texture of that size and format, replacing any earlier one; a full mip chain
    // unless MipLevels says otherwise (one level is enough for a texture filled with one colour,
    // which every level would repeat).
    void CreateTexture(std::int32_t Width, std::int32_t Height, D3DFORMAT Format,
                       UINT MipLevels = D3DX_DEFAULT);
    // Every texel of the texture becomes the opaque colour (R, G, B).
    void FillTexture(BYTE R, BYTE G, BYTE B);
    // A texture from the picture file of Size bytes at Data; Width and Height become the
    // picture's own size, which the texture may exceed.
    void LoadTextureFromMemory(const void* Data, std::int32_t Size, D3DCOLOR ColorKey, D3DFORMAT Format);

    // Both draw in screen pixels, scaled by the device wrapper's TargetScale when the render
    // target is of a lower resolution than the screen.
    // Untransformed, top-left corner at (X, Y). Nothing while not Visible.
    void Draw();
    // Scaled about the top-left corner, turned by Rotation about the centre of the scaled
    // picture, top-left corner at (X, Y). Depth states stay as the caller set them.
    void DrawTransformed();

    // Fields in the order of the engine's sprite record. Alpha, Color, X, Y, Scale, Width and
    // Height change only through the calls above, so the fields derived from them stay in step;
    // Rotation and Visible are written directly.
    TkreD3D* D3D = nullptr; // not owned: the engine's device wrapper outlives every sprite
    RefPtr<IDirect3DDevice9> Device;
    D3DXVECTOR2 ScaleVector{0.0f, 0.0f};
    D3DXVECTOR2 Position{0.0f, 0.0f};
    D3DCOLOR DrawColor = 0; // Alpha << 24 | Color
    RECT SourceRect{0, 0, 0, 0};
    BYTE Alpha = 0;
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    float X = 0.0f;
    float Y = 0.0f;
    float Scale = 0.0f;
    std::int32_t Color = 0; // 0x00RRGGBB
    bool Visible = false;
    RefPtr<ID3DXSprite> Sprite;
    RefPtr<IDirect3DTexture9> Texture;
    DWORD SpriteFlags = 0;
    D3DXVECTOR2 RotationCenter{0.0f, 0.0f};
    D3DXVECTOR2 ScalingCenter{0.0f, 0.0f}; // never changed
    float Rotation = 0.0f;                 // radians

private:
    void PictureSizeChanged(std::int32_t NewWidth, std::int32_t NewHeight);
    bool FillLevels(D3DCOLOR Color);
};
