#include "zlib.h"

#include <emscripten.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// The bridge inflates a stream only to a length asked for (QuenBridge.inflate(packed, size):
// exactly `size` bytes, or an error when the stream gives fewer). So each call that wants more
// than is known asks for everything handed out so far plus the caller's room, inflating from the
// start again: the reader doubles its room, so a stream is inflated about twice in all.
struct quen_inflate_state {
    std::vector<Bytef> Packed; // every byte the caller has given
    std::vector<Bytef> Output; // the stream's first bytes, as far as known
    std::size_t Given = 0;     // of Output
    bool Ended = false;        // the stream gives no more than Output
    int Failure = Z_OK;        // Z_DATA_ERROR or Z_MEM_ERROR once the bridge has refused the stream
    std::string Message;
};

namespace {

// The JavaScript below is not C++.
// clang-format off
// Inflates the packed bytes to Wanted bytes. Returns 0 with them (*Out malloc'ed, *OutSize =
// Wanted); 1 when the stream gives fewer, with the most it gives (*OutSize, found by halving the
// length between Known, which it is known to give, and Wanted; *Out is 0 when that is Known);
// 2 when the stream is corrupt, zlib's message in Msg; 3 when memory ran out. The input is
// copied first: growing the heap for the output would detach a view of it.
EM_JS(int, quen_bridge_inflate,
      (const Bytef* In, int InSize, int Known, int Wanted, Bytef** Out, int* OutSize, char* Msg, int MsgSize), {
          const input = HEAPU8.slice(In, In + InSize);
          const attempt = (size) => {
              try {
                  return { data: QuenBridge.inflate(input, size) };
              } catch (e) {
                  return { error: e };
              }
          };
          let status = 0, size = Wanted, got = attempt(Wanted);
          if (got.error) {
              const e = got.error;
              if (!(e && e.kind === "short")) {
                  const text = String(e && e.message ? e.message : e);
                  // The bridge words it as the reader does; zlib's own message is inside.
                  const words = "compressed data is corrupt (zlib: ";
                  const inner = text.startsWith(words) && text.endsWith(")");
                  stringToUTF8(inner ? text.slice(words.length, -1) : text, Msg, MsgSize);
                  return e instanceof RangeError ? 3 : 2;
              }
              status = 1;
              let low = Known, high = Wanted;
              got = { data: null };
              while (high - low > 1) {
                  const middle = low + Math.floor((high - low) / 2);
                  const more = attempt(middle);
                  if (more.error) {
                      high = middle;
                  } else {
                      low = middle;
                      got = more;
                  }
              }
              size = low;
          }
          HEAP32[OutSize >> 2] = size;
          HEAP32[Out >> 2] = 0;
          if (got.data) {
              const p = _malloc(Math.max(1, got.data.length));
              if (!p) return 3;
              HEAPU8.set(got.data, p);
              HEAP32[Out >> 2] = p;
          }
          return status;
      });
// clang-format on

// Brings the known output up to `wanted` bytes, or to the stream's end before them.
void Learn(quen_inflate_state& s, std::size_t wanted) {
    Bytef* out = nullptr;
    int outSize = 0;
    char message[256] = {};
    const int status = quen_bridge_inflate(s.Packed.data(), static_cast<int>(s.Packed.size()),
                                           static_cast<int>(s.Output.size()), static_cast<int>(wanted), &out,
                                           &outSize, message, sizeof message);
    if (status >= 2) {
        s.Failure = status == 2 ? Z_DATA_ERROR : Z_MEM_ERROR;
        s.Message = message;
        std::free(out);
        return;
    }
    if (out) s.Output.assign(out, out + outSize);
    std::free(out);
    s.Ended = status == 1;
}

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
    if (stream->avail_in > 0) {
        // All input is taken at once; more of it may carry the stream further.
        s.Packed.insert(s.Packed.end(), stream->next_in, stream->next_in + stream->avail_in);
        stream->total_in += stream->avail_in;
        stream->next_in += stream->avail_in;
        stream->avail_in = 0;
        s.Ended = false;
    }
    const std::size_t wanted = s.Given + stream->avail_out;
    if (s.Failure == Z_OK && !s.Ended && wanted > s.Output.size()) Learn(s, wanted);
    if (s.Failure != Z_OK) {
        stream->msg = s.Message.c_str();
        return s.Failure;
    }
    const std::size_t n = std::min<std::size_t>(stream->avail_out, s.Output.size() - s.Given);
    if (n) std::memcpy(stream->next_out, s.Output.data() + s.Given, n);
    s.Given += n;
    stream->next_out += n;
    stream->avail_out -= static_cast<uInt>(n);
    stream->total_out += n;
    // The bridge does not tell a stream that ended from packed bytes that ended inside it: both
    // are told as the end (to the reader both are data too short for the entry's size).
    if (s.Ended && s.Given == s.Output.size()) return Z_STREAM_END;
    return n ? Z_OK : Z_BUF_ERROR;
}

int inflateEnd(z_streamp stream) {
    if (!stream || !stream->state) return Z_STREAM_ERROR;
    delete stream->state;
    stream->state = nullptr;
    return Z_OK;
}
