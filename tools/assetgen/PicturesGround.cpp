// Ground, stone and the corridor wall.
#include "Look.h"
#include "Noise.h"
#include "Pictures.h"

#include <cmath>

namespace {

constexpr float Pi = 3.14159265f;

// Maps a texel index to its centre as a fraction of the size, so X=0 of 512 gives 0.00098 and
// X=511 gives 0.99902, symmetric about 0.5.
float Fx(int X, int Size) { return (static_cast<float>(X) + 0.5f) / static_cast<float>(Size); }

// A short straight stroke (a needle, a grass blade) painted with soft ends.
void Stroke(Image& Img, float X, float Y, float Length, float Angle, float Width, Colour C) {
    const float bx = X + std::cos(Angle) * Length, by = Y + std::sin(Angle) * Length;
    // The box is padded by the width plus two texels on each side so that the soft edge is not
    // clipped; the truncating casts can only shrink it by under a texel.
    const int x0 = static_cast<int>(std::min(X, bx) - Width - 2), x1 = static_cast<int>(std::max(X, bx) + Width + 2);
    const int y0 = static_cast<int>(std::min(Y, by) - Width - 2), y1 = static_cast<int>(std::max(Y, by) + Width + 2);
    Img.Paint(x0, y0, x1, y1, C, [&](float px, float py) {
        return Coverage(DistanceToSegment(px, py, X, Y, bx, by) - Width / 2, 1.0f);
    });
}

} // namespace

Image PaintGround1() {
    constexpr int S = 512;
    Image img(S, S);
    img.ForEach([&](int x, int y, Colour& c) {
        const float u = Fx(x, S), v = Fx(y, S);
        const float soil = Fractal(u, v, 8, 6, 11, true, true);
        // The moss mask comes from its own seed, 12, so moss patches do not follow the soil
        // pattern; noise below 0.42 gives bare ground and above 0.58 full moss.
        const float mossMask = Smooth(0.42f, 0.58f, Fractal(u, v, 4, 5, 12, true, true));
        const float fine = Fractal(u, v, 64, 3, 13, true, true);
        Colour ground = Mix(Look::Soil, Look::DarkBrown, Smooth(0.3f, 0.8f, soil));
        ground = Mix(ground, Look::Ochre, 0.25f * Smooth(0.55f, 0.9f, fine));
        // Moss: a velvety green, lighter at the tips of its little cushions.
        const CellHit cushion = Cellular(u, v, 48, 14);
        // The edges run high to low, so the ramp falls as F1 grows: the lighter moss green sits
        // nearest each cell's point, the dark green at the cell borders.
        Colour moss = Mix(Look::DarkGreen, Look::MossGreen, Smooth(0.9f, 0.1f, cushion.F1));
        moss = Mix(moss, Rgb(0x9AA06A), 0.35f * fine);
        c = Mix(ground, moss, mossMask);
    });
    // One seeded sequence feeds both loops in order, so changing the needle count or the draws per
    // needle moves every pebble too.
    Dice dice(15);
    for (int i = 0; i < 1400; ++i) { // fallen needles, ochre and brown
        const float x = dice.Range(0, S), y = dice.Range(0, S);
        const Colour n = Mix(Rgb(0xA48556), Rgb(0x6D5437), dice.Unit());
        Stroke(img, x, y, dice.Range(7, 16), dice.Range(0, 2 * Pi), dice.Range(0.9f, 1.5f), Colour{n.R, n.G, n.B, 0.85f});
    }
    for (int i = 0; i < 60; ++i) { // small pebbles
        const float x = dice.Range(0, S), y = dice.Range(0, S), r = dice.Range(1.5f, 4.5f);
        const Colour p = Mix(Rgb(0x9A968C), Rgb(0x77726A), dice.Unit());
        img.Paint(static_cast<int>(x - r - 2), static_cast<int>(y - r - 2), static_cast<int>(x + r + 2),
                  static_cast<int>(y + r + 2), p,
                  [&](float px, float py) { return Coverage(DistanceToEllipse(px, py, x, y, r, r * 0.8f), 1.2f); });
    }
    Look::Grade(img);
    Look::Grain(img, 0.03f, 16);
    return img;
}

Image PaintGround2() {
    constexpr int S = 512;
    Image img(S, S);
    img.ForEach([&](int x, int y, Colour& c) {
        const float u = Fx(x, S), v = Fx(y, S);
        const float base = Fractal(u, v, 6, 6, 21, true, true);
        c = Mix(Rgb(0x55603F), Rgb(0x7F8B58), Smooth(0.3f, 0.75f, base));
        c = Mix(c, Look::Soil, 0.3f * Smooth(0.6f, 0.8f, Fractal(u, v, 3, 4, 22, true, true)));
    });
    Dice dice(23);
    // An angle of −π/2 points up the picture, since y grows downward; ±0.7 lets a blade lean up to
    // about 40° either side.
    for (int i = 0; i < 5200; ++i) { // grass blades, mostly leaning one way
        const float x = dice.Range(0, S), y = dice.Range(0, S);
        const Colour g = Mix(Rgb(0x5D6A3F), Rgb(0xA3AC73), dice.Unit());
        Stroke(img, x, y, dice.Range(6, 14), -Pi / 2 + dice.Range(-0.7f, 0.7f), dice.Range(0.8f, 1.6f), Colour{g.R, g.G, g.B, 0.9f});
    }
    for (int i = 0; i < 170; ++i) { // clover: three round leaflets with a pale chevron
        const float x = dice.Range(0, S), y = dice.Range(0, S), r = dice.Range(3.5f, 6.0f), turn = dice.Range(0, 2 * Pi);
        const Colour leaf = Mix(Rgb(0x5F7444), Rgb(0x80935A), dice.Unit());
        // Three leaflets at 120° steps, each centred 0.9 r from the clover's centre, so they
        // overlap there.
        for (int k = 0; k < 3; ++k) {
            const float a = turn + static_cast<float>(k) * 2 * Pi / 3;
            const float cx = x + std::cos(a) * r * 0.9f, cy = y + std::sin(a) * r * 0.9f;
            img.Paint(static_cast<int>(cx - r - 2), static_cast<int>(cy - r - 2), static_cast<int>(cx + r + 2),
                      static_cast<int>(cy + r + 2), leaf, [&](float px, float py) {
                          const float d = DistanceToEllipse(px, py, cx, cy, r, r * 0.85f, a);
                          return Coverage(d, 1.2f);
                      });
            img.Paint(static_cast<int>(cx - r), static_cast<int>(cy - r), static_cast<int>(cx + r),
                      static_cast<int>(cy + r), Rgb(0xB7BE95, 0.5f), [&](float px, float py) {
                          const float d = DistanceToEllipse(px, py, cx, cy, r * 0.45f, r * 0.2f, a + Pi / 2);
                          // Taking the absolute distance keeps only a band about 0.4 texels either
                          // side of the small ellipse's outline, giving a pale line rather than a
                          // filled spot.
                          return Coverage(std::abs(d) - 0.4f, 1.0f);
                      });
        }
        // This draw happens for every clover, but the two offsets are drawn only when it passes,
        // so about 14 of the 170 clovers get a head and the later draws depend on which.
        if (dice.Unit() < 0.08f) { // now and then a small white clover head
            const float fx = x + dice.Range(-8, 8), fy = y + dice.Range(-8, 8);
            img.Paint(static_cast<int>(fx - 6), static_cast<int>(fy - 6), static_cast<int>(fx + 6), static_cast<int>(fy + 6),
                      Rgb(0xE6E2D6), [&](float px, float py) {
                          // Truncating the texel position gives each texel its own random shade,
                          // so the head's coverage is speckled between 0.6 and 1.0.
                          const float n = HashUnit(static_cast<std::uint32_t>(px), static_cast<std::uint32_t>(py), 24);
                          return Coverage(std::hypot(px - fx, py - fy) - 4.0f, 1.0f) * (0.6f + 0.4f * n);
                      });
        }
    }
    Look::Grade(img);
    Look::Grain(img, 0.03f, 25);
    return img;
}

Image PaintGround3() {
    constexpr int S = 512;
    Image img(S, S);
    img.ForEach([&](int x, int y, Colour& c) {
        const float u = Fx(x, S), v = Fx(y, S);
        // Large fields of lighter and darker grass, with dry ochre patches.
        const float field = Fractal(u, v, 3, 5, 31, true, true);
        const float dry = Smooth(0.58f, 0.72f, Fractal(u, v, 4, 5, 32, true, true));
        const float detail = Fractal(u, v, 48, 3, 33, true, true);
        c = Mix(Rgb(0x5E6A43), Rgb(0x8C9662), Smooth(0.25f, 0.75f, field));
        c = Mix(c, Rgb(0xB2A06A), dry * 0.75f);
        c = Scale(c, 0.9f + 0.2f * detail);
        // A worn path winding across the meadow, and a fainter one meeting it.
        const float pathX = 0.5f + 0.16f * std::sin(v * 2 * Pi * 1.0f + 0.6f) + 0.05f * std::sin(v * 2 * Pi * 3.0f);
        const float wobble = 0.004f * (Fractal(u, v, 32, 2, 34) - 0.5f);
        // The path is solid within 0.010 of its centre, about 5 texels at 512, and fades out by
        // 0.022, about 11 texels.
        const float path = 1 - Smooth(0.010f, 0.022f, std::abs(u - pathX + wobble));
        const float pathY = 0.68f + 0.08f * std::sin(u * 2 * Pi * 1.5f);
        // The side path exists only left of the main path, so it runs in from the left edge and
        // ends where it meets it.
        const float side = (u < pathX ? 1.0f : 0.0f) * (1 - Smooth(0.006f, 0.014f, std::abs(v - pathY + wobble)));
        // Taking the maximum lets the main path win where the two cross; the side path never
        // passes 0.8.
        c = Mix(c, Mix(Rgb(0xA18F6C), Rgb(0x8A7A5C), detail), std::max(path, side * 0.8f));
        // Darker rough along hedgerows.
        c = Scale(c, 1.0f - 0.15f * Smooth(0.75f, 0.9f, Fractal(u, v, 10, 3, 35, true, true)));
    });
    Look::Grade(img);
    Look::Grain(img, 0.025f, 36);
    return img;
}

Image PaintStone() {
    constexpr int S = 256;
    Image img(S, S);
    img.ForEach([&](int x, int y, Colour& c) {
        const float u = Fx(x, S), v = Fx(y, S);
        const float body = Fractal(u, v, 4, 6, 41, true, true);
        const float speck = HashUnit(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), 42);
        c = Mix(Rgb(0x6F6D68), Rgb(0xA9A69E), Smooth(0.25f, 0.8f, body));
        // About 7 % of texels become dark specks and 4 % pale ones; both tests use the same hash,
        // so a texel cannot be both.
        if (speck > 0.93f) c = Scale(c, 0.75f);
        if (speck < 0.04f) c = Mix(c, Rgb(0xD8D4CA), 0.6f);
        const CellHit cracks = Cellular(u, v, 5, 43);
        // F2 − F1 is near zero where a texel is almost equally far from two cell points, so cracks
        // darken by up to 35 % along cell borders and vanish 0.05 away.
        c = Scale(c, 1.0f - 0.35f * (1 - Smooth(0.0f, 0.05f, cracks.F2 - cracks.F1)));
        const float lichen = Smooth(0.66f, 0.72f, Fractal(u, v, 8, 4, 44, true, true));
        c = Mix(c, Rgb(0xB9B98A), lichen * 0.7f);
    });
    Look::Grade(img);
    return img;
}

Image PaintWall() {
    // On screen each wall is 55 x 7 units with this square picture stretched once: eight panels
    // here become eight bays of about 7 x 7 units, so everything is drawn 1/8 as wide as it shows.
    constexpr int S = 512;
    constexpr int Bays = 8;
    Image img(S, S);
    img.ForEach([&](int x, int y, Colour& c) {
        const float u = Fx(x, S), v = Fx(y, S);
        const float bay = u * Bays;
        const float inBay = bay - std::floor(bay);
        // Multiplying u by 8 makes the noise eight times finer across, so after the 8:1 stretch
        // its features come out round.
        const float plaster = Fractal(u * 8, v, 6, 5, 51, true, false);
        const float stain = Smooth(0.5f, 0.9f, Fractal(u * 8, v * 0.6f, 2, 4, 52)) * Smooth(0.3f, 1.0f, v);
        c = Mix(Rgb(0xD6D0C2), Rgb(0xB9B2A2), plaster);
        c = Mix(c, Rgb(0x9A907A), stain * 0.55f);
        // Pillars: a stone band between the bays (1/8 of its on-screen width), with a lit face.
        const float pillar = std::min(inBay, 1 - inBay) * 8; // in on-screen-equivalent bay fractions
        // For 512 texels and 8 bays a bay is 64 texels wide; pillar < 0.14 means within 0.0175 of
        // a bay, about 1.1 texels, of a boundary, so each pillar is about 2 texels wide.
        if (pillar < 0.14f) {
            // Twelve courses of stone; offsetting the noise by 0.37 per course gives each course
            // its own pattern.
            const float block = std::floor(v * 12);
            const float stone = Fractal(u * 8 + block * 0.37f, v, 12, 3, 53);
            c = Mix(Rgb(0xA29C8E), Rgb(0x7F796D), stone);
            // Rows within 0.04 of a course boundary are darkened to draw the mortar joints.
            if (std::abs(v * 12 - block) < 0.04f || std::abs(v * 12 - block - 1) < 0.04f) c = Scale(c, 0.75f);
            // The side just after a boundary, inBay < 0.5, is lit, and the side just before the
            // next one is shaded.
            c = Scale(c, inBay < 0.5f ? 1.06f : 0.86f); // one face lit, one in shade
        } else if (pillar < 0.17f) {
            c = Scale(c, 0.72f); // the shadow where the panel meets the pillar
        }
        // A recessed panel in each bay, and a darker plinth and cornice.
        const float panelX = std::min(inBay, 1 - inBay) * 8;
        // The panel starts 0.35, about 2.8 texels, from each pillar's centre line and spans rows
        // 22 % to 80 %.
        const bool inPanel = panelX > 0.35f && v > 0.22f && v < 0.8f;
        if (inPanel) c = Scale(c, 0.95f);
        // This thin band just outside the panel draws its darker frame on the left and right.
        if (panelX > 0.33f && panelX < 0.36f && v > 0.21f && v < 0.81f) c = Scale(c, 0.85f);
        if ((v > 0.215f && v < 0.225f) || (v > 0.795f && v < 0.805f)) c = Scale(c, panelX > 0.33f ? 0.85f : 1.0f);
        // Large v is the foot of the picture, where the stains grow heaviest; 0.004 bands at 0.06
        // and 0.9 are about 4 rows tall.
        if (v > 0.9f) c = Mix(c, Rgb(0x8E887B), 0.8f);
        if (v < 0.06f) c = Mix(c, Rgb(0xA8A294), 0.8f);
        if (std::abs(v - 0.06f) < 0.004f || std::abs(v - 0.9f) < 0.004f) c = Scale(c, 0.75f);
    });
    Look::Grade(img);
    Look::Grain(img, 0.02f, 54);
    return img;
}
