// What the text mesh and the picture readers give, printed so that the native build and the web
// build (whose faces, tessellator and picture decoders are the page's bridge) can be compared:
//
//   text TEXT...      per text "mesh TEXT vertices indices hash", the mesh of D3DXCreateText's
//                     parameters in the show (the show's face request, deviation 0.001, extrusion
//                     0.5), then "metrics hash" of its glyph placements
//   picture FILE...   per file "picture NAME result width height alpha hash": the header read,
//                     then the texels decoded as the texture loaders decode them
//
// The hash is FNV-1a over the bytes (floats as stored, texels as D3DCOLORs).
#include "d3dx/Picture.h"
#include "d3dx/TextMeshGeometry.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

struct Hash {
    unsigned long long Value = 1469598103934665603ull;
    void Add(const void* data, std::size_t size) {
        const auto* bytes = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < size; ++i) {
            Value ^= bytes[i];
            Value *= 1099511628211ull;
        }
    }
};

int Text(int count, char** texts) {
    auto face = d3dx::FontFace::Open({"Currier New", 0, false});
    if (!face) {
        std::puts("no face");
        return 1;
    }
    for (int i = 0; i < count; ++i) {
        d3dx::TextMeshGeometry geometry;
        if (!d3dx::BuildTextMeshGeometry(*face, texts[i], 0.001f, 0.5f, geometry)) {
            std::printf("mesh %s failed\n", texts[i]);
            continue;
        }
        Hash mesh, metrics;
        mesh.Add(geometry.Vertices.data(), geometry.Vertices.size() * sizeof(d3dx::TextMeshVertex));
        mesh.Add(geometry.Indices.data(), geometry.Indices.size() * sizeof(std::uint32_t));
        metrics.Add(geometry.Glyphs.data(), geometry.Glyphs.size() * sizeof(d3dx::GlyphPlacement));
        std::printf("mesh %s %zu %zu %016llx\nmetrics %016llx\n", texts[i], geometry.Vertices.size(),
                    geometry.Indices.size(), mesh.Value, metrics.Value);
    }
    return 0;
}

int Pictures(int count, char** files) {
    for (int i = 0; i < count; ++i) {
        std::ifstream file(files[i], std::ios::binary);
        const std::vector<char> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        std::string name = files[i];
        name = name.substr(name.find_last_of('/') + 1);
        d3dx::PictureHeader header;
        HRESULT result =
            d3dx::ReadPictureHeader(bytes.data(), bytes.size(), d3dx::TextureDecodeLimits, header);
        d3dx::Picture picture;
        if (SUCCEEDED(result))
            result = d3dx::DecodePicture(bytes.data(), bytes.size(), d3dx::TextureDecodeLimits, picture);
        Hash texels;
        texels.Add(picture.Pixels.data(), picture.Pixels.size() * sizeof(std::uint32_t));
        std::printf("picture %s %08x %u %u %d %016llx\n", name.c_str(), static_cast<unsigned>(result),
                    picture.Header.Width, picture.Header.Height, picture.Header.HasAlpha ? 1 : 0,
                    texels.Value);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "text") == 0) return Text(argc - 2, argv + 2);
    if (argc >= 2 && std::strcmp(argv[1], "picture") == 0) return Pictures(argc - 2, argv + 2);
    std::fputs("usage: d3dx_probe text TEXT... | picture FILE...\n", stderr);
    return 2;
}
