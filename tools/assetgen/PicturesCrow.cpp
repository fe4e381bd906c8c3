// The crow on the wire, 26 frames. The picture covers a plane of 1.2 x 2.25 units whose lower
// edge is 2.58 above the ground; the wire crosses it 46 % of the way up, where the feet grip.
// At 256 x 512 texels a texel shows 1.067 times wider than tall, so the bird is drawn at 15/16
// of its natural width. Texels are either the white colour key or the bird: no mixed edges.
#include "Noise.h"
#include "Pictures.h"

#include <cmath>
#include <vector>

namespace {

constexpr int W = 256, H = 512;
constexpr float PlaneWidth = 1.2f, PlaneHeight = 2.25f;
constexpr float WireY = 0.46f * PlaneHeight;
constexpr float WidthScale = 15.0f / 16.0f;
constexpr float BirdSize = 1.45f; // the shapes below are drawn for a bird of about 0.4 units
constexpr float Pi = 3.14159265f;

using Polygon = std::vector<std::pair<float, float>>;

// One frame's pose of the bird.
struct Pose {
    float X = 0, Y = 0;      // the feet, relative to where they grip the wire
    float Tilt = 0;          // the body's forward lean, radians
    float Crouch = 0;        // 0 standing .. 1 low on bent legs
    float Head = 0;          // head turn: 0 looking right (ahead), Pi/2 at the viewer, Pi looking back
    float WingNear = -1;     // wing angle from the shoulder, radians; below −0.5: folded
    float WingFar = -1;
    bool Legs = true;        // false in flight: the legs are tucked in
    bool Visible = true;
};

// The 26 frames: still; turn the head; crouch; spread the wings; take off up and out.
Pose FramePose(int Frame) {
    Pose p;
    if (Frame == 26) {
        p.Visible = false;
        return p;
    }
    const float turns[] = {0, 0.7f, 1.5f, 2.7f, 2.9f, 1.2f};
    if (Frame >= 2 && Frame <= 6) p.Head = turns[Frame - 1];
    if (Frame >= 7 && Frame <= 15) {
        p.Crouch = std::min(1.0f, static_cast<float>(Frame - 6) / 3.0f);
        p.Tilt = -0.22f * p.Crouch; // leaning forward, ready to jump
    }
    if (Frame >= 11 && Frame <= 15) {
        // Folded along the back, then lifted high over it.
        const float lift = static_cast<float>(Frame - 10) / 5.0f;
        p.WingNear = 3.0f - 1.2f * lift;
        p.WingFar = p.WingNear + 0.3f;
    }
    if (Frame >= 16) {
        const float t = static_cast<float>(Frame - 15); // 1 .. 10
        p.Legs = t < 2;
        p.Crouch = 0;
        p.Tilt = 0.25f;
        p.X = 0.003f * t * t;
        p.Y = 0.03f * t + 0.007f * t * t;
        // Wing beats: down, level, up, level.
        const float beat[] = {4.3f, 3.2f, 1.7f, 2.8f};
        p.WingNear = beat[(Frame - 16) % 4];
        p.WingFar = p.WingNear + ((Frame - 16) % 4 == 0 ? -0.3f : 0.3f);
    }
    return p;
}

struct Bird {
    Pose P;
    // Is the bird-local point (x right, y up, origin at the feet) inside the bird?
    float Body(float X, float Y) const {
        const float lower = 0.05f * P.Crouch;
        const float c = std::cos(P.Tilt), s = std::sin(P.Tilt);
        // Body, throat and tail turn about the hips when the bird leans forward.
        const float hx = 0.0f, hy = 0.1f - lower;
        const float rx = (X - hx) * c + (Y - hy) * s + hx, ry = -(X - hx) * s + (Y - hy) * c + hy + lower;
        float d = DistanceToEllipse(rx, ry, 0.0f, 0.175f, 0.175f, 0.095f, 0.5f);
        d = std::min(d, DistanceToEllipse(rx, ry, 0.1f, 0.25f, 0.07f, 0.085f, -0.3f));
        const Polygon tail{{-0.08f, 0.15f}, {-0.31f, 0.0f}, {-0.28f, -0.04f}, {-0.05f, 0.09f}};
        if (InsidePolygon(rx, ry, tail)) d = std::min(d, -0.001f);
        // Head and beak.
        const float headX = 0.13f, headY = 0.325f;
        d = std::min(d, std::hypot(rx - headX, ry - headY) - 0.068f);
        const float dir = std::cos(P.Head), side = std::sin(P.Head);
        const float baseX = headX + 0.045f * dir, tipX = headX + 0.18f * dir + 0.01f * side;
        const float tipY = headY - 0.02f - 0.035f * side;
        const Polygon beak{{baseX, headY + 0.026f}, {tipX, tipY}, {baseX, headY - 0.03f}};
        if (InsidePolygon(rx, ry, beak)) d = std::min(d, -0.001f);
        // Legs and toes, straight down to the wire, shorter when crouching.
        if (P.Legs) {
            for (float lx : {-0.01f, 0.035f}) d = std::min(d, DistanceToSegment(X, Y, lx, 0.1f - lower, lx, 0.0f) - 0.011f);
            d = std::min(d, DistanceToSegment(X, Y, -0.05f, 0.005f, 0.085f, 0.005f) - 0.012f);
        }
        return d;
    }
    // A wing seen from the side: a long rounded blade with separate fingers at its tip.
    static float Wing(float X, float Y, float ShoulderX, float ShoulderY, float Angle, float Length) {
        const float c = std::cos(Angle), s = std::sin(Angle);
        const float u = (X - ShoulderX) * c + (Y - ShoulderY) * s; // along the wing
        const float v = -(X - ShoulderX) * s + (Y - ShoulderY) * c;
        if (u < -0.05f) return 1.0f;
        const float t = u / Length;
        const float chord = 0.11f * std::sin(Pi * Clamp01(t * 0.85f + 0.15f)) + 0.02f;
        float d = std::max(std::abs(v + 0.02f) - chord, u - Length * 0.8f);
        for (int f = 0; f < 5; ++f) { // the primaries, fanned
            const float fa = (static_cast<float>(f) - 2.0f) * 0.11f;
            const float fx = Length * 0.7f, fy = -0.02f;
            const float ex = fx + std::cos(fa) * Length * 0.32f, ey = fy + std::sin(fa) * Length * 0.32f;
            d = std::min(d, DistanceToSegment(u, v, fx, fy, ex, ey) - 0.018f);
        }
        return d;
    }
    bool Inside(float X, float Y) const {
        if (!P.Visible) return false;
        const float lx = X - P.X, ly = Y - P.Y;
        if (Body(lx, ly) <= 0) return true;
        const float sx = 0.02f, sy = 0.23f - 0.05f * P.Crouch;
        if (P.WingNear < -0.5f) { // folded along the back
            return DistanceToEllipse(lx, ly, -0.02f, 0.19f - 0.05f * P.Crouch, 0.19f, 0.075f, 0.5f + P.Tilt) <= 0;
        }
        return Wing(lx, ly, sx, sy, P.WingFar, 0.48f) <= 0 || Wing(lx, ly, sx, sy, P.WingNear, 0.52f) <= 0;
    }
};

} // namespace

Image PaintCrow(int Frame) {
    const Colour white = Rgb(0xFFFFFF);
    Image img(W, H, white);
    const Bird bird{FramePose(Frame)};
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            // Texel centre in plane units, then into the bird's frame (unsqueezed).
            const float px = ((static_cast<float>(x) + 0.5f) / W - 0.5f) * PlaneWidth;
            const float py = PlaneHeight - (static_cast<float>(y) + 0.5f) / H * PlaneHeight;
            const float bx = (px + 0.06f) / WidthScale / BirdSize, by = (py - WireY) / BirdSize;
            if (!bird.Inside(bx, by)) continue;
            // Blue-black plumage with a little sheen; never near white.
            const float sheen = Fractal(bx * 2 + 0.5f, by * 2, 10, 3, 181);
            img.At(x, y) = Mix(Rgb(0x121318), Rgb(0x2C3039), Smooth(0.55f, 0.8f, sheen));
        }
    return img;
}
