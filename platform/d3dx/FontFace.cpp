/*
 * Finds a font file through fontconfig by family, weight and slant, requiring a scalable outline
 * font and falling back to "sans-serif". It opens the file with FreeType through one library
 * handle for the whole process. A FontFace then serves unscaled glyph outlines in font units
 * through LoadOutline and, after SetPixelSize, anti-aliased gray bitmaps through RenderGlyph. Both
 * calls load into the face's single glyph slot, so each call replaces the glyph the previous one
 * loaded. Cell ascent and descent prefer the OS/2 Windows metrics when the font has them.
 */
#include "d3dx/FontFace.h"

#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H
#include <fontconfig/fontconfig.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace d3dx {

namespace {

// One FreeType library for the process; faces are always closed before it (they belong to D3DX
// objects that the shutdown sequence releases).
FT_Library Library() {
    struct Holder {
        FT_Library Handle = nullptr;
        Holder() {
            if (FT_Init_FreeType(&Handle) != 0) Handle = nullptr;
        }
        ~Holder() {
            if (Handle) FT_Done_FreeType(Handle);
        }
    };
    // The holder is a function-local static, so it is built on the first call and destroyed at
    // exit. A failed initialisation leaves the handle null, which Open reports as failure.
    static Holder holder;
    return holder.Handle;
}

struct PatternDeleter {
    void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
using PatternPtr = std::unique_ptr<FcPattern, PatternDeleter>;

// Windows weights are the OpenType weight classes; 0 means "don't care", which GDI draws normal.
int FontconfigWeight(int windowsWeight) {
    // Weights above 1000 are clamped to 1000 before conversion; for example, 700 maps to
    // fontconfig's bold.
    if (windowsWeight <= 0) return FC_WEIGHT_REGULAR;
    return FcWeightFromOpenType(windowsWeight > 1000 ? 1000 : windowsWeight);
}

bool IsScalable(FcPattern* pattern) {
    FcBool scalable = FcFalse, outline = FcFalse;
    // A property that is missing leaves FcFalse in place, so a font lacking either flag is treated
    // as not scalable.
    FcPatternGetBool(pattern, FC_SCALABLE, 0, &scalable);
    FcPatternGetBool(pattern, FC_OUTLINE, 0, &outline);
    return scalable && outline;
}

FontFile FileOf(FcPattern* pattern) {
    FontFile file;
    FcChar8* path = nullptr;
    if (FcPatternGetString(pattern, FC_FILE, 0, &path) == FcResultMatch && path)
        file.Path = reinterpret_cast<const char*>(path);
    FcPatternGetInteger(pattern, FC_INDEX, 0, &file.Index);
    return file;
}

// The best match for the family, or the first scalable font of fontconfig's sorted list when
// the best match is a bitmap font.
FontFile Match(const char* family, const FontRequest& request) {
    // If fontconfig cannot initialise, the result is an empty file, so MatchFontFile goes on to
    // try the fallback family.
    if (!FcInit()) return {};
    PatternPtr pattern(FcPatternCreate());
    // An empty family adds no family at all, which leaves the choice to fontconfig's defaults.
    if (family && *family)
        FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    FcPatternAddInteger(pattern.get(), FC_WEIGHT, FontconfigWeight(request.Weight));
    FcPatternAddInteger(pattern.get(), FC_SLANT, request.Italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
    FcPatternAddBool(pattern.get(), FC_OUTLINE, FcTrue);
    // The substitutions fill in configured aliases and default values; they have to run before
    // FcFontMatch or FcFontSort.
    FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());

    FcResult result = FcResultNoMatch;
    PatternPtr best(FcFontMatch(nullptr, pattern.get(), &result));
    // Matching only scores candidates, so the best match can still be a bitmap font even though
    // scalable was requested.
    if (best && IsScalable(best.get())) return FileOf(best.get());

    FcFontSet* sorted = FcFontSort(nullptr, pattern.get(), FcFalse, nullptr, &result);
    FontFile file;
    // The loop stops at the first scalable entry in sort order.
    for (int i = 0; sorted && i < sorted->nfont && file.Path.empty(); ++i)
        if (IsScalable(sorted->fonts[i])) file = FileOf(sorted->fonts[i]);
    if (sorted) FcFontSetDestroy(sorted);
    return file;
}

} // namespace

FontFile MatchFontFile(const FontRequest& request) {
    FontFile file = Match(request.FaceName.c_str(), request);
    // The generic family is the second and last try.
    if (file.Path.empty()) file = Match("sans-serif", request);
    return file;
}

std::unique_ptr<FontFace> FontFace::Open(const FontRequest& request) {
    FT_Library library = Library();
    if (!library) return nullptr;
    FontFile file = MatchFontFile(request);
    if (file.Path.empty()) return nullptr;
    FT_Face face = nullptr;
    if (FT_New_Face(library, file.Path.c_str(), file.Index, &face) != 0) return nullptr;
    // A face that is not scalable or has zero units per em is closed here, since nothing owns it
    // yet.
    if (!FT_IS_SCALABLE(face) || face->units_per_EM == 0) {
        FT_Done_Face(face);
        return nullptr;
    }
    // Character codes are then looked up in the Unicode charmap when the face has one; the result
    // of this call is not checked.
    FT_Select_Charmap(face, FT_ENCODING_UNICODE);
    return std::make_unique<FontFace>(face, std::move(file));
}

FontFace::~FontFace() {
    FT_Done_Face(Handle);
}

int FontFace::CellAscent() const {
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(Handle, FT_SFNT_OS2));
    // The Windows ascent is used only when the OS/2 table is present and its usWinAscent is
    // nonzero; otherwise FreeType's ascender is used.
    if (os2 && os2->version != 0xFFFF && os2->usWinAscent > 0) return os2->usWinAscent;
    return Handle->ascender;
}

int FontFace::CellDescent() const {
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(Handle, FT_SFNT_OS2));
    // The condition tests usWinAscent as well, so ascent and descent always come from the same
    // source.
    if (os2 && os2->version != 0xFFFF && os2->usWinAscent > 0) return os2->usWinDescent;
    // FreeType's descender is negative below the baseline, so it is negated into a positive
    // distance.
    return -Handle->descender;
}

bool FontFace::LoadOutline(unsigned character, GlyphOutline& outline) const {
    outline = GlyphOutline{};
    // Loading with no scale, no hinting and no bitmaps gives raw outline coordinates and metrics
    // in font units.
    if (FT_Load_Char(Handle, character, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0)
        return false;
    const FT_GlyphSlot slot = Handle->glyph;
    outline.Advance = slot->metrics.horiAdvance;
    outline.Width = slot->metrics.width;
    outline.Height = slot->metrics.height;
    outline.BearingX = slot->metrics.horiBearingX;
    outline.BearingY = slot->metrics.horiBearingY;
    // A glyph that is not an outline returns its metrics with no points.
    if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return true;
    const FT_Outline& source = slot->outline;
    for (int i = 0; i < source.n_points; ++i) {
        const char tag = FT_CURVE_TAG(source.tags[i]);
        // Any tag that is neither on-curve nor conic is taken as cubic.
        const OutlinePointKind kind = tag == FT_CURVE_TAG_ON      ? OutlinePointKind::On
                                      : tag == FT_CURVE_TAG_CONIC ? OutlinePointKind::Conic
                                                                  : OutlinePointKind::Cubic;
        outline.Points.push_back({source.points[i].x, source.points[i].y, kind});
    }
    // Each entry is the index of the last point of a contour.
    outline.ContourEnds.assign(source.contours, source.contours + source.n_contours);
    // FillOnRight is true when FreeType reports TrueType orientation for the outline.
    outline.FillOnRight = FT_Outline_Get_Orientation(&slot->outline) == FT_ORIENTATION_TRUETYPE;
    return true;
}

void FontFace::SetPixelSize(double emPixels) {
    // The size is in 26.6 fixed point at 72 dpi, where one point is one pixel; for example, 16
    // pixels becomes 1024.
    FT_Set_Char_Size(Handle, 0, static_cast<FT_F26Dot6>(std::lround(emPixels * 64)), 72, 72);
}

bool FontFace::RenderGlyph(unsigned character, GlyphBitmap& bitmap) {
    bitmap = GlyphBitmap{};
    if (FT_Load_Char(Handle, character, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL) != 0) return false;
    const FT_GlyphSlot g = Handle->glyph;
    // The 26.6 advance is rounded to the nearest pixel: 1000 + 32 shifted right by 6 gives 16.
    bitmap.Advance = static_cast<int>((g->advance.x + 32) >> 6);
    const FT_Bitmap& rendered = g->bitmap;
    // Empty glyphs, and bitmaps that are not 8-bit gray, keep their advance but get no coverage.
    if (rendered.width == 0 || rendered.rows == 0 || rendered.pixel_mode != FT_PIXEL_MODE_GRAY) return true;
    bitmap.Width = static_cast<int>(rendered.width);
    bitmap.Rows = static_cast<int>(rendered.rows);
    bitmap.Left = g->bitmap_left;
    bitmap.Top = g->bitmap_top;
    bitmap.Coverage.resize(std::size_t(bitmap.Width) * bitmap.Rows);
    // Copying row by row lets the source pitch differ from the width.
    for (int row = 0; row < bitmap.Rows; ++row)
        std::memcpy(&bitmap.Coverage[std::size_t(row) * bitmap.Width],
                    rendered.buffer + std::ptrdiff_t(row) * rendered.pitch, std::size_t(bitmap.Width));
    return true;
}

} // namespace d3dx
