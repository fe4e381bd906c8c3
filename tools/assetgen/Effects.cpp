/*
 * Builds wet-only reverb and echo tracks from a dry Track, and adjusts a Track's L and R channels
 * in place with a look-ahead peak limiter and a slow level rider over a frame range. Reverb gives
 * each channel its own bank of eight damped combs, summed and passed through four all-passes in
 * series; the right channel's delay lines are 23 frames longer, so the two sides share no lengths.
 * Echo, Limit and Level each walk the frames once in order and carry filter or gain state from one
 * frame to the next.
 */
#include "Effects.h"

#include <algorithm>
#include <cmath>
#include <deque>

namespace {

// A feedback delay line whose fed-back signal passes through a one-pole low-pass. With Damp 0 the
// delayed sample returns unchanged; values near 1 darken it more on each pass.
class Comb {
public:
    explicit Comb(std::size_t Length) : Buffer(Length) {}
    float Run(float X, float Feedback, float Damp) {
        const float out = Buffer[At];
        // Store is the low-pass state, and it persists between calls.
        Store = out * (1 - Damp) + Store * Damp;
        Buffer[At] = X + Store * Feedback;
        At = (At + 1) % Buffer.size();
        return out;
    }

private:
    std::vector<float> Buffer;
    std::size_t At = 0;
    float Store = 0;
};

// A delay stage with a fixed feedback of 0.5. It returns the delayed sample minus the input.
class AllPass {
public:
    explicit AllPass(std::size_t Length) : Buffer(Length) {}
    float Run(float X) {
        const float delayed = Buffer[At];
        const float out = delayed - X;
        Buffer[At] = X + delayed * 0.5f;
        At = (At + 1) % Buffer.size();
        return out;
    }

private:
    std::vector<float> Buffer;
    std::size_t At = 0;
};

// The input is scaled by 0.015 before it enters eight combs that sum into one signal. The
// all-passes then run in series on that sum.
void ReverbChannel(const std::vector<float>& In, std::vector<float>& Out, std::size_t Spread, float Room, float Damp) {
    const std::size_t combs[] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
    const std::size_t passes[] = {556, 441, 341, 225};
    std::vector<Comb> c;
    std::vector<AllPass> a;
    for (std::size_t n : combs) c.emplace_back(n + Spread);
    for (std::size_t n : passes) a.emplace_back(n + Spread);
    for (std::size_t i = 0; i < In.size(); ++i) {
        const float x = In[i] * 0.015f;
        float y = 0;
        for (Comb& comb : c) y += comb.Run(x, Room, Damp);
        for (AllPass& pass : a) y = pass.Run(y);
        Out[i] = y;
    }
}

} // namespace

Track Reverb(const Track& In, float RoomSize, float Damping) {
    Track out(In.Frames());
    // RoomSize 0..1 maps to comb feedback 0.7..0.98; for example, 0.5 gives 0.84.
    const float room = 0.7f + 0.28f * RoomSize;
    ReverbChannel(In.L, out.L, 0, room, Damping);
    ReverbChannel(In.R, out.R, 23, room, Damping);
    return out;
}

Track Echo(const Track& In, double DelaySeconds, float Feedback) {
    Track out(In.Frames());
    const std::size_t d = FrameAt(DelaySeconds);
    float lowL = 0, lowR = 0;
    // Frames before the first delay stay silent. The right output carries the left input one delay
    // late, plus its own output one delay earlier times Feedback, low-passed with coefficient
    // 0.35; the left output mirrors this.
    for (std::size_t i = d; i < In.Frames(); ++i) {
        // Ping-pong: what comes back on one side was sent from the other.
        const float fromL = In.L[i - d] + out.R[i - d] * Feedback;
        const float fromR = In.R[i - d] + out.L[i - d] * Feedback;
        lowL += 0.35f * (fromR - lowL);
        lowR += 0.35f * (fromL - lowR);
        out.L[i] = lowL;
        out.R[i] = lowR;
    }
    return out;
}

void Limit(Track& Io, float Ceiling) {
    const std::size_t n = Io.Frames();
    const std::size_t ahead = FrameAt(0.004);
    // The gain each frame needs on its own, then its minimum over the look-ahead window.
    std::vector<float> need(n);
    for (std::size_t i = 0; i < n; ++i) {
        const float peak = std::max(std::abs(Io.L[i]), std::abs(Io.R[i]));
        need[i] = peak > Ceiling ? Ceiling / peak : 1.0f;
    }
    std::vector<float> windowMin(n);
    std::deque<std::size_t> q; // indices with increasing need: a sliding-window minimum
    // The loop runs ahead extra steps so that every i in 0..n-1 gets the minimum need over
    // i..i+ahead, cut off at n. For example, need 1, 0.5, 1 with ahead 1 gives windowMin 0.5, 0.5,
    // 1.
    for (std::size_t j = 0; j < n + ahead; ++j) {
        if (j < n) {
            while (!q.empty() && need[q.back()] >= need[j]) q.pop_back();
            q.push_back(j);
        }
        if (j >= ahead) {
            const std::size_t i = j - ahead;
            while (q.front() < i) q.pop_front();
            windowMin[i] = need[q.front()];
        }
    }
    // Fall at once to what the window needs (the window looks ahead, so the fall starts early
    // enough when smoothed over it), recover over about 80 ms.
    const float recover = 1.0f - std::exp(-1.0f / (0.08f * SampleRate));
    const float attack = 1.0f - std::exp(-1.0f / (0.0015f * SampleRate));
    float gain = 1.0f;
    for (std::size_t i = 0; i < n; ++i) {
        const float target = windowMin[i];
        // The fast coefficient applies when the target is below the current gain, the slow one
        // when it is above.
        gain += (target < gain ? attack : recover) * (target - gain);
        const float g = std::min(gain, need[i]); // never above the ceiling, whatever the smoothing
        Io.L[i] *= g;
        Io.R[i] *= g;
    }
}

void Level(Track& Io, std::size_t From, std::size_t To, float Target) {
    const float attack = 1.0f - std::exp(-1.0f / (0.01f * SampleRate));
    const float release = 1.0f - std::exp(-1.0f / (0.25f * SampleRate));
    const float smooth = 1.0f - std::exp(-1.0f / (0.05f * SampleRate));
    // The envelope starts at Target, so the first frames get a gain near 1 rather than a jump. The
    // envelope follows peaks with a 10 ms attack and a 250 ms release; the gain is clamped to
    // 0.3..3 and smoothed over 50 ms.
    float envelope = Target, gain = 1.0f;
    const std::size_t ramp = FrameAt(0.05); // fade the riding in and out
    for (std::size_t i = From; i < std::min(To, Io.Frames()); ++i) {
        const float peak = std::max(std::abs(Io.L[i]), std::abs(Io.R[i]));
        envelope += (peak > envelope ? attack : release) * (peak - envelope);
        gain += smooth * (std::clamp(Target / std::max(envelope, 1e-4f), 0.3f, 3.0f) - gain);
        // edge rises from 0 to 1 over the first and last ramp frames of the range, so g is 1 at
        // From. Halfway into the ramp, a gain of 2 applies as 1.5.
        const float edge = std::min({1.0f, static_cast<float>(i - From) / static_cast<float>(ramp),
                                     static_cast<float>(To - i) / static_cast<float>(ramp)});
        const float g = 1.0f + (gain - 1.0f) * edge;
        Io.L[i] *= g;
        Io.R[i] *= g;
    }
}
