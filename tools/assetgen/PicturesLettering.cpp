// The title, the credits and the event's emblem: lettering on paper close to the fog colour, so
// that the pictures melt into the misty scene around them.
//
// Each square picture is stretched to the screen (4:3 at the usual sizes), so its letters are
// drawn squeezed to 3/4 of their width. Only part of each picture is on screen: the title shows
// the middle 77 % of its width and rows 21–79 %; a credit shows 88 % of its width and rows
// 20–87 % from the top, tilted by 10°. Lettering stays well inside those windows.
#include "Lettering.h"
#include "Look.h"
#include "Noise.h"
#include "Pictures.h"

#include <cmath>

namespace {

constexpr float ScreenSquash = 0.75f; // a square picture shown at 4:3
constexpr float Pi = 3.14159265f;

const Font& Roman() {
    static const Font font("P052", "Roman");
    return font;
}
const Font& Italic() {
    static const Font font("P052", "Italic");
    return font;
}

Image Paper(int Width, int Height, std::uint32_t Seed) {
    Image img(Width, Height);
    img.ForEach([&](int x, int y, Colour& c) {
        const float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(Width);
        const float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(Height);
        const float mottle = Fractal(u, v, 5, 5, Seed);
        const float fibres = Fractal(u * 0.3f, v, 90, 2, Seed + 1);
        c = Mix(Look::Fog, Look::Paper, 0.5f + 0.6f * (mottle - 0.5f));
        c = Scale(c, 0.985f + 0.02f * fibres);
        // A faint grey mist drifting across, darker towards the edges like old film.
        const float edge = std::hypot(u - 0.5f, v - 0.5f);
        c = Scale(c, 1.0f - 0.06f * Smooth(0.35f, 0.75f, edge));
    });
    return img;
}

// The size at which Text comes out Width pixels wide.
float SizeForWidth(const Font& F, const std::string& Text, float Width, float XScale) {
    const Mask probe = F.Render(Text, 100, XScale);
    return 100.0f * Width / static_cast<float>(std::max(probe.Width, 1));
}

void Rule(Image& Img, float CX, float CY, float HalfWidth, Colour Ink) {
    Img.Paint(static_cast<int>(CX - HalfWidth - 2), static_cast<int>(CY - 3), static_cast<int>(CX + HalfWidth + 2),
              static_cast<int>(CY + 3), Ink, [&](float px, float py) {
                  const float fade = 1 - Smooth(0.6f, 1.0f, std::abs(px - CX) / HalfWidth);
                  return Coverage(std::abs(py - CY) - 0.4f, 1.0f) * fade;
              });
}

} // namespace

Image PaintTitle(int Width, int Height, float LetterXScale) {
    // With the screen squash, only the window of rows 21–79 % and the middle 77 % is visible;
    // the logo (no squash) shows everything.
    const bool square = LetterXScale < 1.0f;
    const float left = square ? 0.115f : 0.0f, right = square ? 0.885f : 1.0f;
    const float top = square ? 0.21f : 0.0f, bottom = square ? 0.79f : 1.0f;
    const float w = static_cast<float>(Width), h = static_cast<float>(Height);
    const float winW = (right - left) * w, winH = (bottom - top) * h;
    const float cx = w / 2;
    Image img = Paper(Width, Height, 231);

    // Far misty hills and a line of trees low in the window, barely darker than the paper.
    const float horizon = top * h + winH * 0.8f;
    img.ForEach([&](int x, int y, Colour& c) {
        const float u = (static_cast<float>(x) + 0.5f) / w, py = static_cast<float>(y) + 0.5f;
        const float hill = horizon - winH * (0.05f + 0.05f * std::sin(u * 7 + 1) + 0.03f * std::sin(u * 17));
        const float trees = hill - winH * 0.04f * Smooth(0.45f, 0.8f, Fractal(u, 0, 40, 3, 232));
        if (py > trees) c = Mix(c, Rgb(0xC9CBC2), 0.55f * Smooth(trees, trees + 3, py) * (1 - Smooth(horizon, bottom * h, py)));
    });

    const std::string name = "Quenmere";
    const float size = SizeForWidth(Roman(), name, winW * 0.8f, LetterXScale);
    const Mask title = Roman().Render(name, size, LetterXScale, size * 0.02f);
    const float titleY = top * h + winH * 0.4f;
    DrawMask(img, title, cx, titleY, Look::Ink);
    Rule(img, cx, titleY + static_cast<float>(title.Height) * 0.62f, winW * 0.3f, Rgb(0x6E6960));
    const Mask byline = Italic().Render("Norrgate, 2007", size * 0.3f, LetterXScale);
    DrawMask(img, byline, cx, titleY + static_cast<float>(title.Height) * 0.62f + static_cast<float>(byline.Height) * 1.2f,
             Rgb(0x5A554C));
    Look::Grade(img, 0.4f);
    Look::Grain(img, 0.02f, 233);
    return img;
}

Image PaintCredit(const std::string& Role) {
    constexpr int S = 512;
    Image img = Paper(S, S, 241);
    // The visible window's centre; the tilt of the plane needs room on every side.
    const float cx = S * 0.5f, cy = S * 0.52f;
    const float size = SizeForWidth(Italic(), "music", S * 0.44f, ScreenSquash); // one size for all three
    const Mask word = Italic().Render(Role, size, ScreenSquash);
    DrawMask(img, word, cx, cy - size * 0.12f, Look::Ink);
    Rule(img, cx, cy + size * 0.28f, S * 0.2f, Rgb(0x6E6960));
    const Mask name = Roman().Render("Norrgate", size * 0.34f, ScreenSquash, size * 0.02f);
    DrawMask(img, name, cx, cy + size * 0.5f, Rgb(0x5A554C));
    Look::Grade(img, 0.4f);
    Look::Grain(img, 0.02f, 242);
    return img;
}

Image PaintSigil() {
    constexpr int S = 512;
    Image img = Paper(S, S, 251);
    const float cx = S * 0.5f, cy = S * 0.44f, r = S * 0.13f;
    const Colour ink = Rgb(0x514B42);
    // A ring with a seven-pointed star drawn in one line: the event's seal.
    img.Paint(0, 0, S - 1, S - 1, ink, [&](float px, float py) {
        const float dx = (px - cx) / ScreenSquash, dy = py - cy;
        const float ring = std::abs(std::hypot(dx, dy) - r) - 2.2f;
        const float inner = std::abs(std::hypot(dx, dy) - r * 0.86f) - 0.8f;
        float star = 1e9f;
        for (int k = 0; k < 7; ++k) {
            const float a0 = -Pi / 2 + static_cast<float>(k) * 2 * Pi / 7 * 3;
            const float a1 = -Pi / 2 + static_cast<float>(k + 1) * 2 * Pi / 7 * 3;
            star = std::min(star, DistanceToSegment(dx, dy, std::cos(a0) * r * 0.8f, std::sin(a0) * r * 0.8f,
                                                    std::cos(a1) * r * 0.8f, std::sin(a1) * r * 0.8f) - 1.4f);
        }
        return Coverage(std::min({ring, inner, star}), 1.2f);
    });
    const float size = SizeForWidth(Roman(), "Sigil 07", S * 0.34f, ScreenSquash);
    const Mask text = Roman().Render("Sigil 07", size, ScreenSquash, size * 0.04f);
    DrawMask(img, text, cx, cy + r + size * 0.75f, ink);
    Look::Grade(img, 0.4f);
    Look::Grain(img, 0.02f, 252);
    return img;
}
