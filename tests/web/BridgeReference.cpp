// The native results the web bridge is checked against: each command runs the native code path
// the web page replaces and prints (or writes) what it gives.
//
//   picture DIR IN...     decode pictures; DIR/K.rgba gets the RGBA bytes, top-down, of the
//                         K-th (from 0); prints "W H" per picture, or "refused"
//   vorbis IN OUT         decode Ogg Vorbis; OUT gets 16-bit stereo frames; prints
//                         "rate channels frames"
//   glyphs FACE TEXT      the unhinted outline of each character of TEXT in the face the font
//                         request FACE gets; prints the file, the units per em, then per glyph
//                         "glyph code advance contours" and one "x y onCurve" line per point
//   tess FILE             GLU's tessellation of each polygon in FILE: a line "polygon RULE"
//                         (odd, nonzero, positive, negative or abs_geq_two), then per contour
//                         a count and "x y" lines; prints per polygon "polygon", "points N",
//                         the points it added, and "triangles N" with their indices
#include "bass/Decoder.h"
#include "d3dx/FontFace.h"
#include "d3dx/Picture.h"

#include FT_OUTLINE_H
#include <GL/glu.h>

#include <array>
#include <cstdio>
#include <deque>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::vector<std::uint8_t> ReadFile(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool WriteFile(const char* path, const void* data, std::size_t size) {
    std::ofstream out(path, std::ios::binary);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    return bool(out);
}

int Picture(const char* in, const std::string& out) {
    const std::vector<std::uint8_t> bytes = ReadFile(in);
    d3dx::Picture picture;
    if (FAILED(d3dx::DecodePicture(bytes.data(), bytes.size(), d3dx::PictureLimits{}, picture))) {
        std::printf("refused\n");
        return 0;
    }
    std::vector<std::uint8_t> rgba;
    rgba.reserve(picture.Pixels.size() * 4);
    for (const std::uint32_t texel : picture.Pixels)
        rgba.insert(rgba.end(), {std::uint8_t(texel >> 16), std::uint8_t(texel >> 8), std::uint8_t(texel),
                                 std::uint8_t(texel >> 24)});
    if (!WriteFile(out.c_str(), rgba.data(), rgba.size())) return 1;
    std::printf("%u %u\n", picture.Header.Width, picture.Header.Height);
    return 0;
}

int Vorbis(const char* in, const char* out) {
    std::unique_ptr<bass::Decoder> decoder = bass::OpenOggVorbis(in);
    if (!decoder) {
        std::fprintf(stderr, "%s: not Ogg Vorbis\n", in);
        return 1;
    }
    std::vector<std::int16_t> samples;
    std::array<std::int16_t, 4096 * 2> block;
    while (const std::size_t frames = decoder->Read(block.data(), block.size() / 2))
        samples.insert(samples.end(), block.begin(), block.begin() + std::ptrdiff_t(frames * 2));
    if (!WriteFile(out, samples.data(), samples.size() * sizeof(std::int16_t))) return 1;
    std::printf("%u %u %zu\n", decoder->Rate(), decoder->Channels(), samples.size() / 2);
    return 0;
}

int Glyphs(const char* faceName, const char* text) {
    auto face = d3dx::FontFace::Open(d3dx::FontRequest{faceName, 0, false});
    if (!face) return 1;
    FT_Face ft = face->Face();
    std::printf("file %s\nunitsPerEm %u\n", face->File().Path.c_str(), ft->units_per_EM);
    for (const char* c = text; *c; ++c) {
        const auto code = static_cast<unsigned char>(*c);
        if (FT_Load_Char(ft, code, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) return 1;
        const FT_Outline& outline = ft->glyph->outline;
        std::printf("glyph %u %ld %d\n", code, ft->glyph->metrics.horiAdvance, outline.n_contours);
        int first = 0;
        for (int k = 0; k < outline.n_contours; ++k) {
            std::printf("contour %d\n", outline.contours[k] - first + 1);
            for (int p = first; p <= outline.contours[k]; ++p)
                std::printf("%ld %ld %d\n", outline.points[p].x, outline.points[p].y,
                            FT_CURVE_TAG(outline.tags[p]) == FT_CURVE_TAG_ON ? 1 : 0);
            first = outline.contours[k] + 1;
        }
    }
    return 0;
}

// Driven as the text mesh drives it: separate triangles only, indices into the contours' points
// with the points it adds where contours cross appended.
struct Tessellation {
    struct Vertex {
        std::array<GLdouble, 3> Coords;
        std::uint32_t Index;
    };
    std::deque<Vertex> Storage;
    std::vector<std::array<double, 2>> Added;
    std::uint32_t PointCount = 0;
    std::vector<std::uint32_t> Triangles;

    static void GLAPIENTRY OnVertex(void* vertex, void* user) {
        static_cast<Tessellation*>(user)->Triangles.push_back(static_cast<Vertex*>(vertex)->Index);
    }
    static void GLAPIENTRY OnCombine(GLdouble coords[3], void* [4], GLfloat[4], void** out, void* user) {
        auto& self = *static_cast<Tessellation*>(user);
        self.Added.push_back({coords[0], coords[1]});
        self.Storage.push_back({{coords[0], coords[1], 0}, self.PointCount++});
        *out = &self.Storage.back();
    }
    static void GLAPIENTRY OnEdgeFlag(GLboolean, void*) {}
};

GLenum WindingRule(const std::string& name) {
    if (name == "odd") return GLU_TESS_WINDING_ODD;
    if (name == "positive") return GLU_TESS_WINDING_POSITIVE;
    if (name == "negative") return GLU_TESS_WINDING_NEGATIVE;
    if (name == "abs_geq_two") return GLU_TESS_WINDING_ABS_GEQ_TWO;
    return GLU_TESS_WINDING_NONZERO;
}

// One polygon: its contours up to the next "polygon" line or the end of the file.
void TessellatePolygon(std::FILE* in, const std::string& rule) {
    Tessellation t;
    GLUtesselator* tess = gluNewTess();
    gluTessCallback(tess, GLU_TESS_VERTEX_DATA, reinterpret_cast<_GLUfuncptr>(&Tessellation::OnVertex));
    gluTessCallback(tess, GLU_TESS_COMBINE_DATA, reinterpret_cast<_GLUfuncptr>(&Tessellation::OnCombine));
    gluTessCallback(tess, GLU_TESS_EDGE_FLAG_DATA, reinterpret_cast<_GLUfuncptr>(&Tessellation::OnEdgeFlag));
    gluTessProperty(tess, GLU_TESS_WINDING_RULE, WindingRule(rule));
    gluTessNormal(tess, 0, 0, 1);
    gluTessBeginPolygon(tess, &t);
    int count = 0;
    while (std::fscanf(in, "%d", &count) == 1) {
        gluTessBeginContour(tess);
        for (int i = 0; i < count; ++i) {
            double x = 0, y = 0;
            if (std::fscanf(in, "%lf %lf", &x, &y) != 2) break;
            t.Storage.push_back({{x, y, 0}, t.PointCount++});
            gluTessVertex(tess, t.Storage.back().Coords.data(), &t.Storage.back());
        }
        gluTessEndContour(tess);
    }
    gluTessEndPolygon(tess);
    gluDeleteTess(tess);
    std::printf("polygon\npoints %u\n", t.PointCount);
    for (const auto& p : t.Added)
        std::printf("added %.17g %.17g\n", p[0], p[1]);
    std::printf("triangles %zu\n", t.Triangles.size() / 3);
    for (std::size_t i = 0; i + 2 < t.Triangles.size(); i += 3)
        std::printf("%u %u %u\n", t.Triangles[i], t.Triangles[i + 1], t.Triangles[i + 2]);
}

int Tess(const char* path) {
    std::FILE* in = std::fopen(path, "r");
    if (!in) return 1;
    char rule[32];
    while (std::fscanf(in, " polygon %31s", rule) == 1)
        TessellatePolygon(in, rule);
    std::fclose(in);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "picture" && argc >= 3) {
        for (int i = 3; i < argc; ++i)
            if (Picture(argv[i], std::string(argv[2]) + "/" + std::to_string(i - 3) + ".rgba") != 0) return 1;
        return 0;
    }
    if (command == "vorbis" && argc == 4) return Vorbis(argv[2], argv[3]);
    if (command == "glyphs" && argc == 4) return Glyphs(argv[2], argv[3]);
    if (command == "tess" && argc == 3) return Tess(argv[2]);
    std::fprintf(stderr, "usage: web_bridge_reference picture|vorbis|glyphs|tess ...\n");
    return 2;
}
