// glyphOutline(fontBytes: Uint8Array, codepoint: number) -> {advance, unitsPerEm, contours}
//
// A glyph's outline in font units, unhinted and unscaled, as FreeType loads it natively for the
// 3D text (FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING): `contours` is a list of closed contours, each
// a list of {x, y, onCurve} in the file's order (TrueType: off-curve points are quadratic
// control points, two in a row have an implied on-curve point midway); `advance` is the
// advance width. A character the font lacks gets glyph 0, as natively. Synchronous. The font is
// parsed once per fontBytes object. Throws an Error when the bytes are not a font.
//
// The show asks for "Currier New", which no Linux system has; fontconfig gives DejaVu Sans
// (DejaVuSans.ttf), so that is the file the page ships.
import opentype from 'opentype.js';

const parsed = new WeakMap();

function fontOf(fontBytes) {
    let font = parsed.get(fontBytes);
    if (!font) {
        const buffer = fontBytes.buffer.slice(fontBytes.byteOffset, fontBytes.byteOffset + fontBytes.byteLength);
        // lowMemory: the character map and the glyphs are read as they are asked for, not all
        // of them first (a few of a large font's thousands are shown): the same outlines.
        font = opentype.parse(buffer, { lowMemory: true });
        parsed.set(fontBytes, font);
    }
    return font;
}

export function glyphOutline(fontBytes, codepoint) {
    const font = fontOf(fontBytes);
    const index = font.charToGlyphIndex(String.fromCodePoint(codepoint));
    const glyph = font.glyphs.get(index ?? 0);
    glyph.path; // builds the glyph's points, which opentype.js reads lazily
    const contours = (glyph.getContours() || []).map((contour) =>
        contour.map((point) => ({ x: point.x, y: point.y, onCurve: !!point.onCurve })),
    );
    return { advance: glyph.advanceWidth, unitsPerEm: font.unitsPerEm, contours };
}
