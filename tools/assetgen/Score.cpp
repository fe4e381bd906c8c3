#include "Score.h"

#include "Effects.h"
#include "Noise.h"
#include "Synth.h"

#include <algorithm>
#include <cmath>

namespace {

using Chord = std::vector<int>;

// D major throughout, coloured by its relatives; voicings kept close so changes glide.
const Chord D9{50, 57, 62, 64, 66, 69};
const Chord Bm{47, 54, 61, 62, 66, 69};
const Chord Gmaj{43, 50, 57, 59, 62, 66};
const Chord Asus{45, 52, 57, 59, 62, 64};
const Chord Em9{40, 47, 54, 55, 59, 62};
const Chord FsM{42, 49, 57, 61, 64, 66};

double Cue(int Step) { return CueSeconds(CueBytes()[static_cast<std::size_t>(Step - 1)]); }
const double ZoomCue = 5780000.0 / 176400.0;
const double CrowEndCue = 21000000.0 / 176400.0;

struct Buses {
    Track Music, Drums, Send, EchoSend, Right;
    explicit Buses(std::size_t Frames) : Music(Frames), Drums(Frames), Send(Frames), EchoSend(Frames), Right(Frames) {}
};

int Root(const Chord& C) { return C.front() % 12; }

// A short melodic phrase over a cut: notes from the chord's upper tones, spread over the time
// until the next cut, so the phrases breathe with the picture.
void Phrase(Buses& B, double Start, double End, const Chord& C, std::uint32_t Seed, float Gain, bool Bells) {
    Dice dice(Seed);
    const int notes = 3 + dice.Below(3);
    const double span = End - Start;
    const float fractions[] = {0.0f, 0.18f, 0.33f, 0.5f, 0.68f, 0.8f};
    for (int i = 0; i < notes; ++i) {
        const double t = Start + span * fractions[i] + (i ? dice.Range(-0.04f, 0.04f) : 0.0f);
        const int pitch = C[static_cast<std::size_t>(2 + dice.Below(4))] + 12;
        const float pan = dice.Range(-0.5f, 0.5f);
        if (i == 0) continue; // the cut itself carries its own chime
        Track& out = dice.Unit() < 0.3f ? B.EchoSend : B.Music;
        if (Bells) Voice::Bell(out, t, static_cast<float>(pitch), Gain * 0.7f, pan, 1.6f);
        else Voice::Pluck(out, t, static_cast<float>(pitch), Gain, pan, Seed * 31 + static_cast<std::uint32_t>(i));
    }
}

void Chime(Buses& B, double T, const Chord& C, float Gain, float Pan = 0.2f) {
    Voice::Bell(B.Music, T, static_cast<float>(C.back() + 12), Gain, Pan, 2.4f);
    Voice::Bell(B.Send, T, static_cast<float>(C.back() + 12), Gain * 0.8f, Pan, 2.4f);
}

void PadChord(Buses& B, double Start, double Length, const Chord& C, float Gain, float Brightness, float Attack = 0.25f) {
    Voice::Pad(B.Music, Start, Length, C, Gain, 0.0f, Attack, 0.8f, Brightness);
    Voice::Pad(B.Send, Start, Length, C, Gain * 0.6f, 0.0f, Attack, 0.8f, Brightness);
}

// 0–20 s: mist. A pad breathes in under the title, wind, a chime at the first light.
void Opening(Buses& B) {
    Voice::Wind(B.Music, 0.0, 24.0, 0.05f, 301);
    Chime(B, Cue(1), D9, 0.16f);
    Voice::Pad(B.Music, Cue(1), 7.2, D9, 0.16f, 0.0f, 3.0f, 1.5f, 0.1f);
    Voice::Pad(B.Send, Cue(1), 7.2, D9, 0.12f, 0.0f, 3.0f, 1.5f, 0.1f);
    Voice::Pad(B.Music, 8.0, 7.0, Gmaj, 0.16f, 0.0f, 2.0f, 1.0f, 0.12f);
    Voice::Pad(B.Send, 8.0, 7.0, Gmaj, 0.12f, 0.0f, 2.0f, 1.0f, 0.12f);
    Voice::Bell(B.EchoSend, 10.5, 78, 0.08f, -0.4f, 2.0f);
    Voice::Bell(B.EchoSend, 12.2, 74, 0.07f, 0.4f, 2.0f);
    // The title fades out: a change of chord and a chime.
    Chime(B, Cue(2), Bm, 0.18f, -0.2f);
    PadChord(B, Cue(2), Cue(3) - Cue(2), Bm, 0.17f, 0.15f, 0.15f);
}

// 20–60 s: the mushrooms and the flower; every cut brings a new chord and a chime.
void Gentle(Buses& B) {
    struct Cut {
        double T;
        const Chord* C;
    };
    const std::vector<Cut> cuts{{Cue(3), &D9},  {Cue(4), &Gmaj},  {Cue(5), &Bm},   {Cue(6), &Asus},
                                {Cue(7), &D9},  {ZoomCue, &Em9},  {Cue(8), &Gmaj}, {Cue(9), &Bm},
                                {Cue(10), &Gmaj}, {Cue(11), &Asus}, {Cue(12), &FsM}, {Cue(13), &Gmaj},
                                {Cue(14), &Asus}, {Cue(15), nullptr}};
    for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
        const Cut& c = cuts[i];
        const double end = cuts[i + 1].T;
        PadChord(B, c.T, end - c.T, *c.C, 0.2f, 0.2f + 0.02f * static_cast<float>(i), 0.08f);
        Chime(B, c.T, *c.C, 0.2f, i % 2 ? 0.3f : -0.3f);
        Voice::Bass(B.Music, c.T, end - c.T, static_cast<float>(36 + Root(*c.C) - (Root(*c.C) > 7 ? 12 : 0)), 0.1f, 0.1f);
        Phrase(B, c.T, end, *c.C, 400 + static_cast<std::uint32_t>(i), 0.22f, i >= 7);
    }
}

// 60–75 s: the poles; a pulse grows under the chords, denser and brighter towards the riser.
void Build(Buses& B) {
    const std::vector<std::pair<double, const Chord*>> cuts{{Cue(15), &D9}, {Cue(16), &Bm},   {Cue(17), &Gmaj},
                                                           {Cue(18), &Asus}, {Cue(19), &Em9}, {Cue(20), nullptr}};
    for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
        const double start = cuts[i].first, end = cuts[i + 1].first;
        const Chord& c = *cuts[i].second;
        const float grow = static_cast<float>(i) / 5.0f;
        PadChord(B, start, end - start, c, 0.2f + 0.05f * grow, 0.35f + 0.4f * grow, 0.05f);
        Chime(B, start, c, 0.22f, 0.0f);
        Voice::Kick(B.Drums, start, 0.35f); // a soft thud on each cut
        // The pulse: eighths that divide this cut's time evenly, so every cut lands on a note.
        const int pulses = static_cast<int>(std::lround((end - start) / 0.26));
        const float bassNote = static_cast<float>(36 + Root(c) - (Root(c) > 7 ? 12 : 0));
        for (int p = 0; p < pulses; ++p) {
            const double t = start + (end - start) * p / pulses;
            const double len = (end - start) / pulses * 0.8;
            Voice::Bass(B.Music, t, len, bassNote + (p % 4 == 2 ? 12.0f : 0.0f), 0.12f + 0.06f * grow, 0.35f);
            if (i >= 2) Voice::Hat(B.Drums, t + (end - start) / pulses / 2, 0.04f + 0.03f * grow, 0.3f, false, 500 + static_cast<std::uint32_t>(p));
            if (p % 2 == 0) Voice::Pluck(B.EchoSend, t, static_cast<float>(c[static_cast<std::size_t>(3 + (p / 2) % 3)] + 12), 0.1f + 0.05f * grow, p % 4 ? 0.4f : -0.4f, 600 + static_cast<std::uint32_t>(p));
        }
    }
}

// 75–80 s: the picture goes dark and the camera spins: a riser and a quickening roll, then a
// hair of silence before the drop.
void Riser(Buses& B) {
    const double start = Cue(20), drop = DropSeconds;
    Voice::Riser(B.Music, start, drop - 0.06, 0.15f, 701);
    Voice::Kick(B.Drums, start, 0.45f);
    Voice::Crash(B.Drums, start, 0.12f, 702);
    PadChord(B, start, drop - start - 0.3, Asus, 0.22f, 0.8f, 1.5f);
    Voice::Bass(B.Music, start, drop - start - 0.08, 33.0f, 0.16f, 0.5f);
    Chime(B, start, Asus, 0.22f);
    double t = start + 1.0;
    for (int i = 0; t < drop - 0.08; ++i) {
        const double gap = 0.25 * std::pow(0.5, (t - start) / 1.6) + 0.045;
        const float p = static_cast<float>((t - start) / (drop - start));
        Voice::Snare(B.Drums, t, 0.04f + 0.12f * p * p, 710 + static_cast<std::uint32_t>(i));
        t += gap;
    }
}

// 80–108 s: 120 beats a minute from the drop. Kick on every beat and everything else ducking
// under it, so the left channel's level swings with the beat and the wires dance to it.
void Drive(Buses& B, Track& Duck) {
    const double beat = 0.5;
    const double end = Cue(33);
    const Chord* progression[] = {&D9, &Bm, &Gmaj, &Asus};
    for (int n = 0;; ++n) {
        const double t = DropSeconds + beat * n;
        if (t > end - 0.1) break;
        const Chord& c = *progression[(n / 8) % 4];
        Voice::Kick(B.Drums, t, 0.75f);
        if (n % 2 == 1) Voice::Snare(B.Drums, t, 0.3f, 800 + static_cast<std::uint32_t>(n));
        Voice::Hat(B.Drums, t + beat / 2, 0.09f, 0.35f, n % 8 == 7, 900 + static_cast<std::uint32_t>(n));
        Voice::Hat(B.Drums, t + beat / 4, 0.03f, -0.35f, false, 1900 + static_cast<std::uint32_t>(n));
        Voice::Hat(B.Drums, t + 3 * beat / 4, 0.03f, -0.35f, false, 2900 + static_cast<std::uint32_t>(n));
        const float bassNote = static_cast<float>(36 + Root(c) - (Root(c) > 7 ? 12 : 0));
        // Legato eighths: the bass never leaves a gap, so the level between kicks stays up.
        Voice::Bass(B.Music, t, beat / 2 + 0.01, bassNote, 0.24f, 0.45f);
        Voice::Bass(B.Music, t + beat / 2, beat / 2 + 0.01, bassNote + (n % 4 == 3 ? 7.0f : 12.0f), 0.24f, 0.45f);
        if (n % 8 == 0) PadChord(B, t, beat * 8, c, 0.3f, 0.6f, 0.02f);
        if (n % 2 == 0) Voice::Pluck(B.EchoSend, t + beat / 2, static_cast<float>(c[static_cast<std::size_t>(2 + n % 4)] + 12), 0.12f, n % 4 ? 0.5f : -0.5f, 1000 + static_cast<std::uint32_t>(n));
    }
    // The pump: music ducks under each kick and swells back before the next.
    for (std::size_t i = FrameAt(DropSeconds); i < FrameAt(end) && i < Duck.Frames(); ++i) {
        const double t = static_cast<double>(i) / SampleRate - DropSeconds;
        const double since = std::fmod(t, beat);
        const float g = 1.0f - 0.5f * static_cast<float>(std::exp(-since / 0.09));
        Duck.L[i] = g;
        Duck.R[i] = g;
    }
    // Every cut in this stretch gets a crash and a bright stab, on the cue itself even where it
    // falls between beats.
    for (int step = 21; step <= 32; ++step) {
        const double t = Cue(step);
        Voice::Crash(B.Drums, t, step == 21 ? 0.16f : 0.09f, 1100 + static_cast<std::uint32_t>(step));
        const Chord& c = *progression[static_cast<std::size_t>(std::floor((t - DropSeconds + 0.01) / (beat * 8))) % 4];
        Voice::Bell(B.Music, t, static_cast<float>(c.back() + 12), 0.12f, 0.0f, 0.6f);
        Voice::Bell(B.Send, t, static_cast<float>(c.back()), 0.1f, 0.0f, 0.8f);
    }
    // Fills into the bigger cuts.
    for (double cut : {Cue(26), Cue(30)})
        for (int k = 1; k <= 4; ++k) Voice::Snare(B.Drums, cut - 0.125 * k, 0.12f, 1200 + static_cast<std::uint32_t>(k));
}

// 108–112 s: the picture fades; one last chord rings out and the left side falls silent in the
// break, where the wires come to rest. The next cut still sounds, on the right alone.
void WindDown(Buses& B) {
    const double t = Cue(33);
    Voice::Crash(B.Drums, t, 0.12f, 1301);
    Voice::Kick(B.Drums, t, 0.5f);
    Voice::Pad(B.Music, t, 1.0, D9, 0.3f, 0.0f, 0.01f, 0.25f, 0.5f);
    Voice::Pad(B.Send, t, 1.0, D9, 0.25f, 0.0f, 0.01f, 0.25f, 0.5f);
    Voice::Bass(B.Music, t, 1.4, 38.0f, 0.22f, 0.3f);
    Voice::Bell(B.Right, Cue(34), 81.0f, 0.16f, 0.0f, 1.2f);
    Voice::Pad(B.Music, BreakEnd + 0.02, Cue(35) - BreakEnd, Bm, 0.12f, 0.0f, 0.8f, 0.6f, 0.1f);
    Voice::Pad(B.Send, BreakEnd + 0.02, Cue(35) - BreakEnd, Bm, 0.1f, 0.0f, 0.8f, 0.6f, 0.1f);
}

// 112–122 s: the crow. Sparse plucks and wind; a rising figure when it takes off.
void Crow(Buses& B) {
    const double start = Cue(35);
    Voice::Wind(B.Music, start - 1.0, 124.0, 0.04f, 1401);
    Chime(B, start, Gmaj, 0.18f, -0.3f);
    PadChord(B, start, CrowEndCue - start, Gmaj, 0.12f, 0.1f, 1.0f);
    const double plucks[] = {0.7, 1.3, 1.75};
    for (double p : plucks) Voice::Pluck(B.EchoSend, start + p, static_cast<float>(Gmaj[4] + 12 + (p > 1 ? 2 : 0)), 0.16f, 0.3f, 1410 + static_cast<std::uint32_t>(p * 10));
    const double takeOff = 114.4;
    const int rising[] = {74, 76, 78, 81, 83, 86};
    for (int i = 0; i < 6; ++i) Voice::Bell(B.EchoSend, takeOff + 0.07 * i, static_cast<float>(rising[i]), 0.16f, -0.5f + 0.2f * static_cast<float>(i), 1.4f);
    Voice::Bell(B.Music, takeOff, 86.0f - 12.0f, 0.2f, 0.0f, 2.0f);
    Voice::Riser(B.Music, takeOff - 0.6, takeOff + 0.05, 0.08f, 1420);
    // Its pictures start turning the head as the figure begins; the wings lift it off the wire
    // fifteen pictures (0.9 s) later, with a last high chime.
    const double liftOff = takeOff + 0.045 + 15 * 0.06;
    Voice::Riser(B.Music, liftOff - 0.5, liftOff, 0.06f, 1421);
    Voice::Bell(B.EchoSend, liftOff, 88.0f, 0.14f, 0.4f, 1.8f);
    // The end credit swings in.
    Chime(B, CrowEndCue, D9, 0.2f, 0.2f);
    PadChord(B, CrowEndCue, 122.4 - CrowEndCue, D9, 0.14f, 0.15f, 0.3f);
    Phrase(B, CrowEndCue, 122.2, D9, 1430, 0.18f, false);
}

// 122–160 s: the corridor and the credits; calm, spacious, fading out.
void Closing(Buses& B) {
    const std::vector<std::pair<double, const Chord*>> chords{{122.05, &D9},  {129.05, &Gmaj}, {134.0, &Em9},
                                                             {139.05, &Bm},   {144.0, &Gmaj}, {149.05, &Asus},
                                                             {154.0, &D9},    {160.0, nullptr}};
    for (std::size_t i = 0; i + 1 < chords.size(); ++i) {
        const double start = chords[i].first, end = chords[i + 1].first;
        const Chord& c = *chords[i].second;
        Voice::Pad(B.Music, start, end - start, c, 0.16f, 0.0f, 1.2f, 1.5f, 0.12f);
        Voice::Pad(B.Send, start, end - start, c, 0.14f, 0.0f, 1.2f, 1.5f, 0.12f);
        Voice::Bass(B.Music, start, end - start, static_cast<float>(36 + Root(c) - (Root(c) > 7 ? 12 : 0)), 0.08f, 0.05f);
        Chime(B, start, c, 0.14f, i % 2 ? 0.4f : -0.4f);
        Phrase(B, start, end, c, 1500 + static_cast<std::uint32_t>(i), 0.14f, true);
    }
}

float Master(double T) {
    // The closing fades out by 160 s; the rest of the file is silence, so the loop restarts cleanly.
    if (T >= 160.0) return 0.0f;
    if (T > 150.0) return static_cast<float>(std::pow((160.0 - T) / 10.0, 1.5));
    return 1.0f;
}

// The break: a gate with 20 ms ramps so that the silence starts and ends without a click.
float Gate(double T, double From, double To) {
    const double ramp = 0.02;
    if (T <= From - ramp || T >= To + ramp) return 1.0f;
    if (T < From) return static_cast<float>((From - T) / ramp);
    if (T > To) return static_cast<float>((T - To) / ramp);
    return 0.0f;
}

} // namespace

const std::vector<std::uint32_t>& CueBytes() {
    static const std::vector<std::uint32_t> cues{
        100000,   2650000,  3560000,  4000000,  4400000,  4850000,  5280000,  6200000,  7050000,
        7500000,  7940000,  8420000,  8820000,  9700000,  10580000, 11000000, 11450000, 11920000,
        12340000, 13250000, 14100000, 14370000, 14720000, 15080000, 15440000, 15870000, 16220000,
        16490000, 16930000, 17650000, 18340000, 18500000, 19000000, 19400000, 19800000,
        5780000,  21000000};
    return cues;
}

double CueSeconds(std::uint32_t Bytes) { return static_cast<double>(Bytes) / 176400.0; }

std::vector<std::int16_t> ComposeMusic() {
    const std::size_t frames = FrameAt(MusicSeconds);
    Buses b(frames);
    Track duck(frames);
    std::fill(duck.L.begin(), duck.L.end(), 1.0f);
    std::fill(duck.R.begin(), duck.R.end(), 1.0f);
    Opening(b);
    Gentle(b);
    Build(b);
    Riser(b);
    Drive(b, duck);
    WindDown(b);
    Crow(b);
    Closing(b);

    Track mix(frames);
    const Track echo = Echo(b.EchoSend, 0.375, 0.4f);
    Track wet(frames);
    wet.Mix(b.Send);
    wet.Mix(b.EchoSend, 0.5f);
    wet.Mix(echo, 0.5f);
    const Track reverb = Reverb(wet, 0.85f, 0.4f);
    Track bed(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        bed.L[i] = b.Music.L[i] + b.EchoSend.L[i] + echo.L[i] * 0.6f + reverb.L[i];
        bed.R[i] = b.Music.R[i] + b.EchoSend.R[i] + echo.R[i] * 0.6f + reverb.R[i];
    }
    // Between the kicks the bed holds a steady level, so the wires swing evenly with the beat.
    Level(bed, FrameAt(DropSeconds), FrameAt(Cue(33)), 0.26f);
    for (std::size_t i = 0; i < frames; ++i) {
        mix.L[i] = bed.L[i] * duck.L[i] + b.Drums.L[i];
        mix.R[i] = bed.R[i] * duck.R[i] + b.Drums.R[i];
        const double t = static_cast<double>(i) / SampleRate;
        const float m = Master(t);
        // The left channel rests through the break; the right one only until the cue that
        // falls inside it, which then rings on the right alone.
        mix.L[i] *= m * Gate(t, BreakStart, BreakEnd);
        mix.R[i] = mix.R[i] * m * Gate(t, BreakStart, Cue(34) - 0.025) + b.Right.R[i] * m;
    }
    Limit(mix, 0.89f);
    std::vector<std::int16_t> out(frames * 2);
    for (std::size_t i = 0; i < frames; ++i) {
        out[i * 2] = static_cast<std::int16_t>(std::lround(std::clamp(mix.L[i], -1.0f, 1.0f) * 32767.0f));
        out[i * 2 + 1] = static_cast<std::int16_t>(std::lround(std::clamp(mix.R[i], -1.0f, 1.0f) * 32767.0f));
    }
    return out;
}
