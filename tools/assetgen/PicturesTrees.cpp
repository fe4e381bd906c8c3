// Three billboard trees. All thirty trees share one quad of 4 x 5.3 units and stand in fog, so
// each picture is drawn in those world units (foot at the bottom centre) and squeezed into
// 256 x 512 texels; silhouettes are soft and the greens dark and muted, though not so dark that
// a tree close to the camera, lit from behind, turns black.
#include "Look.h"
#include "Noise.h"
#include "Pictures.h"

#include <cmath>
#include <vector>

namespace {

constexpr int W = 256, H = 512;
constexpr float QuadWidth = 4.0f, QuadHeight = 5.3f;
constexpr float Pi = 3.14159265f;

struct Blob {
    float X, Y, R;
};

// World position of a texel centre: x from −2 to 2, y from 0 (foot) to 5.3.
float WorldX(int X) { return (static_cast<float>(X) + 0.5f) / W * QuadWidth - QuadWidth / 2; }
float WorldY(int Y) { return QuadHeight - (static_cast<float>(Y) + 0.5f) / H * QuadHeight; }
constexpr float Texel = QuadHeight / H; // about one texel in world units (vertically)

// The trunk and branches: tapering segments, painted bark-dark.
struct Limb {
    float X0, Y0, X1, Y1, R0, R1;
};

float LimbDistance(const Limb& L, float X, float Y) {
    const float vx = L.X1 - L.X0, vy = L.Y1 - L.Y0;
    const float t = Clamp01(((X - L.X0) * vx + (Y - L.Y0) * vy) / (vx * vx + vy * vy));
    return std::hypot(X - L.X0 - t * vx, Y - L.Y0 - t * vy) - (L.R0 + (L.R1 - L.R0) * t);
}

// Foliage from clumps: the union of blobs, its edge broken up by noise so it reads as leaves.
Image Paint(const std::vector<Limb>& Limbs, const std::vector<Blob>& Clumps, Colour Dark, Colour Light,
            Colour BarkColour, float Ragged, std::uint32_t Seed) {
    Image img(W, H);
    float top = 0, bottom = QuadHeight;
    for (const Blob& b : Clumps) {
        top = std::max(top, b.Y + b.R);
        bottom = std::min(bottom, b.Y - b.R);
    }
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const float wx = WorldX(x), wy = WorldY(y);
            float limb = 1e9f;
            for (const Limb& l : Limbs) limb = std::min(limb, LimbDistance(l, wx, wy));
            const float leafNoise = Fractal(wx / QuadWidth + 0.5f, wy / QuadHeight, 28, 4, Seed);
            float foliage = 1e9f, shade = 0;
            for (const Blob& b : Clumps) {
                const float d = std::hypot(wx - b.X, wy - b.Y) - b.R;
                if (d < foliage) {
                    foliage = d;
                    // Light from the upper left on each clump.
                    shade = Clamp01(0.5f + ((b.X - wx) * -0.6f + (wy - b.Y) * 0.8f) / b.R * 0.5f);
                }
            }
            foliage += Ragged * (leafNoise - 0.5f);
            Colour c{0, 0, 0, 0};
            const float bark = Coverage(limb / Texel, 1.8f);
            if (bark > 0) c = Colour{BarkColour.R, BarkColour.G, BarkColour.B, bark};
            const float leaves = Coverage(foliage / Texel, 3.0f);
            if (leaves > 0) {
                const float height = Clamp01((wy - bottom) / std::max(top - bottom, 0.1f));
                Colour g = Mix(Dark, Light, Clamp01(shade * 0.7f + height * 0.3f + 0.3f * (leafNoise - 0.5f)));
                // Small holes in the crown where the sky shows through.
                const float hole = Smooth(0.72f, 0.78f, Fractal(wx / QuadWidth + 0.5f, wy / QuadHeight, 12, 3, Seed + 1));
                const float a = leaves * (1 - 0.9f * hole * Smooth(0.0f, -0.3f, foliage));
                const float over = a + c.A * (1 - a);
                if (over > 0) c = Colour{(g.R * a + c.R * c.A * (1 - a)) / over, (g.G * a + c.G * c.A * (1 - a)) / over,
                                         (g.B * a + c.B * c.A * (1 - a)) / over, over};
            }
            img.At(x, y) = c;
        }
    Look::Grade(img, 0.6f);
    Look::BleedColour(img);
    return img;
}

Image BroadTree() {
    // A round-crowned broadleaf: a short trunk forking into limbs under a wide, clumpy crown.
    std::vector<Limb> limbs{{0, 0, 0.02f, 1.9f, 0.17f, 0.12f},   {0.02f, 1.8f, -0.6f, 3.0f, 0.09f, 0.04f},
                            {0.02f, 1.8f, 0.7f, 3.1f, 0.09f, 0.04f}, {0.02f, 1.9f, 0.05f, 3.6f, 0.08f, 0.03f},
                            {-0.1f, 0.0f, -0.3f, -0.05f, 0.1f, 0.05f}, {0.1f, 0.0f, 0.32f, -0.05f, 0.1f, 0.05f}};
    std::vector<Blob> clumps;
    Dice dice(151);
    for (int i = 0; i < 70; ++i) {
        const float a = dice.Range(0, 2 * Pi), r = std::sqrt(dice.Unit());
        const float x = std::cos(a) * r * 1.35f, y = 3.25f + std::sin(a) * r * 1.35f;
        clumps.push_back({x, y, dice.Range(0.25f, 0.5f)});
    }
    return Paint(limbs, clumps, Rgb(0x3A4632), Rgb(0x74825A), Rgb(0x4A3F34), 0.28f, 152);
}

Image Conifer() {
    // A spruce: tiers of drooping boughs, narrowing to a thin leader.
    std::vector<Limb> limbs{{0, 0, 0, 5.0f, 0.12f, 0.02f}};
    std::vector<Blob> clumps;
    Dice dice(161);
    for (float y = 0.7f; y < 5.0f; y += 0.13f) {
        const float spread = 1.35f * (1 - (y - 0.7f) / 4.5f) + 0.08f;
        for (int side = -1; side <= 1; side += 2)
            for (float t = 0.1f; t <= 1.0f; t += 0.2f) {
                const float x = static_cast<float>(side) * spread * t;
                const float droop = -0.25f * t * t * spread;
                clumps.push_back({x + dice.Range(-0.05f, 0.05f), y + droop, dice.Range(0.12f, 0.2f) * (1.2f - 0.4f * t)});
            }
    }
    return Paint(limbs, clumps, Rgb(0x304034), Rgb(0x627258), Rgb(0x4A3F34), 0.16f, 162);
}

Image Poplar() {
    // A tall, loose tree with a pale trunk: an upright crown made of many small clumps.
    std::vector<Limb> limbs{{0, 0, 0.05f, 4.6f, 0.12f, 0.03f},        {0.03f, 2.0f, -0.45f, 3.4f, 0.05f, 0.02f},
                            {0.04f, 2.6f, 0.5f, 3.9f, 0.05f, 0.02f},  {0.04f, 1.7f, 0.4f, 2.6f, 0.04f, 0.02f},
                            {0.03f, 3.2f, -0.3f, 4.4f, 0.04f, 0.015f}};
    std::vector<Blob> clumps;
    Dice dice(171);
    for (int i = 0; i < 110; ++i) {
        const float t = dice.Unit();
        const float y = 1.6f + t * 3.4f;
        const float width = 0.95f * std::sin(Pi * (0.15f + 0.85f * t)) + 0.1f;
        clumps.push_back({dice.Range(-width, width), y, dice.Range(0.14f, 0.3f)});
    }
    Image img = Paint(limbs, clumps, Rgb(0x3C4A36), Rgb(0x7E8A62), Rgb(0x9A9588), 0.22f, 172);
    return img;
}

} // namespace

Image PaintTree(int Kind) {
    switch (Kind) {
    case 1: return BroadTree();
    case 2: return Conifer();
    default: return Poplar();
    }
}
