// On the web page a capture's frames go to the page, whatever the output is called: there are
// no files to write and no encoders.
#include "capture/FrameSink.h"

#include "capture/web/PageSink.h"

namespace capture {

SinkKind SinkKindOf(const std::string& Out) {
    if (Out.empty()) throw CaptureError("no output named");
    return SinkKind::Folder;
}

std::unique_ptr<FrameSink> OpenFrameSink(const std::string& Out, const SinkSettings& Settings) {
    if (Settings.Width <= 0 || Settings.Height <= 0 || Settings.Fps <= 0 || Settings.SampleRate <= 0)
        throw CaptureError(Out + ": invalid frame size, frame rate or sample rate");
    return std::make_unique<PageSink>(Settings);
}

} // namespace capture
