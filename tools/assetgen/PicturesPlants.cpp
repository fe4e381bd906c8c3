// The mushroom cap, the flower, its leaves, grass blades and the small plant.
#include "Look.h"
#include "Noise.h"
#include "Pictures.h"

#include <cmath>

namespace {

constexpr float Pi = 3.14159265f;

float Fx(int X, int Size) { return (static_cast<float>(X) + 0.5f) / static_cast<float>(Size); }

} // namespace

Image PaintMushroom() {
    // Caps are half spheres: u runs around, v from the top (0) to the rim (1). The picture also
    // covers the flower's round centre.
    constexpr int S = 256;
    Image img(S, S);
    img.ForEach([&](int x, int y, Colour& c) {
        const float u = Fx(x, S), v = Fx(y, S);
        const float mottle = Fractal(u, v, 6, 5, 111, true, false);
        c = Mix(Rgb(0x6E2F1F), Rgb(0xA4553A), Smooth(0.0f, 0.8f, v * 0.7f + mottle * 0.5f));
        // Pale warts, densest on the crown, fewer towards the rim.
        const CellHit wart = Cellular(u, v * 0.5f, 10, 112);
        const float keep = HashUnit(wart.Id, 0, 113) < 0.55f - 0.35f * v ? 1.0f : 0.0f;
        const float size = 0.22f + 0.12f * HashUnit(wart.Id, 1, 113);
        const float spot = keep * (1 - Smooth(size - 0.05f, size, wart.F1 * (1 + 0.4f * (mottle - 0.5f))));
        c = Mix(c, Mix(Rgb(0xE6DCC4), Rgb(0xC9B99A), mottle), spot);
        // Towards the rim: the cap thins, turns ochre, and the cream gills show in fine lines.
        const float rim = Smooth(0.82f, 0.92f, v);
        const float gills = 0.5f + 0.5f * std::cos(u * 2 * Pi * 90);
        const Colour gill = Mix(Rgb(0xE8DDC5), Rgb(0x9C8466), Smooth(0.6f, 1.0f, gills));
        c = Mix(c, Rgb(0xB4824F), 0.4f * Smooth(0.6f, 0.85f, v));
        c = Mix(c, gill, rim);
    });
    Look::Grade(img, 0.8f);
    Look::Grain(img, 0.025f, 114);
    return img;
}

Image PaintFlower() {
    // A cosmos flower from the front on opaque pure red, which the colour key removes. Edges are
    // hard so that no texel mixes the petals with the key; no petal texel comes near red.
    constexpr int S = 256;
    const Colour key = Rgb(0xFF0000);
    Image img(S, S, key);
    constexpr int Petals = 8;
    const float cx = S / 2.0f, cy = S / 2.0f;
    img.ForEach([&](int x, int y, Colour& c) {
        const float px = static_cast<float>(x) + 0.5f - cx, py = static_cast<float>(y) + 0.5f - cy;
        const float r = std::hypot(px, py) / (S / 2.0f);
        const float a = std::atan2(py, px);
        // Which petal: each has its own slight turn and length.
        const float sector = (a + Pi) / (2 * Pi) * Petals;
        const int k = static_cast<int>(sector) % Petals;
        const float petalAngle = (static_cast<float>(k) + 0.5f) * 2 * Pi / Petals - Pi + 0.08f * (HashUnit(static_cast<std::uint32_t>(k), 0, 121) - 0.5f);
        const float length = 0.86f + 0.1f * HashUnit(static_cast<std::uint32_t>(k), 1, 121);
        const float da = std::remainder(a - petalAngle, 2 * Pi);
        const float across = da * r;         // distance from the petal's axis, in picture radii
        const float along = r / length;       // 0 at the heart, 1 at the tip
        // Broad spoon shape, narrow at the heart, with three notches at the tip.
        const float halfWidth = 0.25f * std::sin(Pi * std::min(along, 1.0f) * 0.92f + 0.12f) * Smooth(0.0f, 0.35f, along);
        const float notch = 0.05f * std::pow(std::abs(std::sin(across / std::max(halfWidth, 0.01f) * Pi * 1.5f)), 0.5f);
        const bool inPetal = along < 1.0f - notch && std::abs(across) < halfWidth;
        if (r < 0.2f) {
            // The heart (mostly hidden by the round centre): deep ochre florets.
            const float floret = HashUnit(static_cast<std::uint32_t>(x / 3), static_cast<std::uint32_t>(y / 3), 122);
            c = Mix(Rgb(0xB88A2C), Rgb(0x7A5A1E), floret);
        } else if (inPetal) {
            const float vein = 0.5f + 0.5f * std::cos(across / std::max(halfWidth, 0.01f) * Pi * 4);
            Colour petal = Mix(Rgb(0xF3E9EE), Rgb(0xD9A9C2), Smooth(0.15f, 1.0f, along) * 0.6f + 0.25f * HashUnit(static_cast<std::uint32_t>(k), 2, 121));
            petal = Scale(petal, 0.92f + 0.08f * vein);
            petal = Scale(petal, 1.0f - 0.15f * Smooth(0.6f, 1.0f, std::abs(across) / halfWidth)); // edge shading
            c = Look::Faded(petal, 0.6f);
        }
    });
    return img;
}

Image PaintLeaf() {
    // One long leaf along v, tip at the top, transparent around it.
    constexpr int W = 128, H = 512;
    Image img(W, H);
    img.ForEach([&](int x, int y, Colour& c) {
        const float u = Fx(x, W) * 2 - 1, v = Fx(y, H);
        const float t = 1 - v;                                            // 0 at the base, 1 at the tip
        const float half = 0.92f * std::pow(std::sin(Pi * Clamp01(t * 0.97f + 0.03f)), 0.75f) * (1 - 0.25f * t);
        const float midrib = 0.015f * std::sin(t * Pi * 1.3f);           // a gentle curve
        const float d = std::abs(u - midrib) - half;
        const float alpha = Coverage(d * W / 2, 1.5f);
        if (alpha <= 0) return;
        const float rel = (u - midrib) / std::max(half, 0.01f);
        const float veins = 0.5f + 0.5f * std::cos((std::abs(rel) * 2.0f - t * 10.0f) * Pi * 2);
        Colour leaf = Mix(Rgb(0x4E6033), Rgb(0x7E9052), 0.5f + 0.5f * rel * 0.6f);
        leaf = Scale(leaf, 0.9f + 0.1f * veins);
        if (std::abs(rel) < 0.06f) leaf = Mix(leaf, Rgb(0xA9B27E), 0.7f); // pale midrib
        leaf = Mix(leaf, Rgb(0x9A8A55), 0.3f * Smooth(0.85f, 1.0f, t));   // a dry tip
        c = Look::Faded(leaf);
        c.A = alpha;
    });
    Look::BleedColour(img);
    return img;
}

Image PaintBladeOfGrass() {
    // A few blades running along v from the bottom, tapering to their tips.
    constexpr int W = 256, H = 512;
    Image img(W, H);
    Dice dice(131);
    for (int b = 0; b < 7; ++b) {
        const float baseX = dice.Range(0.25f, 0.75f) * W, lean = dice.Range(-0.35f, 0.35f) * W;
        const float top = dice.Range(0.0f, 0.25f) * H, width = dice.Range(10, 18);
        const Colour colour = Mix(Rgb(0x5A6B3A), Rgb(0x97A266), dice.Unit());
        img.Paint(0, 0, W - 1, H - 1, colour, [&](float px, float py) {
            const float t = Clamp01((H - py) / (H - top)); // 0 at the base, 1 at the tip
            if (py < top) return 0.0f;
            const float centre = baseX + lean * t * t;
            const float half = width / 2 * (1 - t * t * 0.95f);
            return Coverage(std::abs(px - centre) - half, 1.5f);
        });
        img.Paint(0, 0, W - 1, H - 1, Rgb(0xB9C08E, 0.35f), [&](float px, float py) { // the lit midline
            const float t = Clamp01((H - py) / (H - top));
            if (py < top) return 0.0f;
            return Coverage(std::abs(px - baseX - lean * t * t) - width * 0.08f * (1 - t), 1.0f);
        });
    }
    Look::Grade(img);
    Look::BleedColour(img);
    return img;
}

Image PaintPlant() {
    // Small rounded leaves on short stalks from the bottom centre, seen from above and aside.
    constexpr int S = 256;
    Image img(S, S);
    Dice dice(141);
    const float baseX = S / 2.0f, baseY = S - 6.0f;
    for (int k = 0; k < 9; ++k) {
        const float a = -Pi / 2 + (static_cast<float>(k) - 4.0f) / 4.0f * 1.25f + dice.Range(-0.1f, 0.1f);
        const float reach = dice.Range(0.45f, 0.8f) * S;
        const float r = dice.Range(0.13f, 0.19f) * S;
        const float lx = baseX + std::cos(a) * (reach - r), ly = baseY + std::sin(a) * (reach - r);
        const Colour stalk = Rgb(0x6C7A47);
        img.Paint(0, 0, S - 1, S - 1, stalk, [&](float px, float py) {
            return Coverage(DistanceToSegment(px, py, baseX, baseY, lx, ly) - 2.0f, 1.5f);
        });
        const Colour leafColour = Mix(Rgb(0x56683A), Rgb(0x869A5A), dice.Unit());
        img.Paint(0, 0, S - 1, S - 1, leafColour, [&](float px, float py) {
            // A rounded, slightly heart-shaped leaf with a scalloped edge.
            const float dx = px - lx, dy = py - ly;
            const float ang = std::atan2(dy, dx) - a;
            const float scallop = 1 + 0.06f * std::cos(ang * 7) - 0.12f * std::pow(std::max(0.0f, std::cos(ang + Pi)), 12.0f);
            return Coverage(std::hypot(dx, dy) - r * scallop, 2.0f);
        });
        img.Paint(0, 0, S - 1, S - 1, Rgb(0xB8C38C, 0.5f), [&](float px, float py) { // veins from the stalk
            const float dx = px - lx, dy = py - ly;
            if (std::hypot(dx, dy) > r * 0.85f) return 0.0f;
            const float ang = std::atan2(dy, dx);
            const float rel = std::remainder(ang - a, 2 * Pi / 5);
            return Coverage(std::abs(rel) * std::hypot(dx, dy) - 0.6f, 1.0f) * 0.8f;
        });
    }
    Look::Grade(img);
    Look::BleedColour(img);
    return img;
}
