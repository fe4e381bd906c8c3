// The program's command line: the three classic switches (any parameter that begins with the
// switch name, tested with HasSwitch) and GNU-style long options for everything else.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

struct TCommandLineError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct TCommandLine {
    // Parameters that are neither long options nor their values: what HasSwitch looks at.
    std::vector<std::string> SwitchParameters;

    bool Help = false;
    bool Version = false;

    // The setup dialog's choices; giving any of them skips the dialog.
    std::optional<bool> FullScreen;
    std::optional<int> Width, Height;
    bool NoVSync = false;
    std::optional<bool> Shadows;
    std::optional<bool> HiResTextures;
    bool NoPostProcess = false;
    bool NoSetup = false;

    std::string DataDir;
    bool Headless = false;
    std::string CaptureOut;
    std::optional<int> Fps;
    std::vector<double> Frames;
    // --start: the show time, in seconds, the show (or the capture) begins at.
    std::optional<double> Start;
    std::string DumpScene;
    std::string Trace;
    // The live show on a software renderer keeps its full resolution even when frames run late.
    bool FullResolution = false;

    bool operator==(const TCommandLine&) const = default;
};

// argv[0] is the program; throws TCommandLineError with a message that names the option.
TCommandLine ParseCommandLine(const std::vector<std::string>& Arguments);

std::string UsageText(const std::string& ProgramName);

// A show time as the options give it: seconds ("113.5"), or minutes and seconds ("1:53.5").
// Empty when Text is neither.
std::optional<double> ParseShowTime(const std::string& Text);
