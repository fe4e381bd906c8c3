// The web build's archive reader against the native build's: resource_probe (native) and
// resource_web_probe (WebAssembly, its zlib calls inflated by the bridge's own module, as on the
// page) must print the same lines for every entry of the production's archive, and for an
// archive of damaged compressed entries.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';
import zlib from 'node:zlib';

import { inflate, openInflate } from '../../web/bridge/inflate.js';
import { archivePath, bytesOf, readArchive, scratchDir, writeArchive } from '../../web/tests/bridge/support.mjs';

const webProbe = process.env.QUEN_WEB_PROBE;
const nativeProbe = process.env.QUEN_NATIVE_PROBE;

const hex = (name) => Buffer.from(name).toString('hex');

// Both probes read the archive by its name in the current folder, so the texts name it alike.
function native(archive, names) {
    return execFileSync(nativeProbe, [path.basename(archive), ...names.map(hex)],
                        { cwd: path.dirname(archive), encoding: 'utf8', maxBuffer: 64 << 20 })
        .trim()
        .split('\n');
}

// The bytes the bridge inflated for the last web() run, however it was asked.
let inflated = 0;

async function web(archive, names) {
    inflated = 0;
    globalThis.QuenBridge = {
        inflate: (packed, size) => {
            const bytes = inflate(packed, size);
            inflated += bytes.length;
            return bytes;
        },
        openInflate: () => {
            const stream = openInflate();
            return {
                run: (...args) => {
                    const result = stream.run(...args);
                    inflated += result.written;
                    return result;
                },
                end: () => stream.end(),
            };
        },
    };
    const { default: createProbe } = await import(webProbe);
    const lines = [];
    await new Promise((resolve, reject) => {
        createProbe({
            arguments: [path.basename(archive), ...names.map(hex)],
            wasmBinary: bytesOf(webProbe.replace(/\.js$/, '.wasm')),
            preRun: [(probe) => probe.FS.writeFile(path.basename(archive), bytesOf(archive))],
            print: (line) => lines.push(line),
            printErr: (line) => lines.push(`stderr: ${line}`),
            onExit: resolve,
            quit: (status, error) => (status === 0 ? resolve() : reject(error)),
        }).catch(reject);
    });
    return lines;
}

test('every entry of the archive reads as natively, the compressed ones inflated', async (t) => {
    assert.ok(webProbe && nativeProbe, 'QUEN_WEB_PROBE and QUEN_NATIVE_PROBE name the two probes');
    const entries = readArchive(bytesOf(archivePath));
    const names = entries.map((entry) => entry.name);
    const expected = native(archivePath, names);
    const got = await web(archivePath, names);
    assert.deepEqual(got, expected);
    entries.forEach((entry, i) =>
        assert.match(got[i], new RegExp(`^entry ${hex(entry.name)} ${entry.size} `), got[i]));
    const compressed = entries.filter((entry) => entry.compressed).length;
    assert.ok(compressed >= 30, `the archive holds compressed entries (${compressed})`);
    // Each inflated once, though the reader's room grows as it goes.
    const sizes = entries.filter((entry) => entry.compressed).reduce((sum, entry) => sum + entry.size, 0);
    assert.equal(inflated, sizes, 'bytes inflated for the compressed entries');
    t.diagnostic(`${entries.length} entries the same, ${compressed} of them compressed`);
});

test('damaged compressed entries fail as natively, with the same texts', async (t) => {
    // Text with noise in it: a stream several times shorter than its data, so that the reader
    // asks for more room a few times.
    const data = Buffer.alloc(300000);
    let seed = 7;
    for (let i = 0; i < data.length; ++i) {
        seed = (seed * 1103515245 + 12345) >>> 0;
        data[i] = i % 7 === 0 ? seed >>> 24 : 'quenmere '.charCodeAt(i % 9);
    }
    const packed = new Uint8Array(zlib.deflateSync(data));
    const badBlockType = packed.slice();
    badBlockType[2] |= 0x06; // the first block's type 3, which does not exist
    const badHeader = packed.slice();
    badHeader[0] ^= 0x01;
    const entry = (name, bytes, size) =>
        ({ name: Buffer.from(name), kind: 1, size, compressed: true, data: bytes });
    const cases = [
        entry('Whole', packed, data.length),
        entry('SizeBeyondStream', packed, data.length + 1000), // the stream ends first
        entry('SizeWithinStream', packed, 1000),               // only the first bytes are wanted
        entry('StreamCutShort', packed.subarray(0, packed.length >> 1), data.length),
        entry('BadBlockType', badBlockType, data.length),
        entry('BadHeader', badHeader, data.length),
        entry('Empty', new Uint8Array(0), 10),
    ];
    const archive = path.join(scratchDir('resource'), 'Damaged.krr');
    fs.writeFileSync(archive, writeArchive(cases));
    const names = cases.map((c) => c.name);
    const expected = native(archive, names);
    assert.equal(expected.length, cases.length);
    assert.match(expected[1], /inflates to only 300000 of 301000 bytes/);
    assert.match(expected[4], /raised: .*invalid block type/);
    assert.deepEqual(await web(archive, names), expected);
    expected.forEach((line) => t.diagnostic(line));
    // The whole stream, read with the room doubling several times, inflated once.
    assert.deepEqual(await web(archive, ['Whole']), [expected[0]]);
    assert.equal(inflated, data.length, 'bytes inflated for an entry read in growing pieces');
});
