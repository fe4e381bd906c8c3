// prepareVorbis() -> Promise<void>: compiles the decoder, so that the first openVorbis is quick.
//
// openVorbis(bytes: Uint8Array) -> Promise<{rate, channels, frames, read(count), free()}>
//
// An Ogg Vorbis file decoded as it is played, as libvorbisfile decodes it natively: opening
// decodes only the headers and the first audio, so the show need not wait for the whole file.
// `frames` is the file's length in frames, as ov_pcm_total gives it (the last page's granule
// position); read(count) decodes on and gives the next at most `count` interleaved 16-bit stereo
// frames (at least one packet's worth while any is left, an empty array at the end); a mono
// file is on both sides, a file of more than two channels gives its first two; `channels` is
// the file's own count (it sets the byte unit of the position). Past open, everything is
// synchronous. free() lets the decoder go.
// Rejects with an Error when the bytes are not an Ogg Vorbis file.
//
// decodeVorbis(bytes: Uint8Array) -> Promise<{rate, channels, samples: Int16Array}>
//
// The whole file at once, the same samples.
//
// Floats become samples as libvorbisfile's ov_read makes them on x86-64: scaled by 32768,
// rounded to the nearest integer with ties to even (the SSE conversion in the default rounding
// mode), then clamped to 16 bits.
import { OggVorbisDecoder } from '@wasm-audio-decoders/ogg-vorbis';
// The parser the decoder's package reads its pages with (its own dependency, one copy).
import CodecParser, { codecFrames, data, header, vorbisSetup } from 'codec-parser';

export function sampleFromFloat(value) {
    const scaled = value * 32768;
    const floor = Math.floor(scaled);
    const fraction = scaled - floor;
    let rounded = fraction > 0.5 || (fraction === 0.5 && floor % 2 !== 0) ? floor + 1 : floor;
    if (rounded > 32767) rounded = 32767;
    else if (rounded < -32768) rounded = -32768;
    return rounded;
}

// The packed bytes handed to the parser at a time: about half a second of the show's music, a
// few milliseconds of decoding.
const ChunkBytes = 8192;

// The granule position of the file's last whole page of its first stream (what ov_pcm_total
// gives for a file that starts at 0), or -1 when no page gives one.
export function lastGranule(bytes) {
    if (bytes.length < 27) return -1;
    const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
    const serial = view.getUint32(14, true);
    for (let at = bytes.length - 27; at >= 0; --at) {
        if (bytes[at] !== 0x4f || bytes[at + 1] !== 0x67 || bytes[at + 2] !== 0x67 || bytes[at + 3] !== 0x53 ||
            bytes[at + 4] !== 0)
            continue;
        const segments = bytes[at + 26];
        if (at + 27 + segments > bytes.length) continue;
        let end = at + 27 + segments;
        for (let i = 0; i < segments; ++i) end += bytes[at + 27 + i];
        if (end > bytes.length || view.getUint32(at + 14, true) !== serial) continue;
        const low = view.getUint32(at + 6, true);
        const high = view.getInt32(at + 10, true);
        if (high < 0) continue; // -1: no packet ends on this page
        const granule = high * 2 ** 32 + low;
        if (Number.isSafeInteger(granule)) return granule;
    }
    return -1;
}

// Compiles the decoder's WebAssembly ahead of the first openVorbis (the package keeps it).
export async function prepareVorbis() {
    const decoder = new OggVorbisDecoder();
    await decoder.ready;
    decoder.free();
}

export async function openVorbis(bytes) {
    const outer = new OggVorbisDecoder();
    await outer.ready;
    // The package's own decoder under its asynchronous front, whose calls are synchronous; the
    // pages go to it as the front would hand them (decodeOggPages), the headers first.
    const decoder = outer._decoder;
    const parser = new CodecParser('audio/ogg', {
        onCodec: (codec) => {
            if (codec !== 'vorbis') throw new Error(`not an Ogg Vorbis file (${codec})`);
        },
        enableFrameCRC32: false,
    });
    let fed = 0;
    let flushed = false;
    let setUp = false;
    let rate = 0;
    let channels = 0;
    let frames = -1; // the length; until it is known, the decoder trims nothing
    let decoded = 0;
    let freed = false;

    const nextPages = () => {
        while (!flushed) {
            let pages;
            if (fed < bytes.length) {
                const chunk = bytes.subarray(fed, Math.min(fed + ChunkBytes, bytes.length));
                fed += chunk.length;
                pages = [...parser.parseChunk(chunk)];
            } else {
                flushed = true;
                pages = [...parser.flush()];
            }
            if (pages.length) return pages;
        }
        return null;
    };
    // The next stretch of samples, as interleaved stereo; null at the end of the file.
    const decodeOn = () => {
        for (;;) {
            const pages = nextPages();
            if (!pages) return null;
            const packets = [];
            for (const page of pages) {
                if (!setUp) {
                    if (page[data][0] === 1) decoder.sendSetupHeader(page[data]);
                    if (page[codecFrames].length) {
                        decoder.sendSetupHeader(page[codecFrames][0][header][vorbisSetup]);
                        decoder.initDsp();
                        setUp = true;
                    }
                }
                for (const frame of page[codecFrames]) packets.push(frame[data]);
            }
            if (!packets.length) continue;
            const out = decoder.decodePackets(packets);
            let count = out.samplesDecoded;
            if (!count) continue;
            if (!rate) {
                rate = out.sampleRate;
                channels = out.channelData.length;
            }
            if (frames >= 0) count = Math.max(0, Math.min(count, frames - decoded));
            if (!count || !channels) return null;
            const left = out.channelData[0];
            const right = out.channelData[channels > 1 ? 1 : 0];
            const samples = new Int16Array(count * 2);
            for (let i = 0; i < count; ++i) {
                samples[i * 2] = sampleFromFloat(left[i]);
                samples[i * 2 + 1] = sampleFromFloat(right[i]);
            }
            decoded += count;
            return samples;
        }
    };
    const free = () => {
        if (!freed) outer.free();
        freed = true;
    };

    let first;
    try {
        first = decodeOn();
    } catch (e) {
        free();
        throw new Error(`not an Ogg Vorbis file (${e && e.message ? e.message : e})`);
    }
    if (!first || !(rate > 0)) {
        free();
        throw new Error('not an Ogg Vorbis file');
    }
    frames = lastGranule(bytes);
    if (frames < decoded) {
        // No length to go by (or a first stretch already longer): decoded through, as before.
        frames = -1;
        const stretches = [first];
        for (let more; (more = decodeOn());) stretches.push(more);
        frames = decoded;
        first = new Int16Array(decoded * 2);
        let at = 0;
        for (const s of stretches) {
            first.set(s, at);
            at += s.length;
        }
    }
    let pending = first;
    return {
        rate,
        channels,
        frames,
        read(count) {
            if (!pending) {
                if (freed) return new Int16Array(0);
                try {
                    pending = decodeOn();
                } catch (e) {
                    pending = null; // damaged further on: the file ends there
                }
                if (!pending) {
                    free();
                    return new Int16Array(0);
                }
            }
            const wanted = Math.max(0, Math.trunc(count)) * 2;
            const given = pending.length <= wanted ? pending : pending.subarray(0, wanted);
            pending = given === pending ? null : pending.subarray(wanted);
            return given;
        },
        free,
    };
}

export async function decodeVorbis(bytes) {
    const stream = await openVorbis(bytes);
    try {
        const samples = new Int16Array(stream.frames * 2);
        let at = 0;
        for (let got; (got = stream.read(stream.frames)).length;) {
            samples.set(got, at);
            at += got.length;
        }
        return { rate: stream.rate, channels: stream.channels, samples: samples.subarray(0, at) };
    } finally {
        stream.free();
    }
}
