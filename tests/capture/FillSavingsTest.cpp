// The show drawn with less fill (FillSavings: the scene bounded to the rows that reach the
// screen, no depth work for the overlays and the screen quad, one-level overlay textures, no
// flash at alpha 0) gives the frames of the show drawn without, byte for byte: the title with
// its sharp copy, views with their shadows, the flash while it fades and once it has gone, the
// crow, the corridor, with and without the post-processing.
#include "CaptureShows.h"

#include "engine/kreGlobals.h"
#include "production/Capture.h"
#include "production/Quenmere.h"
#include "production/qmGlobals.h"
#include "production/qmGlobals_render.h"
#include "production/qmSetup.h"
#include "win32/Platform.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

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
    std::vector<double> Times; // show times of the frames compared
};
void PrintTo(const Case& Options, std::ostream* Out) {
    *Out << Options.Name;
}

class PictureSink final : public capture::FrameSink {
public:
    std::map<std::int64_t, std::vector<std::uint8_t>> Pictures;
    void WriteFrame(std::int64_t Index, int W, int H, const std::uint8_t* Rgba) override {
        Pictures[Index].assign(Rgba, Rgba + static_cast<std::size_t>(W) * H * 4);
    }
    void WriteSound(const std::int16_t*, std::size_t) override {}
    void Close() override {}
    std::uint64_t Size() const override { return 0; }
};

// Captures the frames at the case's times in a child process (the show's state starts afresh)
// and writes each picture to Out as FRAME.rgba.
int CaptureInChild(const Case& Options, bool Savings, const fs::path& Out) {
    return captureshows::RunInChild([&] {
        FillSavings = Savings;
        TCaptureSettings Settings;
        Settings.Out = "memory";
        Settings.Width = Width;
        Settings.Height = Height;
        Settings.Fps = Fps;
        Settings.Frames = Options.Times;
        Settings.ShowProgress = false;
        PictureSink Sink;
        const int Result = RunCapture(Sink, Settings, [&] {
            return captureshows::ProgramShow(Width, Height, Options.Shadows, Options.PostProcess);
        });
        for (const auto& [Frame, Picture] : Sink.Pictures)
            std::ofstream(Out / (std::to_string(Frame) + ".rgba"), std::ios::binary)
                .write(reinterpret_cast<const char*>(Picture.data()),
                       static_cast<std::streamsize>(Picture.size()));
        return Result == 0 && Sink.Pictures.size() == Options.Times.size() ? 0 : 1;
    });
}

struct FillSavingsFrames : ::testing::TestWithParam<Case> {
    fs::path Before = fs::current_path();
    fs::path Out;
    void SetUp() override {
        const fs::path Data = QUEN_DATA_DIR;
        if (!fs::exists(Data / "Quenmere.ogg") || !fs::exists(Data / "Quenmere.krr"))
            GTEST_SKIP() << "the production's archive and music are not in " << Data;
        Out = fs::temp_directory_path() / ("quen-fill-savings-" + std::to_string(getpid()));
        fs::remove_all(Out);
        fs::create_directories(Out / "with");
        fs::create_directories(Out / "without");
        fs::current_path(Data);
    }
    void TearDown() override {
        fs::current_path(Before);
        if (!Out.empty()) fs::remove_all(Out);
    }
};

} // namespace

TEST_P(FillSavingsFrames, AreTheFramesDrawnWithoutThem) {
    const Case& C = GetParam();
    ASSERT_EQ(CaptureInChild(C, true, Out / "with"), 0);
    ASSERT_EQ(CaptureInChild(C, false, Out / "without"), 0);
    for (const double T : C.Times) {
        const std::string Name = std::to_string(CaptureFrameAt(T, Fps)) + ".rgba";
        const auto With = captureshows::ReadBytes(Out / "with" / Name);
        const auto Without = captureshows::ReadBytes(Out / "without" / Name);
        ASSERT_EQ(Without.size(), std::size_t{Width} * Height * 4) << T << " s";
        std::size_t Differing = 0;
        for (std::size_t i = 0; i < Without.size() && i < With.size(); ++i)
            Differing += With[i] != Without[i];
        EXPECT_EQ(With.size(), Without.size()) << T << " s";
        EXPECT_EQ(Differing, 0u) << "bytes of the frame at " << T << " s";
    }
}

// The title (drawn without the blur), the mushrooms, the poles with the wires' shadows, the flash
// at alpha 55 and after it has faded, the crow and its credit, the corridor with the tiles'
// shadows; without post-processing the scene goes straight to the back buffer between the bars.
INSTANTIATE_TEST_SUITE_P(
    Show, FillSavingsFrames,
    ::testing::Values(Case{"Default", true, true, {12.0, 27.5, 60.0, 80.6, 81.0, 113.5, 150.0}},
                      Case{"NoPostProcessNoShadows", false, false, {12.0, 43.0, 80.6, 150.0}}),
    [](const ::testing::TestParamInfo<Case>& Info) { return Info.param.Name; });
