/*
 * Opens a FreeType face for a family and style that fontconfig matches, and refuses the match
 * unless its family is exactly the one requested. Render loads each byte of the text as a
 * character and keeps each antialiased bitmap at its pen position. It then composites all glyphs
 * into one coverage mask cut to their joint inked box. DrawMask maps each target pixel near the
 * centre back into the mask, samples it bilinearly and blends Ink by that coverage.
 */
#include "Lettering.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <climits>
#include <cmath>
#include <stdexcept>

// Owns both handles; the face is released before the library that created it.
struct Font::Face {
    FT_Library Library = nullptr;
    FT_Face Handle = nullptr;
    ~Face() {
        if (Handle) FT_Done_Face(Handle);
        if (Library) FT_Done_FreeType(Library);
    }
};

namespace {

std::string FindFontFile(const std::string& Family, const std::string& Style) {
    FcConfig* config = FcInitLoadConfigAndFonts();
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(Family.c_str()));
    FcPatternAddString(pattern, FC_STYLE, reinterpret_cast<const FcChar8*>(Style.c_str()));
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    std::string file, family;
    if (match) {
        FcChar8* value = nullptr;
        if (FcPatternGetString(match, FC_FILE, 0, &value) == FcResultMatch) file = reinterpret_cast<char*>(value);
        if (FcPatternGetString(match, FC_FAMILY, 0, &value) == FcResultMatch) family = reinterpret_cast<char*>(value);
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    FcConfigDestroy(config);
    // fontconfig substitutes another family when the requested one is absent, so this family
    // comparison is what turns a missing font into an error.
    if (file.empty() || family != Family)
        throw std::runtime_error("font " + Family + " " + Style + " is not installed (scripts/install-deps)");
    return file;
}

} // namespace

Font::Font(const std::string& Family, const std::string& Style) : Impl(std::make_unique<Face>()) {
    const std::string file = FindFontFile(Family, Style);
    if (FT_Init_FreeType(&Impl->Library) != 0 || FT_New_Face(Impl->Library, file.c_str(), 0, &Impl->Handle) != 0)
        throw std::runtime_error(file + ": cannot be read");
}

Font::~Font() = default;

Mask Font::Render(const std::string& Text, float PixelSize, float XScale, float Tracking) const {
    FT_Face face = Impl->Handle;
    // At 72 dpi one point is one pixel, so the 26.6 size PixelSize*64 gives an em of PixelSize
    // pixels.
    FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(std::lround(PixelSize * 64)), 72, 72);
    // A 16.16 matrix that scales x by XScale only. It stays set on the face for every later load.
    FT_Matrix squash{static_cast<FT_Fixed>(std::lround(XScale * 65536)), 0, 0, 0x10000};
    FT_Set_Transform(face, &squash, nullptr);

    struct Glyph {
        int Left, Top, Width, Rows;
        std::vector<std::uint8_t> Bits;
    };
    std::vector<Glyph> glyphs;
    int minX = INT_MAX, minY = INT_MAX, maxX = INT_MIN, maxY = INT_MIN;
    float pen = 0;
    for (unsigned char ch : Text) {
        // Each byte is loaded as its own character code. A glyph that fails to load is skipped and
        // does not move the pen.
        if (FT_Load_Char(face, ch, FT_LOAD_RENDER | FT_LOAD_NO_HINTING) != 0) continue;
        const FT_GlyphSlot slot = face->glyph;
        const FT_Bitmap& bmp = slot->bitmap;
        // Left is the rounded pen position plus the bearing. Top is minus bitmap_top, so y grows
        // downward from the baseline.
        Glyph g{static_cast<int>(std::lround(pen)) + slot->bitmap_left, -slot->bitmap_top, static_cast<int>(bmp.width),
                static_cast<int>(bmp.rows), {}};
        // Copying width bytes per row at the pitch stride drops any row padding.
        for (unsigned r = 0; r < bmp.rows; ++r)
            g.Bits.insert(g.Bits.end(), bmp.buffer + r * bmp.pitch, bmp.buffer + r * bmp.pitch + bmp.width);
        // Empty bitmaps such as spaces still advance the pen but do not widen the box.
        if (g.Width > 0 && g.Rows > 0) {
            minX = std::min(minX, g.Left);
            minY = std::min(minY, g.Top);
            maxX = std::max(maxX, g.Left + g.Width);
            maxY = std::max(maxY, g.Top + g.Rows);
        }
        pen += static_cast<float>(slot->advance.x) / 64.0f + Tracking;
        glyphs.push_back(std::move(g));
    }
    Mask mask;
    // Text with no inked glyph returns a zero-sized mask.
    if (minX > maxX) return mask;
    mask.Width = maxX - minX;
    mask.Height = maxY - minY;
    mask.Alpha.assign(static_cast<std::size_t>(mask.Width) * mask.Height, 0.0f);
    for (const Glyph& g : glyphs)
        for (int y = 0; y < g.Rows; ++y)
            for (int x = 0; x < g.Width; ++x) {
                float& a = mask.Alpha[static_cast<std::size_t>(g.Top - minY + y) * mask.Width + (g.Left - minX + x)];
                // Where glyphs overlap, the higher coverage wins instead of the two summing, so
                // values stay at most 1.
                a = std::max(a, static_cast<float>(g.Bits[static_cast<std::size_t>(y) * g.Width + x]) / 255.0f);
            }
    return mask;
}

void DrawMask(Image& Target, const Mask& Text, float CX, float CY, Colour Ink, float Angle) {
    const float c = std::cos(Angle), s = std::sin(Angle);
    const float hw = static_cast<float>(Text.Width) / 2, hh = static_cast<float>(Text.Height) / 2;
    // Half the mask's diagonal plus one covers the mask at any rotation.
    const int reach = static_cast<int>(std::ceil(std::hypot(hw, hh))) + 1;
    for (int y = static_cast<int>(CY) - reach; y <= static_cast<int>(CY) + reach; ++y)
        for (int x = static_cast<int>(CX) - reach; x <= static_cast<int>(CX) + reach; ++x) {
            const float dx = static_cast<float>(x) + 0.5f - CX, dy = static_cast<float>(y) + 0.5f - CY;
            // Back into the mask's frame, bilinear.
            const float u = dx * c + dy * s + hw - 0.5f, v = -dx * s + dy * c + hh - 0.5f;
            const int u0 = static_cast<int>(std::floor(u)), v0 = static_cast<int>(std::floor(v));
            // Allowing u0 and v0 of -1 keeps the bilinear fringe just outside the mask; at returns
            // 0 there.
            if (u0 < -1 || v0 < -1 || u0 >= Text.Width || v0 >= Text.Height) continue;
            auto at = [&](int i, int j) {
                return (i < 0 || j < 0 || i >= Text.Width || j >= Text.Height) ? 0.0f : Text.At(i, j);
            };
            const float tu = u - static_cast<float>(u0), tv = v - static_cast<float>(v0);
            const float a = (at(u0, v0) * (1 - tu) + at(u0 + 1, v0) * tu) * (1 - tv) +
                            (at(u0, v0 + 1) * (1 - tu) + at(u0 + 1, v0 + 1) * tu) * tv;
            Target.Blend(x, y, Ink, a);
        }
}
