// The synthesiser's voices: each renders one note or hit straight into a stereo track. Everything
// is computed from the note's parameters and a seeded noise source, so the same score always
// gives the same samples.
#pragma once

#include <cstdint>
#include <vector>

constexpr int SampleRate = 44100;

struct Track {
    std::vector<float> L, R;
    explicit Track(std::size_t Frames = 0) : L(Frames), R(Frames) {}
    std::size_t Frames() const { return L.size(); }
    void Add(std::size_t I, float Left, float Right) {
        if (I < L.size()) {
            L[I] += Left;
            R[I] += Right;
        }
    }
    void Mix(const Track& Other, float Gain = 1.0f);
};

std::size_t FrameAt(double Seconds);
float MidiToHz(float Note);
// Constant-power pan: -1 left .. 1 right.
void PanGains(float Pan, float& Left, float& Right);

namespace Voice {

// A soft chord pad: detuned saws per note through a gentle low-pass, slow attack and release.
void Pad(Track& Out, double Start, double Length, const std::vector<int>& Notes, float Gain, float Pan,
         float Attack, float Release, float Brightness);
// A struck bell or chime with inharmonic partials.
void Bell(Track& Out, double Start, float Note, float Gain, float Pan, float Decay = 2.5f);
// A plucked string (Karplus-Strong).
void Pluck(Track& Out, double Start, float Note, float Gain, float Pan, std::uint32_t Seed, float Damping = 0.996f);
// A round bass note: sine with a little filtered saw.
void Bass(Track& Out, double Start, double Length, float Note, float Gain, float Drive = 0.3f);
void Kick(Track& Out, double Start, float Gain);
void Snare(Track& Out, double Start, float Gain, std::uint32_t Seed);
void Hat(Track& Out, double Start, float Gain, float Pan, bool Open, std::uint32_t Seed);
void Crash(Track& Out, double Start, float Gain, std::uint32_t Seed);
// Filtered noise whose colour and level rise from Start to End.
void Riser(Track& Out, double Start, double End, float Gain, std::uint32_t Seed);
// Wind: slowly breathing band-passed noise.
void Wind(Track& Out, double Start, double End, float Gain, std::uint32_t Seed);

} // namespace Voice
