// The bundle the page loads: one script that sets globalThis.QuenBridge with every function,
// each giving what its module gives (the WebAssembly decoders inside it included).
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';
import vm from 'node:vm';
import zlib from 'node:zlib';

import { archivePath, bytesOf, readArchive, reference, scratchDir } from './support.mjs';

test('the bundle sets QuenBridge, and its functions work', async () => {
    const out = path.join(scratchDir('bundle'), 'quenmere-bridge.js');
    execFileSync(process.execPath, [new URL('../../build-bridge.mjs', import.meta.url).pathname, out]);
    // A byte order mark first: browsers then read the file as UTF-8 on a page of any encoding.
    assert.deepEqual([...fs.readFileSync(out).subarray(0, 3)], [0xef, 0xbb, 0xbf]);
    // The bundle is built for the browser, where the Vorbis decoder's package finds Worker at
    // load time (it offers a decoder in a worker too, which the page does not use).
    globalThis.Worker ??= class Worker {};
    vm.runInThisContext(fs.readFileSync(out, 'utf8'), { filename: out });
    const bridge = globalThis.QuenBridge;
    assert.deepEqual(Object.keys(bridge).sort(), [
        'decodePicture', 'glyphOutline', 'inflate', 'openInflate', 'openVorbis', 'ready', 'tessellate',
    ]);
    assert.ok(Object.isFrozen(bridge));

    await bridge.ready();
    const entries = readArchive(bytesOf(archivePath));
    const jpeg = entries.find((e) => !e.compressed && e.data[0] === 0xff && e.data[1] === 0xd8);
    const picture = bridge.decodePicture(jpeg.data);
    const dir = scratchDir('bundle-picture');
    fs.writeFileSync(path.join(dir, 'in'), jpeg.data);
    const [size] = reference('picture', dir, path.join(dir, 'in'));
    assert.equal(`${picture.width} ${picture.height}`, size);
    assert.ok(Buffer.from(picture.rgba).equals(fs.readFileSync(path.join(dir, '0.rgba'))));

    const text = Buffer.from('Quenmere '.repeat(50));
    assert.ok(Buffer.from(bridge.inflate(zlib.deflateSync(text), text.length)).equals(text));

    const music = await bridge.openVorbis(bytesOf(path.join(path.dirname(archivePath), 'Quenmere.ogg')));
    assert.equal(music.rate, 44100);
    // Sound, not silence, half a minute in.
    const samples = new Int16Array(44100 * 62);
    for (let at = 0; at < samples.length;) {
        const more = music.read((samples.length - at) / 2);
        assert.ok(more.length > 0, 'the music ended early');
        samples.set(more, at);
        at += more.length;
    }
    music.free();
    assert.ok(samples.subarray(44100 * 60, 44100 * 61).some((sample) => sample !== 0));

    assert.equal(bridge.tessellate([[{ x: 0, y: 0 }, { x: 1, y: 0 }, { x: 0, y: 1 }]]).triangles.length, 3);
    const font = bytesOf('/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf');
    assert.equal(bridge.glyphOutline(font, 0x62).advance, 1300);
});
