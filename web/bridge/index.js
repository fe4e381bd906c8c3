// The bundle's entry: sets globalThis.QuenBridge, the functions the WebAssembly program calls
// for what the native build takes from Linux libraries. Each function's contract is at the top
// of its own file.
//
//   ready() -> Promise<void>          compiles the WebAssembly decoders; await it once before
//                                     the first decodePicture (openVorbis compiles its own
//                                     decoder when it is first called otherwise)
//   inflate(packed, expectedSize)     zlib stream of an archive entry          inflate.js
//   openInflate()                     zlib's streaming inflate                 inflate.js
//   decodePicture(bytes, limits?)     JPEG, PNG or BMP to RGBA                 picture.js
//   openVorbis(bytes) -> Promise      Ogg Vorbis to 16-bit stereo, as it plays vorbis.js
//   glyphOutline(fontBytes, code)     a glyph's outline in font units          glyph.js
//   tessellate(contours, rule)        triangles of the 3D text's caps          tessellate.js
import jpegWasm from '@cwasm/jpeg-turbo/jpeg-turbo.wasm';

import { glyphOutline } from './glyph.js';
import { inflate, openInflate } from './inflate.js';
import { decodePicture, loadPictureDecoders } from './picture.js';
import { tessellate } from './tessellate.js';
import { openVorbis, prepareVorbis } from './vorbis.js';

let loading = null;

globalThis.QuenBridge = Object.freeze({
    ready: () => (loading ??= Promise.all([loadPictureDecoders(jpegWasm), prepareVorbis()]).then(() => {})),
    inflate,
    openInflate,
    decodePicture,
    openVorbis,
    glyphOutline,
    tessellate,
});
