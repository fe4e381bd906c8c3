/*
 * Tests the parsing of arguments into TCommandLine: long options with separate or attached values,
 * bare words kept as switch parameters, errors thrown as TCommandLineError whose text names the
 * option, show times for --start, and the usage text.
 */
#include "production/CommandLine.h"

#include "engine/kreGlobals.h"

#include <gtest/gtest.h>

namespace {

// Taken by value so that inserting a program name as argument zero leaves the caller's list alone.
// Tests then pass only the options.
TCommandLine Parse(std::vector<std::string> Arguments) {
    Arguments.insert(Arguments.begin(), "quenmere");
    return ParseCommandLine(Arguments);
}

TEST(CommandLine, LongOptionsSetTheirChoices) {
    // Both value forms are covered: separate ("--size 1024x768") and attached ("--data=/tmp").
    const TCommandLine line = Parse({"--windowed", "--size", "1024x768", "--no-vsync", "--no-shadows",
                                     "--lowres", "--no-postprocess", "--data=/tmp", "--headless"});
    EXPECT_EQ(line.FullScreen, false);
    EXPECT_EQ(line.Width, 1024);
    EXPECT_EQ(line.Height, 768);
    EXPECT_TRUE(line.NoVSync);
    EXPECT_EQ(line.Shadows, false);
    EXPECT_EQ(line.HiResTextures, false);
    EXPECT_TRUE(line.NoPostProcess);
    EXPECT_EQ(line.DataDir, "/tmp");
    EXPECT_TRUE(line.Headless);
    EXPECT_TRUE(line.SwitchParameters.empty());

    // --frames takes a comma-separated list of seconds, which may have fractions.
    const TCommandLine capture = Parse({"--capture", "out.mkv", "--fps=30", "--frames", "1.5,20,100"});
    EXPECT_EQ(capture.CaptureOut, "out.mkv");
    EXPECT_EQ(capture.Fps, 30);
    EXPECT_EQ(capture.Frames, (std::vector<double>{1.5, 20, 100}));

    EXPECT_TRUE(Parse({"-h"}).Help);
    EXPECT_TRUE(Parse({"--help"}).Help);
    EXPECT_TRUE(Parse({"--version"}).Version);
    EXPECT_EQ(Parse({"--fullscreen"}).FullScreen, true);
    EXPECT_EQ(Parse({"--shadows", "--hires"}).HiResTextures, true);
    EXPECT_TRUE(Parse({"--no-setup"}).NoSetup);
    EXPECT_TRUE(Parse({"--headless", "--full-resolution"}).FullResolution);
    EXPECT_FALSE(Parse({"--headless"}).FullResolution);
}

TEST(CommandLine, AnOptionsValueNeverTurnsASwitchOn) {
    // "showfps.log", "Debug/" and the attached "DEBUG" are consumed as option values. Only the
    // bare "NOVSYNC" is left as a switch parameter.
    const TCommandLine line =
        Parse({"--trace", "showfps.log", "--data", "Debug/", "NOVSYNC", "--dump-scene=DEBUG"});
    EXPECT_EQ(line.SwitchParameters, (std::vector<std::string>{"NOVSYNC"}));
    // HasSwitch reads global state, so the list is emptied again at the end for other tests.
    SetSwitchParameters(line.SwitchParameters);
    EXPECT_FALSE(HasSwitch("SHOWFPS"));
    EXPECT_FALSE(HasSwitch("DEBUG"));
    EXPECT_TRUE(HasSwitch("NOVSYNC"));
    SetSwitchParameters({});
}

TEST(CommandLine, MistakesNameTheOption) {
    // Each case pairs arguments with text that must appear in the error. Some examples: 0x600
    // fails because of its zero width, --fps needs --capture, and --start conflicts with --frames.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"--size", "800"}, "--size"},
        {{"--size", "800x"}, "--size"},
        {{"--size", "0x600"}, "--size"},
        {{"--size"}, "--size: needs a value"},
        {{"--data="}, "--data: needs a value"},
        {{"--bogus"}, "--bogus: unknown option"},
        {{"--windowed=yes"}, "--windowed: takes no value"},
        {{"--full-resolution=1"}, "--full-resolution: takes no value"},
        {{"--capture", "x", "--fps", "0"}, "--fps"},
        {{"--capture", "x", "--fps", "sixty"}, "--fps"},
        {{"--fps", "30"}, "--fps: only with --capture"},
        {{"--capture", "d", "--frames", "1,,2"}, "--frames"},
        {{"--capture", "d", "--frames", "-1"}, "--frames"},
        {{"--start", "soon"}, "--start: 'soon' is not a show time"},
        {{"--start", "1:5"}, "--start"},
        {{"--capture", "d", "--frames", "1", "--start", "2"}, "--start: not with --frames"},
    };
    for (const auto& [arguments, message] : cases) {
        try {
            Parse(arguments);
            // Reaching this line means Parse returned instead of throwing, and the case is named
            // by its first argument.
            ADD_FAILURE() << "accepted " << arguments.front();
        } catch (const TCommandLineError& e) {
            EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
        }
    }
}

TEST(CommandLine, StartIsInSecondsOrMinutesAndSeconds) {
    // Accepted forms are plain seconds with an optional fraction, or minutes:seconds with exactly
    // two digit seconds below 60; "1:53.5" is 60 + 53.5 = 113.5. Signs, exponents, blanks,
    // suffixes, one-digit or 60 seconds, and a third field all give an empty optional.
    const std::pair<const char*, std::optional<double>> cases[] = {
        {"80", 80},    {"113.5", 113.5}, {"0.25", 0.25}, {"1:53.5", 113.5}, {"01:20", 80}, {"0:00.5", 0.5},
        {"2:39", 159}, {"10:00", 600},   {"", {}},       {".", {}},         {"-3", {}},    {"+3", {}},
        {"1e2", {}},   {"inf", {}},      {"1:5", {}},    {"1:5.5", {}},     {"1:60", {}},  {"1:", {}},
        {":30", {}},   {"1:2:03", {}},   {"1:-05", {}},  {"1.5:00", {}},    {" 80", {}},   {"80s", {}},
    };
    for (const auto& [text, seconds] : cases)
        EXPECT_EQ(ParseShowTime(text), seconds) << "'" << text << "'";
    EXPECT_EQ(Parse({"--start", "1:20.5"}).Start, 80.5);
    EXPECT_EQ(Parse({"--capture", "show.mp4", "--start=95"}).Start, 95);
    // Without --start, Start stays an empty optional.
    EXPECT_FALSE(Parse({}).Start);
}

TEST(CommandLine, UsageDescribesEveryOption) {
    const std::string usage = UsageText("quenmere");
    // Each of the three switch words and every option must appear somewhere in the usage text.
    for (const char* option :
         {"SHOWFPS",      "NOVSYNC",    "DEBUG",     "--windowed", "--fullscreen",     "--size",
          "--no-vsync",   "--shadows",  "--hires",   "--lowres",   "--no-postprocess", "--no-setup",
          "--data",       "--headless", "--capture", "--fps",      "--frames",         "--start",
          "--dump-scene", "--trace",    "--help",    "--version",  "--full-resolution"})
        EXPECT_NE(usage.find(option), std::string::npos) << option;
}

} // namespace
