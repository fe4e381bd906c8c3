// A small painting toolkit for the generated pictures: float RGBA images, coverage-based shapes,
// blending, resampling and the conversion to 8-bit rows for the encoders.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

struct Colour {
    float R = 0, G = 0, B = 0, A = 1;
};

Colour Rgb(int Hex, float Alpha = 1.0f); // 0xRRGGBB
Colour Mix(Colour A, Colour B, float T);  // all four channels
Colour Scale(Colour C, float F);          // the colour channels only
float Clamp01(float V);
float Smooth(float Edge0, float Edge1, float X);

class Image {
public:
    Image() = default;
    Image(int Width, int Height, Colour Fill = {0, 0, 0, 0});

    int Width() const { return W; }
    int Height() const { return H; }
    Colour& At(int X, int Y) { return Pixels[static_cast<std::size_t>(Y) * W + X]; }
    const Colour& At(int X, int Y) const { return Pixels[static_cast<std::size_t>(Y) * W + X]; }
    // Bilinear read at pixel coordinates (pixel centres at +0.5), clamped or wrapped.
    Colour Sample(float X, float Y, bool Wrap = false) const;

    // Source-over blend of C, weighted by Coverage (0..1).
    void Blend(int X, int Y, Colour C, float Coverage);
    // Paints C over every pixel of the box where Shape (pixel centre) returns a coverage above 0.
    void Paint(int X0, int Y0, int X1, int Y1, Colour C, const std::function<float(float, float)>& Shape);
    // Calls Fn for every pixel with its centre coordinates.
    void ForEach(const std::function<void(int, int, Colour&)>& Fn);

private:
    int W = 0, H = 0;
    std::vector<Colour> Pixels;
};

// Soft-edged (Soft > 0) or hard (Soft = 0: coverage exactly 0 or 1) shapes as distance fields.
float Coverage(float SignedDistance, float Soft);
float DistanceToSegment(float PX, float PY, float AX, float AY, float BX, float BY);
float DistanceToEllipse(float PX, float PY, float CX, float CY, float RX, float RY, float Angle = 0);
bool InsidePolygon(float PX, float PY, const std::vector<std::pair<float, float>>& Points);

// Box-filtered shrink to the given size (alpha-weighted, so transparent texels do not darken).
Image Resize(const Image& Source, int Width, int Height);

// 8-bit rows, top-down: RGB (alpha dropped) or RGBA.
std::vector<std::uint8_t> ToRgb8(const Image& Picture);
std::vector<std::uint8_t> ToRgba8(const Image& Picture);
std::uint8_t ToByte(float V);
