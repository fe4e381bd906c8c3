// The 3D text's outlines and cap triangles: glyph outlines equal FreeType's in the font the
// native build picks, and the tessellation equals GLU's, points added where contours cross
// included.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { before, test } from 'node:test';

import { glyphOutline } from '../../bridge/glyph.js';
import { tessellate } from '../../bridge/tessellate.js';
import { bytesOf, reference, referenceProgram, scratchDir } from './support.mjs';

// Printable ASCII and a few Latin-1 letters (the text is in the ANSI code page).
const Characters = Array.from({ length: 95 }, (_, i) => String.fromCharCode(32 + i)).join('') + 'öäüßé';

// The native glyphs of `text`. The reference reads its text byte by byte, one Latin-1 character a
// byte, as the show's texts are stored; node would hand it UTF-8 ("ö" as the two characters "Ã¶"),
// so xargs passes the Latin-1 bytes on from its input as one argument, exactly as they are.
function nativeGlyphs(face, text) {
    const output = execFileSync('xargs', ['-0', referenceProgram, 'glyphs', face], {
        input: Buffer.from(text, 'latin1'), encoding: 'utf8', maxBuffer: 64 << 20,
    });
    return output.trim().split('\n');
}

let native; // {file, unitsPerEm, glyphs: [{code, advance, contours}]}
let fontBytes;

// "glyphs" output: the file, the units per em, then per glyph its contours' points.
function parseGlyphs(lines) {
    const result = { file: lines[0].slice(5), unitsPerEm: Number(lines[1].split(' ')[1]), glyphs: [] };
    for (const line of lines.slice(2)) {
        const words = line.split(' ');
        if (words[0] === 'glyph') result.glyphs.push({ code: Number(words[1]), advance: Number(words[2]), contours: [] });
        else if (words[0] === 'contour') result.glyphs.at(-1).contours.push([]);
        else result.glyphs.at(-1).contours.at(-1).push({ x: Number(words[0]), y: Number(words[1]), onCurve: words[2] === '1' });
    }
    return result;
}

before(() => {
    native = parseGlyphs(nativeGlyphs('Currier New', Characters));
    fontBytes = bytesOf(native.file);
});

test('the show\'s face is DejaVu Sans, the file the page ships', () => {
    assert.equal(path.basename(native.file), 'DejaVuSans.ttf');
});

test('glyph outlines and advances equal FreeType\'s', () => {
    // One glyph a character, the accented letters included as themselves.
    assert.deepEqual(native.glyphs.map((g) => g.code), [...Characters].map((c) => c.codePointAt(0)));
    for (const expected of native.glyphs) {
        const outline = glyphOutline(fontBytes, expected.code);
        assert.equal(outline.unitsPerEm, native.unitsPerEm);
        assert.equal(outline.advance, expected.advance, `advance of ${expected.code}`);
        assert.deepEqual(outline.contours, expected.contours, `outline of ${expected.code}`);
    }
});

// GLU's results for the polygons, through the native reference printer in one run.
function nativeTessellations(polygons) {
    const file = path.join(scratchDir('tess'), 'polygons.txt');
    const text = polygons.map(({ contours, rule }) =>
        [`polygon ${rule}`, ...contours.map((c) => [c.length, ...c.map((p) => `${p.x} ${p.y}`)].join('\n'))].join('\n'),
    );
    fs.writeFileSync(file, text.join('\n') + '\n');
    const results = [];
    let lines = [];
    for (const line of [...reference('tess', file), 'polygon']) {
        if (line !== 'polygon') {
            lines.push(line);
            continue;
        }
        if (lines.length) {
            const added = lines.filter((l) => l.startsWith('added ')).map((l) => {
                const [, x, y] = l.split(' ');
                return { x: Number(x), y: Number(y) };
            });
            const at = lines.findIndex((l) => l.startsWith('triangles '));
            const triangles = Uint32Array.from(lines.slice(at + 1).flatMap((l) => l.split(' ').map(Number)));
            results.push({ triangles, added });
        }
        lines = [];
    }
    return results;
}

// Every outline point taken as a polygon corner, in em units: curves give polygons that cross
// themselves here and there, which exercises the added points.
function polygonOf(code) {
    return glyphOutline(fontBytes, code).contours.map((c) => c.map((p) => ({ x: p.x / 2048, y: p.y / 2048 })));
}

const star = [[0, 3], [2, -3], [-3, 1], [3, 1], [-2, -3]].map(([x, y]) => ({ x, y }));
const squares = [
    [[0, 0], [4, 0], [4, 4], [0, 4]].map(([x, y]) => ({ x, y })),
    [[2, 1], [6, 1], [6, 3], [2, 3]].map(([x, y]) => ({ x, y })),
];

test('tessellation equals GLU\'s', () => {
    const cases = [
        ...native.glyphs.filter((g) => g.contours.length > 0).map((g) => ({ name: `glyph ${g.code}`, contours: polygonOf(g.code), rule: 'nonzero' })),
        ...['a', 'B', '8', '@', 'ö'].map((c) => ({ name: `glyph ${c}, odd`, contours: polygonOf(c.codePointAt(0)), rule: 'odd' })),
        { name: 'star, nonzero', contours: [star], rule: 'nonzero' },
        { name: 'star, odd', contours: [star], rule: 'odd' },
        { name: 'overlapping squares, nonzero', contours: squares, rule: 'nonzero' },
        { name: 'overlapping squares, odd', contours: squares, rule: 'odd' },
        { name: 'overlapping squares, abs_geq_two', contours: squares, rule: 'abs_geq_two' },
    ];
    let added = 0;
    const natives = nativeTessellations(cases);
    assert.equal(natives.length, cases.length);
    for (const [k, c] of cases.entries()) {
        const expected = natives[k];
        const actual = tessellate(c.contours, c.rule);
        assert.deepEqual(actual, expected, c.name);
        added += expected.added.length;
    }
    assert.ok(added > 0, 'some cases add points');
});

test('an unknown winding rule is refused', () => {
    assert.throws(() => tessellate([star], 'evenodd'), /winding rule/);
});
