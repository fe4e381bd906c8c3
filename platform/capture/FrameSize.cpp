// The frame size every sink checks, natively and on the web page.
#include "capture/FrameSink.h"

namespace capture {

void CheckFrameSize(const std::string& Out, const SinkSettings& Settings, int Width, int Height) {
    if (Width != Settings.Width || Height != Settings.Height)
        throw CaptureError(Out + ": a frame of " + std::to_string(Width) + "x" + std::to_string(Height) +
                           " in a capture of " + std::to_string(Settings.Width) + "x" +
                           std::to_string(Settings.Height));
}

} // namespace capture
