/*
 * Builds two inspection images. The contact sheet shows every asset that has a picture as a
 * thumbnail over a checkerboard, with its name and size underneath. The music plot draws a stereo
 * 16-bit track as per-column peak envelopes, a 20 ms peak trace, cue markers and ten-second ticks,
 * mapping time and level through shared lambdas. Both write text through one font, built once, and
 * DrawMask.
 */
#include "ReviewSheets.h"

#include "Lettering.h"
#include "Score.h"
#include "Synth.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

// A function-local static, constructed on first use and reused by every later call.
const Font& Label() {
    static const Font font("DejaVu Sans", "Book");
    return font;
}

void Text(Image& Img, const std::string& S, float X, float Y, float Size, Colour Ink) {
    const Mask m = Label().Render(S, Size);
    // Offsets the position by half the rendered mask's width and height before DrawMask.
    DrawMask(Img, m, X + static_cast<float>(m.Width) / 2, Y + static_cast<float>(m.Height) / 2, Ink);
}


} // namespace

Image ContactSheet(const std::vector<Asset>& Assets) {
    constexpr int Cell = 136, Thumb = 120, Columns = 12;
    // Assets without a picture are skipped, so grid cells count shown pictures only.
    std::vector<const Asset*> shown;
    for (const Asset& a : Assets)
        if (a.Picture) shown.push_back(&a);
    // Ceiling division: 25 pictures in 12 columns need 3 rows; each row is a cell plus 16 pixels
    // for its label.
    const int rows = (static_cast<int>(shown.size()) + Columns - 1) / Columns;
    Image sheet(Columns * Cell, rows * (Cell + 16), Rgb(0x4A4A4A));
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const Image& p = *shown[i]->Picture;
        const int col = static_cast<int>(i) % Columns, row = static_cast<int>(i) / Columns;
        // Fits the longer side to 120: a 256 x 512 tree gets scale 0.234 and a 60 x 120 thumbnail.
        const float scale = std::min(static_cast<float>(Thumb) / static_cast<float>(p.Width()),
                                     static_cast<float>(Thumb) / static_cast<float>(p.Height()));
        const int w = std::max(1, static_cast<int>(static_cast<float>(p.Width()) * scale));
        const int h = std::max(1, static_cast<int>(static_cast<float>(p.Height()) * scale));
        // Only larger pictures are resampled; a smaller one is used as it is, and the clamped read
        // below repeats its last row and column to fill w by h.
        const Image thumb = (w < p.Width()) ? Resize(p, w, h) : p;
        // Centred across the cell and within the 120-pixel thumbnail band, 4 pixels below the
        // row's top.
        const int ox = col * Cell + (Cell - w) / 2, oy = row * (Cell + 16) + 4 + (Thumb - h) / 2;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const bool light = ((x / 8) + (y / 8)) % 2 == 0;
                sheet.At(ox + x, oy + y) = light ? Rgb(0xBBBBBB) : Rgb(0x888888); // checkerboard
                const Colour c = thumb.At(std::min(x, thumb.Width() - 1), std::min(y, thumb.Height() - 1));
                // The picture's alpha becomes the blend coverage over the opaque checkerboard, so
                // transparent parts show the squares.
                sheet.Blend(ox + x, oy + y, Colour{c.R, c.G, c.B, 1}, c.A);
            }
        // Each byte is drawn as the Latin-1 letter of that code, so 0xF6 shows as its ö.
        const std::string name = shown[i]->Item.Name + " " + std::to_string(p.Width()) + "x" + std::to_string(p.Height());
        Text(sheet, name, static_cast<float>(col * Cell + 4), static_cast<float>(row * (Cell + 16) + Thumb + 10), 10, Rgb(0xF0F0F0));
    }
    return sheet;
}

Image MusicPlot(const std::vector<std::int16_t>& Interleaved) {
    constexpr int W = 1800, H = 560, Left = 50, Top = 30, PlotH = 460;
    Image plot(W, H, Rgb(0xF4F4F0));
    // Samples alternate left and right, so a frame is two samples; an odd trailing sample is
    // ignored.
    const std::size_t frames = Interleaved.size() / 2;
    const double seconds = static_cast<double>(frames) / SampleRate;
    auto xOf = [&](double t) { return static_cast<float>(Left + t / seconds * (W - Left - 10)); };
    // Level 32768 maps to Top and 0 to the plot's bottom edge at Top + PlotH.
    auto yOf = [&](float level) { return static_cast<float>(Top) + static_cast<float>(PlotH) * (1.0f - level / 32768.0f); };
    auto hline = [&](float y, Colour c) {
        for (int x = Left; x < W - 10; ++x) plot.Blend(x, static_cast<int>(y), c, 1);
    };
    // Guides: the wire's range (8,000 to 30,000), the break's limit (500), the clipping limit.
    hline(yOf(30000), Rgb(0x9ABF9A));
    hline(yOf(8000), Rgb(0x9ABF9A));
    hline(yOf(500), Rgb(0xD0A0A0));
    hline(yOf(30934), Rgb(0xE06060));
    // Envelope of the left channel (grey) and of the right (blue), column by column.
    for (int x = Left; x < W - 10; ++x) {
        // Each column covers frames from a up to b: over 1,740 columns, 1,740,000 frames give
        // 1,000 per column.
        const std::size_t a = static_cast<std::size_t>(static_cast<double>(x - Left) / (W - Left - 10) * static_cast<double>(frames));
        const std::size_t b = std::min(frames, static_cast<std::size_t>(static_cast<double>(x + 1 - Left) / (W - Left - 10) * static_cast<double>(frames)));
        int peakL = 0, peakR = 0;
        for (std::size_t i = a; i < b; ++i) {
            peakL = std::max(peakL, std::abs(static_cast<int>(Interleaved[i * 2])));
            peakR = std::max(peakR, std::abs(static_cast<int>(Interleaved[i * 2 + 1])));
        }
        // Both envelopes fill from the peak down to the bottom, with the left drawn second so the
        // grey lies over the blue.
        for (int y = static_cast<int>(yOf(static_cast<float>(peakR))); y < Top + PlotH; ++y) plot.Blend(x, y, Rgb(0x8FA8C8), 0.5f);
        for (int y = static_cast<int>(yOf(static_cast<float>(peakL))); y < Top + PlotH; ++y) plot.Blend(x, y, Rgb(0x555555), 0.6f);
    }
    // The player's level: the left channel's peak over each 20 ms, as the wires read it.
    const std::size_t window = SampleRate / 50;
    // A trailing partial window is dropped; each full window gives one dot at its starting time.
    for (std::size_t w = 0; w + window <= frames; w += window) {
        int peak = 0;
        for (std::size_t i = w; i < w + window; ++i) peak = std::max(peak, std::abs(static_cast<int>(Interleaved[i * 2])));
        const float x = xOf(static_cast<double>(w) / SampleRate);
        plot.Blend(static_cast<int>(x), static_cast<int>(yOf(static_cast<float>(peak))), Rgb(0x20A020), 1);
    }
    // Cues: step numbers above the plot.
    for (std::size_t k = 0; k < CueBytes().size(); ++k) {
        const double t = CueSeconds(CueBytes()[k]);
        const float x = xOf(t);
        for (int y = Top; y < Top + PlotH; ++y) plot.Blend(static_cast<int>(x), y, Rgb(0xC03030), 0.55f);
        // The first 35 cues are numbered 1 to 35, the 36th is labelled "z" and any later one "90";
        // odd-indexed labels sit at y 2 and even ones at 14.
        const std::string label = k < 35 ? std::to_string(k + 1) : (k == 35 ? "z" : "90");
        Text(plot, label, x - 4, static_cast<float>(k % 2 ? 2 : 14), 9, Rgb(0xA02020));
    }
    // Ticks run from 0 in steps of 10 up to the track's whole seconds.
    for (int s = 0; s <= static_cast<int>(seconds); s += 10) {
        const float x = xOf(s);
        for (int y = Top + PlotH; y < Top + PlotH + 6; ++y) plot.Blend(static_cast<int>(x), y, Rgb(0x000000), 1);
        Text(plot, std::to_string(s) + " s", x - 8, static_cast<float>(Top + PlotH + 10), 11, Rgb(0x202020));
    }
    Text(plot, "left 20 ms peak (green), left (grey) and right (blue) envelope; guides at 500, 8000, 30000, -0.5 dBFS", Left,
         static_cast<float>(H - 24), 11, Rgb(0x202020));
    return plot;
}
