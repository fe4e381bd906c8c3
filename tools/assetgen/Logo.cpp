// A night scene in the colours of the show: a sky fading from deep blue to dusk, a pale moon,
// two rows of hills and a mushroom silhouette against them.
#include "Logo.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int Width = 200;
constexpr int Height = 160;

struct Colour {
    float R, G, B;
};

Colour Mix(Colour a, Colour b, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return {a.R + (b.R - a.R) * t, a.G + (b.G - a.G) * t, a.B + (b.B - a.B) * t};
}

float Smooth(float edge0, float edge1, float x) {
    const float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

// Inside-ness (0..1, soft edge) of the mushroom: a cap (half ellipse) on a slightly bent stem.
float Mushroom(float x, float y, float cx, float baseY, float scale) {
    const float capY = baseY - 46 * scale;
    const float dx = (x - cx) / (34 * scale), dy = (y - capY) / (20 * scale);
    float cap = (y <= capY + 3 * scale) ? 1.0f - Smooth(0.92f, 1.0f, std::sqrt(dx * dx + dy * dy)) : 0.0f;
    const float stemCentre = cx + 3 * scale * std::sin((baseY - y) / (30 * scale));
    const float stemHalf = (6 + 2.5f * (y - capY) / (46 * scale)) * scale;
    float stem = (y > capY && y < baseY) ? 1.0f - Smooth(stemHalf - 1, stemHalf + 0.5f, std::fabs(x - stemCentre)) : 0;
    return std::max(cap, stem);
}

} // namespace

std::vector<std::uint8_t> PaintLogo() {
    std::vector<std::uint8_t> rgb(Width * Height * 3);
    const Colour zenith{0.02f, 0.04f, 0.12f}, horizon{0.42f, 0.30f, 0.40f}, moonLight{0.95f, 0.93f, 0.82f};
    const Colour farHill{0.10f, 0.12f, 0.20f}, nearHill{0.03f, 0.05f, 0.08f};
    for (int y = 0; y < Height; ++y) {
        for (int x = 0; x < Width; ++x) {
            const float fx = static_cast<float>(x) + 0.5f, fy = static_cast<float>(y) + 0.5f;
            Colour c = Mix(zenith, horizon, std::pow(fy / Height, 1.6f));
            const float moon = std::hypot(fx - 148, fy - 40);
            c = Mix(c, moonLight, 1.0f - Smooth(13, 14.5f, moon));
            c = Mix(c, moonLight, 0.25f * (1.0f - Smooth(14, 40, moon)));
            const float far = 112 + 9 * std::sin(fx * 0.035f + 1.2f) + 4 * std::sin(fx * 0.11f);
            c = Mix(c, farHill, Smooth(far - 0.8f, far + 0.8f, fy));
            const float near = 132 + 6 * std::sin(fx * 0.05f + 3.0f) + 2 * std::sin(fx * 0.21f + 0.5f);
            c = Mix(c, nearHill, Smooth(near - 0.8f, near + 0.8f, fy));
            c = Mix(c, nearHill, Mushroom(fx, fy, 58, 136, 1.0f));
            c = Mix(c, nearHill, Mushroom(fx, fy, 98, 134, 0.55f));
            std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * Width + x) * 3];
            p[0] = static_cast<std::uint8_t>(std::lround(std::clamp(c.R, 0.0f, 1.0f) * 255));
            p[1] = static_cast<std::uint8_t>(std::lround(std::clamp(c.G, 0.0f, 1.0f) * 255));
            p[2] = static_cast<std::uint8_t>(std::lround(std::clamp(c.B, 0.0f, 1.0f) * 255));
        }
    }
    return rgb;
}
