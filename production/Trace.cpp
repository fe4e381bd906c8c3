/*
 * Holds the trace's file in one pointer shared by the four functions; opening replaces it, each
 * line is flushed as written, and resetting the pointer closes the file.
 */
#include "production/Trace.h"

#include <cstdio>
#include <memory>

namespace {

struct TFileCloser {
    void operator()(std::FILE* File) const { std::fclose(File); }
};

std::unique_ptr<std::FILE, TFileCloser> TraceFile;

} // namespace

bool OpenTrace(const std::string& Path) {
    // Reset closes any trace already open; a failed fopen leaves the pointer null.
    TraceFile.reset(std::fopen(Path.c_str(), "w"));
    if (!TraceFile) return false;
    std::fputs("part,step,game_time_ms,music_position\n", TraceFile.get());
    std::fflush(TraceFile.get());
    return true;
}

void CloseTrace() {
    TraceFile.reset();
}

bool TraceOpen() {
    return TraceFile != nullptr;
}

void TraceStep(std::int32_t Part, std::uint32_t Step, std::uint32_t GameTimeMs, std::uint32_t MusicPosition) {
    if (!TraceFile) return;
    std::fprintf(TraceFile.get(), "%d,%u,%u,%u\n", Part, Step, GameTimeMs, MusicPosition);
    std::fflush(TraceFile.get());
}
