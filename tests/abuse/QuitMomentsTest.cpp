// Escape, the close box, SIGTERM and SIGINT at fifty moments spread over the whole show: during
// loading, anywhere in part one and part two, around the change from one to the other and in the
// frame in which the show ends by itself. Each ends the show at once, through the whole shutdown,
// with the exit code of its kind. The moments come from a fixed seed, so a failure repeats.
#include "ShowRun.h"

#include "production/Capture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#ifndef QUEN_DATA_DIR
#define QUEN_DATA_DIR "data"
#endif

namespace {

using abuse::QuitKind;
using abuse::QuitMoment;
using abuse::Where;

constexpr int MomentCount = 50;
// Random show times stay before the last seconds of part two, which end the show by itself.
constexpr std::uint32_t LastRandomMs = ExpectedShowMs - 3000;

std::vector<QuitMoment> Moments() {
    std::vector<QuitMoment> moments;
    std::uint32_t seed = 20071216; // a fixed seed: the same moments on every run
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    for (int i = 0; i < MomentCount; ++i) {
        QuitMoment m;
        m.Kind = static_cast<QuitKind>(i % 4);
        if (i < 4) {
            m.At = Where::Loading;
        } else if (i < 8) {
            m.At = Where::PartChange;
            m.Offset = (i / 2) % 2; // the first frame of part two, and the one after
        } else if (i < 12) {
            m.At = Where::OwnEnd;
        } else {
            m.At = Where::ShowTime;
            m.ShowMs = next() % LastRandomMs;
        }
        moments.push_back(m);
    }
    return moments;
}

std::string MomentName(const testing::TestParamInfo<QuitMoment>& Info) {
    const QuitMoment& m = Info.param;
    std::string where;
    switch (m.At) {
    case Where::Loading:
        where = "Loading";
        break;
    case Where::ShowTime:
        where = "At" + std::to_string(m.ShowMs) + "ms";
        break;
    case Where::PartChange:
        where = "PartTwoFrame" + std::to_string(m.Offset);
        break;
    case Where::OwnEnd:
        where = "OwnEnd";
        break;
    }
    char index[8];
    std::snprintf(index, sizeof index, "%02d", static_cast<int>(Info.index));
    std::string name = "M";
    name += index;
    name += "_";
    name += abuse::KindName(m.Kind);
    name += "_";
    name += where;
    return name;
}

int ExpectedExitCode(QuitKind Kind) {
    switch (Kind) {
    case QuitKind::Terminate:
        return 143;
    case QuitKind::Interrupt:
        return 130;
    default:
        return 0;
    }
}

struct QuitAtAMoment : testing::TestWithParam<QuitMoment> {};

TEST_P(QuitAtAMoment, EndsAtOnceThroughTheWholeShutdown) {
    const std::filesystem::path data = QUEN_DATA_DIR;
    if (!std::filesystem::exists(data / "Quenmere.krr"))
        GTEST_SKIP() << "the production's archive is not in " << data << " (built by tools/assetgen)";
    const QuitMoment& moment = GetParam();
    const abuse::QuitOutcome outcome = abuse::RunAndQuit(data.string(), moment);

    ASSERT_TRUE(outcome.Injected) << "the show ended after " << outcome.Frames
                                  << " frames, before the moment";
    EXPECT_EQ(outcome.ExitCode, ExpectedExitCode(moment.Kind));
    // The loop ends at its next look at the queue: no frame is drawn after the quit.
    EXPECT_EQ(outcome.FramesAfter, 0) << "quit after frame " << outcome.EventFrame;
    EXPECT_LE(outcome.MsAfter, 1000u);
    EXPECT_TRUE(outcome.ShutDown) << "left behind: " << outcome.Missing;
    EXPECT_TRUE(outcome.HandlersRestored);
    if (moment.At == Where::Loading) {
        EXPECT_EQ(outcome.Frames, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Moments, QuitAtAMoment, testing::ValuesIn(Moments()), MomentName);

} // namespace
