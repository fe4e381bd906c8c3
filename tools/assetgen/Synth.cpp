/*
 * Renders each voice sample by sample into a Track, starting at FrameAt(Start) and adding through
 * Track::Add, which drops frames past the track's end. Voices sum rather than overwrite, so
 * overlapping notes mix, and Track::Mix sums whole tracks over their shared length. Sounds are
 * built from a polyBLEP saw, sines and seeded Noise, shaped by OnePole and StateVariable filters
 * and an envelope. Every noisy voice builds its own Noise from the caller's seed, so the same call
 * always gives the same samples.
 */
#include "Synth.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double TwoPi = 6.283185307179586;

// White noise from a seeded integer generator, -1..1.
class Noise {
public:
    // The affine scramble keeps consecutive seeds such as 500 and 501 from starting on adjacent
    // states.
    explicit Noise(std::uint32_t Seed) : State(Seed * 747796405u + 2891336453u) {}
    float Next() {
        // Linear congruential step; unsigned arithmetic wraps modulo 2^32 by definition.
        State = State * 1664525u + 1013904223u;
        std::uint32_t x = State;
        x ^= x >> 15;
        x *= 0x2c1b3c6du;
        x ^= x >> 12;
        // The top 24 bits give 0..16777215; dividing by 8388608 and subtracting 1 maps 0 to -1 and
        // 8388608 to 0, so output lies in -1 to just under 1.
        return static_cast<float>(x >> 8) / 8388608.0f - 1.0f;
    }

private:
    std::uint32_t State;
};

// One-pole low-pass and a state-variable filter for band and high passes.
struct OnePole {
    float Z = 0;
    // Moves Z a fraction Coefficient of the way toward X each sample; 1 passes the input through
    // and 0 holds the last value.
    float Run(float X, float Coefficient) { return Z += Coefficient * (X - Z); }
};
// For 1000 Hz: 2π·1000/44100 ≈ 0.1425 and exp(-0.1425) ≈ 0.867, giving a coefficient of about
// 0.133.
float OnePoleCoefficient(float Hz) { return 1.0f - std::exp(static_cast<float>(-TwoPi) * Hz / SampleRate); }

// A state-variable filter in trapezoidal form: stable at any cutoff and resonance, which the
// bright hats and cymbals need.
struct StateVariable {
    // Low and Band are outputs left for callers after Run; Ic1 and Ic2 are the two integrator
    // states carried between samples.
    float Low = 0, Band = 0;
    float Ic1 = 0, Ic2 = 0;
    // Returns the high-pass output; Low and Band hold the other two.
    float LastHz = -1, G = 0;
    float Run(float X, float Hz, float Q) {
        if (Hz != LastHz) { // most voices keep one cutoff: compute its tangent once
            // Capping at 18 kHz keeps the tan argument at most π·18000/44100 ≈ 1.28, below π/2
            // where tan blows up.
            G = std::tan(3.14159265f * std::min(Hz, 18000.0f) / SampleRate);
            LastHz = Hz;
        }
        const float g = G;
        // k is the damping: Q 2.5 gives k 0.4, a narrower, more resonant band than Q 0.7.
        const float k = 1.0f / Q;
        const float a1 = 1.0f / (1.0f + g * (g + k)), a2 = g * a1, a3 = g * a2;
        const float v3 = X - Ic2;
        Band = a1 * Ic1 + a2 * v3;
        Low = Ic2 + a2 * Ic1 + a3 * v3;
        Ic1 = 2 * Band - Ic1;
        Ic2 = 2 * Low - Ic2;
        // The high-pass is what remains of the input after removing the damped band and the
        // low-pass.
        return X - k * Band - Low;
    }
};

// Band-limited sawtooth (polyBLEP), phase 0..1.
float Saw(double Phase, double Increment) {
    const double t = Phase;
    double v = 2.0 * t - 1.0;
    // Naive 2t−1 jumps from +1 to −1 at the wrap; this quadratic smooths the sample just after it.
    // At t = 0, v = −1 and the correction is −1, so v becomes 0.
    if (t < Increment) {
        const double x = t / Increment;
        v -= x + x - x * x - 1.0;
    } else if (t > 1.0 - Increment) {
        const double x = (t - 1.0) / Increment;
        v -= x * x + x + x + 1.0;
    }
    return static_cast<float>(v);
}

} // namespace

void Track::Mix(const Track& Other, float Gain) {
    // Only the shorter of the two lengths is summed, so a longer Other is cut off.
    for (std::size_t i = 0; i < std::min(Frames(), Other.Frames()); ++i) {
        L[i] += Other.L[i] * Gain;
        R[i] += Other.R[i] * Gain;
    }
}

// Rounds to the nearest frame: 0.5 s gives 22050.
std::size_t FrameAt(double Seconds) { return static_cast<std::size_t>(std::llround(Seconds * SampleRate)); }

// Note 69 is 440 Hz and each 12 notes double it: note 81 gives 880 Hz.
float MidiToHz(float Note) { return 440.0f * std::pow(2.0f, (Note - 69.0f) / 12.0f); }

void PanGains(float Pan, float& Left, float& Right) {
    // Pan −1 gives angle 0 (left 1, right 0); pan 0 gives π/4, both ≈ 0.707, so left² + right²
    // stays 1.
    const float a = (Pan + 1.0f) * 0.25f * 3.14159265f;
    Left = std::cos(a);
    Right = std::sin(a);
}

namespace Voice {

void Pad(Track& Out, double Start, double Length, const std::vector<int>& Notes, float Gain, float Pan, float Attack,
         float Release, float Brightness) {
    const std::size_t first = FrameAt(Start);
    // The tail lasts five Release time constants, by which point exp(−5) ≈ 0.007 of the level is
    // left.
    const std::size_t held = FrameAt(Length), tail = FrameAt(Release * 5.0);
    const float detune[3] = {-0.07f, 0.0f, 0.08f};
    for (std::size_t n = 0; n < Notes.size(); ++n) {
        const float hz = MidiToHz(static_cast<float>(Notes[n]));
        // Different starting phases per oscillator and per note keep the saws from lining up at
        // the note's onset.
        double phase[3] = {0.13 * static_cast<double>(n), 0.51, 0.77};
        OnePole lp1, lp2;
        // Each note sits a little apart in the stereo field.
        const float spread = (static_cast<float>(n) / std::max<float>(1.0f, static_cast<float>(Notes.size() - 1)) - 0.5f) * 0.6f;
        float nl = 0, nr = 0;
        PanGains(std::clamp(Pan + spread, -1.0f, 1.0f), nl, nr);
        // Cutoff follows pitch: note 62 (≈ 293.7 Hz) at Brightness 0.2 filters near 2.3 × 293.7 ≈
        // 675 Hz, capped at 9 kHz.
        const float cutoff = OnePoleCoefficient(std::min(hz * (1.5f + 4.0f * Brightness), 9000.0f));
        double increment[3];
        for (int k = 0; k < 3; ++k) increment[k] = hz * std::pow(2.0, detune[k] / 12.0) / SampleRate;
        for (std::size_t i = 0; i < held + tail; ++i) {
            const float t = static_cast<float>(i) / SampleRate;
            float env = std::min(1.0f, t / Attack);
            // Release starts after the held frames from whatever level the attack reached, so a
            // Length shorter than Attack releases from below full level.
            if (i >= held) env *= std::exp(-(static_cast<float>(i - held) / SampleRate) / Release);
            float v = 0;
            for (int k = 0; k < 3; ++k) {
                v += Saw(phase[k], increment[k]);
                phase[k] += increment[k];
                if (phase[k] >= 1.0) phase[k] -= 1.0;
            }
            // Slow breathing of the tone.
            const float breath = 0.85f + 0.15f * std::sin(static_cast<float>(TwoPi) * 0.13f * t + static_cast<float>(n));
            // Two one-pole stages in series roll off more steeply than one; dividing by the note
            // count keeps a six-note chord as loud as a single note.
            v = lp2.Run(lp1.Run(v, cutoff), cutoff) * env * breath * Gain / static_cast<float>(Notes.size());
            Out.Add(first + i, v * nl, v * nr);
        }
    }
}

void Bell(Track& Out, double Start, float Note, float Gain, float Pan, float Decay) {
    const float hz = MidiToHz(Note);
    // Non-integer partial ratios make the tone inharmonic; each partial's decay constant is Decay
    // times its decay entry, so higher partials die away sooner.
    const float ratio[] = {1.0f, 2.0f, 2.76f, 4.07f, 5.43f};
    const float level[] = {1.0f, 0.45f, 0.35f, 0.18f, 0.1f};
    const float decay[] = {1.0f, 0.7f, 0.45f, 0.3f, 0.2f};
    float gl = 0, gr = 0;
    PanGains(Pan, gl, gr);
    const std::size_t first = FrameAt(Start), frames = FrameAt(Decay * 5.0f);
    for (std::size_t i = 0; i < frames; ++i) {
        const float t = static_cast<float>(i) / SampleRate;
        const float attack = std::min(1.0f, t / 0.003f); // no click at the strike
        float v = 0;
        for (int k = 0; k < 5; ++k) {
            // Partials above 16 kHz are skipped, keeping them under the 22.05 kHz Nyquist limit.
            if (hz * ratio[k] > 16000.0f) continue;
            v += level[k] * std::exp(-t / (Decay * decay[k])) *
                 std::sin(static_cast<float>(TwoPi) * hz * ratio[k] * t);
        }
        v *= attack * Gain * 0.5f;
        Out.Add(first + i, v * gl, v * gr);
    }
}

void Pluck(Track& Out, double Start, float Note, float Gain, float Pan, std::uint32_t Seed, float Damping) {
    const float hz = MidiToHz(Note);
    // The delay line length sets the pitch: 440 Hz gives 44100/440 ≈ 100.2, rounded to 100
    // samples, sounding ≈ 441 Hz.
    const std::size_t period = std::max<std::size_t>(2, static_cast<std::size_t>(std::lround(SampleRate / hz)));
    std::vector<float> line(period);
    Noise noise(Seed);
    OnePole soften;
    for (float& s : line) s = soften.Run(noise.Next(), 0.5f); // a softer pick
    float gl = 0, gr = 0;
    PanGains(Pan, gl, gr);
    const std::size_t first = FrameAt(Start), frames = FrameAt(4.0);
    float previous = 0;
    for (std::size_t i = 0; i < frames; ++i) {
        const std::size_t at = i % period;
        const float current = line[at];
        // Averaging each sample with the one before it and scaling by Damping removes some high
        // end on every pass round the line, so the note darkens as it fades.
        line[at] = Damping * 0.5f * (current + previous);
        previous = current;
        const float fadeIn = std::min(1.0f, static_cast<float>(i) / 40.0f);
        // The last 2000 frames fade linearly so the cut at four seconds is silent.
        const float fadeOut = i > frames - 2000 ? static_cast<float>(frames - i) / 2000.0f : 1.0f;
        const float v = current * Gain * fadeIn * fadeOut;
        Out.Add(first + i, v * gl, v * gr);
    }
}

void Bass(Track& Out, double Start, double Length, float Note, float Gain, float Drive) {
    const float hz = MidiToHz(Note);
    const std::size_t first = FrameAt(Start), frames = FrameAt(Length);
    OnePole lp;
    const float cutoff = OnePoleCoefficient(hz * 3.0f);
    double phase = 0;
    for (std::size_t i = 0; i < frames; ++i) {
        const float t = static_cast<float>(i) / SampleRate;
        const float attack = std::min(1.0f, t / 0.006f);
        // Release ramps over the final 0.02 × 44100 = 882 frames; a note shorter than that never
        // reaches full level.
        const float release = std::min(1.0f, static_cast<float>(frames - i) / (0.02f * SampleRate));
        const double inc = hz / SampleRate;
        const float sine = static_cast<float>(std::sin(TwoPi * phase));
        const float saw = lp.Run(Saw(phase, inc), cutoff);
        phase += inc;
        if (phase >= 1.0) phase -= 1.0;
        // Drive blends the two sources: 0 is pure sine, 1 pure filtered saw; the same value goes
        // to both channels.
        const float v = (sine * (1 - Drive) + saw * Drive) * attack * release * Gain;
        Out.Add(first + i, v, v);
    }
}

void Kick(Track& Out, double Start, float Gain) {
    const std::size_t first = FrameAt(Start), frames = FrameAt(0.45);
    double phase = 0;
    for (std::size_t i = 0; i < frames; ++i) {
        const float t = static_cast<float>(i) / SampleRate;
        // Pitch falls from 136 Hz toward 46 Hz with a 35 ms time constant.
        const float hz = 46.0f + 90.0f * std::exp(-t / 0.035f);
        // Accumulating phase, instead of using hz·t, keeps the waveform continuous through the
        // pitch sweep.
        phase += hz / SampleRate;
        const float attack = std::min(1.0f, t / 0.0015f);
        const float tail = std::min(1.0f, static_cast<float>(frames - i) / (0.04f * SampleRate)); // no click at the cut
        const float env = std::exp(-t / 0.16f) * attack * tail;
        // A 1800 Hz burst fading in about 4 ms gives the beater's click.
        const float click = std::exp(-t / 0.004f) * 0.25f;
        const float v = (static_cast<float>(std::sin(TwoPi * phase)) * env + click * static_cast<float>(std::sin(TwoPi * 1800.0 * t))) * Gain;
        Out.Add(first + i, v, v);
    }
}

void Snare(Track& Out, double Start, float Gain, std::uint32_t Seed) {
    Noise noise(Seed);
    StateVariable band;
    const std::size_t first = FrameAt(Start), frames = FrameAt(0.3);
    for (std::size_t i = 0; i < frames; ++i) {
        const float t = static_cast<float>(i) / SampleRate;
        band.Run(noise.Next(), 3200.0f, 0.9f);
        const float rattle = band.Band * std::exp(-t / 0.07f);
        const float body = std::sin(static_cast<float>(TwoPi) * 185.0f * t) * std::exp(-t / 0.05f) * 0.6f;
        const float v = (rattle + body) * std::min(1.0f, t / 0.001f) * Gain;
        // The left channel sits at 0.95 of the right, placing the snare slightly right.
        Out.Add(first + i, v * 0.95f, v);
    }
}

void Hat(Track& Out, double Start, float Gain, float Pan, bool Open, std::uint32_t Seed) {
    Noise noise(Seed);
    StateVariable high;
    float gl = 0, gr = 0;
    PanGains(Pan, gl, gr);
    const float decay = Open ? 0.22f : 0.035f;
    // The voice lasts six decay constants: 0.21 s closed, 1.32 s open.
    const std::size_t first = FrameAt(Start), frames = FrameAt(decay * 6);
    for (std::size_t i = 0; i < frames; ++i) {
        const float t = static_cast<float>(i) / SampleRate;
        const float v = high.Run(noise.Next(), 7500.0f, 0.7f) * std::exp(-t / decay) * std::min(1.0f, t / 0.0008f) * Gain;
        Out.Add(first + i, v * gl, v * gr);
    }
}

void Crash(Track& Out, double Start, float Gain, std::uint32_t Seed) {
    // Separate seeds and cutoffs 200 Hz apart make the two channels differ, widening the cymbal.
    Noise left(Seed), right(Seed + 1);
    StateVariable hl, hr;
    const std::size_t first = FrameAt(Start), frames = FrameAt(3.0);
    for (std::size_t i = 0; i < frames; ++i) {
        const float t = static_cast<float>(i) / SampleRate;
        const float env = std::exp(-t / 0.7f) * std::min(1.0f, t / 0.001f) * Gain;
        Out.Add(first + i, hl.Run(left.Next(), 4500.0f, 0.6f) * env, hr.Run(right.Next(), 4700.0f, 0.6f) * env);
    }
}

void Riser(Track& Out, double Start, double End, float Gain, std::uint32_t Seed) {
    Noise left(Seed), right(Seed + 1);
    StateVariable bl, br;
    const std::size_t first = FrameAt(Start), frames = FrameAt(End - Start);
    for (std::size_t i = 0; i < frames; ++i) {
        const float p = static_cast<float>(i) / static_cast<float>(frames);
        // The band centre sweeps exponentially from 300 Hz at the start to 300 × 30 = 9000 Hz at
        // the end.
        const float hz = 300.0f * std::pow(30.0f, p);
        // Level rises with the square of progress, and the last 300 frames ramp down to zero.
        const float env = p * p * Gain * std::min(1.0f, static_cast<float>(frames - i) / 300.0f);
        bl.Run(left.Next(), hz, 2.5f);
        br.Run(right.Next(), hz * 1.03f, 2.5f);
        Out.Add(first + i, bl.Band * env, br.Band * env);
    }
}

void Wind(Track& Out, double Start, double End, float Gain, std::uint32_t Seed) {
    Noise left(Seed), right(Seed + 1);
    StateVariable bl, br;
    const std::size_t first = FrameAt(Start), frames = FrameAt(End - Start);
    // Two-second fades at both ends of the span.
    const float fade = 2.0f * SampleRate;
    for (std::size_t i = 0; i < frames; ++i) {
        const float t = static_cast<float>(i) / SampleRate;
        const float gust = 0.6f + 0.4f * std::sin(0.31f * t) * std::sin(0.17f * t + 1.0f);
        // Band centre drifts between 150 and 850 Hz; the right channel sits 10% higher so the
        // sides differ.
        const float hz = 500.0f + 350.0f * std::sin(0.23f * t);
        const float env = std::min({1.0f, static_cast<float>(i) / fade, static_cast<float>(frames - i) / fade}) * gust * Gain;
        bl.Run(left.Next(), hz, 4.0f);
        br.Run(right.Next(), hz * 1.1f, 4.0f);
        Out.Add(first + i, bl.Band * env, br.Band * env);
    }
}

} // namespace Voice
