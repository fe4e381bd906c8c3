// Archive entries inflate to the bytes the native reader gives (the archive tool extracts with
// it), and damaged entries fail with its words.
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';
import zlib from 'node:zlib';

import { inflate } from '../../bridge/inflate.js';
import { archivePath, archiveTool, bytesOf, extractedPath, readArchive, scratchDir, writeArchive } from './support.mjs';

test('every compressed entry of the archive inflates to the native bytes', () => {
    const dir = scratchDir('inflate');
    execFileSync(archiveTool, ['extract', archivePath, '-C', dir]);
    const compressed = readArchive(bytesOf(archivePath)).filter((entry) => entry.compressed);
    assert.ok(compressed.length > 30);
    for (const entry of compressed) {
        const expected = fs.readFileSync(extractedPath(dir, entry));
        assert.ok(Buffer.from(inflate(entry.data, entry.size)).equals(expected), Buffer.from(entry.name).toString('latin1'));
    }
});

const text = new TextEncoder().encode('Quenmere '.repeat(200));
const stream = new Uint8Array(zlib.deflateSync(text));
const changed = (at, value) => {
    const copy = stream.slice();
    copy[at] = value;
    return copy;
};

// Each entry goes through the native reader (the archive tool) and the bridge.
const cases = [
    { name: 'Whole', data: stream, size: text.length, bytes: text },
    { name: 'Prefix', data: stream, size: 100, bytes: text.subarray(0, 100) },
    { name: 'Header', data: changed(0, 0x79), size: text.length, kind: 'corrupt' },
    { name: 'Distance', data: changed(6, stream[6] ^ 0x55), size: text.length, kind: 'corrupt' },
    { name: 'BlockType', data: changed(2, 0xff), size: text.length, kind: 'corrupt' },
    { name: 'CutShort', data: stream.subarray(0, 10), size: text.length, kind: 'short' },
    { name: 'SizeTooLarge', data: stream, size: text.length + 5, kind: 'short' },
];

test('entries inflate or fail as natively, with the same words', () => {
    const dir = scratchDir('damaged');
    const archive = path.join(dir, 'damaged.krr');
    const encoder = new TextEncoder();
    fs.writeFileSync(archive, writeArchive(cases.map((c) => ({ ...c, name: encoder.encode(c.name), kind: 3, compressed: true }))));
    for (const c of cases) {
        const run = spawnSync(archiveTool, ['extract', archive, c.name, '-C', dir], { encoding: 'utf8' });
        if (c.bytes) {
            assert.equal(run.status, 0, run.stderr);
            assert.deepEqual(inflate(c.data, c.size), c.bytes, c.name);
            assert.ok(fs.readFileSync(path.join(dir, c.name)).equals(Buffer.from(c.bytes)), c.name);
            continue;
        }
        assert.notEqual(run.status, 0, `${c.name}: the native reader refuses it`);
        let error;
        assert.throws(() => inflate(c.data, c.size), (e) => (error = e) instanceof Error);
        assert.equal(error.kind, c.kind, c.name);
        assert.ok(run.stderr.includes(`: ${error.message} `), `${c.name}: "${error.message}" in "${run.stderr.trim()}"`);
    }
});

test('a size of zero or less gives no bytes', () => {
    assert.equal(inflate(stream, 0).length, 0);
    assert.equal(inflate(new Uint8Array(0), -4).length, 0);
});
