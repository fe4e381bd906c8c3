// Wood, bark, growth rings, the house's boards and the pale fibres of the mushroom stems.
// Pictures laid around cylinders wrap in u, so their noise wraps too.
#include "Look.h"
#include "Noise.h"
#include "Pictures.h"

#include <cmath>

namespace {

constexpr float Pi = 3.14159265f;

float Fx(int X, int Size) { return (static_cast<float>(X) + 0.5f) / static_cast<float>(Size); }

// Grain running along v: noise squeezed across u, wrapping in u.
float Grain(float U, float V, int Across, std::uint32_t Seed) {
    return Fractal(U, V * 0.08f, static_cast<float>(Across), 4, Seed, true, false);
}

} // namespace

Image PaintWood() {
    constexpr int S = 256;
    Image img(S, S);
    img.ForEach([&](int x, int y, Colour& c) {
        const float u = Fx(x, S), v = Fx(y, S);
        const float grain = Grain(u, v, 24, 61);
        const float fine = Grain(u, v, 96, 62);
        c = Mix(Rgb(0x5E5346), Rgb(0x958A78), Smooth(0.2f, 0.85f, grain));
        c = Scale(c, 0.85f + 0.3f * fine);
        // Checks: dark splits along the grain.
        const float split = Fractal(u, v * 0.15f, 40, 2, 63, true, false);
        if (split > 0.78f) c = Scale(c, 0.55f);
        // Weathering: silver-grey towards the top, darker damp near the foot.
        c = Mix(c, Rgb(0xA7A396), 0.25f * Fractal(u, v, 3, 3, 64, true, false));
        c = Scale(c, 1.0f - 0.2f * Smooth(0.75f, 1.0f, v));
    });
    Look::Grade(img);
    return img;
}

Image PaintBark() {
    constexpr int S = 256;
    Image img(S, S);
    img.ForEach([&](int x, int y, Colour& c) {
        const float u = Fx(x, S), v = Fx(y, S);
        // Ridges and furrows: a wavering stripe pattern around the trunk.
        const float warp = Fractal(u, v, 6, 3, 71, true, false) * 1.6f;
        const float ridge = std::abs(std::sin((u * 14 + warp) * Pi));
        const float plates = Fractal(u, v * 0.5f, 20, 4, 72, true, false);
        float height = Smooth(0.15f, 0.7f, ridge) * (0.6f + 0.6f * plates);
        c = Mix(Rgb(0x2E261F), Rgb(0x7C6D5A), Clamp01(height));
        c = Mix(c, Rgb(0x9A917F), 0.25f * Smooth(0.6f, 0.9f, plates)); // grey, weathered plates
        // Moss creeping up from the roots.
        const float moss = Smooth(0.55f, 0.95f, v + 0.3f * (Fractal(u, v, 8, 3, 73, true, false) - 0.5f));
        c = Mix(c, Mix(Look::DarkGreen, Look::MossGreen, plates), moss * 0.6f * Clamp01(height + 0.3f));
    });
    Look::Grade(img);
    Look::Grain(img, 0.03f, 74);
    return img;
}

Image PaintWoodRings() {
    constexpr int S = 256;
    Image img(S, S);
    img.ForEach([&](int x, int y, Colour& c) {
        const float u = Fx(x, S) - 0.5f, v = Fx(y, S) - 0.5f;
        const float angle = std::atan2(v, u);
        const float wobble = 0.012f * std::sin(angle * 3 + 1) + 0.015f * (Fractal(u + 0.5f, v + 0.5f, 4, 3, 81) - 0.5f);
        const float r = std::hypot(u, v) + wobble;
        // Growth rings: narrow dark latewood after broad pale earlywood, tighter towards the bark.
        const float rings = r * 38 + 6 * r * r;
        const float ring = rings - std::floor(rings);
        c = Mix(Rgb(0xC7AE85), Rgb(0x8D7251), Smooth(0.7f, 0.95f, ring));
        c = Mix(c, Rgb(0x9A8467), 0.4f * Smooth(0.1f, 0.45f, r)); // grey, weathered outer wood
        // Radial cracks: long thin wedges from the heart.
        for (int k = 0; k < 5; ++k) {
            const float a = HashUnit(static_cast<std::uint32_t>(k), 0, 82) * 2 * Pi;
            const float len = 0.2f + 0.25f * HashUnit(static_cast<std::uint32_t>(k), 1, 82);
            float da = std::remainder(angle - a - 0.15f * r, 2 * Pi);
            const float width = 0.004f + 0.02f * r * (1 - r / len);
            if (r < len && std::abs(da) * r < width) c = Scale(c, 0.35f);
        }
        // Bark round the edge.
        const float edge = std::hypot(u, v);
        if (edge > 0.455f) c = Mix(Rgb(0x4C3F33), Rgb(0x2F2822), Fractal(angle / (2 * Pi) + 0.5f, edge, 30, 2, 83, true, false));
        else if (edge > 0.44f) c = Scale(c, 0.7f);
    });
    Look::Grade(img);
    Look::Grain(img, 0.03f, 84);
    return img;
}

Image PaintHouseWall() {
    constexpr int S = 256;
    constexpr int Boards = 9;
    Image img(S, S);
    img.ForEach([&](int x, int y, Colour& c) {
        const float u = Fx(x, S), v = Fx(y, S);
        const float b = v * Boards;
        const int board = static_cast<int>(b);
        const float inBoard = b - static_cast<float>(board);
        const float grain = Fractal(u * 0.15f + static_cast<float>(board) * 0.31f, inBoard, 14, 4, 91);
        Colour wood = Mix(Rgb(0x7B6C59), Rgb(0xA3947D), grain);
        // Old paint, a faded grey-green, worn through where the weather hits the boards.
        const float paint = Smooth(0.38f, 0.5f, Fractal(u, v, 6, 5, 92, true, true));
        wood = Mix(wood, Rgb(0x98A08E), paint * 0.85f);
        // Each board overlaps the next: a shadow under its lower edge, light on its top.
        wood = Scale(wood, 0.8f + 0.25f * Smooth(0.0f, 0.6f, inBoard));
        if (inBoard > 0.93f) wood = Scale(wood, 0.55f);
        c = wood;
        // A few nail heads at the studs.
        for (float stud : {0.12f, 0.62f}) {
            const float d = std::hypot((u - stud) * S, (inBoard - 0.75f) * S / Boards);
            if (d < 1.6f) c = Rgb(0x4A4036);
        }
    });
    Look::Grade(img);
    Look::Grain(img, 0.03f, 93);
    return img;
}

Image PaintHouseRoof() {
    constexpr int S = 256;
    Image img(S, S);
    img.ForEach([&](int x, int y, Colour& c) {
        const float u = Fx(x, S), v = Fx(y, S);
        const float fibres = Grain(u, v, 64, 101);
        const float coarse = Grain(u, v, 12, 102);
        c = Mix(Rgb(0xCBBE9E), Rgb(0xEDE5D0), Smooth(0.25f, 0.8f, fibres * 0.6f + coarse * 0.4f));
        // A faint warm flush and fine dark specks near the ground (the bottom of the stem).
        c = Mix(c, Rgb(0xB39D78), 0.35f * Smooth(0.6f, 1.0f, v) * coarse);
        if (HashUnit(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), 103) > 0.985f - 0.03f * v)
            c = Scale(c, 0.8f);
    });
    Look::Grade(img, 0.7f);
    return img;
}
