// The setup dialog on a private 800 x 600 X server, driven with the keyboard.
#include "production/qmSetup.h"

#include "XvfbServer.h"
#include "d3d9/FaultInjection.h"
#include "engine/kreGlobals.h"
#include "win32/Platform.h"

#include <FL/Enumerations.H>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace {

// One 800 × 600 server shared by every test here; the dialog's preselected mode depends on that
// width.
std::unique_ptr<XvfbServer> Server;

struct ServerEnvironment : ::testing::Environment {
    void SetUp() override { Server = std::make_unique<XvfbServer>(800, 600); }
    void TearDown() override { Server.reset(); }
};
const auto* const Registered = ::testing::AddGlobalTestEnvironment(new ServerEnvironment);

struct SetupDialogTest : ::testing::Test {
    void SetUp() override {
        if (!Server || !Server->Started()) GTEST_SKIP() << "Xvfb could not be started";
        platform::SetDisplayBackend(platform::DisplayBackend::Sdl);
        // The globals RunSetup writes are reset first, so each test sees only what its own run
        // produced; empty choices and switch parameters let the dialog show.
        ScreenWidth = ScreenHeight = 0;
        FullScreen = VSync = HiResTextures = Shadows = PostProcess = false;
        SetSetupChoices({});
        SetSwitchParameters({});
    }
    // The hook captures the finished test's locals by reference, so it must not outlive it.
    void TearDown() override { forms::SetShowHook(nullptr); }
};

struct Expected {
    const char* Label;
    int X, Y, W, H;
    bool Visible;
};

TEST_F(SetupDialogTest, ShowsTheFormAsDesignedAndEnterRunsWithItsDefaults) {
    std::string caption;
    std::vector<forms::TWidgetInfo> widgets;
    bool screenshot = false;
    // Runs while the form is shown; it reads the form, then presses Enter, which ends the dialog
    // so RunSetup can return.
    forms::SetShowHook([&](forms::TFormDriver& form) {
        caption = form.WindowCaption();
        widgets = form.Widgets();
        screenshot = form.SaveScreenshot("setup-dialog.png");
        form.PressKey(FL_Enter);
    });
    ASSERT_TRUE(RunSetup());

    EXPECT_EQ(caption, "Quenmere by Norrgate, 2007");
    // In the order Widgets() returns them: index 2 is the mode combo, 3 to 7 the check boxes, 8
    // Run and 9 Quit.
    const Expected expected[] = {
        {"", 5, 5, 200, 160, true},
        {"Resolution", 210, 0, 50, 13, true},
        {"", 210, 15, 170, 21, true},
        {"fullscreen", 210, 45, 85, 17, true},
        {"vertical sync", 210, 70, 85, 17, true},
        {"hight resolution textures", 210, 95, 151, 17, true},
        {"dynamic shadow (slow!)", 210, 120, 151, 17, true},
        {"post process (PS2.0 required)", 210, 135, 171, 17, false},
        {"&Run", 215, 145, 75, 25, true},
        {"&Quit", 305, 145, 75, 25, true},
    };
    ASSERT_EQ(widgets.size(), std::size(expected));
    for (std::size_t i = 0; i < widgets.size(); ++i) {
        const forms::TWidgetInfo& w = widgets[i];
        const Expected& e = expected[i];
        EXPECT_EQ(w.Label, e.Label) << i;
        EXPECT_EQ((std::array{w.X, w.Y, w.W, w.H}), (std::array{e.X, e.Y, e.W, e.H})) << e.Label;
        EXPECT_EQ(w.Visible, e.Visible) << e.Label;
    }
    // All five boxes start checked, the hidden post-process box too.
    for (int box = 3; box <= 7; ++box) EXPECT_EQ(widgets[box].Value, 1) << widgets[box].Label;
    EXPECT_EQ(widgets[7].Tooltip, "Pixel Shader 2.0 required");
    // Run holds the focus, which is why Enter in the hook runs.
    EXPECT_TRUE(widgets[8].Focused);
    // The combo lists the screen's modes with their rates and preselects the 800-wide one.
    ASSERT_FALSE(widgets[2].Items.empty());
    ASSERT_GE(widgets[2].Value, 0);
    // rfind from position 0 is a prefix test: the text must begin with "800x600 ".
    EXPECT_EQ(widgets[2].Text.rfind("800x600 ", 0), 0u) << widgets[2].Text;
    EXPECT_EQ(widgets[2].Text.substr(widgets[2].Text.size() - 2), "Hz");
    EXPECT_TRUE(screenshot);
    EXPECT_TRUE(std::filesystem::exists("setup-dialog.png"));

    EXPECT_EQ(ScreenWidth, 800);
    EXPECT_EQ(ScreenHeight, 600);
    // The rate stays 0 although the combo's text ends in a rate.
    EXPECT_EQ(ScreenRefreshRate, 0);
    EXPECT_TRUE(FullScreen);
    EXPECT_TRUE(VSync);
    EXPECT_TRUE(HiResTextures);
    EXPECT_TRUE(Shadows);
    EXPECT_TRUE(PostProcess); // pixel shader 2.0 is there, so the hidden box stayed checked
}

TEST_F(SetupDialogTest, AltRRunsAndQuitEscapeAndTheCloseBoxDoNot) {
    struct Case {
        const char* Name;
        std::function<void(forms::TFormDriver&)> Act;
        bool Runs;
    };
    // The ampersand in "&Run" and "&Quit" marks their Alt letters; only the first case makes
    // RunSetup return true.
    const Case cases[] = {
        {"Alt+R", [](forms::TFormDriver& f) { f.PressKey('r', true); }, true},
        {"Alt+Q", [](forms::TFormDriver& f) { f.PressKey('q', true); }, false},
        {"Escape", [](forms::TFormDriver& f) { f.PressKey(FL_Escape); }, false},
        {"close box", [](forms::TFormDriver& f) { f.Close(); }, false},
    };
    for (const Case& c : cases) {
        forms::SetShowHook(c.Act);
        EXPECT_EQ(RunSetup(), c.Runs) << c.Name;
    }
}

TEST_F(SetupDialogTest, DebugAndCommandLineChoicesShowNoDialog) {
    bool shown = false;
    forms::SetShowHook([&](forms::TFormDriver& form) {
        shown = true;
        form.Close();
    });
    // A "DEBUG" switch parameter runs without the dialog, and so do setup choices given
    // beforehand.
    SetSwitchParameters({"DEBUG"});
    EXPECT_TRUE(RunSetup());
    SetSwitchParameters({});
    TSetupChoices windowed;
    windowed.FullScreen = false;
    SetSetupChoices(windowed);
    EXPECT_TRUE(RunSetup());
    EXPECT_FALSE(shown);
}

} // namespace

namespace {

TEST_F(SetupDialogTest, NoModeOfAtLeast320PixelsLeavesTheListEmptyAndRunGives640x480) {
    d3d9test::ClearFaults();
    // 319 wide is one pixel short of the 320 minimum, so neither mode is listed.
    d3d9test::CurrentFaults().DisplayModes =
        std::vector<D3DDISPLAYMODE>{{300, 200, 60, D3DFMT_X8R8G8B8}, {319, 240, 60, D3DFMT_X8R8G8B8}};
    std::vector<forms::TWidgetInfo> widgets;
    forms::SetShowHook([&](forms::TFormDriver& form) {
        widgets = form.Widgets();
        form.PressKey(FL_Enter);
    });
    ASSERT_TRUE(RunSetup());
    // Faults are cleared before the assertions so a failure cannot leave them set for later tests.
    d3d9test::ClearFaults();
    ASSERT_EQ(widgets.size(), 10u);
    EXPECT_TRUE(widgets[2].Items.empty());
    EXPECT_EQ(ScreenWidth, 640);
    EXPECT_EQ(ScreenHeight, 480);
}

TEST_F(SetupDialogTest, WithoutPixelShaderTwoThePostProcessIsOffAndItsBoxUncheckedAndDisabled) {
    d3d9test::ClearFaults();
    // Version 1.4 is below the 2.0 the post-process box needs.
    d3d9test::CurrentFaults().PixelShaderVersion = D3DPS_VERSION(1, 4);
    std::vector<forms::TWidgetInfo> widgets;
    forms::SetShowHook([&](forms::TFormDriver& form) {
        widgets = form.Widgets();
        form.PressKey(FL_Enter);
    });
    ASSERT_TRUE(RunSetup());
    d3d9test::ClearFaults();
    ASSERT_EQ(widgets.size(), 10u);
    EXPECT_EQ(widgets[7].Value, 0);
    EXPECT_FALSE(widgets[7].Active);
    EXPECT_FALSE(PostProcess);
}

TEST_F(SetupDialogTest, RunWithNothingSelectedTakesTheFirstListedMode) {
    d3d9test::ClearFaults();
    // Neither mode is 800 wide, so Run falls back to the first, 1024 × 768.
    d3d9test::CurrentFaults().DisplayModes =
        std::vector<D3DDISPLAYMODE>{{1024, 768, 60, D3DFMT_X8R8G8B8}, {1280, 1024, 60, D3DFMT_X8R8G8B8}};
    // No 800-wide mode: nothing is selected, and the edit field is empty.
    forms::SetShowHook([](forms::TFormDriver& form) { form.PressKey(FL_Enter); });
    ASSERT_TRUE(RunSetup());
    EXPECT_EQ(ScreenWidth, 1024);
    EXPECT_EQ(ScreenHeight, 768);
    d3d9test::ClearFaults();
}

} // namespace
