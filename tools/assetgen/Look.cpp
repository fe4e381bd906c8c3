/*
 * Grades and finishes Images in place: it fades colours towards a lifted, warm, desaturated tone,
 * adds per-pixel grain from a position hash, and paints colour into near-transparent texels from
 * their opaque neighbours. Faded is the per-colour rule that Grade applies to every pixel with
 * alpha above zero.
 */
#include "Look.h"

#include "Noise.h"

#include <algorithm>

namespace Look {

Colour Faded(Colour C, float Amount) {
    const float grey = 0.3f * C.R + 0.59f * C.G + 0.11f * C.B;
    // The grey uses luma weights 0.3, 0.59 and 0.11; at Amount 1 the colour moves 18% towards it.
    Colour d = Mix(C, Colour{grey, grey, grey, C.A}, 0.18f * Amount); // less saturated
    // Each channel is scaled by 1 - 0.1*Amount and lifted by 0.1*Amount times a warm tint, so
    // black at Amount 1 becomes (0.086, 0.085, 0.082).
    d = {d.R * (1 - 0.10f * Amount) + 0.10f * Amount * 0.86f, d.G * (1 - 0.10f * Amount) + 0.10f * Amount * 0.85f,
         d.B * (1 - 0.10f * Amount) + 0.10f * Amount * 0.82f, C.A}; // lifted blacks, a warm paper tint
    return d;
}

void Grade(Image& Picture, float Amount) {
    Picture.ForEach([&](int, int, Colour& c) {
        if (c.A > 0) c = Faded(c, Amount);
    });
}

void Grain(Image& Picture, float Strength, std::uint32_t Seed) {
    Picture.ForEach([&](int x, int y, Colour& c) {
        // The same offset goes to all three channels, so the grain changes brightness but not hue.
        const float n = (HashUnit(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), Seed) - 0.5f) * Strength;
        c.R = Clamp01(c.R + n);
        c.G = Clamp01(c.G + n);
        c.B = Clamp01(c.B + n);
    });
}

void BleedColour(Image& Picture) {
    const int w = Picture.Width(), h = Picture.Height();
    // Texels with alpha above 0.02 count as known colour.
    std::vector<char> known(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) known[static_cast<std::size_t>(y) * w + x] = Picture.At(x, y).A > 0.02f;
    // Grow the known colours outwards a ring at a time; a few rings cover what filtering reaches.
    for (int pass = 0; pass < 8; ++pass) {
        // Filling into next rather than known keeps each pass to a one-texel ring. After eight
        // passes, texels more than eight steps from a known texel keep their colour, and alpha is
        // never changed.
        std::vector<char> next = known;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                if (known[static_cast<std::size_t>(y) * w + x]) continue;
                float r = 0, g = 0, b = 0;
                int n = 0;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int u = x + dx, v = y + dy;
                        if (u < 0 || v < 0 || u >= w || v >= h || !known[static_cast<std::size_t>(v) * w + u]) continue;
                        const Colour& c = Picture.At(u, v);
                        r += c.R;
                        g += c.G;
                        b += c.B;
                        ++n;
                    }
                if (n == 0) continue;
                Colour& c = Picture.At(x, y);
                c = {r / static_cast<float>(n), g / static_cast<float>(n), b / static_cast<float>(n), c.A};
                next[static_cast<std::size_t>(y) * w + x] = 1;
            }
        known.swap(next);
    }
}

} // namespace Look
