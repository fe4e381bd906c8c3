// The GDI font calls the 3D text is made with: a memory device context, a logical font selected
// into it, and MulDiv for the point-to-pixel conversion. Fonts here are descriptions only; the
// D3DX text mesh reads the selected description and finds the face through fontconfig.
#pragma once

#include "win32/win32.h"

using HFONT = HGDIOBJ;

constexpr int LOGPIXELSX = 88;
constexpr int LOGPIXELSY = 90;

constexpr int LF_FACESIZE = 32;
constexpr int FW_DONTCARE = 0;
constexpr int FW_NORMAL = 400;
constexpr int FW_BOLD = 700;
constexpr DWORD ANSI_CHARSET = 0;
constexpr DWORD DEFAULT_CHARSET = 1;
constexpr DWORD OUT_DEFAULT_PRECIS = 0;
constexpr DWORD OUT_TT_PRECIS = 4;
constexpr DWORD CLIP_DEFAULT_PRECIS = 0;
constexpr DWORD DEFAULT_QUALITY = 0;
constexpr DWORD ANTIALIASED_QUALITY = 4;
constexpr DWORD DEFAULT_PITCH = 0;
constexpr DWORD FF_DONTCARE = 0;

struct LOGFONTA {
    LONG lfHeight = 0; // > 0: cell height, < 0: character (em) height, 0: default size
    LONG lfWidth = 0;
    LONG lfEscapement = 0;
    LONG lfOrientation = 0;
    LONG lfWeight = 0;
    BYTE lfItalic = 0;
    BYTE lfUnderline = 0;
    BYTE lfStrikeOut = 0;
    BYTE lfCharSet = 0;
    BYTE lfOutPrecision = 0;
    BYTE lfClipPrecision = 0;
    BYTE lfQuality = 0;
    BYTE lfPitchAndFamily = 0;
    char lfFaceName[LF_FACESIZE] = {};
};

// A memory context; the reference context is ignored (null means the screen, like any other).
HDC CreateCompatibleDC(HDC dc);
BOOL DeleteDC(HDC dc);

HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                  DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision,
                  DWORD quality, DWORD pitchAndFamily, const char* faceName);
HFONT CreateFontIndirectA(const LOGFONTA* logFont);

// Selects a font into a memory context and returns the one selected before (the context's
// default font the first time). Null for an unknown context or object.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
// Deleting a font that is still selected leaves the context's selection usable until it is
// replaced; deleting a stock object does nothing. FALSE for an unknown handle.
BOOL DeleteObject(HGDIOBJ object);

// number × numerator / denominator with a 64-bit product, rounded half away from zero; -1 when
// the denominator is 0 or the result does not fit 32 bits.
int MulDiv(int number, int numerator, int denominator);

namespace platform {

// The description of the font selected into a memory context made by CreateCompatibleDC (its
// default font if none was selected). False for any other context.
bool GetSelectedFont(HDC dc, LOGFONTA& font);

} // namespace platform

// A palette entry, as palettized pictures carry them (D3DX's loaders take one).
struct PALETTEENTRY {
    BYTE peRed;
    BYTE peGreen;
    BYTE peBlue;
    BYTE peFlags;
};

// Glyph metrics of 3D text, in the units of the text (em units for D3DXCreateText).
struct POINTFLOAT {
    float x;
    float y;
};

struct GLYPHMETRICSFLOAT {
    float gmfBlackBoxX;
    float gmfBlackBoxY;
    POINTFLOAT gmfptGlyphOrigin; // top-left of the black box, from the glyph's origin
    float gmfCellIncX;
    float gmfCellIncY;
};
