/*
 * Turns the argument vector into a TCommandLine. Arguments that do not begin with "--" (other than
 * "-h") are kept as switch parameters. A long option is looked up first among the flags, which
 * take no value, then among the valued options, whose value follows "=" or is the next argument.
 * Each valued option's lambda parses and range-checks its text, throwing TCommandLineError with
 * the option's name. Once every argument is read, the rules between options are checked, so their
 * order on the line does not matter.
 */
#include "production/CommandLine.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <functional>
#include <map>
#include <sstream>

namespace {

// from_chars must consume the whole text, so "60x", " 60" and "+60" are all rejected, as is
// anything outside the inclusive range Min to Max.
int ParseInt(const std::string& Option, const std::string& Text, int Min, int Max) {
    int value = 0;
    const auto [end, error] = std::from_chars(Text.data(), Text.data() + Text.size(), value);
    if (error != std::errc() || end != Text.data() + Text.size() || value < Min || value > Max)
        throw TCommandLineError(Option + ": '" + Text + "' is not a number from " + std::to_string(Min) +
                                " to " + std::to_string(Max));
    return value;
}

void ParseSize(const std::string& Text, TCommandLine& Line) {
    // The split is at the first x or X: "1024x768" gives "1024" and "768", while "1024x768x2"
    // leaves "768x2" for the height, which ParseInt rejects.
    const auto x = Text.find_first_of("xX");
    if (x == std::string::npos)
        throw TCommandLineError("--size: '" + Text + "' is not of the form WIDTHxHEIGHT");
    Line.Width = ParseInt("--size", Text.substr(0, x), 16, 16384);
    Line.Height = ParseInt("--size", Text.substr(x + 1), 16, 16384);
}

std::vector<double> ParseTimes(const std::string& Text) {
    std::vector<double> times;
    std::stringstream stream(Text);
    std::string item;
    // An empty item between commas, as in "1,,2", fails the item.empty() test below.
    while (std::getline(stream, item, ',')) {
        char* end = nullptr;
        const double t = std::strtod(item.c_str(), &end);
        // strtod must use up the whole item, and !(t >= 0) rejects NaN as well as negative times.
        if (item.empty() || *end != '\0' || !(t >= 0) || t > 3600)
            throw TCommandLineError("--frames: '" + item + "' is not a time in seconds");
        times.push_back(t);
    }
    if (times.empty()) throw TCommandLineError("--frames: no times given");
    return times;
}

// Digits with at most one decimal point, nothing else: no sign, exponent, space or "inf".
std::optional<double> ParseSeconds(const std::string& Text) {
    if (Text.empty() || Text.find_first_not_of("0123456789.") != std::string::npos ||
        Text.find('.') != Text.rfind('.') || Text == ".")
        return std::nullopt;
    // The text is already known to hold only digits and one point, so strtod reads all of it: "5."
    // gives 5 and ".5" gives 0.5.
    return std::strtod(Text.c_str(), nullptr);
}

double ParseStart(const std::string& Text) {
    const std::optional<double> t = ParseShowTime(Text);
    // The same one-hour bound as --frames; a text ParseShowTime cannot read and a time that is too
    // large get the same message.
    if (!t || *t > 3600)
        throw TCommandLineError("--start: '" + Text + "' is not a show time (seconds, or minutes:seconds)");
    return *t;
}

using Flag = std::function<void(TCommandLine&)>;
using Valued = std::function<void(TCommandLine&, const std::string&)>;

const std::map<std::string, Flag>& Flags() {
    // Built once, on the first call, and shared by every later parse.
    static const std::map<std::string, Flag> flags = {
        {"--help", [](TCommandLine& l) { l.Help = true; }},
        {"--version", [](TCommandLine& l) { l.Version = true; }},
        {"--windowed", [](TCommandLine& l) { l.FullScreen = false; }},
        {"--fullscreen", [](TCommandLine& l) { l.FullScreen = true; }},
        {"--no-vsync", [](TCommandLine& l) { l.NoVSync = true; }},
        {"--shadows", [](TCommandLine& l) { l.Shadows = true; }},
        {"--no-shadows", [](TCommandLine& l) { l.Shadows = false; }},
        {"--hires", [](TCommandLine& l) { l.HiResTextures = true; }},
        {"--lowres", [](TCommandLine& l) { l.HiResTextures = false; }},
        {"--no-postprocess", [](TCommandLine& l) { l.NoPostProcess = true; }},
        {"--no-setup", [](TCommandLine& l) { l.NoSetup = true; }},
        {"--headless", [](TCommandLine& l) { l.Headless = true; }},
        {"--full-resolution", [](TCommandLine& l) { l.FullResolution = true; }},
    };
    return flags;
}

const std::map<std::string, Valued>& ValuedOptions() {
    static const std::map<std::string, Valued> options = {
        {"--size", [](TCommandLine& l, const std::string& v) { ParseSize(v, l); }},
        {"--data", [](TCommandLine& l, const std::string& v) { l.DataDir = v; }},
        {"--capture", [](TCommandLine& l, const std::string& v) { l.CaptureOut = v; }},
        {"--fps", [](TCommandLine& l, const std::string& v) { l.Fps = ParseInt("--fps", v, 1, 1000); }},
        {"--frames", [](TCommandLine& l, const std::string& v) { l.Frames = ParseTimes(v); }},
        {"--start", [](TCommandLine& l, const std::string& v) { l.Start = ParseStart(v); }},
        {"--dump-scene", [](TCommandLine& l, const std::string& v) { l.DumpScene = v; }},
        {"--trace", [](TCommandLine& l, const std::string& v) { l.Trace = v; }},
    };
    return options;
}

} // namespace

TCommandLine ParseCommandLine(const std::vector<std::string>& Arguments) {
    TCommandLine line;
    // Starts at 1 to skip the program's name. A repeated option overwrites the earlier one, so the
    // last one given wins.
    for (std::size_t i = 1; i < Arguments.size(); ++i) {
        const std::string& argument = Arguments[i];
        if (argument == "-h") {
            line.Help = true;
            continue;
        }
        // This is a prefix test: "-x" or "SHOWFPS" goes to the switch parameters for HasSwitch.
        if (argument.rfind("--", 0) != 0) {
            line.SwitchParameters.push_back(argument);
            continue;
        }
        const auto equals = argument.find('=');
        // "--fps=30" splits into "--fps" and "30"; with no "=", substr(0, npos) keeps the whole
        // argument as the name.
        const std::string name = argument.substr(0, equals);
        if (auto flag = Flags().find(name); flag != Flags().end()) {
            // A flag given with "=", even "--help=", is an error rather than being ignored.
            if (equals != std::string::npos) throw TCommandLineError(name + ": takes no value");
            flag->second(line);
            continue;
        }
        auto valued = ValuedOptions().find(name);
        if (valued == ValuedOptions().end()) throw TCommandLineError(name + ": unknown option (see --help)");
        std::string value;
        if (equals != std::string::npos) {
            value = argument.substr(equals + 1);
        } else {
            if (i + 1 >= Arguments.size()) throw TCommandLineError(name + ": needs a value");
            // The next argument is taken as it stands, so "--data --windowed" sets DataDir to
            // "--windowed".
            value = Arguments[++i]; // the value is never a switch parameter
        }
        // Catches both "--fps=" and an empty next argument.
        if (value.empty()) throw TCommandLineError(name + ": needs a value");
        valued->second(line, value);
    }
    // Fps is optional, so giving it at all without --capture is an error, even at the default
    // value of 60.
    if (line.Fps && line.CaptureOut.empty()) throw TCommandLineError("--fps: only with --capture");
    if (!line.Frames.empty() && line.CaptureOut.empty())
        throw TCommandLineError("--frames: only with --capture");
    // This tests whether --start was given, so "--start 0" with --frames is rejected too.
    if (line.Start && !line.Frames.empty())
        throw TCommandLineError("--start: not with --frames, whose times say which frames are written");
    return line;
}

std::optional<double> ParseShowTime(const std::string& Text) {
    const auto colon = Text.find(':');
    // Only the first colon splits the text: in "1:2:03" the seconds part "2:03" fails
    // ParseSeconds.
    if (colon == std::string::npos) return ParseSeconds(Text);
    // Minutes, then seconds with two digits before any decimals: "1:05", "12:30.25".
    const std::string minutes = Text.substr(0, colon);
    const std::string seconds = Text.substr(colon + 1);
    const std::optional<double> secondsValue = ParseSeconds(seconds);
    if (minutes.empty() || minutes.find_first_not_of("0123456789") != std::string::npos || !secondsValue ||
        std::min(seconds.find('.'), seconds.size()) != 2 || *secondsValue >= 60)
        return std::nullopt;
    // "12:30.25" gives 12 × 60 + 30.25 = 750.25 seconds.
    return std::strtod(minutes.c_str(), nullptr) * 60 + *secondsValue;
}

std::string UsageText(const std::string& ProgramName) {
    // The text after the program's name is a raw string, printed exactly as laid out here.
    return "Usage: " + ProgramName + R"( [SWITCH...] [OPTION...]

Plays the Quenmere demo: a setup dialog, then about two and a half minutes of
real-time 3D scenes cut to music. Escape or closing the window ends it early.

Switches (any letter case, matched at the start of a parameter):
  SHOWFPS                 draw the frame rate in the top-left corner
  NOVSYNC                 do not wait for the vertical retrace in full screen
  DEBUG                   skip the dialog: 800x600 window, no vsync, post-process on

Setup choices (giving any of them skips the dialog):
  --windowed | --fullscreen
  --size WxH              back-buffer size, e.g. --size 1024x768
  --no-vsync              do not wait for the vertical retrace
  --shadows | --no-shadows            dynamic stencil shadows
  --hires | --lowres                  high- or low-resolution textures
  --no-postprocess        no blur post-process
  --no-setup              skip the dialog with its defaults (800-pixel-wide mode
                          or 640x480, full screen, vsync, high-resolution
                          textures, shadows, post-process when supported)

Other options:
  --data DIR              where Quenmere.krr and Quenmere.ogg are (default: the
                          current directory, then the installed data folder)
  --headless              no window, display or sound device: render off-screen
                          with the real clock
  --capture OUT           render frame-exact to OUT (.mp4/.mkv, or a folder of
                          PNG frames and a WAV); with --fps N (default 60) and
                          --size WxH (default 1024x768)
  --frames T1,T2,...      with --capture DIR: only the frames at these show times
                          (seconds since the music started)
  --start TIME            begin the show (or the capture) at this show time, in
                          seconds or minutes:seconds (e.g. 80, 1:20.5); what
                          comes before it is run ahead without being drawn
  --dump-scene FILE       build everything, write the scene as JSON, exit
  --trace FILE            write one line per timeline step change
  --full-resolution       on a software renderer, keep drawing the scene at the
                          full resolution when frames run late (by default the
                          live show lowers it then and raises it again when
                          there is time; captures always use the full one)
  -h, --help              this text
  --version               the program's version
)";
}
