// The web build's text mesh and pictures against the native build's: d3dx_probe (native) and
// d3dx_web_probe (WebAssembly, with the bridge's own modules as the page has them) must print the
// same lines for the show's 3D text and for every picture in the production's archive.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';

import { glyphOutline } from '../../../web/bridge/glyph.js';
import { inflate } from '../../../web/bridge/inflate.js';
import { decodePicture, loadPictureDecoders, sniffPicture } from '../../../web/bridge/picture.js';
import { tessellate } from '../../../web/bridge/tessellate.js';
import { archivePath, bytesOf, readArchive, scratchDir } from '../../../web/tests/bridge/support.mjs';

const webProbe = process.env.QUEN_WEB_PROBE;
const nativeProbe = process.env.QUEN_NATIVE_PROBE;
const font = process.env.QUEN_FONT || '/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf';

function native(args) {
    return execFileSync(nativeProbe, args, { encoding: 'utf8', maxBuffer: 64 << 20 }).trim().split('\n');
}

// The probe's module runs in this process, with the files it reads (the page's font among them)
// in its own file system, as the page writes them there.
async function web(args, files) {
    const jpegWasm = bytesOf(new URL('../../../web/node_modules/@cwasm/jpeg-turbo/jpeg-turbo.wasm', import.meta.url).pathname);
    await loadPictureDecoders(jpegWasm);
    globalThis.QuenBridge = { glyphOutline, tessellate, decodePicture };
    const { default: createProbe } = await import(webProbe);
    const lines = [];
    await new Promise((resolve, reject) => {
        createProbe({
            arguments: args,
            wasmBinary: bytesOf(webProbe.replace(/\.js$/, '.wasm')),
            preRun: [(probe) => files.forEach((file) => probe.FS.writeFile(`/${path.basename(file)}`, bytesOf(file)))],
            print: (line) => lines.push(line),
            printErr: (line) => lines.push(`stderr: ${line}`),
            onExit: resolve,
            quit: (status, error) => (status === 0 ? resolve() : reject(error)),
        }).catch(reject);
    });
    return lines;
}

test('the show\'s 3D text and the pictures of the archive are the same as natively', async (t) => {
    assert.ok(webProbe && nativeProbe, 'QUEN_WEB_PROBE and QUEN_NATIVE_PROBE name the two probes');
    const folder = scratchDir('d3dx');
    fs.copyFileSync(font, path.join(folder, 'DejaVuSans.ttf'));
    const texts = ['bird', 'Quenmere: the quick brown fox, 1234567890 @%&'];
    const pictures = [];
    readArchive(bytesOf(archivePath)).forEach((entry, index) => {
        const data = entry.compressed ? inflate(entry.data, entry.size) : entry.data;
        const kind = sniffPicture(data);
        if (!kind) return;
        const file = path.join(folder, `entry${index}.${kind}`);
        fs.writeFileSync(file, data);
        pictures.push(file);
    });
    assert.ok(pictures.length >= 5, `the archive holds pictures (${pictures.length} found)`);

    const expected = [...native(['text', ...texts]), ...native(['picture', ...pictures])];
    const fontFile = path.join(folder, 'DejaVuSans.ttf');
    const got = [
        ...(await web(['text', ...texts], [fontFile])),
        ...(await web(['picture', ...pictures.map((file) => path.basename(file))], pictures)),
    ];
    assert.equal(expected.length, texts.length * 2 + pictures.length);
    assert.deepEqual(got, expected);
    t.diagnostic(`${texts.length} texts and ${pictures.length} pictures the same`);
});
