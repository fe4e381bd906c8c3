// decodePicture(bytes: Uint8Array, limits?: {maxWidth, maxHeight}) -> {width, height, rgba}
//
// A picture file in memory decoded to straight 8-bit R, G, B, A bytes, rows top-down. The format
// is recognised from the first bytes, as natively (PNG signature, then JPEG's FF D8 FF, then
// "BM"); the size must lie within the limits (8192 by 8192 unless given). Synchronous, once
// loadPictureDecoders has finished (JPEG's decoder is WebAssembly, compiled ahead). Throws an
// Error naming the format and what is wrong.
import { decodeBmp } from './bmp.js';
import { decodeJpeg, loadJpegDecoder } from './jpeg.js';
import { decodePng } from './png.js';

export const DefaultLimits = Object.freeze({ maxWidth: 8192, maxHeight: 8192 });

const PngSignature = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a];

export function sniffPicture(b) {
    if (b.length >= 8 && PngSignature.every((v, i) => b[i] === v)) return 'png';
    if (b.length >= 3 && b[0] === 0xff && b[1] === 0xd8 && b[2] === 0xff) return 'jpeg';
    if (b.length >= 2 && b[0] === 0x42 && b[1] === 0x4d) return 'bmp';
    return null;
}

export function loadPictureDecoders(jpegWasmBytes) {
    return loadJpegDecoder(jpegWasmBytes);
}

export function decodePicture(bytes, limits = DefaultLimits) {
    switch (sniffPicture(bytes)) {
        case 'png':
            return decodePng(bytes, limits);
        case 'bmp':
            return decodeBmp(bytes, limits);
        case 'jpeg': {
            const picture = decodeJpeg(bytes);
            if (picture.width > limits.maxWidth || picture.height > limits.maxHeight)
                throw new Error(`JPEG picture: ${picture.width}x${picture.height} is too large`);
            return picture;
        }
        default:
            throw new Error('not a picture file (neither PNG, JPEG nor BMP)');
    }
}
