#include "sprite/kreSprite.h"

#include "d3dx/d3dx9tex.h"
#include "engine/kreD3D.h"

#include <algorithm>

namespace {

// The flags of every Begin: alpha blending, sprites sorted back to front.
constexpr DWORD DefaultSpriteFlags = D3DXSPRITE_ALPHABLEND | D3DXSPRITE_SORT_DEPTH_BACKTOFRONT; // 144

// The colour FillTexture writes, handed to the fill routine through its data pointer.
struct TFillColor {
    BYTE R, G, B;
};

// Every texel the same opaque colour, whatever its position.
void FillWithColor(D3DXVECTOR4* Out, const D3DXVECTOR2*, const D3DXVECTOR2*, void* Data) {
    const auto& Fill = *static_cast<const TFillColor*>(Data);
    *Out = D3DXVECTOR4(Fill.R / 255.0f, Fill.G / 255.0f, Fill.B / 255.0f, 1.0f);
}

} // namespace

TkreSprite::TkreSprite(TkreD3D* D3D) : D3D(D3D), Device(D3D ? D3D->Device : nullptr) {
    SetAlpha(255);
    SetColor(0xFFFFFF); // DrawColor becomes 0xFFFFFFFF
    SetX(0.0f);
    SetY(0.0f);
    SpriteFlags = DefaultSpriteFlags;
    Visible = true;
    SetScale(1.0f); // no picture yet, so the rotation centre stays at (0, 0)
    if (!Device || FAILED(D3DXCreateSprite(Device.Get(), Sprite.ReleaseAndGetAddressOf())))
        SetError("Sprite create error.");
}

void TkreSprite::SetAlpha(BYTE Value) {
    if (Value == Alpha) return;
    Alpha = Value;
    DrawColor = (static_cast<D3DCOLOR>(Alpha) << 24) + static_cast<D3DCOLOR>(Color);
}

void TkreSprite::SetColor(std::int32_t Value) {
    if (Value == Color) return;
    Color = Value;
    DrawColor = (static_cast<D3DCOLOR>(Alpha) << 24) + static_cast<D3DCOLOR>(Color);
}

void TkreSprite::SetX(float Value) {
    if (Value == X) return;
    X = Value;
    Position = D3DXVECTOR2(X, Y);
}

void TkreSprite::SetY(float Value) {
    if (Value == Y) return;
    Y = Value;
    Position = D3DXVECTOR2(X, Y);
}

void TkreSprite::SetScale(float Value) {
    if (Value == Scale) return;
    Scale = Value;
    ScaleVector = D3DXVECTOR2(Scale, Scale);
    RotationCenter = D3DXVECTOR2(Width * Scale / 2.0f, Height * Scale / 2.0f);
}

void TkreSprite::PictureSizeChanged(std::int32_t NewWidth, std::int32_t NewHeight) {
    Width = NewWidth;
    Height = NewHeight;
    SourceRect = RECT{0, 0, Width, Height};
    RotationCenter = D3DXVECTOR2(Width * Scale / 2.0f, Height * Scale / 2.0f);
}

void TkreSprite::CreateTexture(std::int32_t NewWidth, std::int32_t NewHeight, D3DFORMAT Format,
                               UINT MipLevels) {
    Texture = nullptr;
    // A negative size would wrap to a huge unsigned one; such a request fails like any other.
    if (!Device || NewWidth < 0 || NewHeight < 0 ||
        FAILED(D3DXCreateTexture(Device.Get(), static_cast<UINT>(NewWidth), static_cast<UINT>(NewHeight),
                                 MipLevels, 0, Format, D3DPOOL_DEFAULT, Texture.ReleaseAndGetAddressOf()))) {
        Texture = nullptr;
        SetError("Sprite load texture from file error.");
        return;
    }
    PictureSizeChanged(NewWidth, NewHeight);
}

void TkreSprite::FillTexture(BYTE R, BYTE G, BYTE B) {
    if (Texture && FillLevels(D3DCOLOR_ARGB(255, R, G, B))) return;
    TFillColor Fill{R, G, B};
    if (!Texture || FAILED(D3DXFillTexture(Texture.Get(), FillWithColor, &Fill)))
        SetError("Sprite fill texture error.");
}

// A texture of four bytes a texel takes the colour straight into each level, the bytes the fill
// routine would compute texel by texel (a screen-sized overlay is two million calls). False, with
// nothing written, for any other texture.
bool TkreSprite::FillLevels(D3DCOLOR Color) {
    const DWORD Levels = Texture->GetLevelCount();
    for (DWORD Level = 0; Level < Levels; ++Level) {
        D3DSURFACE_DESC Desc{};
        if (FAILED(Texture->GetLevelDesc(Level, &Desc)) || Desc.Usage != 0 ||
            (Desc.Format != D3DFMT_A8R8G8B8 && Desc.Format != D3DFMT_X8R8G8B8))
            return false;
    }
    for (DWORD Level = 0; Level < Levels; ++Level) {
        D3DSURFACE_DESC Desc{};
        D3DLOCKED_RECT Locked{};
        if (FAILED(Texture->GetLevelDesc(Level, &Desc)) ||
            FAILED(Texture->LockRect(Level, &Locked, nullptr, 0)))
            return false;
        auto* Row = static_cast<BYTE*>(Locked.pBits);
        for (UINT Y = 0; Y < Desc.Height; ++Y, Row += Locked.Pitch)
            std::fill_n(reinterpret_cast<D3DCOLOR*>(Row), Desc.Width, Color);
        Texture->UnlockRect(Level);
    }
    return true;
}

void TkreSprite::LoadTextureFromMemory(const void* Data, std::int32_t Size, D3DCOLOR ColorKey,
                                       D3DFORMAT Format) {
    Texture = nullptr;
    D3DXIMAGE_INFO Info{};
    // A negative size would let the decoder read far past the data.
    if (!Device || Size < 0 ||
        FAILED(D3DXCreateTextureFromFileInMemoryEx(Device.Get(), Data, static_cast<UINT>(Size), D3DX_DEFAULT,
                                                   D3DX_DEFAULT, D3DX_DEFAULT, 0, Format, D3DPOOL_DEFAULT,
                                                   D3DX_FILTER_NONE, D3DX_FILTER_NONE, ColorKey, &Info,
                                                   nullptr, Texture.ReleaseAndGetAddressOf()))) {
        Texture = nullptr;
        SetError("Sprite load texture from file error.");
        return;
    }
    // The picture's own size, not the texture's, which may be larger.
    PictureSizeChanged(static_cast<std::int32_t>(Info.Width), static_cast<std::int32_t>(Info.Height));
}

void TkreSprite::Draw() {
    // A sprite whose D3DX object could not be created has nothing to draw with.
    if (!Visible || !Sprite) return;
    const D3DXVECTOR3 At(X, Y, 0.0f);
    const float ToTarget = D3D ? D3D->TargetScale : 1.0f;
    Sprite->Begin(SpriteFlags);
    if (ToTarget != 1.0f) {
        D3DXMATRIX Scaling;
        Sprite->SetTransform(D3DXMatrixScaling(&Scaling, ToTarget, ToTarget, 1.0f));
    }
    Sprite->Draw(Texture.Get(), &SourceRect, nullptr, &At, DrawColor);
    Sprite->End();
    if (ToTarget != 1.0f) {
        D3DXMATRIX Identity;
        Sprite->SetTransform(D3DXMatrixIdentity(&Identity)); // the next Draw at full size is untransformed
    }
}

void TkreSprite::DrawTransformed() {
    if (!Visible || !Sprite) return;
    D3DXMATRIX Matrix;
    D3DXMatrixTransformation2D(&Matrix, &ScalingCenter, 0.0f, &ScaleVector, &RotationCenter, Rotation,
                               &Position);
    if (const float ToTarget = D3D ? D3D->TargetScale : 1.0f; ToTarget != 1.0f) {
        D3DXMATRIX Scaling;
        D3DXMatrixMultiply(&Matrix, &Matrix, D3DXMatrixScaling(&Scaling, ToTarget, ToTarget, 1.0f));
    }
    Sprite->Begin(SpriteFlags);
    Sprite->SetTransform(&Matrix);
    Sprite->Draw(Texture.Get(), &SourceRect, nullptr, nullptr, DrawColor);
    Sprite->End();
}
