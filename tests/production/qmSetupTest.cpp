/*
 * Tests RunSetup, which fills the screen and quality globals from the switch parameters or the
 * setup choices, on the headless display backend. SetUp zeroes every global and empties both
 * inputs, so each test starts from the same state. TearDown empties the inputs again so that later
 * tests in the process do not inherit them. The cases are the "debug" switch, NoSetup taking the
 * dialog defaults, choices given explicitly, and CheckPixelShader.
 */
#include "production/qmSetup.h"

#include "engine/kreGlobals.h"
#include "win32/Platform.h"

#include <gtest/gtest.h>

namespace {

struct SetupTest : ::testing::Test {
    void SetUp() override {
        // Headless, so RunSetup and ListResolutions need no real display.
        platform::SetDisplayBackend(platform::DisplayBackend::Headless);
        ScreenWidth = ScreenHeight = ScreenRefreshRate = MultiSampleType = 0;
        FullScreen = VSync = HiResTextures = Shadows = PostProcess = false;
        SetSetupChoices({});
        SetSwitchParameters({});
    }
    void TearDown() override {
        SetSetupChoices({});
        SetSwitchParameters({});
    }
};

TEST_F(SetupTest, DebugGivesASmallWindowWithPostProcessAndNothingElse) {
    // "debug" gives 800x600 windowed with only PostProcess on, whatever the other globals held.
    SetSwitchParameters({"debug"});
    ASSERT_TRUE(RunSetup());
    EXPECT_EQ(ScreenWidth, 800);
    EXPECT_EQ(ScreenHeight, 600);
    EXPECT_EQ(ScreenRefreshRate, 0);
    EXPECT_EQ(MultiSampleType, 0);
    EXPECT_FALSE(FullScreen);
    EXPECT_FALSE(VSync);
    EXPECT_TRUE(PostProcess);
    EXPECT_FALSE(HiResTextures);
    EXPECT_FALSE(Shadows);
}

TEST_F(SetupTest, WithoutChoicesTheDialogDefaultsAreTaken) {
    TSetupChoices choices;
    choices.NoSetup = true;
    SetSetupChoices(choices);
    ASSERT_TRUE(RunSetup());
    const TModeList modes = ListResolutions();
    // When ListResolutions selects a mode, the width is 800 with that mode's height. When it
    // selects none, the fallback is 640x480.
    if (modes.Selected >= 0) {
        EXPECT_EQ(static_cast<std::uint32_t>(ScreenWidth), 800u);
        EXPECT_EQ(static_cast<std::uint32_t>(ScreenHeight), modes.Modes[modes.Selected].Height);
    } else {
        EXPECT_EQ(ScreenWidth, 640);
        EXPECT_EQ(ScreenHeight, 480);
    }
    EXPECT_TRUE(FullScreen);
    EXPECT_TRUE(VSync);
    EXPECT_TRUE(HiResTextures);
    EXPECT_TRUE(Shadows);
    EXPECT_EQ(ScreenRefreshRate, 0);
}

TEST_F(SetupTest, GivenChoicesApplyOverTheDefaults) {
    TSetupChoices choices;
    choices.FullScreen = false;
    choices.Width = 1024;
    choices.Height = 768;
    // NoVSync and NoPostProcess are negative: setting them true turns VSync and PostProcess off.
    choices.NoVSync = true;
    choices.Shadows = false;
    choices.HiResTextures = false;
    choices.NoPostProcess = true;
    SetSetupChoices(choices);
    ASSERT_TRUE(RunSetup());
    EXPECT_EQ(ScreenWidth, 1024);
    EXPECT_EQ(ScreenHeight, 768);
    EXPECT_FALSE(FullScreen);
    EXPECT_FALSE(VSync);
    EXPECT_FALSE(Shadows);
    EXPECT_FALSE(HiResTextures);
    EXPECT_FALSE(PostProcess);
}

TEST_F(SetupTest, ThePixelShaderCheckFindsVersionTwoHere) {
    // SetUp cleared PostProcess, so it is true here only if CheckPixelShader set it.
    CheckPixelShader();
    EXPECT_TRUE(PostProcess);
}

} // namespace
