#include "d3dx/FontFace.h"

#include FT_TRUETYPE_TABLES_H
#include <fontconfig/fontconfig.h>

#include <cstdlib>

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
    static Holder holder;
    return holder.Handle;
}

struct PatternDeleter {
    void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
using PatternPtr = std::unique_ptr<FcPattern, PatternDeleter>;

// Windows weights are the OpenType weight classes; 0 means "don't care", which GDI draws normal.
int FontconfigWeight(int windowsWeight) {
    if (windowsWeight <= 0) return FC_WEIGHT_REGULAR;
    return FcWeightFromOpenType(windowsWeight > 1000 ? 1000 : windowsWeight);
}

bool IsScalable(FcPattern* pattern) {
    FcBool scalable = FcFalse, outline = FcFalse;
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
    if (!FcInit()) return {};
    PatternPtr pattern(FcPatternCreate());
    if (family && *family)
        FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    FcPatternAddInteger(pattern.get(), FC_WEIGHT, FontconfigWeight(request.Weight));
    FcPatternAddInteger(pattern.get(), FC_SLANT, request.Italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
    FcPatternAddBool(pattern.get(), FC_OUTLINE, FcTrue);
    FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());

    FcResult result = FcResultNoMatch;
    PatternPtr best(FcFontMatch(nullptr, pattern.get(), &result));
    if (best && IsScalable(best.get())) return FileOf(best.get());

    FcFontSet* sorted = FcFontSort(nullptr, pattern.get(), FcFalse, nullptr, &result);
    FontFile file;
    for (int i = 0; sorted && i < sorted->nfont && file.Path.empty(); ++i)
        if (IsScalable(sorted->fonts[i])) file = FileOf(sorted->fonts[i]);
    if (sorted) FcFontSetDestroy(sorted);
    return file;
}

} // namespace

FontFile MatchFontFile(const FontRequest& request) {
    FontFile file = Match(request.FaceName.c_str(), request);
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
    if (!FT_IS_SCALABLE(face) || face->units_per_EM == 0) {
        FT_Done_Face(face);
        return nullptr;
    }
    FT_Select_Charmap(face, FT_ENCODING_UNICODE);
    return std::make_unique<FontFace>(face, std::move(file));
}

FontFace::~FontFace() {
    FT_Done_Face(Handle);
}

int FontFace::CellAscent() const {
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(Handle, FT_SFNT_OS2));
    if (os2 && os2->version != 0xFFFF && os2->usWinAscent > 0) return os2->usWinAscent;
    return Handle->ascender;
}

int FontFace::CellDescent() const {
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(Handle, FT_SFNT_OS2));
    if (os2 && os2->version != 0xFFFF && os2->usWinAscent > 0) return os2->usWinDescent;
    return -Handle->descender;
}

} // namespace d3dx
