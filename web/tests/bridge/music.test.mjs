// The music: decoded to the native decoder's samples (to within the last bit of a few). Its
// position and level on the page are the native mixer's own (compiled into the page).
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { before, test } from 'node:test';

import { decodeVorbis, openVorbis, sampleFromFloat } from '../../bridge/vorbis.js';
import { bytesOf, musicPath, reference, scratchDir } from './support.mjs';

let native; // {rate, channels, frames, samples}
let web;

before(async () => {
    const file = path.join(scratchDir('music'), 'music.raw');
    const [rate, channels, frames] = reference('vorbis', musicPath, file)[0].split(' ').map(Number);
    const raw = bytesOf(file);
    native = { rate, channels, frames, samples: new Int16Array(raw.buffer, raw.byteOffset, raw.length / 2) };
    web = await decodeVorbis(bytesOf(musicPath));
});

test('the music decodes to the native samples', () => {
    assert.equal(web.rate, native.rate);
    assert.equal(web.channels, native.channels);
    assert.equal(web.samples.length, native.frames * 2);
    let differing = 0;
    let max = 0;
    for (let i = 0; i < web.samples.length; ++i) {
        const d = Math.abs(web.samples[i] - native.samples[i]);
        if (d) ++differing;
        max = Math.max(max, d);
    }
    // libvorbis's floats differ in the last bit now and then between the two builds; measured:
    // 1845 of 14641200 samples, each by 1.
    assert.ok(max <= 1, `largest difference ${max}`);
    assert.ok(differing <= web.samples.length / 1000, `${differing} samples differ`);
});

// As it plays: the length is known when the file is opened, and reads of any size give the same
// samples as the whole file at once; a file cut off inside is as long as its last whole page says,
// as natively.
test('the music decodes as it is read, in pieces of any size, to the same samples', async () => {
    const dir = scratchDir('music-cut');
    const whole = bytesOf(musicPath);
    for (const [name, bytes] of [['whole', whole], ['cut off in the middle', whole.subarray(0, 1000003)]]) {
        const file = path.join(dir, 'out.raw');
        fs.writeFileSync(path.join(dir, 'in.ogg'), bytes);
        const frames = Number(reference('vorbis', path.join(dir, 'in.ogg'), file)[0].split(' ')[2]);
        const expected = name === 'whole' ? web.samples : (await decodeVorbis(bytes)).samples;
        const stream = await openVorbis(bytes);
        assert.equal(stream.frames, frames, `${name}: the length when opened`);
        const sizes = [1, 7, 4096, 100000, 333];
        const got = new Int16Array(frames * 2);
        let at = 0;
        for (let k = 0; ; ++k) {
            const piece = stream.read(sizes[k % sizes.length]);
            if (!piece.length) break;
            assert.ok(piece.length <= sizes[k % sizes.length] * 2, `${name}: more than asked for`);
            got.set(piece, at);
            at += piece.length;
        }
        stream.free();
        assert.equal(at, frames * 2, `${name}: the frames read`);
        assert.ok(Buffer.from(got.buffer).equals(Buffer.from(expected.buffer, expected.byteOffset, expected.byteLength)),
                  `${name}: other samples in pieces`);
        if (name !== 'whole') {
            const native = new Int16Array(new Uint8Array(bytesOf(file)).buffer);
            let max = 0;
            for (let i = 0; i < native.length; ++i) max = Math.max(max, Math.abs(native[i] - got[i]));
            assert.ok(max <= 1, `${name}: largest difference from the native samples ${max}`);
        }
    }
});

test('what is not an Ogg Vorbis file is refused, as natively', async () => {
    const dir = scratchDir('not-vorbis');
    const cases = {
        text: new TextEncoder().encode('not a sound file at all'),
        empty: new Uint8Array(0),
        'cut inside the headers': bytesOf(musicPath).subarray(0, 3000),
    };
    for (const [name, bytes] of Object.entries(cases)) {
        const file = path.join(dir, 'file.ogg');
        fs.writeFileSync(file, bytes);
        assert.throws(() => reference('vorbis', file, path.join(dir, 'out.raw')), undefined, `${name}: refused natively`);
        await assert.rejects(decodeVorbis(bytes), Error, name);
    }
});

test('floats become samples as ov_read makes them', () => {
    const cases = [
        [0, 0], [1, 32767], [-1, -32768], [2, 32767], [-2, -32768], [0.5, 16384],
        [0.5 / 32768, 0], [1.5 / 32768, 2], [2.5 / 32768, 2], [-0.5 / 32768, 0], [-1.5 / 32768, -2],
        [0.7 / 32768, 1], [-0.7 / 32768, -1],
    ];
    for (const [value, sample] of cases) assert.equal(sampleFromFloat(value), sample, `${value}`);
});
