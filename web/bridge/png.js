// PNG pictures: decodePng(bytes: Uint8Array) -> {width, height, rgba: Uint8Array}, synchronous;
// throws an Error for a picture it cannot decode.
//
// Straight (not premultiplied) 8-bit RGBA, as libpng's simplified reader gives it natively, for
// pictures of 8 bits a channel: every colour type, palettes with transparency, interlacing.
// Pictures of 16 bits a channel keep the high byte, where libpng rounds; and a gamma chunk is not
// applied (the show's pictures have neither).
import UPNG from 'upng-js';

export function decodePng(bytes, limits = { maxWidth: 8192, maxHeight: 8192 }) {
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
