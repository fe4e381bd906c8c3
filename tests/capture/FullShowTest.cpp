// The whole show under capture, from the production's own data: the white flash lands on the
// drop, part two follows part one and the show ends by itself on black. It needs the production's
// archive and music in the build's data folder (the build makes them).
#include "CaptureShows.h"
#include "RecordingSink.h"

#include "engine/kreEngine.h"
#include "production/Capture.h"
#include "production/qmGlobals.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

#ifndef QUEN_DATA_DIR
#define QUEN_DATA_DIR "data"
#endif

// What the test keeps of each frame: the show's state when it was drawn and its brightness.
struct ShowFrame {
    std::int64_t Index = 0;
    std::int32_t Part = 0;
    // The step whose action the frame's update performed: the step the frame before ended in
    // (a step that begins in a frame acts from the next frame on).
    std::uint32_t Step = 0;
    std::uint32_t StepTime = 0; // GameTime − the start of that step
    double Mean = 0;            // the whole picture
    double MiddleMean = 0;      // inside the letterbox bars
    std::uint32_t EndStep = 0;  // the step after the frame's update, and its start
    std::uint32_t EndStepStart = 0;
};

constexpr std::uint32_t PartTwoBy = 135000;

} // namespace

TEST(FullShow, WhiteFlashOnTheDropAndBlackAtTheEnd) {
    const fs::path data = QUEN_DATA_DIR;
    if (!fs::exists(data / "Quenmere.ogg") || !fs::exists(data / "Quenmere.krr"))
        GTEST_SKIP() << "the production's archive and music are not in " << data
                     << " (built by tools/assetgen)";

    const fs::path before = fs::current_path();
    fs::current_path(data);
    RecordingSink sink;
    std::vector<ShowFrame> frames;
    sink.KeepFrames = false;
    bool partTwoMissing = false;
    sink.OnFrame = [&frames, &partTwoMissing](const RecordedFrame& Frame) {
        const std::uint32_t acted = frames.empty() ? 0 : frames.back().EndStep;
        const std::uint32_t actedStart = frames.empty() ? 0 : frames.back().EndStepStart;
        frames.push_back({Frame.Index, ActivePart, acted, Engine->GameTime - actedStart, Frame.Mean,
                          Frame.MiddleMean, Step, StepStart});
        // Part one hands over about 122 s into the music; without part two there is no end to wait for.
        if (Engine->GameTime > PartTwoBy && ActivePart != 2 && !partTwoMissing) {
            partTwoMissing = true;
            Engine->Quit();
        }
    };
    // 25 frames a second: a frame every 40 ms, so the first 50 ms of a step hold two.
    TCaptureSettings settings;
    settings.Out = "memory";
    settings.Width = 160;
    settings.Height = 120;
    settings.Fps = 25;
    settings.StopAtMs = ExpectedShowMs + 15000;
    TCaptureReport report;
    const int exitCode = RunCapture(
        sink, settings, [] { return captureshows::ProgramShow(160, 120); }, &report);
    fs::current_path(before);
    ASSERT_EQ(exitCode, 0) << report.Error;
    ASSERT_FALSE(partTwoMissing) << "part two had not started " << PartTwoBy / 1000 << " s into the show";
    ASSERT_TRUE(report.EndedByItself)
        << "the show did not end by itself within " << settings.StopAtMs / 1000 << " s";

    // Step 21 opens with the white flash, on the drop about 79.93 s into the music.
    std::vector<ShowFrame> flash;
    for (const ShowFrame& f : frames)
        if (f.Part == 1 && f.Step == 21 && f.StepTime < 50) flash.push_back(f);
    ASSERT_FALSE(flash.empty()) << "no frame of the first 50 ms of step 21";
    EXPECT_NEAR(CaptureFrameStart(flash.front().Index, settings.Fps) / 1000.0, 79.93, 0.1);
    for (const ShowFrame& f : flash)
        EXPECT_GE(f.MiddleMean, 235) << "frame " << f.Index << " is not nearly white";

    // Part two's steps begin at fixed times after its start, whatever the frame rate: the late
    // part of the frame that ends a step is carried into the next one.
    constexpr std::uint32_t PartTwoSteps[] = {0, 7000, 10000, 17000, 20000, 27000, 30000, 37000};
    std::vector<std::uint32_t> partTwoStarts;
    for (const ShowFrame& f : frames)
        if (f.Part == 2 && f.EndStep >= 1 && f.EndStep <= 8 && partTwoStarts.size() < f.EndStep)
            partTwoStarts.push_back(f.EndStepStart);
    ASSERT_EQ(partTwoStarts.size(), 8u);
    for (std::size_t i = 0; i < partTwoStarts.size(); ++i)
        EXPECT_EQ(partTwoStarts[i] - partTwoStarts[0], PartTwoSteps[i]) << "part two, step " << i + 1;

    // The last frame, just before the show quits, is black.
    ASSERT_FALSE(frames.empty());
    EXPECT_LE(frames.back().Mean, 2.0) << "frame " << frames.back().Index;
    EXPECT_NEAR(report.ShowMs, ExpectedShowMs, 10000);
}
