/*
 * Counts the frames and sound frames it is handed and writes nothing anywhere.
 */
#include "capture/NullSink.h"

namespace capture {

void NullSink::WriteFrame(std::int64_t, int, int, const std::uint8_t*) {
    ++FrameCount;
}

void NullSink::WriteSound(const std::int16_t*, std::size_t Frames) {
    SoundFrameCount += Frames;
}

} // namespace capture
