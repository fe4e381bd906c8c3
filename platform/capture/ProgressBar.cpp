/*
 * Formats and draws a capture's progress. FormatProgress turns frames, show time, expected length
 * and real seconds into one line fitted to the terminal, and FormatSummary builds the closing
 * line. ProgressBar redraws in place at most every 100 ms, measuring from construction or
 * MarkStart. When disabled, Update and Finish return at once.
 */
#include "capture/ProgressBar.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>

namespace capture {

namespace {

// Text past 255 characters is cut off by snprintf, which always ends it with a nul.
std::string Printf(const char* Format, auto... Values) {
    char text[256];
    std::snprintf(text, sizeof text, Format, Values...);
    return text;
}

std::string FormatBytes(std::uint64_t Bytes) {
    // Decimal units: 1,500,000 bytes gives "1.5 MB".
    if (Bytes >= 1000ull * 1000 * 1000) return Printf("%.2f GB", static_cast<double>(Bytes) / 1e9);
    if (Bytes >= 1000ull * 1000) return Printf("%.1f MB", static_cast<double>(Bytes) / 1e6);
    if (Bytes >= 1000ull) return Printf("%.1f kB", static_cast<double>(Bytes) / 1e3);
    return Printf("%llu bytes", static_cast<unsigned long long>(Bytes));
}

constexpr auto RedrawInterval = std::chrono::milliseconds(100);

} // namespace

// The fraction is cut, not rounded: 83,456 ms gives "1:23.4" with one decimal and "1:23" with
// none.
std::string FormatShowTime(std::uint32_t Ms, int Decimals) {
    const std::uint32_t seconds = Ms / 1000;
    std::string fraction;
    if (Decimals == 1) fraction = Printf(".%01u", Ms % 1000 / 100);
    if (Decimals == 2) fraction = Printf(".%02u", Ms % 1000 / 10);
    if (Decimals >= 3) fraction = Printf(".%03u", Ms % 1000);
    if (seconds >= 3600)
        return Printf("%u:%02u:%02u", seconds / 3600, seconds / 60 % 60, seconds % 60) + fraction;
    return Printf("%u:%02u", seconds / 60, seconds % 60) + fraction;
}

std::string FormatProgress(const ProgressFigures& Figures, int Columns) {
    // Zero seconds gives 0 fps rather than a division by zero.
    const double fps = Figures.Seconds > 0 ? static_cast<double>(Figures.Frames) / Figures.Seconds : 0;
    // Past the expected length the capture is not done until the show says so: hold at 99%.
    double fraction = 0;
    if (Figures.ExpectedMs > 0)
        fraction =
            std::min(0.99, static_cast<double>(Figures.ShowMs) / static_cast<double>(Figures.ExpectedMs));
    std::string left = "--:--";
    // Time left is the remaining show time divided by the show time rendered per real second:
    // 60,000 ms left at 500 ms a second gives 120 s, "2:00"; with no expected length, or past it,
    // it stays "--:--".
    const double showPerSecond = Figures.Seconds > 0 ? Figures.ShowMs / Figures.Seconds : 0;
    if (Figures.ExpectedMs > Figures.ShowMs && showPerSecond > 0)
        left = FormatShowTime(static_cast<std::uint32_t>(
                                  std::lround((Figures.ExpectedMs - Figures.ShowMs) / showPerSecond * 1000)),
                              0);
    std::string figures =
        Printf(" %3d%%  ", static_cast<int>(fraction * 100)) + FormatShowTime(Figures.ShowMs, 1);
    if (Figures.ExpectedMs > 0) figures += " / " + FormatShowTime(Figures.ExpectedMs, 0);
    figures += Printf("  %.1f fps  ", fps) + left + " left";

    // The bar gets what the figures, its two brackets and one spare column leave, at most 40: 80
    // columns and 45 characters of figures give 32.
    const int barWidth = std::min(40, Columns - 1 - static_cast<int>(figures.size()) - 2);
    // Under 5 columns the bar is dropped, and the figures lose their leading space and are cut to
    // Columns - 1.
    if (barWidth < 5) return figures.substr(1, static_cast<std::size_t>(std::max(0, Columns - 1)));
    const int filled = static_cast<int>(fraction * barWidth);
    std::string bar = "[";
    bar += std::string(static_cast<std::size_t>(filled), '=');
    // The padding shrinks with the '>', so the inside of the bar always has barWidth characters.
    if (filled < barWidth) bar += '>';
    bar += std::string(static_cast<std::size_t>(std::max(0, barWidth - filled - 1)), ' ');
    bar += ']';
    return bar + figures;
}

std::string FormatSummary(const SummaryFigures& Figures) {
    const double fps = Figures.Seconds > 0 ? static_cast<double>(Figures.Frames) / Figures.Seconds : 0;
    const double realTime = Figures.Seconds > 0 ? Figures.ShowMs / 1000.0 / Figures.Seconds : 0;
    return Figures.Out + ": " + std::to_string(Figures.Frames) + " frames, " +
           FormatShowTime(Figures.ShowMs, 2) + " at " + std::to_string(Figures.Fps) + " fps, " +
           std::to_string(Figures.Width) + "x" + std::to_string(Figures.Height) + ", " +
           FormatBytes(Figures.Bytes) + "; " +
           Printf("%.1f frames per second, %.2fx real time", fps, realTime);
}

int TerminalColumns(std::FILE* Out) {
    winsize size{};
    // Fails when Out is not a terminal, which then gets 80.
    if (ioctl(fileno(Out), TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
    return 80;
}

ProgressBar::ProgressBar(std::FILE* NewOut, bool Enabled, std::uint32_t NewExpectedMs)
    : Out(NewOut), IsEnabled(Enabled), ExpectedMs(NewExpectedMs), Start(std::chrono::steady_clock::now()),
      LastDrawn(Start) {}

void ProgressBar::MarkStart() {
    Start = std::chrono::steady_clock::now();
    LastDrawn = Start;
}

double ProgressBar::Seconds() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
}

void ProgressBar::Update(std::int64_t Frames, std::uint32_t ShowMs) {
    if (!IsEnabled) return;
    const auto now = std::chrono::steady_clock::now();
    // The first call always draws; later ones within 100 ms of the last drawing are skipped.
    if (Drawn && now - LastDrawn < RedrawInterval) return;
    LastDrawn = now;
    Drawn = true;
    const ProgressFigures figures{Frames, ShowMs, ExpectedMs, Seconds()};
    // The carriage return goes back to the line's start, and ESC[K erases what a longer earlier
    // line left.
    std::fprintf(Out, "\r%s\033[K", FormatProgress(figures, TerminalColumns(Out)).c_str());
    std::fflush(Out);
}

void ProgressBar::Finish(const std::string& Summary) {
    if (!IsEnabled) return;
    std::fprintf(Out, "\r\033[K%s\n", Summary.c_str());
    std::fflush(Out);
}

} // namespace capture
