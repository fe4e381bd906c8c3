// A capture on the web page: each frame goes to the page's script (Module.quenCaptureFrame),
// which keeps or shows it; the sound is counted, not kept. This is the page's deterministic
// frame mode: the same frames a native capture writes, for the page and its tests to look at.
#pragma once

#include "capture/FrameSink.h"

namespace capture {

class PageSink final : public FrameSink {
public:
    explicit PageSink(const SinkSettings& Settings) : Settings(Settings) {}

    void WriteFrame(std::int64_t Index, int Width, int Height, const std::uint8_t* Rgba) override;
    void WriteSound(const std::int16_t* Samples, std::size_t Frames) override;
    void Close() override;
    std::uint64_t Size() const override { return Bytes; }

private:
    SinkSettings Settings;
    std::uint64_t Bytes = 0;
};

} // namespace capture
