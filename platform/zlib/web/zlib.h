// zlib's streaming inflate, as the archive reader calls it, for the web page: each stream is
// inflated on by a stream of the page's bridge (QuenBridge.openInflate) as avail_out allows.
// Only what the reader uses is here: inflateInit, inflate with Z_NO_FLUSH, inflateEnd, and
// zlib's documented return codes and counters.
#pragma once

#include <cstdint>

typedef unsigned char Bytef;
typedef unsigned int uInt;
typedef unsigned long uLong;

constexpr int Z_OK = 0;
constexpr int Z_STREAM_END = 1;
constexpr int Z_NEED_DICT = 2;
constexpr int Z_STREAM_ERROR = -2;
constexpr int Z_DATA_ERROR = -3;
constexpr int Z_MEM_ERROR = -4;
constexpr int Z_BUF_ERROR = -5;
constexpr int Z_NO_FLUSH = 0;

struct quen_inflate_state;

struct z_stream {
    Bytef* next_in = nullptr;
    uInt avail_in = 0;
    uLong total_in = 0;
    Bytef* next_out = nullptr;
    uInt avail_out = 0;
    uLong total_out = 0;
    const char* msg = nullptr;
    quen_inflate_state* state = nullptr;
};
typedef z_stream* z_streamp;

int inflateInit(z_streamp stream);
int inflate(z_streamp stream, int flush);
int inflateEnd(z_streamp stream);
