// BMP pictures: decodeBmp(bytes: Uint8Array) -> {width, height, rgba: Uint8Array}, synchronous;
// throws an Error for a picture it cannot decode.
//
// Reads what the native reader (SDL's) reads for uncompressed pictures: the Windows header
// (40 bytes or more) or the OS/2 core header, 1, 4, 8, 24 or 32 bits a pixel, rows bottom-up
// or (negative height) top-down, each padded to 4 bytes; every row must be present. Pictures
// without alpha come out opaque. 32-bit pixels keep their fourth byte as alpha, unless it is
// zero throughout, when the picture is taken as opaque. Run-length and bit-field pictures are
// refused (the show has none).
const BI_RGB = 0;

function readU16(b, at) {
    return b[at] | (b[at + 1] << 8);
}
function readU32(b, at) {
    return (b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (b[at + 3] << 24)) >>> 0;
}
function readI32(b, at) {
    return readU32(b, at) | 0;
}

function fail(what) {
    return new Error(`BMP picture: ${what}`);
}

function readLayout(b) {
    if (b.length < 14 + 12 || b[0] !== 0x42 || b[1] !== 0x4d) throw fail('no header');
    const layout = { pixelOffset: readU32(b, 10), compression: BI_RGB, paletteEntrySize: 4 };
    const infoSize = readU32(b, 14);
    if (infoSize === 12) {
        layout.width = readU16(b, 18);
        layout.height = readU16(b, 20);
        layout.bits = readU16(b, 24);
        layout.colorsUsed = 0;
        layout.paletteEntrySize = 3;
    } else {
        if (infoSize < 40 || b.length < 14 + 40) throw fail('no header');
        layout.width = readI32(b, 18);
        layout.height = readI32(b, 22);
        layout.bits = readU16(b, 28);
        layout.compression = readU32(b, 30);
        layout.colorsUsed = readU32(b, 46);
    }
    layout.topDown = layout.height < 0;
    layout.height = Math.abs(layout.height);
    layout.paletteAt = 14 + infoSize;
    if (layout.width <= 0 || layout.height <= 0) throw fail('no size');
    if (![1, 4, 8, 24, 32].includes(layout.bits)) throw fail(`${layout.bits} bits a pixel`);
    if (layout.compression !== BI_RGB) throw fail(`compression ${layout.compression}`);
    if (layout.pixelOffset >= b.length) throw fail('no pixels');
    layout.stride = Math.floor((layout.width * layout.bits + 31) / 32) * 4;
    if (layout.pixelOffset + layout.stride * layout.height > b.length) throw fail('rows missing');
    return layout;
}

function readPalette(b, layout) {
    const count = layout.colorsUsed || 1 << layout.bits;
    if (count > 1 << layout.bits) throw fail(`${count} colours for ${layout.bits} bits`);
    const palette = [];
    for (let i = 0; i < count; ++i) {
        const at = layout.paletteAt + i * layout.paletteEntrySize;
        if (at + 3 > b.length) throw fail('palette missing');
        palette.push([b[at + 2], b[at + 1], b[at]]);
    }
    return palette;
}

export function decodeBmp(b, limits = { maxWidth: 8192, maxHeight: 8192 }) {
    const layout = readLayout(b);
    const { width, height, bits, stride } = layout;
    if (width > limits.maxWidth || height > limits.maxHeight) throw fail(`${width}x${height} is too large`);
    const palette = bits <= 8 ? readPalette(b, layout) : null;
    const rgba = new Uint8Array(width * height * 4);
    let alphaSeen = false;
    for (let y = 0; y < height; ++y) {
        const row = layout.pixelOffset + (layout.topDown ? y : height - 1 - y) * stride;
        let out = y * width * 4;
        for (let x = 0; x < width; ++x, out += 4) {
            if (palette) {
                const bit = x * bits;
                const index = (b[row + (bit >> 3)] >> (8 - bits - (bit & 7))) & ((1 << bits) - 1);
                if (index >= palette.length) throw fail('a pixel outside the palette');
                [rgba[out], rgba[out + 1], rgba[out + 2]] = palette[index];
                rgba[out + 3] = 255;
            } else {
                const at = row + x * (bits / 8);
                rgba[out] = b[at + 2];
                rgba[out + 1] = b[at + 1];
                rgba[out + 2] = b[at];
                rgba[out + 3] = bits === 32 ? b[at + 3] : 255;
                if (bits === 32 && b[at + 3] !== 0) alphaSeen = true;
            }
        }
    }
    if (bits === 32 && !alphaSeen) for (let i = 3; i < rgba.length; i += 4) rgba[i] = 255;
    return { width, height, rgba };
}
