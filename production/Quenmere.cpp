#include "production/Quenmere.h"

#include "bass/BassPlatform.h"
#include "capture/ProgressBar.h"
#include "engine/kreD3D.h"
#include "engine/kreEngine.h"
#include "engine/kreGlobals.h"
#include "production/CatchUp.h"
#include "production/DynamicResolution.h"
#include "production/LoadProgress.h"
#include "production/qmGlobals.h"
#include "production/qmPart1.h"
#include "production/qmPart2.h"
#include "production/qmSetup.h"
#include "profile/Zones.h"
#include "win32/Platform.h"
#include "win32/QuitSignals.h"
#include "win32/win32.h"

#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>

namespace {

// Frees the archive reader however the loaders end.
class ResourceGuard {
public:
    ResourceGuard() = default;
    ~ResourceGuard() { Resource.reset(); }
    ResourceGuard(const ResourceGuard&) = delete;
    ResourceGuard& operator=(const ResourceGuard&) = delete;
};

// Puts the arrow cursor back however loading ends.
class ArrowCursorGuard {
public:
    ArrowCursorGuard() = default;
    ~ArrowCursorGuard() { SetCursor(LoadCursorA(nullptr, IDC_ARROW)); }
    ArrowCursorGuard(const ArrowCursorGuard&) = delete;
    ArrowCursorGuard& operator=(const ArrowCursorGuard&) = delete;
};

void ShowError(const std::string& Text) {
    MessageBoxA(nullptr, Text.c_str(), "Error", MB_OK);
}

// The show goes on after these failures; one line on stderr tells what is missing and why.
void Warn(const std::string& What, const std::string& Text, const std::string& Consequence) {
    std::fprintf(stderr, "quenmere: %s: %s (%s)\n", What.c_str(), Text.c_str(), Consequence.c_str());
}

// The reader's own texts name the file when the damage is in the file's bytes.
std::string ArchiveFault(const TkreResource& Reader) {
    const std::string Prefix = Reader.FileName + ": ";
    return Reader.ErrorText.starts_with(Prefix) ? Reader.ErrorText.substr(Prefix.size()) : Reader.ErrorText;
}

std::uint32_t ShowStartMs = 0;

constexpr const char* ArchiveName = "Quenmere.krr";
// The archive's compressed entries, inflated on a thread of their own from before the setup's
// checks, the window and the device until the loading is done.
std::shared_ptr<TkreResourcePrefetch> ArchiveAhead;

// The show's timing comes from the music's position, so whatever is missing, something plays:
// without a sound device the no-sound device, without music a silent stream. A second load of
// the same music (after the run-ahead of --start) tells only what the first could not know.
void LoadMusic(bool TellAboutTheFile = true) {
    constexpr const char* KeepsTime = "the show plays silently and keeps its timing";
    MusicPlayer = std::make_unique<TkreBassPlayer>(Engine->Window);
    if (!MusicPlayer->Success) {
        // Not even the no-sound device: without a position part one passes a step a frame.
        Warn("no sound output", MusicPlayer->ErrorText, "the show runs without sound and music cues");
        return;
    }
    if (MusicPlayer->NoSoundDevice) Warn("no sound output", "no sound device could be opened", KeepsTime);
    if (!MusicPlayer->Load(MusicChannel, "Quenmere.ogg")) {
        if (TellAboutTheFile) Warn("Quenmere.ogg", MusicPlayer->ErrorText, KeepsTime);
        MusicPlayer->LoadSilence(MusicChannel);
    }
    MusicPlayer->SetVolume(100);
}

// --start: the show runs ahead from its beginning to ShowStartMs on the virtual clock, with the
// music on the output paced by that clock, as a capture would run it. Then the clocks change
// over: the music is loaded for the real output and placed where the run-ahead left it, and
// the caller starts it and resets the engine's clock, so the show goes on live from that
// moment in step with the music. Throws when the show ends before the moment.
void RunAhead() {
    const platform::AudioOutput LiveOutput = platform::GetAudioOutput();
    platform::SetClockMode(platform::ClockMode::Virtual);
    platform::SetAudioOutput(platform::AudioOutput::Deviceless);
    {
        profile::Scope music(profile::Zone::LoadMusic);
        LoadMusic();
    }
    Sleep(1000); // as in a whole run, the pause before the music starts
    MusicPlayer->Play(MusicChannel, false);
    Engine->ResetClock();
    const bool Reached = RunAheadTo(ShowStartMs);
    const std::uint32_t EndedAt = Engine->GameTime;
    // The music played across its loops, as the show reads it (all ones: no music, not even
    // silence, for want of any sound output); the new player is placed there, a looping file
    // at its place in the loop, the silent stream counting on from that.
    const QWORD Played = MusicPlayer->GetPlayed(MusicChannel);
    MusicPlayer.reset();
    platform::SetAudioOutput(LiveOutput);
    platform::SetClockMode(platform::ClockMode::Real);
    if (!Reached && platform::QuitSignal() == 0)
        throw std::runtime_error("--start " + capture::FormatShowTime(ShowStartMs, 3) +
                                 ": the show ended at " + capture::FormatShowTime(EndedAt, 3) +
                                 ", before that moment");
    {
        profile::Scope music(profile::Zone::LoadMusic);
        LoadMusic(false);
    }
    if (Played != ~QWORD{0}) MusicPlayer->SetPlayed(MusicChannel, Played);
}

} // namespace

void ApplyCursor() {
    if (FullScreen) Engine->SetCursorVisible(false);
}

void LoadAll() {
    SetCursor(LoadCursorA(nullptr, IDC_WAIT));
    // In the live window, loading that outlasts a moment shows how far it has come.
    TLoadProgress progress(Engine->D3D->Device.Get());
    {
        ArrowCursorGuard cursorGuard;
        Resource = std::make_unique<TkreResource>();
        if (!ArchiveAhead) ArchiveAhead = std::make_shared<TkreResourcePrefetch>(ArchiveName);
        Resource->InflateAheadWith(ArchiveAhead);
        {
            ResourceGuard resourceGuard;
            {
                profile::Scope archive(profile::Zone::LoadArchive);
                // A refused archive is no reason to stop: every lookup fails, the models stay untextured.
                if (!Resource->Open(ArchiveName))
                    Warn(Resource->FileName, ArchiveFault(*Resource), "the pictures stay empty");
                else if (!Resource->ErrorText.empty()) // a damaged entry count
                    Warn(Resource->FileName, ArchiveFault(*Resource),
                         "the entries are read as far as the file holds them");
            }
            progress.Show(0.05f);
            {
                profile::Scope textures(profile::Zone::LoadTextures);
                LoadTextures();
            }
            progress.Show(0.5f);
            {
                profile::Scope models(profile::Zone::LoadModels);
                BuildPartOne(); // the light, the overlays and the scene, in the order of its random layout
                progress.Show(0.75f);
                // Part two after part one: its tiles continue the random layout where part one's ends.
                BuildPartTwo();
            }
            progress.Show(0.85f);
            profile::Scope shader(profile::Zone::LoadShader);
            LoadBlurShader();
            Resource->Close();
            Resource->FreeEntry(ResourceEntry);
            Resource->InflateAheadWith(nullptr);
            ArchiveAhead.reset();
        }
        // Every texture bound to sampler 0 filters linearly.
        Engine->D3D->Device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
        Engine->D3D->Device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
        {
            profile::Scope shader(profile::Zone::LoadShader);
            CreateRenderTarget();
        }
        progress.Show(0.9f);
        // Part one's timeline starts at its beginning: part 1, step 0.
        ResetPartOneTimeline();
        if (ShowStartMs != 0) {
            progress.Finish();
            RunAhead(); // under the wait cursor
        } else {
            // The music: failures leave the show silent, never out of time.
            {
                profile::Scope music(profile::Zone::LoadMusic);
                LoadMusic();
            }
            // After loading, before the music starts; no messages are processed. The live window
            // shows the full bar meanwhile, once the moment has passed.
            progress.Pause(1000);
            progress.Finish();
        }
    }
    ApplyCursor();
    MusicPlayer->Play(MusicChannel, false);
    Engine->ResetClock(); // the first frame measures from the moment the music started (or was placed)
}

void SetShowStart(std::uint32_t StartMs) {
    ShowStartMs = StartMs;
}

void ShutdownQuenmere() {
    ArchiveAhead.reset();
    FreePartOne();
    FreePartTwo();
    FreeShared();
    // Stopped before the engine goes, so the program ends without a click or a leak.
    MusicPlayer.reset();
    MusicChannel = 0;
    // Platform objects go before the engine takes the device and its GL context with it.
    ReleaseRenderTarget();
    Engine.reset();
}

int RunQuenmere() {
    // Inflating starts before the setup's checks, the window and the device, which take a while.
    ArchiveAhead = std::make_shared<TkreResourcePrefetch>(ArchiveName);
    if (!RunSetup()) {
        ArchiveAhead.reset();
        return 0;
    }

    std::string error;
    HWND window = nullptr;
    try {
        Engine = std::make_unique<TkreEngine>(nullptr, ScreenWidth, ScreenHeight, ScreenRefreshRate, true,
                                              "Quenmere", PartOneUpdate, PartOneRender, FullScreen, true,
                                              true, Shadows, VSync, true, MultiSampleType, 0);
        window = Engine->Window;
        Engine->ShowFPS = HasSwitch("SHOWFPS");
        if (Engine->Success) {
            LoadAll();
            StartDynamicResolution(); // on a software renderer, when this run may scale
            Engine->Run();
        } else {
            error = Engine->ErrorText;
        }
    } catch (const std::exception& e) {
        error = e.what();
    }
    ShutdownQuenmere();
    if (error.empty()) return 0;
    // The box comes once the desktop is back: a full-screen window that stayed (the show never
    // ran, so nothing closed it) would hide it and keep the show's display mode.
    if (IsWindow(window)) DestroyWindow(window);
    ShowError(error);
    return 1;
}
