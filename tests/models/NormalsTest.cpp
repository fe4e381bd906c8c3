// Smoothed normals of indexed triangle lists.
#include "models/kreModells.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

TModelVertex At(float X, float Y, float Z) {
    return TModelVertex{X, Y, Z, 7, 7, 7, 0, 0};
}

void ExpectNormal(const TModelVertex& V, float NX, float NY, float NZ) {
    EXPECT_NEAR(V.NX, NX, 1e-6f);
    EXPECT_NEAR(V.NY, NY, 1e-6f);
    EXPECT_NEAR(V.NZ, NZ, 1e-6f);
}

} // namespace

TEST(ComputeNormals, FlatTerrainFacesUp) {
    TcvnObject Terrain(nullptr);
    Terrain.Param1 = Terrain.Param2 = 1;
    Terrain.Param3 = 3, Terrain.Param4 = 2;
    std::vector<TModelVertex> Vertices(12);
    Terrain.WriteTerrainVertices(Vertices);
    std::vector<std::uint16_t> Indices(36);
    Terrain.WriteTerrainIndices(Indices);
    const std::vector<std::int16_t> Signed(Indices.begin(), Indices.end());
    ComputeSmoothedNormals(Vertices, Signed, 12);
    for (const TModelVertex& V : Vertices)
        ExpectNormal(V, 0, 1, 0);
}

TEST(ComputeNormals, MeansOfFaceNormalsPerVertex) {
    // Two faces folded along the edge 1–2, with normals +Z and +X.
    std::vector<TModelVertex> Vertices{At(0, 1, 0), At(1, 1, 0), At(1, 0, 0),
                                       At(1, 1, 1), At(5, 5, 5), At(0, 0, 0)};
    // Face 0: (2, 1, 0); face 1: (1, 3, 2); face 2 is degenerate and uses vertex 5 only.
    const std::vector<std::int16_t> Indices{2, 1, 0, 1, 3, 2, 5, 5, 5};
    ComputeSmoothedNormals(Vertices, Indices, 3);
    // n = (P2 − P1) × (P0 − P1), normalised.
    ExpectNormal(Vertices[0], 0, 0, 1);
    ExpectNormal(Vertices[3], 1, 0, 0);
    const float Half = 1 / std::sqrt(2.0f);
    ExpectNormal(Vertices[1], Half, 0, Half);
    ExpectNormal(Vertices[2], Half, 0, Half);
    // Not referenced: untouched. Only degenerate faces: zero.
    ExpectNormal(Vertices[4], 7, 7, 7);
    ExpectNormal(Vertices[5], 0, 0, 0);
}

TEST(ComputeNormals, AFaceUsingAVertexTwiceCountsTwice) {
    std::vector<TModelVertex> Vertices{At(0, 1, 0), At(1, 1, 0), At(1, 0, 0), At(1, 1, 1)};
    // Face 1 is degenerate (zero normal) and names vertex 1 twice: 1 face normal + 2 zeros.
    const std::vector<std::int16_t> Indices{2, 1, 0, 1, 1, 3};
    ComputeSmoothedNormals(Vertices, Indices, 2);
    ExpectNormal(Vertices[1], 0, 0, 1); // (n + 0 + 0) / 3, normalised again
    ExpectNormal(Vertices[3], 0, 0, 0);
}

TEST(ComputeNormals, CornersOutsideTheBuffersAreLeftOut) {
    std::vector<TModelVertex> Vertices{At(0, 1, 0), At(1, 1, 0), At(1, 0, 0)};
    // The second face names vertices that do not exist; a third face is claimed but absent.
    const std::vector<std::int16_t> Indices{2, 1, 0, 9, -1, 0};
    ComputeSmoothedNormals(Vertices, Indices, 3);
    ExpectNormal(Vertices[1], 0, 0, 1);
    ExpectNormal(Vertices[2], 0, 0, 1);
    // Vertex 0 also belongs to the broken face, whose normal counts as zero.
    ExpectNormal(Vertices[0], 0, 0, 1);
}
