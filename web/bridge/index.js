// The bundle's entry: sets globalThis.QuenBridge, the functions the WebAssembly program calls
// for what the native build takes from Linux libraries. Each function's contract is at the top
// of its own file.
//
//   ready() -> Promise<void>          compiles the WebAssembly decoders; await it once before
//                                     the first decodePicture
//   inflate(packed, expectedSize)     zlib stream of an archive entry          inflate.js
//   decodePicture(bytes, limits?)     JPEG, PNG or BMP to RGBA                 picture.js
//   decodeVorbis(bytes) -> Promise    Ogg Vorbis to 16-bit stereo              vorbis.js
//   glyphOutline(fontBytes, code)     a glyph's outline in font units          glyph.js
//   tessellate(contours, rule)        triangles of the 3D text's caps          tessellate.js
import jpegWasm from '@cwasm/jpeg-turbo/jpeg-turbo.wasm';

import { glyphOutline } from './glyph.js';
import { inflate } from './inflate.js';
import { decodePicture, loadPictureDecoders } from './picture.js';
import { tessellate } from './tessellate.js';
import { decodeVorbis } from './vorbis.js';

let loading = null;

globalThis.QuenBridge = Object.freeze({
    ready: () => (loading ??= loadPictureDecoders(jpegWasm)),
    inflate,
    decodePicture,
    decodeVorbis,
    glyphOutline,
    tessellate,
});
