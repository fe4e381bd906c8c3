// Fuzz target: the program's command line. The bytes become the parameters after the program's
// path, split at NUL bytes as the kernel hands them over. Whatever the parameters, parsing either
// succeeds or throws TCommandLineError whose message begins with the name of an option that was
// given, and gives the same answer twice. A successful parse is checked against a plain walk of
// the parameters: the switches HasSwitch sees are exactly the parameters that are neither long
// options nor their values, every choice is the last one given, and the numbers are in range.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/kreGlobals.h"
#include "production/CommandLine.h"

namespace {

void Check(bool Holds) {
    if (!Holds) std::abort();
}

// Enough parameters for every option with a value; more only repeats what these reach.
constexpr std::size_t MaxParameters = 32;

std::vector<std::string> Arguments(const std::uint8_t* Data, std::size_t Size) {
    std::vector<std::string> arguments{"quenmere"};
    const std::string_view bytes(reinterpret_cast<const char*>(Data), Size);
    std::size_t start = 0;
    // Each parameter ends at a NUL byte or at the end of the input; no input, no parameters.
    while (start < bytes.size() && arguments.size() <= MaxParameters) {
        const std::size_t end = std::min(bytes.find('\0', start), bytes.size());
        arguments.emplace_back(bytes.substr(start, end - start));
        start = end + 1;
    }
    return arguments;
}

std::string OptionName(const std::string& Argument) {
    return Argument.substr(0, Argument.find('='));
}

bool IsLongOption(const std::string& Argument) {
    return Argument.rfind("--", 0) == 0;
}

// What a successful parse must come to, from the option names alone.
struct TExpected {
    std::vector<std::string> Switches;
    std::set<std::string> Flags;
    std::map<std::string, std::string> Values; // the last value of each option that takes one
    std::optional<bool> FullScreen, Shadows, HiResTextures;
};

// The options as the program documents them, written out apart from the parser's own tables.
const std::set<std::string> FlagNames = {
    "--help",     "--version",    "--windowed",       "--fullscreen", "--no-vsync",
    "--shadows",  "--no-shadows", "--hires",          "--lowres",     "--no-postprocess",
    "--no-setup", "--headless",   "--full-resolution"};
const std::set<std::string> ValuedNames = {"--size",   "--data",       "--capture", "--fps",
                                           "--frames", "--dump-scene", "--trace",   "--start"};

TExpected Walk(const std::vector<std::string>& Arguments) {
    TExpected expected;
    for (std::size_t i = 1; i < Arguments.size(); ++i) {
        const std::string& argument = Arguments[i];
        if (argument == "-h") {
            expected.Flags.insert("--help");
        } else if (!IsLongOption(argument)) {
            expected.Switches.push_back(argument);
        } else if (const std::string name = OptionName(argument); ValuedNames.contains(name)) {
            const bool joined = name.size() < argument.size();
            Check(joined || i + 1 < Arguments.size()); // a missing value is an error
            expected.Values[name] = joined ? argument.substr(name.size() + 1) : Arguments[++i];
        } else {
            Check(FlagNames.contains(name) && name.size() == argument.size()); // no other option is accepted
            expected.Flags.insert(name);
            if (name == "--windowed" || name == "--fullscreen") expected.FullScreen = name == "--fullscreen";
            if (name == "--shadows" || name == "--no-shadows") expected.Shadows = name == "--shadows";
            if (name == "--hires" || name == "--lowres") expected.HiResTextures = name == "--hires";
        }
    }
    return expected;
}

std::string ValueOf(const TExpected& Expected, const std::string& Name) {
    const auto value = Expected.Values.find(Name);
    return value == Expected.Values.end() ? std::string() : value->second;
}

// One side of WIDTHxHEIGHT: decimal digits only, which must spell Number.
bool Spells(std::string_view Digits, int Number) {
    if (Digits.empty() ||
        !std::all_of(Digits.begin(), Digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    Digits.remove_prefix(std::min(Digits.find_first_not_of('0'), Digits.size()));
    return Digits == std::to_string(Number);
}

void CheckSize(const TCommandLine& Line, const TExpected& Expected) {
    Check(Line.Width.has_value() == Line.Height.has_value());
    Check(Line.Width.has_value() == Expected.Values.contains("--size"));
    if (!Line.Width) return;
    Check(*Line.Width >= 16 && *Line.Width <= 16384 && *Line.Height >= 16 && *Line.Height <= 16384);
    const std::string size = ValueOf(Expected, "--size");
    const std::size_t x = size.find_first_of("xX");
    Check(x != std::string::npos);
    Check(Spells(std::string_view(size).substr(0, x), *Line.Width));
    Check(Spells(std::string_view(size).substr(x + 1), *Line.Height));
}

void CheckCapture(const TCommandLine& Line, const TExpected& Expected) {
    Check(Line.CaptureOut == ValueOf(Expected, "--capture"));
    Check(Line.Fps.has_value() == Expected.Values.contains("--fps"));
    Check(!Line.Fps || (*Line.Fps >= 1 && *Line.Fps <= 1000 && !Line.CaptureOut.empty()));
    const std::string frames = ValueOf(Expected, "--frames");
    Check(Line.Frames.empty() || !Line.CaptureOut.empty());
    Check(Line.Frames.empty() == frames.empty());
    if (frames.empty()) return;
    // One time per comma-separated item; a comma at the very end closes the list.
    const auto commas = std::count(frames.begin(), frames.end(), ',');
    Check(Line.Frames.size() == static_cast<std::size_t>(commas) ||
          Line.Frames.size() == static_cast<std::size_t>(commas) + 1);
    for (const double time : Line.Frames)
        Check(std::isfinite(time) && time >= 0 && time <= 3600);
}

bool StartsWithIgnoringCase(const std::string& Parameter, const std::string& Name) {
    if (Parameter.size() < Name.size()) return false;
    for (std::size_t i = 0; i < Name.size(); ++i) {
        const auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
        if (upper(Parameter[i]) != upper(Name[i])) return false;
    }
    return true;
}

// The switches the program tests, and whatever each given parameter begins with.
void CheckSwitches(const TCommandLine& Line, const TExpected& Expected,
                   const std::vector<std::string>& Arguments) {
    Check(Line.SwitchParameters == Expected.Switches);
    SetSwitchParameters(Line.SwitchParameters);
    std::vector<std::string> names = {"SHOWFPS", "NOVSYNC", "DEBUG"};
    for (std::size_t i = 1; i < Arguments.size(); ++i)
        names.push_back(Arguments[i].substr(0, 8));
    for (const std::string& name : names) {
        const bool given = std::any_of(Expected.Switches.begin(), Expected.Switches.end(),
                                       [&](const std::string& p) { return StartsWithIgnoringCase(p, name); });
        Check(HasSwitch(name) == given);
    }
    SetSwitchParameters({});
}

void CheckParsed(const TCommandLine& Line, const std::vector<std::string>& Arguments) {
    const TExpected expected = Walk(Arguments);
    Check(Line.Help == expected.Flags.contains("--help"));
    Check(Line.Version == expected.Flags.contains("--version"));
    Check(Line.NoVSync == expected.Flags.contains("--no-vsync"));
    Check(Line.NoPostProcess == expected.Flags.contains("--no-postprocess"));
    Check(Line.NoSetup == expected.Flags.contains("--no-setup"));
    Check(Line.Headless == expected.Flags.contains("--headless"));
    Check(Line.FullResolution == expected.Flags.contains("--full-resolution"));
    Check(Line.Start.has_value() == expected.Values.contains("--start"));
    Check(!Line.Start || (std::isfinite(*Line.Start) && *Line.Start >= 0 && *Line.Start <= 3600));
    Check(Line.FullScreen == expected.FullScreen);
    Check(Line.Shadows == expected.Shadows);
    Check(Line.HiResTextures == expected.HiResTextures);
    Check(Line.DataDir == ValueOf(expected, "--data"));
    Check(Line.DumpScene == ValueOf(expected, "--dump-scene"));
    Check(Line.Trace == ValueOf(expected, "--trace"));
    CheckSize(Line, expected);
    CheckCapture(Line, expected);
    CheckSwitches(Line, expected, Arguments);
}

// The message begins with "NAME: " for an option NAME among the parameters.
void CheckRefused(const std::string& Message, const std::vector<std::string>& Arguments) {
    Check(std::any_of(Arguments.begin() + 1, Arguments.end(), [&](const std::string& argument) {
        return IsLongOption(argument) && Message.rfind(OptionName(argument) + ": ", 0) == 0;
    }));
}

// The parse's outcome: the command line, or the refusal's message.
struct TOutcome {
    std::optional<TCommandLine> Line;
    std::string Message;
    bool operator==(const TOutcome&) const = default;
};

TOutcome Parse(const std::vector<std::string>& Arguments) {
    try {
        return {ParseCommandLine(Arguments), {}};
    } catch (const TCommandLineError& e) {
        return {std::nullopt, e.what()};
    } catch (...) {
        std::abort(); // only TCommandLineError may come out of the parser
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    const std::vector<std::string> arguments = Arguments(Data, Size);
    const TOutcome outcome = Parse(arguments);
    Check(Parse(arguments) == outcome);
    if (outcome.Line)
        CheckParsed(*outcome.Line, arguments);
    else
        CheckRefused(outcome.Message, arguments);
    return 0;
}
