// The music: decoded to the native decoder's samples (to within the last bit of a few). Its
// position and level on the page are the native mixer's own (compiled into the page).
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { before, test } from 'node:test';

import { decodeVorbis, sampleFromFloat } from '../../bridge/vorbis.js';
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
