/*
 * Implements the colour helpers and the Image class that the generated pictures are painted with,
 * keeping colours as floats with straight (not premultiplied) alpha. Blend is the one compositing
 * step: Paint evaluates a shape at each pixel centre of a clipped box and passes the coverage to
 * Blend. Coverage and the distance functions turn geometry into that 0..1 coverage. Resize shrinks
 * with an alpha-weighted box filter, and ToRgb8 and ToRgba8 clamp, round and pack the floats into
 * bytes, row by row from the top.
 */
#include "Raster.h"

#include <algorithm>
#include <cmath>

// Shifts out the red, green and blue bytes, so 0x3A4632 gives R = 0x3A / 255 ≈ 0.227; Alpha is
// passed through unscaled.
Colour Rgb(int Hex, float Alpha) {
    return {static_cast<float>((Hex >> 16) & 0xFF) / 255.0f, static_cast<float>((Hex >> 8) & 0xFF) / 255.0f,
            static_cast<float>(Hex & 0xFF) / 255.0f, Alpha};
}

float Clamp01(float V) { return std::clamp(V, 0.0f, 1.0f); }

// T is not clamped, so values outside 0..1 extrapolate beyond A or B.
Colour Mix(Colour A, Colour B, float T) {
    return {A.R + (B.R - A.R) * T, A.G + (B.G - A.G) * T, A.B + (B.B - A.B) * T, A.A + (B.A - A.A) * T};
}

Colour Scale(Colour C, float F) { return {C.R * F, C.G * F, C.B * F, C.A}; }

// Smoothstep; when Edge0 > Edge1 the ramp runs downwards, so Smooth(0, -0.3, x) rises as x goes
// more negative.
float Smooth(float Edge0, float Edge1, float X) {
    const float t = Clamp01((X - Edge0) / (Edge1 - Edge0));
    return t * t * (3 - 2 * t);
}

Image::Image(int Width, int Height, Colour Fill)
    : W(Width), H(Height), Pixels(static_cast<std::size_t>(Width) * Height, Fill) {}

Colour Image::Sample(float X, float Y, bool Wrap) const {
    // Moving back half a texel puts texel centres on integers: X = 3.75 gives fx 3.25, x0 3 and tx
    // 0.25, which is three quarters of texel 3 and one quarter of texel 4.
    const float fx = X - 0.5f, fy = Y - 0.5f;
    const int x0 = static_cast<int>(std::floor(fx)), y0 = static_cast<int>(std::floor(fy));
    const float tx = fx - static_cast<float>(x0), ty = fy - static_cast<float>(y0);
    auto fetch = [&](int x, int y) -> const Colour& {
        if (Wrap) {
            // The double modulo keeps negative indices in range: x = -1 with W = 256 becomes 255.
            x = ((x % W) + W) % W;
            y = ((y % H) + H) % H;
        } else {
            x = std::clamp(x, 0, W - 1);
            y = std::clamp(y, 0, H - 1);
        }
        return At(x, y);
    };
    return Mix(Mix(fetch(x0, y0), fetch(x0 + 1, y0), tx), Mix(fetch(x0, y0 + 1), fetch(x0 + 1, y0 + 1), tx), ty);
}

void Image::Blend(int X, int Y, Colour C, float Cov) {
    // Writes outside the image and non-positive coverage are dropped, so callers may pass
    // coordinates without clipping them.
    if (X < 0 || Y < 0 || X >= W || Y >= H || Cov <= 0) return;
    Colour& d = At(X, Y);
    const float a = Clamp01(C.A * Cov);
    // For a = 0.5 over d.A = 0.5, outA = 0.75 and each channel becomes (0.5·C + 0.25·d) / 0.75,
    // two thirds source.
    const float outA = a + d.A * (1 - a);
    // Only both layers fully transparent give zero; writing transparent black avoids dividing by
    // it.
    if (outA <= 0) {
        d = {0, 0, 0, 0};
        return;
    }
    // Straight (not premultiplied) colours: weight the destination by its own alpha.
    d.R = (C.R * a + d.R * d.A * (1 - a)) / outA;
    d.G = (C.G * a + d.G * d.A * (1 - a)) / outA;
    d.B = (C.B * a + d.B * d.A * (1 - a)) / outA;
    d.A = outA;
}

void Image::Paint(int X0, int Y0, int X1, int Y1, Colour C, const std::function<float(float, float)>& Shape) {
    // The box is inclusive at both ends and clipped to the image; an inverted box paints nothing.
    X0 = std::max(X0, 0);
    Y0 = std::max(Y0, 0);
    X1 = std::min(X1, W - 1);
    Y1 = std::min(Y1, H - 1);
    for (int y = Y0; y <= Y1; ++y)
        for (int x = X0; x <= X1; ++x) {
            const float cov = Shape(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
            if (cov > 0) Blend(x, y, C, cov);
        }
}

void Image::ForEach(const std::function<void(int, int, Colour&)>& Fn) {
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) Fn(x, y, At(x, y));
}

float Coverage(float D, float Soft) {
    // Hard edge: a point on the boundary (D = 0) counts as fully inside.
    if (Soft <= 0) return D <= 0 ? 1.0f : 0.0f;
    // Coverage is 0.5 on the edge and falls linearly across Soft units: with Soft 2, D = -1 gives
    // 1, D = 0 gives 0.5, D = 1 gives 0.
    return Clamp01(0.5f - D / Soft);
}

float DistanceToSegment(float PX, float PY, float AX, float AY, float BX, float BY) {
    const float vx = BX - AX, vy = BY - AY;
    const float len2 = vx * vx + vy * vy;
    // A zero-length segment measures the distance to A.
    const float t = len2 > 0 ? Clamp01(((PX - AX) * vx + (PY - AY) * vy) / len2) : 0.0f;
    return std::hypot(PX - AX - t * vx, PY - AY - t * vy);
}

// An approximation good enough for painting: the scaled radial distance times the smaller radius.
float DistanceToEllipse(float PX, float PY, float CX, float CY, float RX, float RY, float Angle) {
    const float c = std::cos(Angle), s = std::sin(Angle);
    const float dx = PX - CX, dy = PY - CY;
    // Rotating into the ellipse's frame and dividing by the radii makes u² + v² equal 1 on the
    // outline.
    const float u = (dx * c + dy * s) / RX, v = (-dx * s + dy * c) / RY;
    // With RX 2, RY 1 and a point at (3, 0), u is 1.5 and the result 0.5, where the true distance
    // is 1.
    return (std::sqrt(u * u + v * v) - 1.0f) * std::min(RX, RY);
}

bool InsidePolygon(float PX, float PY, const std::vector<std::pair<float, float>>& Points) {
    bool inside = false;
    // Even-odd crossing test; j trails i, so the closing edge from the last point back to the
    // first is tested too.
    for (std::size_t i = 0, j = Points.size() - 1; i < Points.size(); j = i++) {
        const auto [xi, yi] = Points[i];
        const auto [xj, yj] = Points[j];
        // The straddle test skips horizontal edges, so yj - yi is never zero in the division.
        if ((yi > PY) != (yj > PY) && PX < (xj - xi) * (PY - yi) / (yj - yi) + xi) inside = !inside;
    }
    return inside;
}

Image Resize(const Image& Source, int Width, int Height) {
    Image out(Width, Height);
    const float sx = static_cast<float>(Source.Width()) / static_cast<float>(Width);
    const float sy = static_cast<float>(Source.Height()) / static_cast<float>(Height);
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x) {
            // Output texel x covers source columns from x·sx up to (x+1)·sx, at least one wide:
            // shrinking 256 to 120 gives sx ≈ 2.13, and x = 1 covers columns 2 and 3.
            const int x0 = static_cast<int>(static_cast<float>(x) * sx), x1 = std::max(x0 + 1, static_cast<int>(static_cast<float>(x + 1) * sx));
            const int y0 = static_cast<int>(static_cast<float>(y) * sy), y1 = std::max(y0 + 1, static_cast<int>(static_cast<float>(y + 1) * sy));
            float r = 0, g = 0, b = 0, a = 0;
            int n = 0;
            for (int v = y0; v < std::min(y1, Source.Height()); ++v)
                for (int u = x0; u < std::min(x1, Source.Width()); ++u) {
                    const Colour& c = Source.At(u, v);
                    // Colours are weighted by alpha so transparent texels add no colour, while
                    // alpha is averaged over all n texels, so a half-covered block gets alpha 0.5.
                    r += c.R * c.A;
                    g += c.G * c.A;
                    b += c.B * c.A;
                    a += c.A;
                    ++n;
                }
            // A wholly transparent block becomes transparent black.
            out.At(x, y) = a > 0 ? Colour{r / a, g / a, b / a, a / static_cast<float>(n)} : Colour{0, 0, 0, 0};
        }
    return out;
}

// Clamping first makes out-of-range values saturate; rounding to nearest maps 0.5 to 128.
std::uint8_t ToByte(float V) { return static_cast<std::uint8_t>(std::lround(Clamp01(V) * 255.0f)); }

std::vector<std::uint8_t> ToRgb8(const Image& Picture) {
    std::vector<std::uint8_t> out;
    out.reserve(static_cast<std::size_t>(Picture.Width()) * Picture.Height() * 3);
    for (int y = 0; y < Picture.Height(); ++y)
        for (int x = 0; x < Picture.Width(); ++x) {
            const Colour& c = Picture.At(x, y);
            out.insert(out.end(), {ToByte(c.R), ToByte(c.G), ToByte(c.B)});
        }
    return out;
}

std::vector<std::uint8_t> ToRgba8(const Image& Picture) {
    std::vector<std::uint8_t> out;
    out.reserve(static_cast<std::size_t>(Picture.Width()) * Picture.Height() * 4);
    for (int y = 0; y < Picture.Height(); ++y)
        for (int x = 0; x < Picture.Width(); ++x) {
            const Colour& c = Picture.At(x, y);
            out.insert(out.end(), {ToByte(c.R), ToByte(c.G), ToByte(c.B), ToByte(c.A)});
        }
    return out;
}
