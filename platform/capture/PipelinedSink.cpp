/*
 * Runs the inner sink on a worker thread. The capture's thread turns each frame or sound block
 * into a Job on the Jobs queue, and Run takes the jobs off in order and hands them to the inner
 * sink outside the lock. WorkArrived wakes the worker, and FrameDone lets a waiting WriteFrame go
 * on. Jobs, Frames, Error, Ended, Stopping, Dropping and Written are shared under Lock. Close,
 * KeepAside and Discard join the thread before they call the inner sink themselves.
 */
#include "capture/PipelinedSink.h"

#include <algorithm>
#include <exception>
#include <new>

namespace capture {

PipelinedSink::PipelinedSink(std::string NewOut, const SinkSettings& NewSettings,
                             std::unique_ptr<FrameSink> Inner)
    : Out(std::move(NewOut)), Settings(NewSettings), InnerSink(std::move(Inner)) {
    // Taken before the thread starts, so Size has the inner sink's starting size before any job is
    // written.
    Written = InnerSink->Size();
    Worker = std::thread([this] { Run(); });
}

PipelinedSink::~PipelinedSink() {
    Discard();
}

void PipelinedSink::ThrowIfFailed() const {
    if (!Error.empty()) throw CaptureError(Error);
}

void PipelinedSink::WriteFrame(std::int64_t Index, int Width, int Height, const std::uint8_t* Rgba) {
    // Here, not only by the inner sink, so that a frame of the wrong size is refused as it comes.
    CheckFrameSize(Out, Settings, Width, Height);
    std::vector<std::uint8_t> pixels;
    {
        std::unique_lock<std::mutex> lock(Lock);
        if (Ended) throw CaptureError(Out + ": written after it was closed");
        // Waits while FramesInFlight (2) frames are queued or being written. An error also wakes
        // it, because Run then sets Frames to zero and notifies.
        FrameDone.wait(lock, [this] { return Frames < FramesInFlight || !Error.empty(); });
        ThrowIfFailed();
        // Reuses the buffer of a frame already written, so the resize below seldom allocates.
        if (!SpareFrames.empty()) {
            pixels = std::move(SpareFrames.back());
            SpareFrames.pop_back();
        }
    }
    // Multiplied in size_t so that the product cannot overflow int: 1024 × 768 × 4 = 3145728
    // bytes.
    const std::size_t bytes = static_cast<std::size_t>(Width) * static_cast<std::size_t>(Height) * 4;
    try {
        pixels.resize(bytes);
    } catch (const std::bad_alloc&) {
        throw CaptureError(Out + ": out of memory");
    }
    std::copy_n(Rgba, bytes, pixels.data());
    Job job;
    job.IsFrame = true;
    job.Index = Index;
    job.Width = Width;
    job.Height = Height;
    job.Pixels = std::move(pixels);
    {
        const std::lock_guard<std::mutex> lock(Lock);
        ++Frames;
        Jobs.push_back(std::move(job));
    }
    WorkArrived.notify_one();
}

void PipelinedSink::WriteSound(const std::int16_t* Samples, std::size_t Count) {
    Job job;
    // Count is in stereo frames, so 2 × Count samples are copied. Unlike frames, sound never waits
    // for room.
    job.Samples.assign(Samples, Samples + Count * 2);
    {
        const std::lock_guard<std::mutex> lock(Lock);
        if (Ended) throw CaptureError(Out + ": written after it was closed");
        ThrowIfFailed();
        Jobs.push_back(std::move(job));
    }
    WorkArrived.notify_one();
}

void PipelinedSink::Run() {
    std::unique_lock<std::mutex> lock(Lock);
    for (;;) {
        WorkArrived.wait(lock, [this] { return !Jobs.empty() || Stopping; });
        // When stopping without dropping, the loop first drains every queued job, so a Close
        // writes everything that was handed over.
        if (Jobs.empty() || Dropping) break; // stopping, with nothing left worth writing
        Job job = std::move(Jobs.front());
        Jobs.pop_front();
        // Unlocked while the inner sink works, so that WriteFrame can queue the next frame
        // meanwhile.
        lock.unlock();
        std::string error;
        std::uint64_t written = 0;
        try {
            if (job.IsFrame)
                InnerSink->WriteFrame(job.Index, job.Width, job.Height, job.Pixels.data());
            else
                InnerSink->WriteSound(job.Samples.data(), job.Samples.size() / 2);
            // Read right after the write on this thread, so Size can answer without calling the
            // inner sink while it works.
            written = InnerSink->Size();
        } catch (const CaptureError& e) {
            error = e.what();
        } catch (const std::bad_alloc&) {
            error = Out + ": out of memory";
        } catch (const std::exception& e) {
            error = Out + ": " + e.what();
        }
        lock.lock();
        if (job.IsFrame) {
            --Frames;
            SpareFrames.push_back(std::move(job.Pixels));
        }
        if (!error.empty()) {
            // Nothing after a failed piece is written: the file would have a hole.
            Error = std::move(error);
            Jobs.clear();
            // Set to zero so that a WriteFrame waiting for room wakes and throws the error.
            Frames = 0;
            FrameDone.notify_all();
            break;
        }
        Written = written;
        if (job.IsFrame) FrameDone.notify_all();
    }
}

void PipelinedSink::StopThread(bool Drop) {
    {
        const std::lock_guard<std::mutex> lock(Lock);
        Ended = true;
        Stopping = true;
        // Once set, Dropping is never cleared by a later StopThread.
        Dropping = Dropping || Drop;
        if (Dropping) {
            Jobs.clear();
            Frames = 0;
        }
    }
    WorkArrived.notify_all();
    if (Worker.joinable()) Worker.join();
}

void PipelinedSink::Close() {
    {
        const std::lock_guard<std::mutex> lock(Lock);
        // A second Close only rethrows the stored error.
        if (Ended) {
            ThrowIfFailed();
            return;
        }
    }
    StopThread(false);
    // The thread has ended: everything below runs alone.
    if (!Error.empty()) {
        // After a thread error, the inner sink's files are discarded and the error is thrown once
        // more.
        InnerSink->Discard();
        throw CaptureError(Error);
    }
    InnerSink->Close();
}

std::string PipelinedSink::KeepAside() {
    {
        const std::lock_guard<std::mutex> lock(Lock);
        if (Ended) throw CaptureError(Out + ": kept apart after it was closed");
    }
    StopThread(false);
    // The thread has ended: everything below runs alone.
    if (!Error.empty()) {
        InnerSink->Discard();
        throw CaptureError(Error);
    }
    return InnerSink->KeepAside();
}

void PipelinedSink::Discard() {
    // Joinable only while the worker runs. After a Close, a KeepAside or an earlier Discard, the
    // inner sink has already ended and is left alone.
    const bool running = Worker.joinable();
    StopThread(true);
    if (running) InnerSink->Discard();
}

std::uint64_t PipelinedSink::Size() const {
    const std::lock_guard<std::mutex> lock(Lock);
    // Once stopping has begun, the inner sink's own Size is answered instead of the value the
    // worker stored last.
    if (!Stopping) return Written;
    return InnerSink->Size();
}

} // namespace capture
