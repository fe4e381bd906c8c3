// inflate(packed: Uint8Array, expectedSize: number) -> Uint8Array
//
// An archive entry's zlib stream inflated to exactly `expectedSize` bytes (the size its header
// gives), driven as the native reader drives zlib: output stops at `expectedSize`, so whatever
// follows in the stream is not read; a negative or zero size gives no bytes. Synchronous.
//
// Throws an Error whose `kind` says what is wrong and whose message is the native reader's:
//   'corrupt'  "compressed data is corrupt (zlib: <zlib's message>)"
//   'short'    "compressed data inflates to only N of M bytes" (the stream ends early, or the
//              packed bytes end inside it)
// pako is zlib's own inflate ported line by line, so the messages are zlib's.
//
// openInflate() -> {run(input, nextIn, availIn, output, nextOut, availOut), end()}
//
// zlib's streaming inflate itself, for a caller that hands its stream over in pieces: each run
// inflates on from where the last one stopped, reading input[nextIn, nextIn + availIn) and
// writing output[nextOut, nextOut + availOut) (the two may be views of one memory), and returns
// {status, read, written, message}: zlib's return code (Z_OK 0, Z_STREAM_END 1, Z_NEED_DICT 2,
// Z_STREAM_ERROR -2, Z_DATA_ERROR -3, Z_BUF_ERROR -5), the bytes it took and gave, and zlib's
// message with an error. So every byte of a stream is inflated once however its output is
// asked for. Synchronous; end() lets the stream go.
import {
    ZStream,
    zlibInflateInit,
    zlibInflate,
    zlibInflateEnd,
    Z_OK,
    Z_NO_FLUSH,
    Z_STREAM_END,
    Z_NEED_DICT,
    Z_DATA_ERROR,
    Z_STREAM_ERROR,
    Z_MEM_ERROR,
} from 'pako';

function fault(kind, message) {
    const error = new Error(message);
    error.kind = kind;
    return error;
}

export function inflate(packed, expectedSize) {
    const wanted = Math.max(Math.trunc(expectedSize) || 0, 0);
    if (wanted === 0) return new Uint8Array(0);

    const stream = new ZStream();
    if (zlibInflateInit(stream) !== Z_OK) throw new RangeError('zlib could not start');
    stream.input = packed;
    stream.next_in = 0;
    stream.avail_in = packed.length;
    stream.output = new Uint8Array(wanted);
    stream.next_out = 0;
    stream.avail_out = wanted;
    const shortText = () => `compressed data inflates to only ${stream.total_out} of ${wanted} bytes`;
    try {
        for (;;) {
            const before = stream.total_in + stream.total_out;
            const status = zlibInflate(stream, Z_NO_FLUSH);
            if (stream.total_out === wanted) return stream.output;
            if (status === Z_MEM_ERROR) throw new RangeError('out of memory');
            if (status === Z_DATA_ERROR || status === Z_NEED_DICT || status === Z_STREAM_ERROR)
                throw fault('corrupt', `compressed data is corrupt (zlib: ${stream.msg || 'no details'})`);
            if (status === Z_STREAM_END) throw fault('short', shortText());
            // Room for output is left, so inflate stopped for want of input.
            if (stream.avail_in === 0 || stream.total_in + stream.total_out === before)
                throw fault('short', shortText());
        }
    } finally {
        zlibInflateEnd(stream);
    }
}

export function openInflate() {
    const stream = new ZStream();
    if (zlibInflateInit(stream) !== Z_OK) throw new RangeError('zlib could not start');
    let ended = false;
    return {
        run(input, nextIn, availIn, output, nextOut, availOut) {
            if (ended) return { status: Z_STREAM_ERROR, read: 0, written: 0, message: '' };
            stream.input = input;
            stream.next_in = nextIn;
            stream.avail_in = availIn;
            stream.output = output;
            stream.next_out = nextOut;
            stream.avail_out = availOut;
            const status = zlibInflate(stream, Z_NO_FLUSH);
            const result = { status, read: availIn - stream.avail_in, written: availOut - stream.avail_out,
                             message: stream.msg || '' };
            // Not kept past the call: the caller's memory may move before the next one.
            stream.input = null;
            stream.output = null;
            return result;
        },
        end() {
            if (!ended) zlibInflateEnd(stream);
            ended = true;
        },
    };
}
