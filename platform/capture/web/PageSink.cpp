/*
 * Hands each frame's RGBA pixels to the page's script and counts bytes for Size. Sound is counted
 * but not sent, and Close tells the page that the capture has ended. Both page callbacks are
 * optional; when a callback is absent, the call does nothing.
 */
#include "capture/web/PageSink.h"

#include <emscripten.h>

namespace capture {

namespace {

// The page keeps a copy: the pixels' buffer is reused for the next frame.
EM_JS(void, quen_page_frame, (double Index, int Width, int Height, const std::uint8_t* Rgba), {
    const pixels = HEAPU8.slice(Rgba, Rgba + Width * Height * 4);
    if (Module.quenCaptureFrame) Module.quenCaptureFrame(Index, Width, Height, pixels);
});

EM_JS(void, quen_page_capture_closed, (), {
    if (Module.quenCaptureClosed) Module.quenCaptureClosed();
});

} // namespace

void PageSink::WriteFrame(std::int64_t Index, int Width, int Height, const std::uint8_t* Rgba) {
    CheckFrameSize("the page", Settings, Width, Height);
    // JavaScript numbers are doubles, which hold every index up to 2^53 exactly.
    quen_page_frame(static_cast<double>(Index), Width, Height, Rgba);
    Bytes += static_cast<std::uint64_t>(Width) * static_cast<std::uint64_t>(Height) * 4;
}

// Four bytes a frame: 48000 frames add 192000 to Size.
void PageSink::WriteSound(const std::int16_t*, std::size_t Frames) { Bytes += Frames * 4; }

void PageSink::Close() { quen_page_capture_closed(); }

} // namespace capture
