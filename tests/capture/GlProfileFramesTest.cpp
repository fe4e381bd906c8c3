// The show drawn on OpenGL ES 3.0 (the API of WebGL 2, which the web page draws with) gives the
// frames it gives on desktop OpenGL 3.3 core: the title, the mushrooms, the poles with the wires'
// shadows, the crow and the corridor with the tiles' shadows, through the blur, at 320 × 240.
// On llvmpipe a few dozen pixels a frame differ by one step (the programs are compiled from
// GLSL ES instead of GLSL); allowed: one step per channel on at most 0.1 % of the pixels.
#include "CaptureShows.h"

#include "d3d9/GlContext.h"
#include "production/Capture.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

namespace fs = std::filesystem;

#ifndef QUEN_DATA_DIR
#define QUEN_DATA_DIR "data"
#endif

namespace {

constexpr int Width = 320;
constexpr int Height = 240;
constexpr int Fps = 10;
const std::vector<double> Times = {12.0, 32.5, 90.0, 113.5, 150.0};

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

// Captures the frames on a context of the profile in a child process and writes each picture to
// Out as FRAME.rgba.
int CaptureInChild(d3d9::GlProfile Profile, const fs::path& Out) {
    return captureshows::RunInChild([&] {
        d3d9test::RequestGlProfile(Profile);
        TCaptureSettings Settings;
        Settings.Out = "memory";
        Settings.Width = Width;
        Settings.Height = Height;
        Settings.Fps = Fps;
        Settings.Frames = Times;
        Settings.ShowProgress = false;
        PictureSink Sink;
        const int Result =
            RunCapture(Sink, Settings, [&] { return captureshows::ProgramShow(Width, Height); });
        for (const auto& [Frame, Picture] : Sink.Pictures)
            std::ofstream(Out / (std::to_string(Frame) + ".rgba"), std::ios::binary)
                .write(reinterpret_cast<const char*>(Picture.data()),
                       static_cast<std::streamsize>(Picture.size()));
        return Result == 0 && Sink.Pictures.size() == Times.size() && d3d9::CurrentGlProfile() == Profile ? 0
                                                                                                          : 1;
    });
}

struct GlProfileFrames : ::testing::Test {
    fs::path Before = fs::current_path();
    fs::path Out;
    void SetUp() override {
        const fs::path Data = QUEN_DATA_DIR;
        if (!fs::exists(Data / "Quenmere.ogg") || !fs::exists(Data / "Quenmere.krr"))
            GTEST_SKIP() << "the production's archive and music are not in " << Data;
        Out = fs::temp_directory_path() / ("quen-gl-profiles-" + std::to_string(getpid()));
        fs::remove_all(Out);
        fs::create_directories(Out / "desktop");
        fs::create_directories(Out / "es");
        fs::current_path(Data);
    }
    void TearDown() override {
        fs::current_path(Before);
        if (!Out.empty()) fs::remove_all(Out);
    }
};

} // namespace

TEST_F(GlProfileFrames, EsGivesTheDesktopFrames) {
    ASSERT_EQ(CaptureInChild(d3d9::GlProfile::Desktop33, Out / "desktop"), 0);
    ASSERT_EQ(CaptureInChild(d3d9::GlProfile::Es30, Out / "es"), 0);
    for (const double T : Times) {
        const std::string Name = std::to_string(CaptureFrameAt(T, Fps)) + ".rgba";
        const auto Desktop = captureshows::ReadBytes(Out / "desktop" / Name);
        const auto Es = captureshows::ReadBytes(Out / "es" / Name);
        ASSERT_EQ(Desktop.size(), std::size_t{Width} * Height * 4) << T << " s";
        ASSERT_EQ(Es.size(), Desktop.size()) << T << " s";
        int Largest = 0;
        std::size_t Differing = 0;
        for (std::size_t i = 0; i < Desktop.size(); i += 4) {
            int Pixel = 0;
            for (std::size_t c = 0; c < 4; ++c)
                Pixel = std::max(Pixel, std::abs(Desktop[i + c] - Es[i + c]));
            Largest = std::max(Largest, Pixel);
            Differing += Pixel > 0;
        }
        EXPECT_LE(Largest, 1) << T << " s";
        EXPECT_LE(Differing, std::size_t{Width} * Height / 1000) << T << " s";
        RecordProperty("DifferingPixelsAt" + std::to_string(static_cast<int>(T * 10)),
                       static_cast<int>(Differing));
    }
}
