// The step machine: cues, the first frame, the run without music, the held motions and the
// clamps of the camera path.
#include "PartOneFixture.h"

#include "d3dx/d3dx9math.h"
#include "production/qmGlobals.h"
#include "production/qmGlobals_render.h"
#include "production/qmPart2.h"
#include "sprite/kreSprite.h"

#include <cmath>
#include <string>

namespace {

using PartOneTimeline = PartOneFixture;

TEST_F(PartOneTimeline, FirstFrameOpensTheTitleFromBlack) {
    Frame();
    EXPECT_EQ(Step, 1u);
    EXPECT_EQ(ActivePart, 1);
    EXPECT_EQ(FadeSprite->Alpha, 255);
    EXPECT_EQ(PartStart, Engine->GameTime);
    EXPECT_EQ(StepStart, Engine->GameTime);
    EXPECT_FALSE(BlurEnabled);
    D3DXMATRIX Expected;
    // The expected projection has a 45° field of view (π/4 radians), the device's aspect ratio, a
    // near plane of 0.1 and a far plane of 100.
    D3DXMatrixPerspectiveFovLH(&Expected, 0.7853982f, D3D().Aspect, 0.1f, 100);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_FLOAT_EQ(D3D().Projection.m[r][c], Expected.m[r][c]);
    EXPECT_FLOAT_EQ(D3D().CameraPosition.x, 0);
    EXPECT_FLOAT_EQ(D3D().CameraPosition.y, 0);
    EXPECT_FLOAT_EQ(D3D().CameraPosition.z, -0.7f);
    EXPECT_FLOAT_EQ(D3D().CameraTarget.x, 0);
    EXPECT_FLOAT_EQ(D3D().CameraTarget.z, 0);
    EXPECT_EQ(D3D().CameraYaw, 0);
    EXPECT_EQ(D3D().CameraPitch, 0);
}

// For each step k from 1 to 34, a position equal to StepStarts[k + 1] keeps the step and one byte
// more ends it. Step 34 is followed by step 90, which ends at Step90EndCue itself.
TEST_F(PartOneTimeline, EveryCueEndsItsStepOneByteAfterItsPosition) {
    Frame();
    for (std::uint32_t k = 1; k <= 34; ++k) {
        SCOPED_TRACE(k);
        ScriptPosition = StepStarts[k + 1];
        Frame();
        ASSERT_EQ(Step, k) << "a position equal to the cue does not end the step";
        ScriptPosition = StepStarts[k + 1] + 1;
        Frame();
        ASSERT_EQ(Step, k == 34 ? 90u : k + 1);
    }
    ScriptPosition = Step90EndCue - 1;
    Frame();
    EXPECT_EQ(Step, 90u);
    ScriptPosition = Step90EndCue;
    Frame();
    EXPECT_EQ(Step, 91u);
}

TEST_F(PartOneTimeline, WithoutMusicOneStepEndsPerFrameAndPartTwoTakesOver) {
    ScriptPosition = 0xFFFFFFFF; // what the player answers with no music
    std::vector<std::uint32_t> Seen;
    for (int f = 0; f < 35; ++f) {
        Frame();
        Seen.push_back(Step);
    }
    // A position of 0xFFFFFFFF passes every cue. The first frame enters step 1 and ends it, so
    // frame 1 shows step 2, frame k shows step k + 1, frame 34 shows step 90 and frame 35 shows
    // step 91.
    for (std::uint32_t k = 1; k <= 33; ++k)
        EXPECT_EQ(Seen[k - 1], k + 1);
    EXPECT_EQ(Seen[33], 90u);
    EXPECT_EQ(Seen[34], 91u);
    const std::uint32_t Entered = StepStart;
    Frame(1000);
    Frame(1000);
    Frame(1000);
    // The three frames put exactly 3000 ms into step 91, so the step holds; the single extra
    // millisecond below makes 3001 and hands over.
    EXPECT_EQ(Engine->GameTime - Entered, 3000u);
    EXPECT_EQ(Step, 91u) << "hands over only once more than 3000 ms have passed";
    EXPECT_EQ(Engine->OnUpdate, PartOneUpdate);
    Frame(1);
    // After the hand-over the step is reset to 0 and both engine callbacks point at part two.
    EXPECT_EQ(Step, 0u);
    EXPECT_EQ(Engine->OnUpdate, PartTwoUpdate);
    EXPECT_EQ(Engine->OnRender, PartTwoRender);
}

TEST_F(PartOneTimeline, AStuckPositionKeepsTheStepsMotionGoing) {
    RunTo(3);
    const std::uint32_t Start = StepStart;
    // The position never changes, so the step cannot end, and only game time moves the camera.
    for (int f = 0; f < 30; ++f)
        Frame(100);
    ASSERT_EQ(Step, 3u);
    EXPECT_EQ(Engine->GameTime - Start, 3000u);
    // 1° every 300 ms from the 330° the title's end left.
    EXPECT_NEAR(Degrees(D3D().CameraYaw), 340.0, 1e-3);
    EXPECT_NEAR(Degrees(D3D().CameraPitch), 340.0, 1e-3);
}

TEST_F(PartOneTimeline, FadesFollowTheStepTime) {
    Frame();
    // 4500 ms at 1 alpha per 45 ms takes 100 off, leaving 155. The next 9000 ms would take off 200
    // more, so the alpha stops at 0.
    Frame(45 * 100);
    EXPECT_EQ(FadeSprite->Alpha, 255 - 100) << "in 45";
    Frame(45 * 200);
    EXPECT_EQ(FadeSprite->Alpha, 0) << "clamped at 0";
    ScriptPosition = StepStarts[2] + 1;
    Frame();
    ASSERT_EQ(Step, 2u);
    EXPECT_EQ(FadeStartAlpha, 0) << "step 1 kept its fade";
    // Step 2 fades out at 1 alpha per 18 ms, so 900 ms raises it from 0 to 50.
    Frame(18 * 50);
    EXPECT_EQ(FadeSprite->Alpha, 50) << "out 18 from where step 1 left it";
    Frame(100000);
    EXPECT_EQ(FadeSprite->Alpha, 255);
}

// Each case is an elapsed time in step 20 and whether the yaw must already sit at its clamp.
struct Step20Case {
    std::uint32_t E;
    bool AtClamp;
};

class PartOneStep20 : public PartOneFixture, public ::testing::WithParamInterface<Step20Case> {};

// The unclamped yaw is BaseYaw − E / (235 − E/25). At E = 1000 the divisor is 195, so about 5.13°
// has been taken off. At E = 5875 the divisor reaches 0, and past that point it is negative. The
// clamp at −72° must hold around and beyond that point, and isfinite catches a division by zero.
TEST_P(PartOneStep20, HoldsTheYawAtItsClampOnceTheDivisorRunsOut) {
    RunTo(20);
    const float BaseYawAtStart = BaseYaw;
    // E() is small right after RunTo, so this single frame lands exactly on the case's time.
    Frame(GetParam().E - E());
    ASSERT_EQ(E(), GetParam().E);
    ASSERT_EQ(Step, 20u);
    const double Yaw = Degrees(D3D().CameraYaw);
    EXPECT_TRUE(std::isfinite(Yaw));
    if (GetParam().AtClamp) {
        EXPECT_NEAR(Yaw, -72.0, 1e-3);
    } else {
        const double E = GetParam().E;
        EXPECT_NEAR(Yaw, BaseYawAtStart - E / static_cast<float>(235 - E / 25), 1e-3);
    }
    // The fade adds 1 alpha per 20 ms: 50 at 1000 ms, and capped at 255 from 5100 ms on.
    EXPECT_EQ(FadeSprite->Alpha, std::min<std::uint32_t>(255, GetParam().E / 20));
}

// The cases bracket 5875 ms, where the divisor reaches zero, and are named "At5875Ms" and so on.
INSTANTIATE_TEST_SUITE_P(Times, PartOneStep20,
                         ::testing::Values(Step20Case{1000, false}, Step20Case{5874, true},
                                           Step20Case{5875, true}, Step20Case{5876, true},
                                           Step20Case{8000, true}, Step20Case{60000, true}),
                         [](const auto& Info) { return "At" + std::to_string(Info.param.E) + "Ms"; });

// 100 s is long enough for the yaw to reach its stop, however far it had to turn.
TEST_F(PartOneTimeline, Step22StopsItsYawAt40) {
    RunTo(22);
    Frame(100000);
    EXPECT_NEAR(Degrees(D3D().CameraYaw), 40.0, 1e-3);
}

TEST_F(PartOneTimeline, Step30StopsItsPitchAt350AndItsYawAt0) {
    RunTo(30);
    Frame(200000);
    ASSERT_EQ(Step, 30u);
    EXPECT_NEAR(Degrees(D3D().CameraPitch), 350.0, 1e-3);
    EXPECT_NEAR(Degrees(D3D().CameraYaw), 0.0, 1e-3);
}

TEST_F(PartOneTimeline, Step20LeavesThePictureVisibleAndStartsTheBeat) {
    RunTo(20);
    // After 3000 ms of step 20 the alpha is 150, so the picture is still partly visible.
    Frame(3000);
    EXPECT_GT(FadeSprite->Alpha, 0);
    ScriptPosition = StepStarts[21] + 1;
    Frame();
    ASSERT_EQ(Step, 21u);
    EXPECT_EQ(FadeSprite->Alpha, 0);
    // Entering step 21 puts the bob and the tree tilt on the same start time, the time of that
    // frame.
    EXPECT_EQ(BobStart, Engine->GameTime);
    EXPECT_EQ(TreeTiltStart, Engine->GameTime);
    Frame(0);
    EXPECT_EQ(FlashSprite->Alpha, 255);
}

// One frame into step 90 the camera looks at (−3.2, 4.08) from near (−3.7, 4.0, −6).
TEST_F(PartOneTimeline, TheCrowShotLooksAtTheCrow) {
    RunTo(90);
    Frame();
    EXPECT_FLOAT_EQ(D3D().CameraTarget.x, -3.2f);
    EXPECT_FLOAT_EQ(D3D().CameraTarget.y, 4.08f);
    EXPECT_NEAR(D3D().CameraPosition.x, -3.7, 0.051);
    EXPECT_NEAR(D3D().CameraPosition.y, 4.0, 0.051);
    EXPECT_FLOAT_EQ(D3D().CameraPosition.z, -6);
}

} // namespace
