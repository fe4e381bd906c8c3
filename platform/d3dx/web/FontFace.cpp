/*
 * Turns a font file into glyph outlines and coverage bitmaps through the page's JavaScript bridge.
 * Open reads the bytes from a local file or fetches them from beside the page, then takes the
 * units per em and cell ascent and descent from the head, hhea and OS/2 tables. It registers a
 * copy of the bytes on the JavaScript side under a numeric Id, which the destructor releases.
 * LoadOutline asks the bridge for a glyph by that Id and unpacks the returned numbers. RenderGlyph
 * scales the outline to pixels, replays it as canvas path commands through CanvasPath, and fills
 * it on a canvas to get coverage.
 */
#include "d3dx/FontFace.h"

#include "d3dx/TextMeshGeometry.h"

#include <emscripten.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

// The JavaScript below is not C++.
// clang-format off
// Fetches a file from beside the page: its bytes malloc'ed, the size written; 0 when it is not there.
EM_ASYNC_JS(std::uint8_t*, quen_font_fetch, (const char* name, std::size_t* size), {
    try {
        const response = await fetch(UTF8ToString(name));
        if (!response.ok) return 0;
        const bytes = new Uint8Array(await response.arrayBuffer());
        // At least one byte is allocated, so an empty file still gets a non-null block and is not
        // mistaken for the 0 failure result.
        const at = _malloc(Math.max(bytes.length, 1));
        if (!at) return 0;
        HEAPU8.set(bytes, at);
        HEAPU32[size >> 2] = bytes.length;
        return at;
    } catch (error) {
        return 0;
    }
});

// Keeps a copy of the font's bytes on the JavaScript side (the bridge parses a font once per
// bytes object) and returns its number.
EM_JS(int, quen_font_register, (const std::uint8_t* bytes, std::size_t size), {
    const fonts = globalThis.QuenFonts || (globalThis.QuenFonts = new Map());
    const id = (globalThis.QuenFontCount = (globalThis.QuenFontCount || 0) + 1);
    fonts.set(id, HEAPU8.slice(bytes, bytes + size));
    return id;
});

EM_JS(void, quen_font_release, (int id), { globalThis.QuenFonts.delete(id); });

// The glyph's outline as 32-bit numbers, malloc'ed: advance, contour count, then per contour its
// point count and per point x, y and 1 when on the curve; 0 when the bridge fails.
EM_JS(std::int32_t*, quen_glyph_outline, (int id, unsigned character), {
    let glyph;
    try {
        glyph = globalThis.QuenBridge.glyphOutline(globalThis.QuenFonts.get(id), character);
    } catch (error) {
        return 0;
    }
    const numbers = [ Math.round(glyph.advance), glyph.contours.length ];
    for (const contour of glyph.contours) {
        numbers.push(contour.length);
        for (const point of contour)
            numbers.push(Math.round(point.x), Math.round(point.y), point.onCurve ? 1 : 0);
    }
    const at = _malloc(numbers.length * 4);
    if (!at) return 0;
    HEAP32.set(numbers, at >> 2);
    return at;
});

// Fills the path (commands: 0 move, 1 line, 2 conic, 3 cubic, each followed by its points in
// pixels, y down) on a canvas of width × height and copies its coverage out; 0 without a canvas.
EM_JS(int, quen_glyph_fill, (const double* path, int count, int width, int height, std::uint8_t* coverage), {
    let canvas;
    if (typeof OffscreenCanvas !== 'undefined')
        canvas = new OffscreenCanvas(width, height);
    else if (typeof document !== 'undefined') {
        // Without OffscreenCanvas, a document canvas is used; with neither, the function returns
        // 0.
        canvas = document.createElement('canvas');
        canvas.width = width;
        canvas.height = height;
    } else
        return 0;
    const context = canvas.getContext('2d');
    if (!context) return 0;
    context.fillStyle = '#fff';
    context.beginPath();
    const at = path >> 3;
    for (let i = 0; i < count;) {
        // Each record is its kind followed by two numbers per point: 3 numbers for move or line, 5
        // for conic, 7 for cubic. Any kind other than 0, 1 or 2 is read as cubic.
        const kind = HEAPF64[at + i];
        const p = (k) => HEAPF64[at + i + 1 + k];
        if (kind === 0) {
            // Closing before each move ends the previous contour; on the first move the path is
            // still empty. The closePath after the loop closes the last contour.
            context.closePath();
            context.moveTo(p(0), p(1));
            i += 3;
        } else if (kind === 1) {
            context.lineTo(p(0), p(1));
            i += 3;
        } else if (kind === 2) {
            context.quadraticCurveTo(p(0), p(1), p(2), p(3));
            i += 5;
        } else {
            context.bezierCurveTo(p(0), p(1), p(2), p(3), p(4), p(5));
            i += 7;
        }
    }
    context.closePath();
    context.fill('nonzero');
    const pixels = context.getImageData(0, 0, width, height).data;
    for (let i = 0; i < width * height; ++i)
        HEAPU8[coverage + i] = pixels[i * 4 + 3];
    return 1;
});
// clang-format on

std::uint16_t ReadU16(const std::uint8_t* p) {
    // Font tables store numbers big-endian.
    return std::uint16_t((p[0] << 8) | p[1]);
}
std::uint32_t ReadU32(const std::uint8_t* p) {
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

// A table of the font file: null when it is missing or runs past the end.
const std::uint8_t* FindTable(const std::vector<std::uint8_t>& font, const char* tag, std::size_t least) {
    // The 12-byte offset table holds the table count at byte 4; 16-byte records follow, with the
    // tag at +0, the offset at +8 and the length at +12.
    if (font.size() < 12) return nullptr;
    const std::size_t tables = ReadU16(font.data() + 4);
    for (std::size_t i = 0; i < tables; ++i) {
        const std::size_t entry = 12 + i * 16;
        if (entry + 16 > font.size()) return nullptr;
        if (std::memcmp(font.data() + entry, tag, 4) != 0) continue;
        const std::uint32_t offset = ReadU32(font.data() + entry + 8),
                            length = ReadU32(font.data() + entry + 12);
        // least is the number of bytes the caller will read. The sum is taken in 64 bits so that
        // offset 0xFFFFFFF0 with length 0x20 cannot wrap to 0x10 and pass.
        if (length < least || std::uint64_t(offset) + length > font.size()) return nullptr;
        return font.data() + offset;
    }
    return nullptr;
}

// The file's size in font units and GDI's cell: the OS/2 Windows ascent and descent where the
// table has them, else the horizontal header's ascender and descender.
struct FaceMetrics {
    int UnitsPerEm = 0;
    int Ascent = 0;
    int Descent = 0;
};

bool ReadMetrics(const std::vector<std::uint8_t>& font, FaceMetrics& metrics) {
    // The minimum lengths cover the fields read: unitsPerEm at 18 in head, ascender and descender
    // at 4 and 6 in hhea, Windows ascent and descent at 74 and 76 in a 78-byte OS/2.
    const std::uint8_t* head = FindTable(font, "head", 54);
    const std::uint8_t* hhea = FindTable(font, "hhea", 36);
    if (!head || !hhea) return false;
    metrics.UnitsPerEm = ReadU16(head + 18);
    if (metrics.UnitsPerEm == 0) return false;
    const std::uint8_t* os2 = FindTable(font, "OS/2", 78);
    if (os2 && ReadU16(os2) != 0xFFFF && ReadU16(os2 + 74) > 0) {
        metrics.Ascent = ReadU16(os2 + 74);
        metrics.Descent = ReadU16(os2 + 76);
    } else {
        // hhea's descender is signed and normally negative, so negating it gives a positive
        // descent like OS/2's: -483 becomes 483.
        metrics.Ascent = std::int16_t(ReadU16(hhea + 4));
        metrics.Descent = -std::int16_t(ReadU16(hhea + 6));
    }
    return true;
}

std::vector<std::uint8_t> ReadFontBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    // A local file is tried first. Otherwise the call suspends while the page fetches the file,
    // since quen_font_fetch is an async EM_ASYNC_JS function.
    if (file) return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    std::size_t size = 0;
    const std::unique_ptr<std::uint8_t, decltype(&std::free)> fetched(quen_font_fetch(path.c_str(), &size),
                                                                      &std::free);
    // A failed fetch gives an empty vector, which Open treats like an empty file.
    if (!fetched) return {};
    return {fetched.get(), fetched.get() + size};
}

// Flattens nothing: hands the outline's segments to the canvas in pixels, y down.
struct CanvasPath final : d3dx::OutlineWalker {
    // A point maps to (x × Scale − Left, Top − y × Scale), flipping y from up to down. With Scale
    // 0.01, Left 2 and Top 14, the point (500, 700) lands at (3, 7).
    double Scale = 1, Left = 0, Top = 0;
    std::vector<double> Numbers;

    void Point(d3dx::OutlineVector v) {
        Numbers.push_back(v.X * Scale - Left);
        Numbers.push_back(Top - v.Y * Scale);
    }
    void MoveTo(d3dx::OutlineVector to) override {
        Numbers.push_back(0);
        Point(to);
    }
    void LineTo(d3dx::OutlineVector to) override {
        Numbers.push_back(1);
        Point(to);
    }
    void ConicTo(d3dx::OutlineVector control, d3dx::OutlineVector to) override {
        Numbers.push_back(2);
        Point(control);
        Point(to);
    }
    void CubicTo(d3dx::OutlineVector control1, d3dx::OutlineVector control2,
                 d3dx::OutlineVector to) override {
        Numbers.push_back(3);
        Point(control1);
        Point(control2);
        Point(to);
    }
};

constexpr const char* ShippedFont = "DejaVuSans.ttf";

} // namespace

namespace d3dx {

// The request is ignored; every face comes from the shipped font, face index 0.
FontFile MatchFontFile(const FontRequest& /*request*/) {
    return {ShippedFont, 0};
}

std::unique_ptr<FontFace> FontFace::Open(const FontRequest& request) {
    FontFile file = MatchFontFile(request);
    const std::vector<std::uint8_t> bytes = ReadFontBytes(file.Path);
    FaceMetrics metrics;
    // The bytes are registered only after the metrics have been read, so a failed open leaves
    // nothing on the JavaScript side.
    if (bytes.empty() || !ReadMetrics(bytes, metrics)) return nullptr;
    const int id = quen_font_register(bytes.data(), bytes.size());
    return std::make_unique<FontFace>(id, std::move(file), metrics.UnitsPerEm, metrics.Ascent,
                                      metrics.Descent);
}

FontFace::FontFace(int id, FontFile file, int unitsPerEm, int cellAscent, int cellDescent)
    : Id(id), Source(std::move(file)), Units(unitsPerEm), Ascent(cellAscent), Descent(cellDescent) {}

FontFace::~FontFace() {
    quen_font_release(Id);
}

bool FontFace::LoadOutline(unsigned character, GlyphOutline& outline) const {
    // The outline is reset first, so a failed load leaves it empty.
    outline = GlyphOutline{};
    const std::unique_ptr<std::int32_t, decltype(&std::free)> numbers(quen_glyph_outline(Id, character),
                                                                      &std::free);
    if (!numbers) return false;
    const std::int32_t* at = numbers.get();
    outline.Advance = *at++;
    const std::int32_t contours = *at++;
    for (std::int32_t c = 0; c < contours; ++c) {
        const std::int32_t points = *at++;
        // Each point takes three numbers. Off-curve points become Conic control points.
        for (std::int32_t p = 0; p < points; ++p, at += 3)
            outline.Points.push_back({at[0], at[1], at[2] ? OutlinePointKind::On : OutlinePointKind::Conic});
        // A contour without points adds no end. Contours of 4 and 3 points give ends 3 and 6.
        if (points > 0) outline.ContourEnds.push_back(static_cast<int>(outline.Points.size()) - 1);
    }
    // The outline is measured before returning; RenderGlyph reads its bearing, width and height
    // afterwards.
    MeasureOutline(outline);
    return true;
}

bool FontFace::RenderGlyph(unsigned character, GlyphBitmap& bitmap) {
    bitmap = GlyphBitmap{};
    GlyphOutline outline;
    if (!LoadOutline(character, outline)) return false;
    const double scale = EmPixels / Units;
    bitmap.Advance = static_cast<int>(std::lround(outline.Advance * scale));
    // A glyph with no contours or an empty extent, such as a space, succeeds with only its advance
    // and no bitmap.
    if (outline.ContourEnds.empty() || outline.Width == 0 || outline.Height == 0) return true;
    // The box is rounded outward so it encloses the outline: BearingX 100 and Width 1000 at scale
    // 0.01 give left 1 and right 11.
    const int left = static_cast<int>(std::floor(outline.BearingX * scale));
    const int right = static_cast<int>(std::ceil((outline.BearingX + outline.Width) * scale));
    const int top = static_cast<int>(std::ceil(outline.BearingY * scale));
    // top and bottom are y-up pixel rows, so the bitmap has top − bottom rows with Top as its
    // upper edge.
    const int bottom = static_cast<int>(std::floor((outline.BearingY - outline.Height) * scale));
    CanvasPath path;
    path.Scale = scale;
    path.Left = left;
    path.Top = top;
    // If the walk fails or the box is empty, the call still succeeds, with the advance only.
    if (!WalkOutline(outline, path) || right <= left || top <= bottom) return true;
    std::vector<std::uint8_t> coverage(std::size_t(right - left) * std::size_t(top - bottom));
    // Without a canvas, too, only the advance is returned.
    if (!quen_glyph_fill(path.Numbers.data(), static_cast<int>(path.Numbers.size()), right - left,
                         top - bottom, coverage.data()))
        return true;
    bitmap.Width = right - left;
    bitmap.Rows = top - bottom;
    bitmap.Left = left;
    bitmap.Top = top;
    bitmap.Coverage = std::move(coverage);
    return true;
}

} // namespace d3dx
