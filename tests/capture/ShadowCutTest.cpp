// The shadow volumes cut at the views' receiver bounds give the pictures of full-length volumes
// in every frame of the views with shadows, but for pixels along shadow edges (where the side
// faces' depths round differently): the cut keeps every surface the depth buffer can hold under
// a volume, the far plane seen through the corridor's holes included. The suite compares every
// frame of a few seconds of each view; bench/shadow_cut_bench compares the whole views.
#include "ShadowCut.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

namespace fs = std::filesystem;

#ifndef QUEN_DATA_DIR
#define QUEN_DATA_DIR "data"
#endif

namespace {

// A small picture at the show's own frame rate: every frame of the stretch is compared.
constexpr int Width = 160;
constexpr int Height = 120;
constexpr int Fps = 60;
// Edge pixels differ in lines one pixel wide along an edge, a few pixels long; a region counted
// differently has whole 2 × 2 blocks of differing pixels.
constexpr int EdgePatch = 8;

struct ShadowCutFrames : ::testing::TestWithParam<shadowcut::TStretch> {
    fs::path Before = fs::current_path();
    fs::path Work;
    void SetUp() override {
        const fs::path Data = QUEN_DATA_DIR;
        if (!fs::exists(Data / "Quenmere.ogg") || !fs::exists(Data / "Quenmere.krr"))
            GTEST_SKIP() << "the production's archive and music are not in " << Data;
        Work = fs::temp_directory_path() / ("quen-shadow-cut-" + std::to_string(getpid()));
        fs::remove_all(Work);
        fs::current_path(Data);
    }
    void TearDown() override {
        fs::current_path(Before);
        if (!Work.empty()) fs::remove_all(Work);
    }
};

} // namespace

TEST_P(ShadowCutFrames, DifferFromFullLengthVolumesInEdgePixelsOnly) {
    const shadowcut::TStretch& Stretch = GetParam();
    const auto C = shadowcut::CompareStretch(Stretch, Width, Height, Fps, false, Work);
    ASSERT_TRUE(C.Error.empty()) << C.Error;
    // Every frame of the stretch.
    EXPECT_EQ(C.Frames, static_cast<std::int64_t>(Stretch.EndMs - Stretch.StartMs) * Fps / 1000)
        << Stretch.Name;
    EXPECT_EQ(C.Blocks, 0) << Stretch.Name;
    EXPECT_LE(C.LargestPatch, EdgePatch)
        << Stretch.Name << ": a patch of " << C.LargestPatch << " pixels at " << C.LargestPatchAt << " s";
    std::printf(
        "%s: %lld frames, %lld differing, largest patch %d pixels (%.3f s), at most %d pixels and %d 2x2 "
        "blocks a frame\n",
        Stretch.Name, static_cast<long long>(C.Frames), static_cast<long long>(C.FramesDiffering),
        C.LargestPatch, C.LargestPatchAt, C.MostPixels, C.Blocks);
}

INSTANTIATE_TEST_SUITE_P(Show, ShadowCutFrames, ::testing::ValuesIn(shadowcut::ShortShadowStretches),
                         [](const ::testing::TestParamInfo<shadowcut::TStretch>& Info) {
                             return std::string(Info.param.Name);
                         });
