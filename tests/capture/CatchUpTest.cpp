// The real show captured with --frames and with --start, which run the frames they do not write
// draw-less: the frames written are those of a capture that drew every frame, byte for byte, at
// moments of both parts and at the hand-over between them, with and without the
// post-processing (without it the title is drawn on a back buffer that is never cleared).
#include "CaptureShows.h"

#include "engine/kreGlobals.h"
#include "production/Capture.h"
#include "production/Quenmere.h"
#include "production/qmGlobals.h"
#include "production/qmSetup.h"
#include "win32/Platform.h"

#include <gtest/gtest.h>

#include <unistd.h>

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
    std::vector<double> Times; // show times of the frames compared
    // Whether one of them is the frame of part one's hand-over, in which nothing is drawn: it
    // shows the frame before it again.
    bool HandOver = false;
};
void PrintTo(const Case& Options, std::ostream* Out) {
    *Out << Options.Name;
}

// Keeps the whole pictures of the frames it is handed whose numbers are in Kept (all when it
// is empty), and notes the frame of part one's hand-over.
class KeepingSink final : public capture::FrameSink {
public:
    std::set<std::int64_t> Kept;
    std::map<std::int64_t, std::vector<std::uint8_t>> Pictures;
    std::int64_t HandOverFrame = -1;

    void WriteFrame(std::int64_t Index, int Width, int Height, const std::uint8_t* Rgba) override {
        if (Kept.empty() || Kept.contains(Index))
            Pictures[Index].assign(Rgba, Rgba + static_cast<std::size_t>(Width) * Height * 4);
        // Part two's callbacks are in place, its first update has not run yet.
        if (Step == 0 && ActivePart == 1 && HandOverFrame < 0) HandOverFrame = Index;
    }
    void WriteSound(const std::int16_t*, std::size_t) override {}
    void Close() override {}
    std::uint64_t Size() const override { return 0; }
};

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

    // Runs a capture of the show in a child; the pictures the sink keeps are written to Out as
    // NAME-FRAME.rgba, the report's counts of frames drawn and written as NAME-counts.
    int Run(const std::string& Name, TCaptureSettings Settings, const std::set<std::int64_t>& Kept) {
        return captureshows::RunInChild([&] {
            KeepingSink sink;
            sink.Kept = Kept;
            Settings.Out = "memory";
            Settings.Width = Width;
            Settings.Height = Height;
            Settings.Fps = Fps;
            Settings.ShowProgress = false;
            TCaptureReport report;
            if (RunCapture(
                    sink, Settings,
                    [] {
                        const Case& c = GetParam();
                        return captureshows::ProgramShow(Width, Height, c.Shadows, c.PostProcess);
                    },
                    &report) != 0)
                return 1;
            std::printf("%s: %.2f s, %lld frames drawn of %lld\n", Name.c_str(), report.Seconds,
                        static_cast<long long>(report.FramesDrawn), static_cast<long long>(report.Frames));
            std::ofstream(Out / (Name + "-counts"))
                << report.FramesDrawn << " " << report.FramesWritten << " " << sink.HandOverFrame;
            for (const auto& [k, picture] : sink.Pictures)
                std::ofstream(Out / (Name + "-" + std::to_string(k) + ".rgba"), std::ios::binary)
                    .write(reinterpret_cast<const char*>(picture.data()),
                           static_cast<std::streamsize>(picture.size()));
            return 0;
        });
    }

    std::vector<std::int64_t> Counts(const std::string& Name) {
        std::vector<std::int64_t> counts(3, -1);
        std::ifstream in(Out / (Name + "-counts"));
        for (std::int64_t& count : counts)
            in >> count;
        return counts;
    }

    // How many bytes of the picture NAME-FRAME differ from the whole run's picture of frame K.
    std::size_t Differing(const std::string& Name, std::int64_t Frame, std::int64_t K) {
        const auto whole = captureshows::ReadBytes(Out / ("whole-" + std::to_string(K) + ".rgba"));
        const auto other = captureshows::ReadBytes(Out / (Name + "-" + std::to_string(Frame) + ".rgba"));
        EXPECT_EQ(whole.size(), std::size_t{Width} * Height * 4) << K;
        EXPECT_EQ(other.size(), whole.size()) << Name << " " << Frame;
        std::size_t differing = 0;
        for (std::size_t i = 0; i < whole.size() && i < other.size(); ++i)
            differing += whole[i] != other[i];
        return differing;
    }
};

} // namespace

TEST_P(CatchUp, FramesAfterADrawlessRunAreThoseOfAWholeRun) {
    const Case& c = GetParam();
    std::set<std::int64_t> wanted;
    for (const double t : c.Times)
        wanted.insert(CaptureFrameAt(t, Fps));
    // --start at the first time: the output begins with its frame; two more are compared.
    const std::int64_t first = *wanted.begin();
    std::set<std::int64_t> kept = wanted;
    kept.insert({first + 1, first + 2});

    TCaptureSettings whole;
    whole.StopAtMs = CaptureFrameStart(*wanted.rbegin() + 1, Fps);
    ASSERT_EQ(Run("whole", whole, kept), 0);
    TCaptureSettings frames;
    frames.Frames = c.Times;
    ASSERT_EQ(Run("frames", frames, {}), 0);
    TCaptureSettings start;
    start.StartMs = static_cast<std::uint32_t>(c.Times.front() * 1000);
    start.StopAtMs = CaptureFrameStart(first + 3, Fps);
    ASSERT_EQ(Run("start", start, {}), 0);

    // Only the frames written and the one before each were drawn.
    const auto framesCounts = Counts("frames");
    EXPECT_EQ(framesCounts[1], static_cast<std::int64_t>(wanted.size()));
    EXPECT_LE(framesCounts[0], static_cast<std::int64_t>(wanted.size() * 2));
    const auto startCounts = Counts("start");
    EXPECT_EQ(startCounts[0], 4); // the three written and the one before them
    EXPECT_EQ(startCounts[1], 3);
    if (c.HandOver) {
        EXPECT_TRUE(wanted.contains(Counts("whole")[2])) << "the hand-over is not among the times";
    }

    for (const std::int64_t k : wanted)
        EXPECT_EQ(Differing("frames", k, k), 0u)
            << "bytes of the frame at " << CaptureFrameStart(k, Fps) << " ms";
    for (std::int64_t i = 0; i < 3; ++i)
        EXPECT_EQ(Differing("start", i, first + i), 0u) << "bytes of frame " << i << " after --start";
}

// The title in its fade-in and its fade-out, the mushrooms, the drop, the crow, the hand-over
// and the corridor; without post-processing only the title needs a look: every later view
// clears the picture.
INSTANTIATE_TEST_SUITE_P(
    Show, CatchUp,
    ::testing::Values(Case{"Default", true, true, {12.0, 30.0, 80.1, 113.5, 122.2, 150.0}, true},
                      Case{"NoPostProcessNoShadows", false, false, {5.0, 12.0, 17.5, 21.0}}),
    [](const ::testing::TestParamInfo<Case>& Info) { return Info.param.Name; });
