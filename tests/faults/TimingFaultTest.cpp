// Faults of time: a lost device, a minimised window, a frame that stalls. Afterwards the show
// is where the music is: part one's steps pass the cues missed one per frame, and then the step
// is the one an uninterrupted run shows at the same music position.
#include "FaultProgram.h"

#include "d3d9/FaultInjection.h"
#include "engine/kreD3D.h"
#include "engine/kreEngine.h"
#include "win32/Platform.h"

#include <gtest/gtest.h>

#include <map>

namespace faults {
namespace {

constexpr std::uint32_t BytesPerSecond = 176400;

// The step after Step in part one's chain.
std::uint32_t NextStep(std::uint32_t Step) {
    return Step == 34 ? 90 : Step + 1;
}

// From frame First on, each frame of part one either is in the step of its music position or
// has passed exactly one more cue than the frame before; the show has caught up by frame Last.
void ExpectCatchUp(const TProgramRun& Run, std::size_t First, std::size_t Last) {
    ASSERT_LT(Last, Run.Frames.size());
    for (std::size_t k = First; k < Run.Frames.size(); ++k) {
        const TFrameState& f = Run.Frames[k];
        if (f.Part != 1) break;
        const std::uint32_t due = StepAtMusic(f.Music);
        const std::uint32_t before = Run.Frames[k - 1].Step;
        if (f.Step != due) {
            EXPECT_EQ(f.Step, NextStep(before)) << "frame " << k << ": one cue per frame";
        }
        if (k >= Last) {
            EXPECT_EQ(f.Step, due) << "frame " << k << " has not caught up";
        }
    }
}

// The music heard and the engine's clock stay together: 176,400 bytes a second of GameTime.
void ExpectMusicWithTheClock(const TProgramRun& Run) {
    for (std::size_t k = 0; k < Run.Frames.size(); ++k)
        if (Run.Frames[k].Part == 1) {
            ASSERT_EQ(Run.Frames[k].Music, Run.Frames[k].GameTime * (BytesPerSecond / 100) / 10)
                << "frame " << k;
        }
}

// A media player of the engine's list that stands for the time passing while the window is
// minimised: at each tick the clock moves on and the loop polls a frame, which must not run.
class InactiveTime final : public TkreMediaPlayer {
public:
    static constexpr LPARAM Tick = 0x5EC0;
    DWORD Remaining = 0;
    WPARAM Restore = 0;
    UINT RestoreMessage = 0;
    std::uint32_t FramesWhileInactive = 0;

    bool HandleMediaEvent(LPARAM LParam) override {
        if (LParam != Tick) return false;
        const std::uint32_t gameTime = Engine->GameTime;
        Engine->RenderFrame(); // what the loop does between messages
        if (Engine->GameTime != gameTime) ++FramesWhileInactive;
        platform::AdvanceClock(100);
        Remaining -= 100;
        if (Remaining > 0)
            PostMessageA(Engine->Window, WM_USER, 0, Tick);
        else
            PostMessageA(Engine->Window, RestoreMessage, Restore, 0);
        return true;
    }
};

struct InactiveCase {
    const char* Name;
    bool FullScreen;
    UINT Message;
    WPARAM Leave, Back;
};

TEST(TimingFault, AfterTenSecondsMinimisedTheShowJumpsToWhereTheMusicIs) {
    const InactiveCase cases[] = {
        {"minimised window", false, WM_SYSCOMMAND, SC_MINIMIZE, SC_RESTORE},
        {"full screen switched away", true, WM_ACTIVATEAPP, FALSE, TRUE},
    };
    const fs::path folder = FreshFolder("inactive");
    fs::copy_file(BuildData() / "Quenmere.krr", folder / "Quenmere.krr");
    fs::copy_file(BuildData() / "Quenmere.ogg", folder / "Quenmere.ogg");
    for (const InactiveCase& c : cases) {
        SCOPED_TRACE(c.Name);
        InactiveTime inactive;
        inactive.Remaining = 10000;
        inactive.RestoreMessage = c.Message;
        inactive.Restore = c.Back;
        TRunOptions options;
        options.FullScreen = c.FullScreen;
        options.StopAtMs = 23000;
        // At 20 s, between the cues of steps 2 and 3; back at 30 s, past five more cues.
        options.Action = [&inactive, &c](int Frame) {
            if (Frame != 99) return;
            MediaPlayers->push_back(&inactive);
            PostMessageA(Engine->Window, c.Message, c.Leave, 0);
            PostMessageA(Engine->Window, WM_USER, 0, InactiveTime::Tick);
        };
        const TProgramRun run = RunProgram(folder, options);
        EXPECT_EQ(run.ExitCode, 0);
        EXPECT_EQ(run.Errors, "");
        EXPECT_EQ(inactive.FramesWhileInactive, 0u);
        ASSERT_GE(run.Frames.size(), 110u);
        EXPECT_EQ(run.Frames[99].GameTime, 19800u);
        EXPECT_EQ(run.Frames[100].GameTime, 30000u) << "the frame after spans the whole inactive time";
        ExpectMusicWithTheClock(run);
        EXPECT_EQ(run.Frames[99].Step, 2u);
        ExpectCatchUp(run, 1, 105);
        EXPECT_EQ(run.Frames[105].Step, 7u);
        EXPECT_EQ(run.Left, "");
    }
    fs::remove_all(folder);
}

TEST(TimingFault, AfterAFiveSecondStallTheMissedCuesPassOnePerFrame) {
    const fs::path folder = FreshFolder("stall");
    fs::copy_file(BuildData() / "Quenmere.krr", folder / "Quenmere.krr");
    fs::copy_file(BuildData() / "Quenmere.ogg", folder / "Quenmere.ogg");
    TRunOptions options;
    options.StopAtMs = 22000;
    // Frame 99 (19.8 s) takes five seconds more: the next one is at 25 s, past three cues.
    options.Action = [](int Frame) {
        if (Frame == 99) platform::AdvanceClock(5000);
    };
    const TProgramRun run = RunProgram(folder, options);
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_EQ(run.Errors, "");
    ASSERT_GE(run.Frames.size(), 105u);
    EXPECT_EQ(run.Frames[100].GameTime, 25000u);
    ExpectMusicWithTheClock(run);
    std::vector<std::uint32_t> steps;
    for (std::size_t k = 99; k <= 104; ++k)
        steps.push_back(run.Frames[k].Step);
    EXPECT_EQ(steps, (std::vector<std::uint32_t>{2, 3, 4, 5, 5, 5})) << "each step in a frame of its own";
    ExpectCatchUp(run, 1, 102);
    EXPECT_EQ(run.Left, "");
    fs::remove_all(folder);
}

// The device is lost at the given frame and recovers after two "still lost" answers (100 ms
// each) and one refused reset. Jumps of the clock bring the show to part one's middle and to
// part two within a few seconds of show time; a run without the loss is the reference.
TProgramRun RunWithLoss(const fs::path& Folder, int LossAt, std::size_t Frames) {
    TRunOptions options;
    options.StopAtMs = static_cast<std::uint32_t>(Frames) * 200;
    options.Action = [LossAt](int Frame) {
        if (Frame == 10) platform::AdvanceClock(45000); // to about 47 s
        if (Frame == 40) platform::AdvanceClock(70000); // past 119 s: step 91, then part two
        if (Frame == LossAt) {
            d3d9test::CurrentFaults().LostPollsBeforeNotReset = 2;
            d3d9test::CurrentFaults().FailReset = 1;
            d3d9test::LoseDevice(Engine->D3D->Device.Get());
        }
    };
    d3d9test::ClearFaults();
    TProgramRun run = RunProgram(Folder, options);
    d3d9test::ClearFaults();
    return run;
}

TEST(TimingFault, AfterALostDeviceThePictureComesBackInStepWithTheMusic) {
    const fs::path folder = FreshFolder("lost");
    fs::copy_file(BuildData() / "Quenmere.krr", folder / "Quenmere.krr");
    fs::copy_file(BuildData() / "Quenmere.ogg", folder / "Quenmere.ogg");
    const TProgramRun plain = RunWithLoss(folder, -1, 110);
    ASSERT_EQ(plain.ExitCode, 0);
    ASSERT_EQ(plain.Frames.size(), 110u);
    ASSERT_EQ(plain.Frames[5].Step, 1u);
    ASSERT_EQ(plain.Frames.back().Part, 2) << "part two reached";
    std::map<std::uint32_t, TFrameState> byTime;
    for (const TFrameState& f : plain.Frames)
        byTime[f.GameTime] = f;

    struct Moment {
        const char* Name;
        int LossAt;
        std::size_t CompareUntil; // the next jump of the clock changes the catch-up's timing
    };
    for (const Moment m : {Moment{"title", 5, 10}, Moment{"part one", 30, 40}, Moment{"part two", 90, 110}}) {
        SCOPED_TRACE(m.Name);
        // Each run only as far as its comparison goes.
        const TProgramRun lost = RunWithLoss(folder, m.LossAt, m.CompareUntil);
        EXPECT_EQ(lost.ExitCode, 0);
        EXPECT_EQ(lost.Errors, "");
        EXPECT_EQ(lost.Left, "");
        ASSERT_EQ(lost.Frames.size(), m.CompareUntil) << "the picture came back";
        const std::size_t k0 =
            static_cast<std::size_t>(m.LossAt) + 1; // the first frame presented after the loss
        EXPECT_EQ(lost.Frames[k0].GameTime, lost.Frames[k0 - 1].GameTime + 200 + 200)
            << "the frame after recovery spans the lost time";
        std::size_t compared = 0;
        for (std::size_t k = k0; k < m.CompareUntil; ++k) {
            const TFrameState& f = lost.Frames[k];
            const auto same = byTime.find(f.GameTime);
            if (same == byTime.end()) continue;
            ++compared;
            EXPECT_EQ(f.Part, same->second.Part) << "frame " << k;
            EXPECT_EQ(f.Step, same->second.Step) << "frame " << k;
            EXPECT_EQ(f.Music, same->second.Music) << "frame " << k;
            EXPECT_GT(f.Mean, 0.0) << "frame " << k;
        }
        EXPECT_GE(compared, 3u);
    }
    fs::remove_all(folder);
}

} // namespace
} // namespace faults
