#include "Measure.h"

#include "CaptureShows.h"
#include "FrameLog.h"
#include "GlRenderer.h"
#include "ZoneSink.h"

#include "bass/BassPlatform.h"
#include "d3d9/FrameHook.h"
#include "engine/kreEngine.h"
#include "models/kreModells.h"
#include "production/Capture.h"
#include "production/DynamicResolution.h"
#include "production/Quenmere.h"
#include "production/qmSetup.h"
#include "profile/Zones.h"
#include "win32/Platform.h"

#include <filesystem>
#include <iterator>

namespace bench {

namespace {

constexpr const char* KindNames[] = {"show", "floor", "startup", "mp4", "live"};
constexpr int KindCount = static_cast<int>(std::size(KindNames));

// A live run that does not end by itself stops at the latest this long after its first frame.
constexpr std::int64_t LiveLimitNs = std::int64_t{ExpectedShowMs + 15000} * 1000000;

void NoteOptions(RunFacts& Facts) {
    Facts.Renderer = CurrentGlRenderer();
    Facts.Shadows = Shadows;
    Facts.HiResTextures = HiResTextures;
    Facts.PostProcess = PostProcess;
    Facts.StencilShadows = ShadowVolume && ShadowVolume->Enabled;
}

// The show as the program runs it with --headless (and --start): live on the real clock, no
// window, the music on the device-less output paced by that clock, the dynamic resolution on
// (the show makes it active on a software renderer). Every presented frame is read back for
// the frame hook, as a window's present would copy it out. The run stops Request.StopAtMs of
// real time after its first frame, or when the show ends.
int MeasureLive(const RunRequest& Request, RunFacts& Facts, ZoneSink& Sink) {
    platform::SetDisplayBackend(platform::DisplayBackend::Headless);
    platform::SetAudioOutput(platform::AudioOutput::Deviceless);
    SetShowStart(Request.StartMs);
    SetDynamicResolution(true); // as the program does unless --full-resolution is given
    const std::int64_t stopNs =
        Request.StopAtMs != 0 ? std::int64_t{Request.StopAtMs} * 1000000 : LiveLimitNs;
    bool stopping = false;
    platform::SetFrameHook([&](int Width, int Height, const std::uint8_t* Pixels) {
        // The run-ahead to --start presents its frames on the virtual clock: not the live show's.
        if (stopping || platform::GetClockMode() != platform::ClockMode::Real) return;
        Sink.WriteFrame(static_cast<std::int64_t>(Sink.Frames().size()), Width, Height, Pixels);
        if (Sink.Frames().back().WallNs - Sink.Frames().front().WallNs >= stopNs) {
            stopping = true;
            if (Engine) Engine->Quit();
        }
    });
    Facts.ExitCode = captureshows::ProgramShow(Request.Width, Request.Height);
    platform::SetFrameHook({});
    const std::vector<FrameRecord>& frames = Sink.Frames();
    Facts.Frames = static_cast<std::int64_t>(frames.size());
    Facts.EndedByItself = !stopping;
    if (!frames.empty())
        Facts.Seconds = static_cast<double>(frames.back().WallNs - frames.front().WallNs) / 1e9;
    return Facts.ExitCode;
}

} // namespace

const char* RunKindName(RunKind Kind) {
    return KindNames[static_cast<int>(Kind)];
}

bool ParseRunKind(const std::string& Name, RunKind& Kind) {
    for (int i = 0; i < KindCount; ++i)
        if (Name == KindNames[i]) {
            Kind = static_cast<RunKind>(i);
            return true;
        }
    return false;
}

int Measure(const RunRequest& Request, std::int64_t MainNs) {
    std::filesystem::current_path(Request.Data);
    // The live run is the program as it is, without even the zones' clock reads.
    profile::SetEnabled(Request.Kind != RunKind::Live);

    TCaptureSettings settings;
    settings.Width = Request.Width;
    settings.Height = Request.Height;
    settings.Fps = Request.Fps;
    settings.ShowProgress = false;
    settings.StopAtMs = Request.StopAtMs != 0 ? Request.StopAtMs : ExpectedShowMs + 15000;
    if (Request.Kind == RunKind::Startup) settings.StopAtMs = 1; // the first frame ends it
    const int width = Request.Width, height = Request.Height;
    const bool floor = Request.Kind == RunKind::Floor;
    const auto show = [floor, width, height] {
        return floor ? captureshows::ColourShow(width, height, -1) : captureshows::ProgramShow(width, height);
    };

    RunFacts facts;
    ZoneSink sink;
    sink.OnFirstFrame = [&facts] { NoteOptions(facts); };
    if (Request.Kind == RunKind::Live) {
        MeasureLive(Request, facts, sink);
        WriteLog(Request.Log, facts, sink.Frames());
        return facts.ExitCode;
    }
    TCaptureReport report;
    if (Request.Kind == RunKind::Mp4) {
        settings.Out = Request.Log + ".mp4";
        facts.ExitCode = RunCapture(settings, show, &report);
        std::filesystem::remove(settings.Out);
    } else {
        settings.Out = "(benchmark)";
        facts.ExitCode = RunCapture(sink, settings, show, &report);
    }
    facts.Frames = report.Frames;
    facts.ShowMs = report.ShowMs;
    facts.EndedByItself = report.EndedByItself;
    facts.Seconds = report.Seconds;
    facts.Bytes = report.Bytes;
    if (Request.SpawnNs != 0) {
        facts.ToMainNs = MainNs - Request.SpawnNs;
        if (!sink.Frames().empty()) facts.ToFirstFrameNs = sink.Frames().front().WallNs - Request.SpawnNs;
    }
    WriteLog(Request.Log, facts, sink.Frames());
    return facts.ExitCode;
}

} // namespace bench
