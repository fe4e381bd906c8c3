// PNG pictures: decodePng(bytes: Uint8Array) -> {width, height, rgba: Uint8Array}, synchronous;
// throws an Error for a picture it cannot decode.
//
// Straight (not premultiplied) 8-bit RGBA, as libpng's simplified reader gives it natively, for
// pictures of 8 bits a channel: every colour type, palettes with transparency, interlacing.
// Pictures of 16 bits a channel keep the high byte, where libpng rounds; and a gamma chunk is not
// applied (the show's pictures have neither). As libpng does, a critical chunk (IHDR, PLTE,
// IDAT, IEND: its type begins with a capital) whose checksum is wrong refuses the picture;
// the decoder itself does not look at checksums.
import UPNG from 'upng-js';

const CrcTable = Array.from({ length: 256 }, (_, n) => {
    let c = n;
    for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    return c >>> 0;
});

function crc32(bytes, from, to) {
    let c = 0xffffffff;
    for (let i = from; i < to; ++i) c = CrcTable[(c ^ bytes[i]) & 0xff] ^ (c >>> 8);
    return (c ^ 0xffffffff) >>> 0;
}

function checkCriticalChunks(b) {
    const view = new DataView(b.buffer, b.byteOffset, b.byteLength);
    for (let at = 8; at + 12 <= b.length; ) {
        const length = view.getUint32(at);
        const end = at + 8 + length;
        if (end + 4 > b.length) return; // cut short: the decoder reports it
        const critical = (b[at + 4] & 0x20) === 0;
        if (critical && crc32(b, at + 4, end) !== view.getUint32(end))
            throw new Error(`PNG picture: the ${String.fromCharCode(...b.subarray(at + 4, at + 8))} chunk is damaged`);
        if (b[at + 4] === 0x49 && b[at + 5] === 0x45 && b[at + 6] === 0x4e && b[at + 7] === 0x44) return; // IEND
        at = end + 4;
    }
}

export function decodePng(bytes, limits = { maxWidth: 8192, maxHeight: 8192 }) {
    checkCriticalChunks(bytes);
    let image;
    try {
        image = UPNG.decode(bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.length));
    } catch (error) {
        throw new Error(`PNG picture: ${error.message || error}`);
    }
    const { width, height } = image;
    if (!(width > 0 && height > 0)) throw new Error('PNG picture: no size');
    if (width > limits.maxWidth || height > limits.maxHeight)
        throw new Error(`PNG picture: ${width}x${height} is too large`);
    const rgba = new Uint8Array(UPNG.toRGBA8(image)[0]);
    if (rgba.length !== width * height * 4) throw new Error('PNG picture: pixels missing');
    return { width, height, rgba };
}
