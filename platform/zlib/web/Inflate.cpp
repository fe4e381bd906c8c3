#include "zlib.h"

#include <emscripten.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// The whole stream inflated by the bridge, and how much of it was handed out.
struct quen_inflate_state {
    bool Inflated = false;
    int Result = Z_OK;
    std::vector<Bytef> Output;
    std::size_t Given = 0;
    std::string Message;
};

namespace {

// 0: inflated (the bytes at *Out, malloc'ed); 1: the stream ended early (cut short); 2: corrupt.
// The message goes to Msg. The input is copied first: growing the heap for the output would
// detach a view of it.
EM_JS(int, quen_bridge_inflate,
      (const Bytef* In, int InSize, int Expected, Bytef** Out, int* OutSize, char* Msg, int MsgSize), {
          const input = HEAPU8.slice(In, In + InSize);
          try {
              const data = QuenBridge.inflate(input, Expected);
              const p = _malloc(Math.max(1, data.length));
              HEAPU8.set(data, p);
              HEAP32[Out >> 2] = p;
              HEAP32[OutSize >> 2] = data.length;
              return 0;
          } catch (e) {
              const text = String(e && e.message ? e.message : e);
              stringToUTF8(text, Msg, MsgSize);
              return /unexpected (EOF|end)|cut short|truncated/i.test(text) ? 1 : 2;
          }
      });

} // namespace

int inflateInit(z_streamp stream) {
    if (!stream) return Z_STREAM_ERROR;
    stream->state = new (std::nothrow) quen_inflate_state;
    if (!stream->state) return Z_MEM_ERROR;
    stream->total_in = stream->total_out = 0;
    stream->msg = nullptr;
    return Z_OK;
}

int inflate(z_streamp stream, int) {
    if (!stream || !stream->state) return Z_STREAM_ERROR;
    quen_inflate_state& s = *stream->state;
    if (!s.Inflated) {
        s.Inflated = true;
        Bytef* out = nullptr;
        int outSize = 0;
        char message[256] = {};
        // The reader gives the whole packed entry at once; its expected size bounds the output.
        const int status = quen_bridge_inflate(stream->next_in, static_cast<int>(stream->avail_in), -1, &out,
                                               &outSize, message, sizeof message);
        stream->total_in += stream->avail_in;
        stream->next_in += stream->avail_in;
        stream->avail_in = 0;
        if (status == 0) {
            s.Output.assign(out, out + outSize);
            std::free(out);
            s.Result = Z_STREAM_END;
        } else {
            s.Message = message;
            s.Result = status == 1 ? Z_BUF_ERROR : Z_DATA_ERROR;
        }
    }
    if (s.Result == Z_DATA_ERROR) {
        stream->msg = s.Message.c_str();
        return Z_DATA_ERROR;
    }
    const std::size_t n = std::min<std::size_t>(stream->avail_out, s.Output.size() - s.Given);
    if (n) std::memcpy(stream->next_out, s.Output.data() + s.Given, n);
    s.Given += n;
    stream->next_out += n;
    stream->avail_out -= static_cast<uInt>(n);
    stream->total_out += n;
    if (s.Given < s.Output.size()) return Z_OK;
    return s.Result == Z_STREAM_END ? Z_STREAM_END : Z_BUF_ERROR;
}

int inflateEnd(z_streamp stream) {
    if (!stream || !stream->state) return Z_STREAM_ERROR;
    delete stream->state;
    stream->state = nullptr;
    return Z_OK;
}
