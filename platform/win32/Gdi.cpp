// GDI fonts and memory contexts as plain records behind opaque handles. Handles are numbers
// from a range of their own, never pointers, so an unknown or deleted handle is recognised
// rather than dereferenced.
#include "win32/Gdi.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <unordered_map>

namespace {

struct MemoryDc {
    HGDIOBJ SelectedFont = nullptr;
    LOGFONTA Font; // a copy, so the selection outlives a deleted font object
};

// The default font of a new context. GDI's is the system font; a zero height asks for the
// default size and the empty face name for the default face.
HGDIOBJ StockFont() {
    return reinterpret_cast<HGDIOBJ>(std::uintptr_t{0x6D0000});
}

struct GdiTables {
    std::unordered_map<std::uintptr_t, LOGFONTA> Fonts;
    std::unordered_map<std::uintptr_t, MemoryDc> Contexts;
    std::uintptr_t NextFont = 0x6D0001;
    std::uintptr_t NextContext = 0x6DC0001;
};

GdiTables& Tables() {
    static GdiTables tables;
    return tables;
}

MemoryDc* FindContext(HDC dc) {
    auto& contexts = Tables().Contexts;
    const auto found = contexts.find(reinterpret_cast<std::uintptr_t>(dc));
    return found == contexts.end() ? nullptr : &found->second;
}

} // namespace

HDC CreateCompatibleDC(HDC) {
    GdiTables& tables = Tables();
    const std::uintptr_t id = tables.NextContext++;
    MemoryDc context;
    context.SelectedFont = StockFont();
    tables.Contexts.emplace(id, context);
    return reinterpret_cast<HDC>(id);
}

BOOL DeleteDC(HDC dc) {
    return Tables().Contexts.erase(reinterpret_cast<std::uintptr_t>(dc)) ? TRUE : FALSE;
}

HFONT CreateFontIndirectA(const LOGFONTA* logFont) {
    if (!logFont) return nullptr;
    GdiTables& tables = Tables();
    const std::uintptr_t id = tables.NextFont++;
    LOGFONTA font = *logFont;
    font.lfFaceName[LF_FACESIZE - 1] = '\0';
    tables.Fonts.emplace(id, font);
    return reinterpret_cast<HFONT>(id);
}

HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                  DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision,
                  DWORD quality, DWORD pitchAndFamily, const char* faceName) {
    LOGFONTA font;
    font.lfHeight = height;
    font.lfWidth = width;
    font.lfEscapement = escapement;
    font.lfOrientation = orientation;
    font.lfWeight = weight;
    font.lfItalic = BYTE(italic);
    font.lfUnderline = BYTE(underline);
    font.lfStrikeOut = BYTE(strikeOut);
    font.lfCharSet = BYTE(charSet);
    font.lfOutPrecision = BYTE(outPrecision);
    font.lfClipPrecision = BYTE(clipPrecision);
    font.lfQuality = BYTE(quality);
    font.lfPitchAndFamily = BYTE(pitchAndFamily);
    // Longer names are cut to the 31 characters the record holds, as GDI does.
    if (faceName) std::strncpy(font.lfFaceName, faceName, LF_FACESIZE - 1);
    return CreateFontIndirectA(&font);
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
    MemoryDc* context = FindContext(dc);
    if (!context || !object) return nullptr;
    LOGFONTA font;
    if (object != StockFont()) {
        const auto& fonts = Tables().Fonts;
        const auto found = fonts.find(reinterpret_cast<std::uintptr_t>(object));
        if (found == fonts.end()) return nullptr;
        font = found->second;
    }
    const HGDIOBJ previous = context->SelectedFont;
    context->SelectedFont = object;
    context->Font = font;
    return previous;
}

BOOL DeleteObject(HGDIOBJ object) {
    if (object == StockFont()) return TRUE;
    return Tables().Fonts.erase(reinterpret_cast<std::uintptr_t>(object)) ? TRUE : FALSE;
}

int MulDiv(int number, int numerator, int denominator) {
    if (denominator == 0) return -1;
    const std::int64_t product = std::int64_t(number) * numerator;
    const std::int64_t magnitude =
        (std::llabs(product) + std::llabs(denominator) / 2) / std::llabs(denominator);
    const std::int64_t result = ((product < 0) != (denominator < 0)) ? -magnitude : magnitude;
    if (result > std::numeric_limits<int>::max() || result < std::numeric_limits<int>::min()) return -1;
    return static_cast<int>(result);
}

namespace platform {

bool GetSelectedFont(HDC dc, LOGFONTA& font) {
    const MemoryDc* context = FindContext(dc);
    if (!context) return false;
    font = context->Font;
    return true;
}

} // namespace platform
