// Film dust: specks, hairs and blobs (1 to 4) and the long scratch (5), dark on white, which the
// colour key removes. Edges are hard so that no pale fringe survives the key.
#include "Noise.h"
#include "Pictures.h"

#include <cmath>

namespace {

constexpr float Pi = 3.14159265f;

// A curling hair: a thin line along a wandering path.
void Hair(Image& Img, float X, float Y, float Heading, int Steps, float Curl, float Width, std::uint32_t Seed, Colour Ink) {
    for (int i = 0; i < Steps; ++i) {
        const float turn = Curl * (ValueNoise(static_cast<float>(i) * 0.08f, 0, Seed) - 0.5f);
        const float nx = X + std::cos(Heading), ny = Y + std::sin(Heading);
        const float w = Width * (0.7f + 0.3f * std::sin(static_cast<float>(i) * 0.05f));
        Img.Paint(static_cast<int>(X - 3), static_cast<int>(Y - 3), static_cast<int>(X + 3), static_cast<int>(Y + 3), Ink,
                  [&](float px, float py) { return Coverage(DistanceToSegment(px, py, X, Y, nx, ny) - w / 2, 0.0f); });
        X = nx;
        Y = ny;
        Heading += turn;
    }
}

// An irregular blob: a wobbling circle.
void Blob(Image& Img, float X, float Y, float R, std::uint32_t Seed, Colour Ink) {
    Img.Paint(static_cast<int>(X - 2 * R), static_cast<int>(Y - 2 * R), static_cast<int>(X + 2 * R),
              static_cast<int>(Y + 2 * R), Ink, [&](float px, float py) {
                  const float a = std::atan2(py - Y, px - X);
                  const float edge = R * (0.75f + 0.5f * ValueNoise(a * 1.3f + 5, 0, Seed, 8, 0));
                  return Coverage(std::hypot(px - X, py - Y) - edge, 0.0f);
              });
}

} // namespace

Image PaintDust(int Kind) {
    const Colour ink = Rgb(0x1E1C1A), grey = Rgb(0x3A3733);
    switch (Kind) {
    case 1: { // a long curling hair
        Image img(128, 128, Rgb(0xFFFFFF));
        Hair(img, 20, 100, -0.9f, 150, 0.9f, 1.6f, 191, ink);
        return img;
    }
    case 2: { // a blob with crumbs around it
        Image img(64, 64, Rgb(0xFFFFFF));
        Blob(img, 30, 32, 9, 192, ink);
        Dice dice(193);
        for (int i = 0; i < 7; ++i) Blob(img, dice.Range(10, 54), dice.Range(10, 54), dice.Range(1.0f, 2.5f), 194 + i, grey);
        return img;
    }
    case 3: { // a short fibre, bent, with a knot
        Image img(128, 128, Rgb(0xFFFFFF));
        Hair(img, 30, 40, 0.5f, 90, 1.6f, 2.4f, 201, grey);
        Blob(img, 74, 76, 4, 202, ink);
        return img;
    }
    default: { // a scatter of specks
        Image img(64, 64, Rgb(0xFFFFFF));
        Dice dice(211);
        for (int i = 0; i < 14; ++i) {
            const float a = dice.Range(0, 2 * Pi), r = dice.Range(0, 22);
            Blob(img, 32 + std::cos(a) * r, 32 + std::sin(a) * r, dice.Range(0.8f, 3.2f), 212 + i, i % 3 ? grey : ink);
        }
        return img;
    }
    }
}

Image PaintScratch() {
    // 8 x 1024: the sprite is scaled by screen width / 800, so 1024 rows cover the height of any
    // screen up to 4:5. A thin faint line that fades and breaks along its length.
    constexpr int W = 8, H = 1024;
    Image img(W, H, Rgb(0xFFFFFF));
    for (int y = 0; y < H; ++y) {
        const float strength = ValueNoise(static_cast<float>(y) / 40.0f, 0, 221);
        if (strength < 0.25f) continue; // a break in the scratch
        const float drift = 0.8f * (ValueNoise(static_cast<float>(y) / 200.0f, 0, 222) - 0.5f);
        const int x = 3 + static_cast<int>(std::lround(drift));
        const float v = 0.78f - 0.25f * strength;
        img.At(x, y) = Colour{v, v, v, 1};
        if (strength > 0.8f) img.At(x + 1, y) = Colour{v + 0.1f, v + 0.1f, v + 0.1f, 1};
    }
    return img;
}
