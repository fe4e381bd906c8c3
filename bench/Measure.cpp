#include "Measure.h"

#include "CaptureShows.h"
#include "FrameLog.h"
#include "GlRenderer.h"
#include "ZoneSink.h"

#include "models/kreModells.h"
#include "production/Capture.h"
#include "production/qmSetup.h"
#include "profile/Zones.h"

#include <filesystem>

namespace bench {

namespace {

constexpr const char* KindNames[] = {"show", "floor", "startup", "mp4"};

} // namespace

const char* RunKindName(RunKind Kind) {
    return KindNames[static_cast<int>(Kind)];
}

bool ParseRunKind(const std::string& Name, RunKind& Kind) {
    for (int i = 0; i < 4; ++i)
        if (Name == KindNames[i]) {
            Kind = static_cast<RunKind>(i);
            return true;
        }
    return false;
}

int Measure(const RunRequest& Request, std::int64_t MainNs) {
    std::filesystem::current_path(Request.Data);
    profile::SetEnabled(true);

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
    sink.OnFirstFrame = [&facts] {
        facts.Renderer = CurrentGlRenderer();
        facts.Shadows = Shadows;
        facts.HiResTextures = HiResTextures;
        facts.PostProcess = PostProcess;
        facts.StencilShadows = ShadowVolume && ShadowVolume->Enabled;
    };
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
