// A sink that keeps what the capture hands it, for the tests to look at.
#pragma once

#include "capture/FrameSink.h"

#include <array>
#include <functional>
#include <vector>

struct RecordedFrame {
    std::int64_t Index = 0;
    int Width = 0;
    int Height = 0;
    std::array<std::uint8_t, 4> Centre{}; // RGBA of the middle pixel
    double Mean = 0;                      // mean of R, G and B over the picture, 0 … 255
    double MiddleMean = 0;                // the same over the middle half of the rows (inside letterbox bars)
};

class RecordingSink final : public capture::FrameSink {
public:
    // Called for each frame with what was recorded, before it is kept (tests read the show's
    // state at that moment).
    std::function<void(const RecordedFrame&)> OnFrame;
    bool KeepFrames = true;

    std::vector<RecordedFrame> Frames;
    std::vector<std::int16_t> Sound;
    bool Closed = false;

    void WriteFrame(std::int64_t Index, int Width, int Height, const std::uint8_t* Rgba) override {
        RecordedFrame frame;
        frame.Index = Index;
        frame.Width = Width;
        frame.Height = Height;
        const std::size_t centre = (static_cast<std::size_t>(Height / 2) * Width + Width / 2) * 4;
        for (std::size_t i = 0; i < 4; ++i)
            frame.Centre[i] = Rgba[centre + i];
        double sum = 0;
        const std::size_t pixels = static_cast<std::size_t>(Width) * Height;
        for (std::size_t i = 0; i < pixels; ++i)
            sum += Rgba[i * 4] + Rgba[i * 4 + 1] + Rgba[i * 4 + 2];
        frame.Mean = sum / (3.0 * static_cast<double>(pixels));
        double middle = 0;
        for (std::size_t i = static_cast<std::size_t>(Height / 4) * Width;
             i < static_cast<std::size_t>(Height * 3 / 4) * Width; ++i)
            middle += Rgba[i * 4] + Rgba[i * 4 + 1] + Rgba[i * 4 + 2];
        frame.MiddleMean = middle / (3.0 * static_cast<double>(Height * 3 / 4 - Height / 4) * Width);
        if (OnFrame) OnFrame(frame);
        if (KeepFrames) Frames.push_back(frame);
    }
    void WriteSound(const std::int16_t* Samples, std::size_t Count) override {
        Sound.insert(Sound.end(), Samples, Samples + Count * 2);
    }
    void Close() override { Closed = true; }
    std::uint64_t Size() const override { return 0; }
};
