#include "zlib.h"

#include <emscripten.h>

#include <new>
#include <string>

// Each z_stream has a stream of the bridge's (QuenBridge.openInflate: zlib's inflate ported to
// JavaScript) on the JavaScript side, which inflates straight from the caller's input into the
// caller's room in the program's memory and keeps its window between calls, as zlib does. So a
// stream is inflated once, however its output is asked for: the reader's doubling room costs
// nothing more.
struct quen_inflate_state {
    int Id = 0;          // of the bridge's stream
    std::string Message; // zlib's message for the last error
};

namespace {

// The JavaScript below is not C++.
// clang-format off
// Opens a stream of the bridge's and returns its number, or 0 when it cannot be opened.
EM_JS(int, quen_inflate_open, (void), {
    let stream;
    try {
        stream = QuenBridge.openInflate();
    } catch (e) {
        return 0;
    }
    const streams = globalThis.QuenInflateStreams || (globalThis.QuenInflateStreams = new Map());
    const id = (globalThis.QuenInflateCount = (globalThis.QuenInflateCount || 0) + 1);
    streams.set(id, stream);
    return id;
});

// Inflates on: returns zlib's status, writes the bytes taken and given to Counts[0] and [1], and
// zlib's message to Msg with an error. Nothing is allocated in the program's memory meanwhile,
// so the views of it stay good for the call.
EM_JS(int, quen_inflate_run,
      (int Id, const Bytef* In, uInt AvailIn, Bytef* Out, uInt AvailOut, uInt* Counts, char* Msg, int MsgSize), {
          let result;
          try {
              result = globalThis.QuenInflateStreams.get(Id).run(HEAPU8, In, AvailIn, HEAPU8, Out, AvailOut);
          } catch (e) {
              HEAPU32[Counts >> 2] = 0;
              HEAPU32[(Counts >> 2) + 1] = 0;
              return -4; // Z_MEM_ERROR: the only way zlib's code fails in JavaScript
          }
          HEAPU32[Counts >> 2] = result.read;
          HEAPU32[(Counts >> 2) + 1] = result.written;
          stringToUTF8(result.message, Msg, MsgSize);
          return result.status;
      });

EM_JS(void, quen_inflate_close, (int Id), {
    const streams = globalThis.QuenInflateStreams;
    streams.get(Id).end();
    streams.delete(Id);
});
// clang-format on

} // namespace

int inflateInit(z_streamp stream) {
    if (!stream) return Z_STREAM_ERROR;
    stream->state = new (std::nothrow) quen_inflate_state;
    if (!stream->state) return Z_MEM_ERROR;
    stream->state->Id = quen_inflate_open();
    if (stream->state->Id == 0) {
        delete stream->state;
        stream->state = nullptr;
        return Z_MEM_ERROR;
    }
    stream->total_in = stream->total_out = 0;
    stream->msg = nullptr;
    return Z_OK;
}

int inflate(z_streamp stream, int) {
    if (!stream || !stream->state) return Z_STREAM_ERROR;
    quen_inflate_state& s = *stream->state;
    uInt counts[2] = {};
    char message[256] = {};
    const int status = quen_inflate_run(s.Id, stream->next_in, stream->avail_in, stream->next_out,
                                        stream->avail_out, counts, message, sizeof message);
    stream->next_in += counts[0];
    stream->avail_in -= counts[0];
    stream->total_in += counts[0];
    stream->next_out += counts[1];
    stream->avail_out -= counts[1];
    stream->total_out += counts[1];
    if (status == Z_DATA_ERROR || status == Z_MEM_ERROR || status == Z_STREAM_ERROR ||
        status == Z_NEED_DICT) {
        s.Message = message;
        stream->msg = s.Message.c_str();
    }
    return status;
}

int inflateEnd(z_streamp stream) {
    if (!stream || !stream->state) return Z_STREAM_ERROR;
    quen_inflate_close(stream->state->Id);
    delete stream->state;
    stream->state = nullptr;
    return Z_OK;
}
