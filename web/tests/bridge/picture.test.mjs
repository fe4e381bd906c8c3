// Pictures decode to the native decoders' texels: every picture in the show's archive, small
// BMPs of each layout the reader takes, and the damaged files both refuse.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { before, test } from 'node:test';

import { inflate } from '../../bridge/inflate.js';
import { decodePicture, loadPictureDecoders, sniffPicture } from '../../bridge/picture.js';
import { archivePath, bytesOf, compareBytes, readArchive, reference, scratchDir } from './support.mjs';

const scratch = scratchDir('picture');

before(async () => {
    const wasm = new URL('../../node_modules/@cwasm/jpeg-turbo/jpeg-turbo.wasm', import.meta.url);
    await loadPictureDecoders(bytesOf(wasm));
});

// The native decoder's pictures, each null where it refuses the bytes; one run for them all.
function nativePictures(files) {
    const inputs = files.map((bytes, k) => {
        const input = path.join(scratch, `${k}.in`);
        fs.writeFileSync(input, bytes);
        return input;
    });
    return reference('picture', scratch, ...inputs).map((line, k) => {
        if (line === 'refused') return null;
        const [width, height] = line.split(' ').map(Number);
        return { width, height, rgba: bytesOf(path.join(scratch, `${k}.rgba`)) };
    });
}
const nativePicture = (bytes) => nativePictures([bytes])[0];

function entryBytes(entry) {
    return entry.compressed ? inflate(entry.data, entry.size) : entry.data;
}

test('every picture of the archive has the native texels', () => {
    const counts = {};
    const pictures = readArchive(bytesOf(archivePath))
        .map((entry) => ({ name: Buffer.from(entry.name).toString('latin1'), bytes: entryBytes(entry) }))
        .filter(({ bytes }) => sniffPicture(bytes));
    const natives = nativePictures(pictures.map(({ bytes }) => bytes));
    for (const [k, { name, bytes }] of pictures.entries()) {
        const format = sniffPicture(bytes);
        const expected = natives[k];
        const actual = decodePicture(bytes);
        assert.ok(expected, name);
        assert.deepEqual([actual.width, actual.height], [expected.width, expected.height], name);
        const difference = compareBytes(actual.rgba, expected.rgba);
        assert.equal(difference.differing, 0, `${name}: ${JSON.stringify(difference)}`);
        counts[format] = (counts[format] || 0) + 1;
    }
    // The show has pictures of all three formats.
    assert.ok(counts.jpeg > 0 && counts.png > 0 && counts.bmp > 0, JSON.stringify(counts));
});

// A BMP of the given layout; `pixels` are the row bytes before padding, bottom row first (or
// top first for a negative height).
function bmp({ width, height, bits, palette = [], pixels, core = false }) {
    const stride = Math.floor((width * bits + 31) / 32) * 4;
    const rows = Math.abs(height);
    const infoSize = core ? 12 : 40;
    const entrySize = core ? 3 : 4;
    const offset = 14 + infoSize + palette.length * entrySize;
    const b = new Uint8Array(offset + stride * rows);
    const v = new DataView(b.buffer);
    b[0] = 0x42;
    b[1] = 0x4d;
    v.setUint32(2, b.length, true);
    v.setUint32(10, offset, true);
    v.setUint32(14, infoSize, true);
    if (core) {
        v.setUint16(18, width, true);
        v.setUint16(20, height, true);
        v.setUint16(22, 1, true);
        v.setUint16(24, bits, true);
    } else {
        v.setInt32(18, width, true);
        v.setInt32(22, height, true);
        v.setUint16(26, 1, true);
        v.setUint16(28, bits, true);
        v.setUint32(46, palette.length, true);
    }
    palette.forEach(([r, g, bl], i) => b.set([bl, g, r], 14 + infoSize + i * entrySize));
    pixels.forEach((row, y) => b.set(row, offset + y * stride));
    return b;
}

const bmpCases = [
    { name: '24 bits, odd width (padded rows)', width: 3, height: 2, bits: 24,
      pixels: [[1, 2, 3, 4, 5, 6, 7, 8, 9], [10, 20, 30, 40, 50, 60, 70, 80, 90]] },
    { name: '24 bits, top-down', width: 2, height: -2, bits: 24,
      pixels: [[255, 0, 0, 0, 255, 0], [0, 0, 255, 9, 9, 9]] },
    { name: 'OS/2 core header, 24 bits', width: 2, height: 1, bits: 24, core: true,
      pixels: [[1, 2, 3, 200, 100, 50]] },
    { name: '8-bit palette', width: 3, height: 2, bits: 8, palette: [[10, 20, 30], [40, 50, 60], [250, 1, 2]],
      pixels: [[0, 1, 2], [2, 2, 0]] },
    { name: '4-bit palette', width: 3, height: 1, bits: 4, palette: [[0, 0, 0], [255, 255, 255], [7, 8, 9]],
      pixels: [[0x12, 0x00]] },
    { name: '1-bit palette', width: 10, height: 1, bits: 1, palette: [[0, 0, 0], [255, 128, 0]],
      pixels: [[0b10110010, 0b11000000]] },
    { name: '32 bits with alpha', width: 2, height: 1, bits: 32, pixels: [[1, 2, 3, 0, 4, 5, 6, 128]] },
    { name: '32 bits, alpha zero throughout', width: 2, height: 1, bits: 32, pixels: [[1, 2, 3, 0, 4, 5, 6, 0]] },
];

for (const c of bmpCases) {
    test(`BMP: ${c.name}`, () => {
        const bytes = bmp(c);
        const expected = nativePicture(bytes);
        assert.ok(expected, 'the native reader takes it');
        assert.deepEqual(decodePicture(bytes), { width: expected.width, height: expected.height, rgba: expected.rgba });
    });
}

test('damaged pictures are refused, as natively', () => {
    const entries = readArchive(bytesOf(archivePath)).map(entryBytes);
    const first = (format) => entries.find((bytes) => sniffPicture(bytes) === format);
    const jpeg = first('jpeg');
    const png = first('png');
    const bmpBytes = first('bmp');
    const garbled = jpeg.slice();
    garbled.fill(0x55, 1000, 1400);
    const cases = {
        'JPEG cut short': jpeg.subarray(0, jpeg.length >> 1),
        'PNG cut short': png.subarray(0, png.length >> 1),
        'PNG whose pixel chunk has a wrong checksum': (() => {
            const b = png.slice();
            const view = new DataView(b.buffer);
            const ihdrEnd = 8 + 12 + view.getUint32(8); // IHDR comes first; an IDAT follows it here
            assert.equal(String.fromCharCode(...b.subarray(ihdrEnd + 4, ihdrEnd + 8)), 'IDAT');
            b[ihdrEnd + 8 + view.getUint32(ihdrEnd)] ^= 0x01; // the checksum's first byte
            return b;
        })(),
        'BMP with rows missing': bmpBytes.subarray(0, bmpBytes.length - 10),
        'not a picture': new TextEncoder().encode('GIF89a, not ours'),
    };
    const natives = nativePictures(Object.values(cases));
    for (const [k, [name, bytes]] of Object.entries(cases).entries()) {
        assert.equal(natives[k], null, `${name}: the native decoder refuses it`);
        assert.throws(() => decodePicture(bytes), Error, name);
    }
    // After a failure the JPEG decoder still decodes.
    assert.equal(decodePicture(jpeg).rgba.length, nativePicture(jpeg).rgba.length);
});
