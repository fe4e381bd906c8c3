#include "bass/DeviceOutput.h"

#include "bass/Feeder.h"
#include "win32/web/Canvas.h"

#include <emscripten.h>

#include <algorithm>
#include <cmath>

namespace {

// The JavaScript below is not C++.
// clang-format off
// One audio context for the page, kept across the library's inits (browsers allow only a few).
// Returns 1 once it runs; 0 when it cannot be made or has not started within a second (no user
// gesture yet, or no audio at all).
EM_ASYNC_JS(int, quen_audio_open, (int rate), {
    let audio = globalThis.QuenAudio;
    if (!audio) {
        let context;
        try {
            context = new AudioContext({sampleRate : rate, latencyHint : 'interactive'});
        } catch (error) {
            try {
                context = new AudioContext({latencyHint : 'interactive'});
            } catch (error) {
                return 0;
            }
        }
        audio = globalThis.QuenAudio = {context : context, sources : new Set(), holds : new Set()};
        // The sound stands still while any reason holds it ('hidden': the page is not shown, as
        // its show stands still (the page's clock stops too, Clock.cpp); 'held': the show is
        // held); what was scheduled plays on from there once nothing holds it.
        audio.hold = (reason) => {
            if (audio.holds.size === 0) context.suspend().catch(() => {});
            audio.holds.add(reason);
        };
        audio.release = (reason) => {
            if (audio.holds.delete(reason) && audio.holds.size === 0) context.resume().catch(() => {});
        };
        document.addEventListener('visibilitychange', () => {
            if (document.hidden) {
                if (context.state === 'running') audio.hold('hidden');
            } else {
                audio.release('hidden');
            }
        });
    }
    const context = audio.context;
    if (context.state !== 'running') {
        const resumed = context.resume().catch(() => {});
        const timeout = new Promise(done => setTimeout(done, 1000));
        await Promise.race([ resumed, timeout ]);
    }
    if (context.state !== 'running') return 0;
    audio.output = context.createGain();
    audio.output.connect(context.destination);
    return 1;
});

// The context's clock (seconds) and the delay from it to the speaker.
EM_JS(double, quen_audio_time, (void), { return globalThis.QuenAudio.context.currentTime; });
EM_JS(double, quen_audio_latency, (void), {
    const context = globalThis.QuenAudio.context;
    const latency = context.outputLatency || context.baseLatency || 0;
    return latency > 0 ? latency : 0;
});

// Schedules `frames` interleaved 16-bit stereo frames at `rate` to start at context time `when`.
EM_JS(void, quen_audio_schedule, (const std::int16_t* samples, int frames, int rate, double when), {
    const audio = globalThis.QuenAudio;
    const buffer = audio.context.createBuffer(2, frames, rate);
    const left = buffer.getChannelData(0);
    const right = buffer.getChannelData(1);
    const at = samples >> 1;
    for (let i = 0; i < frames; ++i) {
        left[i] = HEAP16[at + i * 2] / 32768;
        right[i] = HEAP16[at + i * 2 + 1] / 32768;
    }
    const source = audio.context.createBufferSource();
    source.buffer = buffer;
    source.connect(audio.output);
    source.onended = () => audio.sources.delete(source);
    source.quenEnd = when + frames / rate; // context time where it ends, for the page's tests
    audio.sources.add(source);
    source.start(when);
});

// Ends what is scheduled with a short fade (a cut mid-wave clicks) and starts a fresh output
// for what comes next.
EM_JS(void, quen_audio_silence, (void), {
    const audio = globalThis.QuenAudio;
    const now = audio.context.currentTime;
    const fade = 0.02;
    audio.output.gain.setValueAtTime(1, now);
    audio.output.gain.linearRampToValueAtTime(0, now + fade);
    for (const source of audio.sources) {
        source.onended = null;
        source.stop(now + fade);
    }
    audio.sources.clear();
    const old = audio.output;
    setTimeout(() => old.disconnect(), 100);
    audio.output = audio.context.createGain();
    audio.output.connect(audio.context.destination);
});

// The show held (the canvas lost its drawing context): the context's clock stops, and with it
// what is playing and what is scheduled; resumed, the sound goes on from the same sample.
EM_JS(void, quen_audio_hold, (int held), {
    const audio = globalThis.QuenAudio;
    if (!audio) return;
    held ? audio.hold('held') : audio.release('held');
});

// clang-format on

void HoldSound(bool held) {
    quen_audio_hold(held ? 1 : 0);
}

// Frames a block holds: about 93 ms at 44.1 kHz.
constexpr std::size_t BlockFrames = 4096;
// How far ahead of the context's clock the mix is scheduled: the page's thread mixes only
// between frames, and one frame of a software renderer plus a stall of the page (a long
// garbage collection, a texture upload) may keep it away for a second; the audio thread plays
// on meanwhile. Inside the channels' position history (Channel.cpp) with room to spare. What is
// scheduled and not yet heard is kept, so that a Stop costs no more than its fade and a Start
// plays on from the frame last heard.
constexpr double LookAhead = 1.25;
// While the mix is silent (nothing playing yet, or a pause in every channel) it is made only this
// far ahead: a channel started then is heard after this, not after the whole look-ahead, and a
// stall of the page meanwhile loses nothing but silence.
constexpr double QuietLookAhead = 0.1;
// The least time between scheduling a block and its start.
constexpr double StartMargin = 0.02;

bool Silent(const std::int16_t* samples, std::size_t count) {
    return std::all_of(samples, samples + count, [](std::int16_t s) { return s == 0; });
}

} // namespace

namespace bass {

DeviceOutput::DeviceOutput(Mixer& mixer) : Mixer_(mixer), Block(BlockFrames * 2) {}

DeviceOutput::~DeviceOutput() {
    if (Opened) quen_audio_silence();
}

bool DeviceOutput::Open() {
    Opened = quen_audio_open(static_cast<int>(Mixer_.OutputRate())) != 0;
    if (Opened) win32::page::WhenShowHeld(HoldSound);
    return Opened;
}

double DeviceOutput::TimeOf(std::uint64_t frame) const {
    const double offset = frame >= AnchorFrame ? double(frame - AnchorFrame) : -double(AnchorFrame - frame);
    return AnchorTime + offset / Mixer_.OutputRate();
}

bool DeviceOutput::Start() {
    if (!Opened) return false;
    if (Playing) return true;
    // On from the frame last heard: what was mixed after it is scheduled again first.
    AnchorFrame = HeardFrames;
    AnchorTime = quen_audio_time() + StartMargin;
    Playing = true;
    const auto rate = static_cast<int>(Mixer_.OutputRate());
    for (const Unheard& block : Scheduled) {
        const std::uint64_t end = block.First + BlockFrames;
        if (end <= HeardFrames) continue;
        const std::uint64_t from = std::max(block.First, HeardFrames);
        quen_audio_schedule(block.Samples.data() + (from - block.First) * 2, static_cast<int>(end - from),
                            rate, TimeOf(from));
    }
    Pump();
    return true;
}

void DeviceOutput::Stop() {
    if (!Playing) return;
    Heard();
    Playing = false;
    quen_audio_silence();
}

void DeviceOutput::Pump() {
    if (!Playing) return;
    Heard(); // forgets the blocks heard, whether or not anyone asks for positions
    const double now = quen_audio_time();
    // Fallen behind (the page was busy): what was scheduled has played out; the sound goes on
    // from where it stopped rather than skip what nobody heard.
    if (TimeOf(Played) < now + StartMargin) {
        AnchorFrame = Played;
        AnchorTime = now + StartMargin;
    }
    const std::uint32_t rate = Mixer_.OutputRate();
    while (TimeOf(Played) < now + (Quiet ? QuietLookAhead : LookAhead)) {
        FillQueues(Mixer_);
        Mixer_.Render(Block.data(), BlockFrames);
        Quiet = Silent(Block.data(), Block.size());
        if (!Quiet) {
            quen_audio_schedule(Block.data(), static_cast<int>(BlockFrames), static_cast<int>(rate),
                                TimeOf(Played));
            Scheduled.push_back({Played, Block});
        }
        Played += BlockFrames;
    }
}

std::uint64_t DeviceOutput::Heard() {
    if (!Playing) return HeardFrames;
    const double at = (quen_audio_time() - quen_audio_latency() - AnchorTime) * Mixer_.OutputRate();
    std::uint64_t heard = AnchorFrame;
    if (at >= 0)
        heard += static_cast<std::uint64_t>(std::floor(at));
    else
        heard -= std::min<std::uint64_t>(AnchorFrame, static_cast<std::uint64_t>(std::ceil(-at)));
    HeardFrames = std::clamp(heard, HeardFrames, Played);
    while (!Scheduled.empty() && Scheduled.front().First + BlockFrames <= HeardFrames)
        Scheduled.pop_front();
    return HeardFrames;
}

} // namespace bass
