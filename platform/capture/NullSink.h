// A sink that keeps nothing: what a capture costs without any file, for measurement.
#pragma once

#include "capture/FrameSink.h"

namespace capture {

class NullSink final : public FrameSink {
public:
    void WriteFrame(std::int64_t Index, int Width, int Height, const std::uint8_t* Rgba) override;
    void WriteSound(const std::int16_t* Samples, std::size_t Frames) override;
    void Close() override {}
    std::uint64_t Size() const override { return 0; }

    std::int64_t Frames() const { return FrameCount; }
    std::uint64_t SoundFrames() const { return SoundFrameCount; }

private:
    std::int64_t FrameCount = 0;
    std::uint64_t SoundFrameCount = 0;
};

} // namespace capture
