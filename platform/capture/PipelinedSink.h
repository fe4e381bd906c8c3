// A sink that does another sink's work on a thread of its own, so that encoding frame k (colour
// conversion, compression, the sound) runs while the show draws frame k + 1. WriteFrame copies
// the picture into one of a few buffers and returns; the thread hands the frames and the sound
// to the inner sink in the order they came, so the inner sink sees exactly what it would have
// seen without the thread and writes the same bytes.
//
// At most `FramesInFlight` frames wait or are being written: a frame beyond them waits for the
// oldest to be done, which keeps the memory flat however slow the inner sink is. An error of the
// inner sink on the thread ends its work; the next call on the capture's thread (WriteFrame,
// WriteSound or Close) throws it, so the capture ends as it would have had the error come at
// once, only a frame or two later.
#pragma once

#include "capture/FrameSink.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace capture {

class PipelinedSink final : public FrameSink {
public:
    // Frames the capture may run ahead of the inner sink: the one being written and the next one,
    // so that a frame that draws faster than the one before it encodes does not wait. The frames'
    // times vary little from one to the next, so more would only hold more memory.
    static constexpr int FramesInFlight = 2;

    // Out names the output in errors that are not the inner sink's own (out of memory); the frames
    // must come at the size of Settings, as the inner sink was opened with.
    PipelinedSink(std::string Out, const SinkSettings& Settings, std::unique_ptr<FrameSink> Inner);
    // Discards what was written if Close was not called, like the inner sink.
    ~PipelinedSink() override;
    PipelinedSink(const PipelinedSink&) = delete;
    PipelinedSink& operator=(const PipelinedSink&) = delete;

    void WriteFrame(std::int64_t Index, int Width, int Height, const std::uint8_t* Rgba) override;
    void WriteSound(const std::int16_t* Samples, std::size_t Frames) override;
    // Waits until every frame and sound handed over is written, then closes the inner sink.
    void Close() override;
    // Waits until every frame and sound handed over is written, then has the inner sink keep
    // them apart.
    std::string KeepAside() override;
    // Drops what still waits, stops the thread and discards the inner sink.
    void Discard() override;
    // The inner sink's size after the last piece it wrote.
    std::uint64_t Size() const override;

    FrameSink& Inner() { return *InnerSink; }

private:
    struct Job {
        bool IsFrame = false;
        std::int64_t Index = 0;
        int Width = 0;
        int Height = 0;
        std::vector<std::uint8_t> Pixels;
        std::vector<std::int16_t> Samples; // interleaved stereo
    };

    void Run();
    // Stops the thread; Drop: what still waits is thrown away instead of written.
    void StopThread(bool Drop);
    // Throws the thread's error, if it had one. Called with the lock held.
    void ThrowIfFailed() const;

    std::string Out;
    SinkSettings Settings;
    std::unique_ptr<FrameSink> InnerSink;

    mutable std::mutex Lock;
    std::condition_variable WorkArrived;
    std::condition_variable FrameDone;
    std::deque<Job> Jobs;
    std::vector<std::vector<std::uint8_t>> SpareFrames; // buffers of written frames, for reuse
    int Frames = 0;                                     // frames waiting or being written
    bool Stopping = false;
    bool Dropping = false;
    std::string Error; // the thread's error; it writes nothing more after one
    std::uint64_t Written = 0;
    bool Ended = false; // closed or discarded
    std::thread Worker; // last: started once everything above exists
};

} // namespace capture
