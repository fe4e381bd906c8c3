// The music's position and level at what has been heard, defined as the native device-less
// output defines them, so that the page's Web Audio player gives the show the same numbers.
// Both are pure and synchronous. `heardFrames` counts the frames that have reached the speaker
// since the music started, at the file's rate (the show plays its music at its own rate):
// natively floor(ms × rate / 1000) after ms milliseconds; on the page, from the AudioContext's
// time less its output latency.
//
// positionBytes(heardFrames, totalFrames, bytesPerFrame, loop = true) -> number
//   The byte position: frames times bytesPerFrame (2 × the file's channels). The show loops its
//   music, so past the end the position starts again from 0; without looping it stays at the end.
//
// levelAt(samples: Int16Array, heardFrames, rate, loop = true) -> number
//   The level as BASS_ChannelGetLevel packs it: the peak of each side over the most recent 20 ms
//   heard (rate / 50 frames, fewer at the start), |sample| capped at 32768, left in the low 16
//   bits, right in the high 16. `samples` are the interleaved stereo frames of the whole file.
//   Without looping, the level is 0 once the output has gone past the end.

export function positionBytes(heardFrames, totalFrames, bytesPerFrame, loop = true) {
    const heard = Math.max(Math.floor(heardFrames), 0);
    if (totalFrames <= 0) return 0;
    const frame = loop ? heard % totalFrames : Math.min(heard, totalFrames);
    return frame * bytesPerFrame;
}

export function levelAt(samples, heardFrames, rate, loop = true) {
    const total = Math.floor(samples.length / 2);
    const end = Math.max(Math.floor(heardFrames), 0);
    if (total === 0 || (!loop && end > total)) return 0;
    const window = Math.max(Math.floor(rate / 50), 1);
    let left = 0;
    let right = 0;
    for (let frame = Math.max(end - window, 0); frame < end; ++frame) {
        const at = (loop ? frame % total : frame) * 2;
        left = Math.max(left, Math.abs(samples[at]));
        right = Math.max(right, Math.abs(samples[at + 1]));
    }
    return (left | (right << 16)) >>> 0;
}
