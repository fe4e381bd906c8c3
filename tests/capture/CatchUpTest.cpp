// The show run draw-less up to a moment and drawn from there: the frames drawn after the
// catch-up are those of a run that drew every frame, byte for byte, in both parts, with and
// without the post-processing (without it the title is drawn on a back buffer that is never
// cleared).
#include "CaptureShows.h"

#include "d3d9/DrawMode.h"
#include "engine/kreGlobals.h"
#include "production/Capture.h"
#include "production/Quenmere.h"
#include "production/qmGlobals.h"
#include "production/qmSetup.h"
#include "win32/Platform.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>

namespace fs = std::filesystem;

#ifndef QUEN_DATA_DIR
#define QUEN_DATA_DIR "data"
#endif

namespace {

constexpr int Width = 160;
constexpr int Height = 120;
constexpr int Fps = 10;

struct Case {
    const char* Name;
    bool PostProcess;
    bool Shadows;
    std::vector<double> Times; // show times of the frames drawn after the catch-up
    // Whether one of them is the frame of part one's hand-over, in which nothing is drawn: it
    // shows the frame before it again.
    bool HandOver = false;
};
void PrintTo(const Case& Options, std::ostream* Out) {
    *Out << Options.Name;
}

// Keeps the whole pictures of the frames asked for. With Catching set it also runs the frames
// not asked for draw-less, all but the one before each asked-for frame: the device is switched
// at each Present for the frame that follows.
class KeepingSink final : public capture::FrameSink {
public:
    std::set<std::int64_t> Wanted;
    bool Catching = false;
    std::map<std::int64_t, std::vector<std::uint8_t>> Pictures;
    std::int64_t DrawnFrames = 0;
    std::int64_t HandOverFrame = -1;

    void WriteFrame(std::int64_t Index, int Width, int Height, const std::uint8_t* Rgba) override {
        if (Rgba) ++DrawnFrames;
        if (Rgba && Wanted.contains(Index))
            Pictures[Index].assign(Rgba, Rgba + static_cast<std::size_t>(Width) * Height * 4);
        // Part two's callbacks are in place, its first update has not run yet.
        if (Step == 0 && ActivePart == 1 && HandOverFrame < 0) HandOverFrame = Index;
        if (Catching)
            platform::SetDrawMode(Wanted.contains(Index + 1) || Wanted.contains(Index + 2)
                                      ? platform::DrawMode::Full
                                      : platform::DrawMode::Drawless);
    }
    void WriteSound(const std::int16_t*, std::size_t) override {}
    void Close() override {}
    std::uint64_t Size() const override { return 0; }
};

// Runs Body in a child process, as a program of its own: the show's state starts afresh.
int RunInChild(const std::function<int()>& Body) {
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        const int exitCode = Body();
        std::fflush(nullptr);
        _exit(exitCode);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

std::vector<std::uint8_t> ReadFile(const fs::path& Path) {
    std::ifstream in(Path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The real program with the setup skipped, as at the start of a process.
int Program(const Case& Options) {
    RandomSeed = 0;
    SetSwitchParameters({});
    TSetupChoices choices;
    choices.NoSetup = true;
    choices.Width = Width;
    choices.Height = Height;
    choices.Shadows = Options.Shadows;
    choices.NoPostProcess = !Options.PostProcess;
    SetSetupChoices(choices);
    const int exitCode = RunQuenmere();
    platform::ShutdownWin32();
    return exitCode;
}

struct CatchUp : ::testing::TestWithParam<Case> {
    fs::path Before = fs::current_path();
    fs::path Out;
    void SetUp() override {
        const fs::path data = QUEN_DATA_DIR;
        if (!fs::exists(data / "Quenmere.ogg") || !fs::exists(data / "Quenmere.krr"))
            GTEST_SKIP() << "the production's archive and music are not in " << data;
        Out = fs::temp_directory_path() / ("quen-catch-up-" + std::to_string(getpid()));
        fs::remove_all(Out);
        fs::create_directories(Out);
        fs::current_path(data);
    }
    void TearDown() override {
        fs::current_path(Before);
        if (!Out.empty()) fs::remove_all(Out);
    }

    // Runs the show in a child up to the last wanted frame; the wanted pictures are written to
    // Out as NAME-FRAME.rgba.
    int Run(const std::string& Name, const std::set<std::int64_t>& Wanted, bool Catching) {
        return RunInChild([&] {
            KeepingSink sink;
            sink.Wanted = Wanted;
            sink.Catching = Catching;
            TCaptureSettings settings;
            settings.Out = "memory";
            settings.Width = Width;
            settings.Height = Height;
            settings.Fps = Fps;
            settings.StopAtMs = CaptureFrameStart(*Wanted.rbegin() + 1, Fps);
            settings.ShowProgress = false;
            if (Catching) platform::SetDrawMode(platform::DrawMode::Drawless);
            const auto start = std::chrono::steady_clock::now();
            if (RunCapture(sink, settings, [] { return Program(GetParam()); }) != 0) return 1;
            std::printf("%s: %.2f s, %lld frames drawn\n", Name.c_str(),
                        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
                        static_cast<long long>(sink.DrawnFrames));
            if (Catching && sink.DrawnFrames > static_cast<std::int64_t>(Wanted.size() * 2)) return 2;
            std::ofstream(Out / (Name + "-hand-over")) << sink.HandOverFrame;
            for (const auto& [k, picture] : sink.Pictures)
                std::ofstream(Out / (Name + "-" + std::to_string(k) + ".rgba"), std::ios::binary)
                    .write(reinterpret_cast<const char*>(picture.data()),
                           static_cast<std::streamsize>(picture.size()));
            return 0;
        });
    }
};

} // namespace

TEST_P(CatchUp, FramesDrawnAfterADrawlessRunAreThoseOfAFullRun) {
    std::set<std::int64_t> wanted;
    for (const double t : GetParam().Times)
        wanted.insert(CaptureFrameAt(t, Fps));
    ASSERT_EQ(Run("full", wanted, false), 0);
    ASSERT_EQ(Run("caught", wanted, true), 0) << "2: frames not asked for were drawn";
    if (GetParam().HandOver) {
        std::int64_t handOver = -1;
        std::ifstream(Out / "full-hand-over") >> handOver;
        EXPECT_TRUE(wanted.contains(handOver))
            << "the hand-over is now at " << CaptureFrameStart(handOver, Fps) << " ms";
    }
    for (const std::int64_t k : wanted) {
        const auto full = ReadFile(Out / ("full-" + std::to_string(k) + ".rgba"));
        const auto caught = ReadFile(Out / ("caught-" + std::to_string(k) + ".rgba"));
        ASSERT_EQ(full.size(), std::size_t{Width} * Height * 4) << k;
        std::size_t differing = 0;
        for (std::size_t i = 0; i < full.size() && i < caught.size(); ++i)
            differing += full[i] != caught[i];
        EXPECT_EQ(caught.size(), full.size());
        EXPECT_EQ(differing, 0u) << "bytes of the frame at " << CaptureFrameStart(k, Fps) << " ms";
    }
}

// The title in its fade-in and its fade-out, the mushrooms, the drop, the crow, the hand-over
// and the corridor; without post-processing only the title needs a look: every later view
// clears the picture.
INSTANTIATE_TEST_SUITE_P(
    Show, CatchUp,
    ::testing::Values(Case{"Default", true, true, {12.0, 30.0, 80.1, 113.5, 122.2, 150.0}, true},
                      Case{"NoPostProcessNoShadows", false, false, {5.0, 12.0, 17.5, 21.0}}),
    [](const ::testing::TestParamInfo<Case>& Info) { return Info.param.Name; });
