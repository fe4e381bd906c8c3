// A frame sink that keeps no pictures: for each frame it takes the zones' times, reads the
// clocks and notes the view the frame drew and the scale its scene was drawn at. The frame
// hook runs after the read-back, so a frame's wait for the renderer is complete when it
// arrives here.
#pragma once

#include "FrameLog.h"

#include "capture/FrameSink.h"

#include <functional>
#include <vector>

namespace bench {

std::int64_t MonotonicNs();

class ZoneSink final : public capture::FrameSink {
public:
    // Called once, at the first frame, while the show's GL context is current.
    std::function<void()> OnFirstFrame;

    void WriteFrame(std::int64_t Index, int Width, int Height, const std::uint8_t* Rgba) override;
    void WriteSound(const std::int16_t*, std::size_t) override {}
    void Close() override {}
    std::uint64_t Size() const override { return 0; }

    const std::vector<FrameRecord>& Frames() const { return Records; }

private:
    std::vector<FrameRecord> Records;
};

} // namespace bench
