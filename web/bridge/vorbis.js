// decodeVorbis(bytes: Uint8Array) -> Promise<{rate, channels, samples: Int16Array}>
//
// The whole Ogg Vorbis file decoded to interleaved 16-bit stereo frames at the file's own rate,
// as the native decoder gives them: a mono file on both sides, a file of more than two channels
// by its first two; `channels` is the file's own count (it sets the byte unit of the position).
// Asynchronous: the decoder (libvorbis compiled to WebAssembly) is compiled on first use.
// Rejects with an Error when the bytes are not an Ogg Vorbis file.
//
// Floats become samples as libvorbisfile's ov_read makes them on x86-64: scaled by 32768,
// rounded to the nearest integer with ties to even (the SSE conversion in the default rounding
// mode), then clamped to 16 bits.
import { OggVorbisDecoder } from '@wasm-audio-decoders/ogg-vorbis';

export function sampleFromFloat(value) {
    const scaled = value * 32768;
    const floor = Math.floor(scaled);
    const fraction = scaled - floor;
    let rounded = fraction > 0.5 || (fraction === 0.5 && floor % 2 !== 0) ? floor + 1 : floor;
    if (rounded > 32767) rounded = 32767;
    else if (rounded < -32768) rounded = -32768;
    return rounded;
}

export async function decodeVorbis(bytes) {
    const decoder = new OggVorbisDecoder();
    await decoder.ready;
    try {
        const decoded = await decoder.decodeFile(bytes);
        const channels = decoded.channelData.length;
        if (channels === 0 || decoded.samplesDecoded === 0 || !(decoded.sampleRate > 0))
            throw new Error('not an Ogg Vorbis file' + (decoded.errors.length ? ` (${decoded.errors[0].message})` : ''));
        const frames = decoded.samplesDecoded;
        const left = decoded.channelData[0];
        const right = decoded.channelData[channels > 1 ? 1 : 0];
        const samples = new Int16Array(frames * 2);
        for (let i = 0; i < frames; ++i) {
            samples[i * 2] = sampleFromFloat(left[i]);
            samples[i * 2 + 1] = sampleFromFloat(right[i]);
        }
        return { rate: decoded.sampleRate, channels, samples };
    } finally {
        decoder.free();
    }
}
