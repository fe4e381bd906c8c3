// D3DXCreateTextA: the font selected into the GDI memory context, found through fontconfig and
// opened with FreeType, turned into the extruded text geometry and a mesh.
#include "d3d9/RefPtr.h"
#include "d3dx/Mesh.h"
#include "d3dx/TextMeshGeometry.h"

#include <array>
#include <cstring>
#include <map>
#include <utility>

namespace {

// Per face, the face across each edge; edges are matched by the positions of their ends, since
// caps and walls have vertices of their own where they meet.
std::vector<DWORD> Adjacency(const d3dx::TextMeshGeometry& geometry) {
    // Gives each distinct position a dense id in first-seen order; emplace leaves an existing
    // entry in place, so a cap vertex and a wall vertex at the same point share one id.
    std::map<std::array<float, 3>, std::uint32_t> ids;
    std::vector<std::uint32_t> welded;
    for (const auto& v : geometry.Vertices)
        welded.push_back(ids.emplace(std::array<float, 3>{v.Position[0], v.Position[1], v.Position[2]},
                                     static_cast<std::uint32_t>(ids.size()))
                             .first->second);
    // Keyed by directed edge from one welded id to the next. If two faces share the same directed
    // edge, the later face overwrites the earlier one.
    std::map<std::pair<std::uint32_t, std::uint32_t>, DWORD> faceOfEdge;
    const std::size_t faces = geometry.Indices.size() / 3;
    for (std::size_t f = 0; f < faces; ++f)
        for (int k = 0; k < 3; ++k)
            faceOfEdge[{welded[geometry.Indices[f * 3 + k]], welded[geometry.Indices[f * 3 + (k + 1) % 3]]}] =
                static_cast<DWORD>(f);
    // 0xFFFFFFFF marks an edge with no neighbour.
    std::vector<DWORD> adjacency(faces * 3, 0xFFFFFFFFu);
    for (std::size_t f = 0; f < faces; ++f)
        for (int k = 0; k < 3; ++k) {
            // The face across edge a→b is the one that holds b→a, since neighbours wound the same
            // way run along their shared edge in opposite directions.
            const auto across = faceOfEdge.find(
                {welded[geometry.Indices[f * 3 + (k + 1) % 3]], welded[geometry.Indices[f * 3 + k]]});
            if (across != faceOfEdge.end()) adjacency[f * 3 + k] = across->second;
        }
    return adjacency;
}

} // namespace

HRESULT D3DXCreateTextA(IDirect3DDevice9* device, HDC dc, const char* text, float deviation, float extrusion,
                        ID3DXMesh** mesh, ID3DXBuffer** adjacency, GLYPHMETRICSFLOAT* glyphMetrics) {
    // The outputs are nulled first, so every failure path leaves them null.
    if (mesh) *mesh = nullptr;
    if (adjacency) *adjacency = nullptr;
    if (!device || !text || !mesh || deviation < 0) return D3DERR_INVALIDCALL;
    LOGFONTA font;
    // The font comes from whatever is selected into the given context; a context with no
    // selectable font is an invalid call.
    if (!platform::GetSelectedFont(dc, font)) return D3DERR_INVALIDCALL;
    const auto face = d3dx::FontFace::Open({font.lfFaceName, font.lfWeight, font.lfItalic != 0});
    if (!face) return D3DXERR_INVALIDDATA;

    d3dx::TextMeshGeometry geometry;
    // Text that yields no triangles counts as bad data, just like a failed build.
    if (!d3dx::BuildTextMeshGeometry(*face, text, deviation, extrusion, geometry) || geometry.Indices.empty())
        return D3DXERR_INVALIDDATA;

    // CreateMesh takes raw bytes with an explicit stride, so the vertex structs are copied
    // bytewise.
    std::vector<std::uint8_t> vertexBytes(geometry.Vertices.size() * sizeof(d3dx::TextMeshVertex));
    std::memcpy(vertexBytes.data(), geometry.Vertices.data(), vertexBytes.size());
    RefPtr<ID3DXMesh> made;
    if (HRESULT hr = d3dx::CreateMesh(device, D3DFVF_XYZ | D3DFVF_NORMAL, sizeof(d3dx::TextMeshVertex),
                                      vertexBytes, geometry.Indices, made.ReleaseAndGetAddressOf());
        FAILED(hr))
        return hr;

    if (adjacency) {
        const std::vector<DWORD> faces = Adjacency(geometry);
        // If this fails, `made` releases the mesh on return and *mesh is still null.
        if (HRESULT hr = D3DXCreateBuffer(static_cast<DWORD>(faces.size() * sizeof(DWORD)), adjacency);
            FAILED(hr))
            return hr;
        std::memcpy((*adjacency)->GetBufferPointer(), faces.data(), faces.size() * sizeof(DWORD));
    }
    // The caller's array must have room for one entry per placed glyph.
    if (glyphMetrics)
        for (std::size_t i = 0; i < geometry.Glyphs.size(); ++i) {
            const d3dx::GlyphPlacement& g = geometry.Glyphs[i];
            glyphMetrics[i] = {g.BlackBoxX, g.BlackBoxY, {g.OriginX, g.OriginY}, g.CellIncX, g.CellIncY};
        }
    *mesh = made.Get();
    made->AddRef(); // the caller's reference; ours goes with `made`
    return D3D_OK;
}
