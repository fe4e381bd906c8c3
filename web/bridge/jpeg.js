// JPEG pictures through libjpeg-turbo compiled to WebAssembly (TurboJPEG's interface), so the
// texels are the native build's: the same library with its defaults (accurate integer inverse
// DCT, smooth chroma upsampling). As natively, a picture libjpeg warns about (cut short,
// corrupt data it would patch over) is refused.
//
// loadJpegDecoder(wasmBytes: Uint8Array) -> Promise<void>: compiles the decoder; once.
// decodeJpeg(bytes: Uint8Array) -> {width, height, rgba: Uint8Array}: synchronous, after the
// decoder is loaded; throws an Error for a picture it cannot decode.
//
// The library's fatal errors leave it by longjmp, which this build turns into a JavaScript
// exception thrown out of the WebAssembly code. What the failed call had allocated is lost with
// it, so the instance is replaced after a failure.
const TJPF_RGBA = 7;

let compiled = null;
let instance = null;

function notAvailable(name) {
    return () => {
        throw new Error(`${name} is not available to the JPEG decoder`);
    };
}

function instantiate() {
    instance = new WebAssembly.Instance(compiled, {
        env: {
            setjmp: () => 0,
            longjmp: () => {
                throw new Error('libjpeg error');
            },
        },
        wasi_snapshot_preview1: {
            environ_sizes_get: () => 0, // no environment: the decoder's memory limits stay default
            environ_get: notAvailable('environ_get'),
            proc_exit: notAvailable('proc_exit'),
            fd_close: notAvailable('fd_close'),
            fd_seek: notAvailable('fd_seek'),
            fd_write: notAvailable('fd_write'),
        },
    }).exports;
}

export async function loadJpegDecoder(wasmBytes) {
    if (compiled) return;
    compiled = await WebAssembly.compile(wasmBytes);
    instantiate();
}

function run(bytes) {
    const wasm = instance;
    const input = wasm.malloc(bytes.length);
    const fields = wasm.malloc(16);
    const decompressor = wasm.tjInitDecompress();
    let output = 0;
    try {
        if (!input || !fields || !decompressor) throw new Error('out of memory');
        new Uint8Array(wasm.memory.buffer, input, bytes.length).set(bytes);
        if (wasm.tjDecompressHeader3(decompressor, input, bytes.length, fields, fields + 4, fields + 8, fields + 12) !== 0)
            throw new Error('not a JPEG picture');
        const [width, height] = new Uint32Array(wasm.memory.buffer, fields, 2);
        output = wasm.malloc(width * height * 4);
        if (!output) throw new Error('out of memory');
        if (wasm.tjDecompress2(decompressor, input, bytes.length, output, width, width * 4, height, TJPF_RGBA, 0) !== 0)
            throw new Error('damaged JPEG picture');
        return { width, height, rgba: new Uint8Array(wasm.memory.buffer, output, width * height * 4).slice() };
    } finally {
        if (output) wasm.free(output);
        if (decompressor) wasm.tjDestroy(decompressor);
        wasm.free(fields);
        wasm.free(input);
    }
}

export function decodeJpeg(bytes) {
    if (!compiled) throw new Error('the JPEG decoder is not loaded');
    try {
        return run(bytes);
    } catch (error) {
        if (error.message === 'libjpeg error') {
            instantiate();
            throw new Error('damaged JPEG picture');
        }
        throw error;
    }
}
