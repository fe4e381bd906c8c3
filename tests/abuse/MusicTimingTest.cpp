// The show keeps its length and its cues whatever the music and the sound device: the whole
// program run in this process on the virtual clock and the headless window, its --trace read
// back, and compared with a run of the production's own music.
#include "SoundFiles.h"

#include "bass/BassPlatform.h"
#include "d3d9/FrameHook.h"
#include "engine/kreEngine.h"
#include "engine/kreGlobals.h"
#include "production/Capture.h"
#include "production/Quenmere.h"
#include "production/Trace.h"
#include "production/qmGlobals.h"
#include "production/qmPart1.h"
#include "production/qmSetup.h"
#include "win32/Platform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <vector>

#ifndef QUEN_DATA_DIR
#define QUEN_DATA_DIR "data"
#endif

namespace {

namespace fs = std::filesystem;

// Ten frames a second: a cue is met within 100 ms, and the whole show is 1,600 small frames.
constexpr int Fps = 10;
constexpr int Width = 48;
constexpr int Height = 36;

struct TraceLine {
    int Part = 0;
    std::uint32_t Step = 0;
    std::uint32_t GameTime = 0;
    std::uint32_t MusicPosition = 0;
    bool operator==(const TraceLine&) const = default;
};

std::ostream& operator<<(std::ostream& out, const TraceLine& l) {
    return out << l.Part << "," << l.Step << "," << l.GameTime << "," << l.MusicPosition;
}

std::vector<TraceLine> ReadTrace(const fs::path& path) {
    std::vector<TraceLine> lines;
    std::ifstream in(path);
    std::string text;
    std::getline(in, text); // the header
    while (std::getline(in, text)) {
        TraceLine l;
        char comma = 0;
        std::istringstream(text) >> l.Part >> comma >> l.Step >> comma >> l.GameTime >> comma >>
            l.MusicPosition;
        lines.push_back(l);
    }
    return lines;
}

enum class Sound { Deviceless, NoDevice };

// The process stopped for a while before a frame (a debugger, a suspended job, a machine
// asleep): the clock jumps, and nothing read the music meanwhile.
struct ProcessStop {
    std::int64_t BeforeFrame = -1;
    std::uint32_t Ms = 0;
};

struct ShowRun {
    std::vector<TraceLine> Trace;
    std::int64_t Frames = 0; // drawn until the show ended
    int ExitCode = -1;
};

// Runs the show from Folder with the given output until it ends by itself, or until part one
// enters StopAtStep (then Escape ends it).
ShowRun RunShow(const fs::path& Folder, Sound Output, std::optional<std::uint32_t> StopAtStep = {},
                ProcessStop Stop = {}) {
    ShowRun run;
    const fs::path before = fs::current_path();
    fs::current_path(Folder);
    platform::SetDisplayBackend(platform::DisplayBackend::Headless);
    platform::SetClockMode(platform::ClockMode::Virtual);
    if (Output == Sound::NoDevice) {
        platform::SetAudioOutput(platform::AudioOutput::Device);
        setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    } else {
        platform::SetAudioOutput(platform::AudioOutput::Deviceless);
    }
    RandomSeed = 0;
    SetSwitchParameters({});
    TSetupChoices choices;
    choices.NoSetup = true;
    choices.Width = Width;
    choices.Height = Height;
    SetSetupChoices(choices);
    EXPECT_TRUE(OpenTrace((Folder / "trace.csv").string()));

    bool quit = false;
    platform::SetFrameHook([&](int, int, const std::uint8_t*) {
        const std::int64_t k = run.Frames++;
        platform::AdvanceClock(CaptureFrameStart(k + 1, Fps) - CaptureFrameStart(k, Fps) +
                               (k + 1 == Stop.BeforeFrame ? Stop.Ms : 0));
        platform::PumpAudio();
        if (StopAtStep && !quit && ActivePart == 1 && Step == *StopAtStep) {
            quit = true;
            PostMessageA(Engine->Window, WM_KEYDOWN, VK_ESCAPE, 0x00010001);
        }
    });
    run.ExitCode = RunQuenmere();
    CloseTrace();
    platform::ShutdownWin32();
    platform::SetFrameHook({});
    unsetenv("SDL_AUDIODRIVER");
    platform::SetAudioOutput(platform::AudioOutput::Device);
    platform::SetClockMode(platform::ClockMode::Real);
    platform::SetDisplayBackend(platform::DisplayBackend::Sdl);
    fs::current_path(before);
    run.Trace = ReadTrace(Folder / "trace.csv");
    return run;
}

} // namespace

namespace {

// Lines of part one up to (and with) the first that enters Step.
std::vector<TraceLine> PartOneUpTo(const std::vector<TraceLine>& Trace, std::uint32_t Step) {
    std::vector<TraceLine> lines;
    for (const TraceLine& l : Trace) {
        if (l.Part != 1) break;
        lines.push_back(l);
        if (l.Step == Step) break;
    }
    return lines;
}

class MusicTiming : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists(fs::path(QUEN_DATA_DIR) / "Quenmere.ogg")) GTEST_SKIP() << "no production data";
        Reference = &ReferenceRun();
        Folder = DataFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
    }
    void TearDown() override { fs::remove_all(Folder); }

    // A folder with the production's archive and nothing else.
    static fs::path DataFolder(const std::string& Name) {
        const fs::path folder = soundfiles::TestFolder("timing-" + Name);
        fs::create_symlink(fs::absolute(fs::path(QUEN_DATA_DIR) / "Quenmere.krr"), folder / "Quenmere.krr");
        return folder;
    }

    // The whole show with the production's music, once for every test.
    static const ShowRun& ReferenceRun() {
        static const ShowRun run = [] {
            const fs::path folder = DataFolder("reference");
            fs::create_symlink(fs::absolute(fs::path(QUEN_DATA_DIR) / "Quenmere.ogg"),
                               folder / "Quenmere.ogg");
            ShowRun reference = RunShow(folder, Sound::Deviceless);
            fs::remove_all(folder);
            return reference;
        }();
        return run;
    }

    const ShowRun* Reference = nullptr;
    fs::path Folder;
};

} // namespace

TEST_F(MusicTiming, TheProductionsMusicMeetsItsCues) {
    const std::vector<TraceLine> partOne = PartOneUpTo(Reference->Trace, 91);
    ASSERT_EQ(partOne.size(), 36u);
    // Each step begins in the first frame whose music has passed its cue (176,400 bytes a second).
    for (std::size_t k = 2; k <= 34; ++k) {
        const double cueMs = StepStarts[k] / 176.4;
        EXPECT_GE(partOne[k - 1].GameTime, cueMs) << "step " << k;
        EXPECT_LE(partOne[k - 1].GameTime, cueMs + 1000 / Fps) << "step " << k;
    }
    EXPECT_EQ(Reference->ExitCode, 0);
    EXPECT_NEAR(static_cast<double>(Reference->Frames) / Fps, 159, 2) << "the show's length";
}

TEST_F(MusicTiming, WithoutASoundDeviceTheShowKeepsItsCues) {
    fs::create_symlink(fs::absolute(fs::path(QUEN_DATA_DIR) / "Quenmere.ogg"), Folder / "Quenmere.ogg");
    testing::internal::CaptureStderr();
    const ShowRun run = RunShow(Folder, Sound::NoDevice, 21);
    const std::string errors = testing::internal::GetCapturedStderr();
    const std::vector<TraceLine> partOne = PartOneUpTo(run.Trace, 21);
    ASSERT_EQ(partOne.size(), 21u);
    // Step 21 is 14,100,000 bytes into the music: 79.93 s.
    EXPECT_GE(partOne.back().GameTime, 79932u);
    EXPECT_LT(partOne.back().GameTime, 79932u + 1000 / Fps);
    EXPECT_EQ(partOne, PartOneUpTo(Reference->Trace, 21));
    EXPECT_EQ(errors,
              "quenmere: no sound output: no sound device could be opened (the show plays silently and "
              "keeps its timing)\n");
}

struct MissingMusicCase {
    const char* Name;
    const char* Contents; // of Quenmere.ogg; none: no file
    std::uint32_t StopAtStep;
    const char* Warning;
};

class WithoutMusic : public MusicTiming, public ::testing::WithParamInterface<MissingMusicCase> {};

TEST_P(WithoutMusic, SilenceKeepsTheCues) {
    const MissingMusicCase& c = GetParam();
    if (c.Contents) soundfiles::WriteText(Folder / "Quenmere.ogg", c.Contents);
    testing::internal::CaptureStderr();
    const ShowRun run = RunShow(Folder, Sound::Deviceless, c.StopAtStep);
    const std::string errors = testing::internal::GetCapturedStderr();
    // The silent stream is 44.1 kHz stereo like the production's music: the same positions.
    EXPECT_EQ(PartOneUpTo(run.Trace, c.StopAtStep), PartOneUpTo(Reference->Trace, c.StopAtStep));
    EXPECT_EQ(errors, std::string("quenmere: Quenmere.ogg: ") + c.Warning +
                          " (the show plays silently and keeps its timing)\n");
}

INSTANTIATE_TEST_SUITE_P(Files, WithoutMusic,
                         ::testing::Values(MissingMusicCase{"NoFile", nullptr, 21, "File not exists."},
                                           MissingMusicCase{"NotMusic", "These are not sounds.\n", 3,
                                                            "Not supported music file."}),
                         [](const auto& info) { return std::string(info.param.Name); });

// A looping file shorter than the cues: the position counts the music played across the loops.
struct ShortMusicCase {
    const char* Name;
    bool Ogg;
    double Seconds;
    std::optional<std::uint32_t> StopAtStep; // none: to the show's end
};

class ShortMusic : public MusicTiming, public ::testing::WithParamInterface<ShortMusicCase> {};

TEST_P(ShortMusic, CutsAtTheSameMomentsAsTheWholeMusic) {
    const ShortMusicCase& c = GetParam();
    const soundfiles::Sound tone = soundfiles::Sine(44100, 2, c.Seconds, 441, 8000);
    if (c.Ogg)
        soundfiles::WriteOggVorbis(Folder / "Quenmere.ogg", tone);
    else
        soundfiles::WriteWav(Folder / "Quenmere.ogg", tone);
    const ShowRun run = RunShow(Folder, Sound::Deviceless, c.StopAtStep);
    if (c.StopAtStep) {
        EXPECT_EQ(PartOneUpTo(run.Trace, *c.StopAtStep), PartOneUpTo(Reference->Trace, *c.StopAtStep));
    } else {
        EXPECT_EQ(run.Trace, Reference->Trace);
        EXPECT_EQ(run.ExitCode, 0);
        EXPECT_EQ(run.Frames, Reference->Frames) << "the show ends as it does with the whole music";
    }
}

INSTANTIATE_TEST_SUITE_P(Files, ShortMusic,
                         ::testing::Values(ShortMusicCase{"FourSecondWav", false, 4.0, {}},
                                           ShortMusicCase{"ThirtySecondOgg", true, 30.0, 9}),
                         [](const auto& info) { return std::string(info.param.Name); });

// A stop of the process longer than what is left of the music's loop: the show goes on where
// the music is, whichever loop it is in, and does not wait for music it has already played.
struct StopCase {
    const char* Name;
    double ShortSeconds; // a looping tone of this length; 0: the production's music
    std::int64_t BeforeFrame;
    std::uint32_t Ms;
};

class StoppedProcess : public MusicTiming, public ::testing::WithParamInterface<StopCase> {};

TEST_P(StoppedProcess, LaterCuesAreMetOnTime) {
    const StopCase& c = GetParam();
    if (c.ShortSeconds > 0)
        soundfiles::WriteWav(Folder / "Quenmere.ogg", soundfiles::Sine(44100, 2, c.ShortSeconds, 441, 8000));
    else
        fs::create_symlink(fs::absolute(fs::path(QUEN_DATA_DIR) / "Quenmere.ogg"), Folder / "Quenmere.ogg");
    const ShowRun run = RunShow(Folder, Sound::Deviceless, 90, ProcessStop{c.BeforeFrame, c.Ms});
    const std::vector<TraceLine> partOne = PartOneUpTo(run.Trace, 90);
    ASSERT_EQ(partOne.size(), 35u);
    const double stopEndMs = static_cast<double>(c.BeforeFrame) * 1000 / Fps + c.Ms;
    // The steps cued by the music: each begins in the first frame after its cue, or after the
    // step before it began (at most one begins a frame), or after the stop.
    for (std::size_t k = 2; k <= 34; ++k) {
        const double cueMs = StepStarts[k] / 176.4;
        const double begins = partOne[k - 1].GameTime;
        const double before = partOne[k - 2].GameTime;
        EXPECT_GE(begins, cueMs) << "step " << k;
        if (begins >= stopEndMs) {
            EXPECT_LE(begins, std::max({cueMs, before, stopEndMs}) + 1000 / Fps) << "step " << k;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Stops, StoppedProcess,
                         ::testing::Values(StopCase{"FourSecondMusicTenSeconds", 4.0, 300, 10000},
                                           StopCase{"TheMusic170Seconds", 0, 200, 170000},
                                           StopCase{"TheMusic163Seconds", 0, 200, 163000}),
                         [](const auto& info) { return std::string(info.param.Name); });
