#include "production/Capture.h"

#include "bass/BassPlatform.h"
#include "capture/ProgressBar.h"
#include "d3d9/DrawMode.h"
#include "d3d9/FrameHook.h"
#include "engine/kreEngine.h"
#include "win32/Platform.h"
#include "win32/QuitSignals.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <set>
#include <system_error>

namespace {

namespace fs = std::filesystem;

// The back ends of a capture, put back as they were when the capture ends.
class CaptureBackends {
public:
    CaptureBackends()
        : Display(platform::GetDisplayBackend()), Clock(platform::GetClockMode()),
          Audio(platform::GetAudioOutput()) {
        platform::SetDisplayBackend(platform::DisplayBackend::Headless);
        platform::SetClockMode(platform::ClockMode::Virtual);
        platform::SetAudioOutput(platform::AudioOutput::Deviceless);
    }
    ~CaptureBackends() {
        platform::SetDrawMode(platform::DrawMode::Full);
        platform::SetFrameHook({});
        platform::SetSoundSink({});
        platform::SetAudioOutput(Audio);
        platform::SetClockMode(Clock);
        platform::SetDisplayBackend(Display);
    }
    CaptureBackends(const CaptureBackends&) = delete;
    CaptureBackends& operator=(const CaptureBackends&) = delete;

private:
    platform::DisplayBackend Display;
    platform::ClockMode Clock;
    platform::AudioOutput Audio;
};

void PrintError(const std::string& Text) {
    std::fprintf(stderr, "quenmere: %s\n", Text.c_str());
}

// One capture: what the frame hook and the sound sink do, and what they have seen.
class TCapture {
public:
    TCapture(capture::FrameSink& Sink, const TCaptureSettings& Settings)
        : Sink(Sink), Settings(Settings),
          Progress(stderr, Settings.ShowProgress && isatty(fileno(stderr)) != 0, ExpectedMs(Settings)) {
        for (const double t : Settings.Frames)
            Selection.insert(CaptureFrameAt(t, Settings.Fps));
        if (Settings.StartMs != 0) FirstFrame = CaptureFrameAt(Settings.StartMs / 1000.0, Settings.Fps);
        Report.StartMs = CaptureFrameStart(FirstFrame, Settings.Fps);
        SetDrawModeFor(0);
        platform::SetSoundSink(
            [this](const std::int16_t* Samples, std::size_t Frames) { OnSound(Samples, Frames); });
        platform::SetFrameHook(
            [this](int Width, int Height, const std::uint8_t* Pixels) { OnFrame(Width, Height, Pixels); });
    }

    ~TCapture() {
        platform::SetFrameHook({});
        platform::SetSoundSink({});
    }
    TCapture(const TCapture&) = delete;
    TCapture& operator=(const TCapture&) = delete;

    // Called after the show has returned ShowExitCode: the sound track is made as long as the
    // pictures (it is already, unless the show had no sound output at all), and the sink is
    // closed. A capture that failed, or ended before its first frame, is discarded instead: the
    // output's name keeps what it held before. So it does when the show itself failed after
    // frames were written; those are kept apart under a name of their own.
    void Close(int ShowExitCode) {
        if (!Report.Error.empty() || Report.FramesWritten == 0) {
            Sink.Discard();
            Report.Seconds = Progress.Seconds();
            return;
        }
        if (ShowExitCode != 0) {
            try {
                Report.KeptAside = Sink.KeepAside();
            } catch (const capture::CaptureError& e) {
                Report.Error = e.what();
            }
            Report.ShowFailed = true;
            Report.Bytes = Sink.Size();
            Report.Seconds = Progress.Seconds();
            return;
        }
        if (Settings.Frames.empty()) {
            const std::uint64_t expected = SoundFramesUpTo(Report.ShowMs) - SoundFramesUpTo(Report.StartMs);
            if (Report.SoundFrames < expected) {
                const std::vector<std::int16_t> silence((expected - Report.SoundFrames) * 2, 0);
                WriteSound(silence.data(), silence.size() / 2);
            }
        }
        try {
            Sink.Close();
        } catch (const capture::CaptureError& e) {
            if (Report.Error.empty()) Report.Error = e.what();
        }
        Report.Bytes = Sink.Size();
        Report.Seconds = Progress.Seconds();
    }

    std::set<std::int64_t> Unreached() const {
        std::set<std::int64_t> unreached;
        for (const std::int64_t k : Selection)
            if (k >= Report.Frames) unreached.insert(k);
        return unreached;
    }

    // True when the show ended before the frame the output was to begin with.
    bool EndedBeforeStart() const { return Report.Frames <= FirstFrame; }

    bool StoppedByCapture() const { return Stopping; }
    capture::ProgressBar& ProgressBar() { return Progress; }

    TCaptureReport Report;

private:
    static std::uint32_t ExpectedMs(const TCaptureSettings& Settings) {
        if (!Settings.Frames.empty()) {
            std::int64_t last = 0;
            for (const double t : Settings.Frames)
                last = std::max(last, CaptureFrameAt(t, Settings.Fps));
            return CaptureFrameStart(last + 1, Settings.Fps);
        }
        return Settings.StopAtMs != 0 ? Settings.StopAtMs : ExpectedShowMs;
    }

    static std::uint64_t SoundFramesUpTo(std::uint32_t Ms) {
        return std::uint64_t{Ms} * CaptureSampleRate / 1000;
    }

    bool Written(std::int64_t Frame) const {
        return Selection.empty() ? Frame >= FirstFrame : Selection.contains(Frame);
    }

    // A written frame is drawn, and so is the one before it: a frame that draws nothing shows
    // the picture before it. Every other frame runs draw-less.
    void SetDrawModeFor(std::int64_t Frame) {
        const bool draw = Written(Frame) || Written(Frame + 1);
        platform::SetDrawMode(draw ? platform::DrawMode::Full : platform::DrawMode::Drawless);
    }

    void OnFrame(int Width, int Height, const std::uint8_t* Pixels) {
        // Sound before the first frame is the silence of loading and the pause before the
        // music; the show starts here, and its sound track with the first frame written.
        if (!Started) Progress.MarkStart();
        Started = true;
        if (Stopping) return;
        const std::int64_t k = Report.Frames;
        if (Pixels) ++Report.FramesDrawn;
        try {
            if (Written(k) && Pixels) {
                Sink.WriteFrame(k - FirstFrame, Width, Height, Pixels);
                ++Report.FramesWritten;
            }
        } catch (const capture::CaptureError& e) {
            Fail(e.what());
            return;
        }
        const std::uint32_t next = CaptureFrameStart(k + 1, Settings.Fps);
        platform::AdvanceClock(next - CaptureFrameStart(k, Settings.Fps));
        ++Report.Frames;
        Report.ShowMs = next;
        SetDrawModeFor(k + 1);
        // The sound the frame covers goes to the sink before the next frame's picture.
        if (k == FirstFrame) SoundStarted = true;
        platform::PumpAudio();
        Progress.Update(Report.Frames, Report.ShowMs);
        // Ctrl+C or SIGTERM: the frame just drawn is written, then the capture ends.
        if (platform::QuitSignal() != 0) {
            Report.Interrupted = true;
            Stop();
        } else if (Settings.StopAtMs != 0 && Report.ShowMs >= Settings.StopAtMs) {
            Stop();
        } else if (!Selection.empty() && k >= *Selection.rbegin()) {
            Stop();
        }
    }

    void OnSound(const std::int16_t* Samples, std::size_t Frames) {
        if (!SoundStarted || Stopping) return;
        WriteSound(Samples, Frames);
    }

    // Called from inside the sound library and the device: errors are kept, never thrown.
    void WriteSound(const std::int16_t* Samples, std::size_t Frames) {
        try {
            Sink.WriteSound(Samples, Frames);
            Report.SoundFrames += Frames;
        } catch (const capture::CaptureError& e) {
            Fail(e.what());
        }
    }

    void Fail(const std::string& Error) {
        if (Report.Error.empty()) Report.Error = Error;
        Stop();
    }

    // Ends the show as its own end would: the window closes and the loop returns.
    void Stop() {
        if (Stopping) return;
        Stopping = true;
        if (Engine) Engine->Quit();
    }

    capture::FrameSink& Sink;
    const TCaptureSettings& Settings;
    capture::ProgressBar Progress;
    std::set<std::int64_t> Selection;
    std::int64_t FirstFrame = 0; // the frame the output begins with
    bool Started = false;
    bool SoundStarted = false;
    bool Stopping = false;
};

std::string JoinTimes(const std::set<std::int64_t>& Frames, std::int32_t Fps) {
    std::string text;
    for (const std::int64_t k : Frames) {
        if (!text.empty()) text += ", ";
        text += capture::FormatShowTime(CaptureFrameStart(k, Fps), 3);
    }
    return text;
}

// The show said why it failed; this says what became of the output.
std::string ShowFailedMessage(const std::string& Out, const TCaptureReport& Report) {
    std::string text = "the show failed after " + std::to_string(Report.FramesWritten) + " frames: ";
    std::error_code ec;
    if (Report.KeptAside.empty()) return text + Out + " is as it was";
    if (fs::absolute(Out, ec) == fs::path(Report.KeptAside)) return text + "they went to " + Out;
    return text + Out + " is as it was; they are in " + Report.KeptAside;
}

} // namespace

std::uint32_t CaptureFrameStart(std::int64_t Frame, std::int32_t Fps) {
    return static_cast<std::uint32_t>(Frame * 1000 / Fps);
}

std::int64_t CaptureFrameAt(double Seconds, std::int32_t Fps) {
    // The clock counts whole milliseconds; frame k covers [start(k), start(k + 1)).
    const std::int64_t ms = std::llround(Seconds * 1000);
    return ((ms + 1) * Fps - 1) / 1000;
}

int RunCapture(const TCaptureSettings& Settings, const TCaptureShow& Show, TCaptureReport* Report) {
    std::unique_ptr<capture::FrameSink> sink;
    try {
        if (!Settings.Frames.empty() && capture::SinkKindOf(Settings.Out) != capture::SinkKind::Folder) {
            PrintError("--frames: only with a folder capture, not " + Settings.Out);
            return 2;
        }
        capture::SinkSettings sinkSettings;
        sinkSettings.Width = Settings.Width;
        sinkSettings.Height = Settings.Height;
        sinkSettings.Fps = Settings.Fps;
        sinkSettings.SampleRate = CaptureSampleRate;
        // A selection of frames has no sound track of its own: an earlier full capture's
        // sound.wav in the same folder stays as it was.
        sinkSettings.Sound = Settings.Frames.empty();
        sinkSettings.Notice = PrintError;
        sink = capture::OpenFrameSink(Settings.Out, sinkSettings);
    } catch (const capture::CaptureError& e) {
        PrintError(e.what());
        if (Report) Report->Error = e.what();
        return 1;
    }
    return RunCapture(*sink, Settings, Show, Report);
}

int RunCapture(capture::FrameSink& Sink, const TCaptureSettings& Settings, const TCaptureShow& Show,
               TCaptureReport* Report) {
    if (Settings.Fps <= 0) {
        PrintError("--fps: the frame rate must be positive");
        return 2;
    }
    int exitCode = 0;
    TCaptureReport report;
    {
        platform::QuitSignals quitSignals; // also when the capture runs inside a program of its own
        CaptureBackends backends;
        TCapture capture(Sink, Settings);
        exitCode = Show();
        capture.Close(exitCode);
        report = capture.Report;
        // A signal between two frames closes the window before a frame could notice it.
        if (platform::QuitSignal() != 0) report.Interrupted = true;
        report.EndedByItself = exitCode == 0 && !capture.StoppedByCapture();

        capture::SummaryFigures summary;
        summary.Out = Settings.Out;
        summary.Frames = report.FramesWritten;
        summary.ShowMs =
            report.ShowMs > report.StartMs ? report.ShowMs - report.StartMs : 0; // the output's length
        summary.Width = Settings.Width;
        summary.Height = Settings.Height;
        summary.Fps = Settings.Fps;
        summary.Bytes = report.Bytes;
        summary.Seconds = report.Seconds;
        capture.ProgressBar().Finish(capture::FormatSummary(summary));

        if (!report.Error.empty()) {
            PrintError(report.Error);
            exitCode = 1;
        } else if (report.ShowFailed) {
            PrintError(ShowFailedMessage(Settings.Out, report));
        } else if (report.Interrupted) {
            if (report.FramesWritten == 0)
                PrintError("capture interrupted before its first frame: " + Settings.Out +
                           " was not written");
            else
                PrintError("capture interrupted: " + Settings.Out + " holds the " +
                           std::to_string(report.FramesWritten) + " frames rendered until then (" +
                           capture::FormatShowTime(report.ShowMs, 2) + ")");
            exitCode = 128 + platform::QuitSignal();
        } else if (const auto unreached = capture.Unreached(); exitCode == 0 && !unreached.empty()) {
            PrintError(Settings.Out + ": the show ended at " + capture::FormatShowTime(report.ShowMs, 3) +
                       ", before the frames at " + JoinTimes(unreached, Settings.Fps));
            exitCode = 1;
        } else if (exitCode == 0 && Settings.StartMs != 0 && capture.EndedBeforeStart()) {
            PrintError(Settings.Out + ": the show ended at " + capture::FormatShowTime(report.ShowMs, 3) +
                       ", before --start " + capture::FormatShowTime(Settings.StartMs, 3));
            exitCode = 1;
        }
    }
    if (Report) *Report = report;
    return exitCode;
}
