// Smoothed normals of indexed triangle lists.
#include "engine/kreGlobals.h"
#include "models/kreModells.h"

#include <gtest/gtest.h>

#include <array>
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

namespace {

// The definition, corner by corner: the mean over every corner naming the same vertex, summed
// in index-list order. Quadratic; the production's code must give exactly the same bits.
void PlainSmoothedNormals(std::vector<TModelVertex>& Vertices, const std::vector<std::int16_t>& Indices,
                          std::size_t FaceCount) {
    auto Valid = [&](std::int16_t I) { return I >= 0 && static_cast<std::size_t>(I) < Vertices.size(); };
    auto Normalised = [](float X, float Y, float Z, float Out[3]) {
        float Length = std::sqrt(X * X + Y * Y + Z * Z);
        if (Length == 0) Length = 1;
        Out[0] = X / Length, Out[1] = Y / Length, Out[2] = Z / Length;
    };
    std::vector<std::array<float, 3>> FaceNormals(FaceCount, {0, 0, 0});
    for (std::size_t F = 0; F < FaceCount; ++F) {
        const std::int16_t I0 = Indices[3 * F], I1 = Indices[3 * F + 1], I2 = Indices[3 * F + 2];
        if (!Valid(I0) || !Valid(I1) || !Valid(I2)) continue;
        const TModelVertex &P0 = Vertices[I0], &P1 = Vertices[I1], &P2 = Vertices[I2];
        const float AX = P2.X - P1.X, AY = P2.Y - P1.Y, AZ = P2.Z - P1.Z;
        const float BX = P0.X - P1.X, BY = P0.Y - P1.Y, BZ = P0.Z - P1.Z;
        Normalised(AY * BZ - AZ * BY, AZ * BX - AX * BZ, AX * BY - AY * BX, FaceNormals[F].data());
    }
    for (std::size_t K = 0; K < 3 * FaceCount; ++K) {
        const std::int16_t V = Indices[K];
        if (!Valid(V)) continue;
        float Sum[3] = {0, 0, 0};
        int Count = 0;
        for (std::size_t Other = 0; Other < 3 * FaceCount; ++Other) {
            if (Indices[Other] != V) continue;
            for (int C = 0; C < 3; ++C)
                Sum[C] += FaceNormals[Other / 3][C];
            ++Count;
        }
        const float D = static_cast<float>(Count);
        float N[3];
        Normalised(Sum[0] / D, Sum[1] / D, Sum[2] / D, N);
        Vertices[V].NX = N[0], Vertices[V].NY = N[1], Vertices[V].NZ = N[2];
    }
}

} // namespace

TEST(ComputeNormals, SameBitsAsThePlainDefinition) {
    struct Case {
        const char* Name;
        float SizeX, SizeZ, Columns, Rows, Height;
        std::uint32_t Seed;
    };
    const Case Cases[] = {
        {"30x30 hills, as the wide ground", 1, 1, 30, 30, 0.5f, 7},
        {"12x5 steep", 0.3f, 2, 12, 5, 3, 12345},
        {"1x1", 1, 1, 1, 1, 1, 1},
    };
    for (const Case& C : Cases) {
        TcvnObject Terrain(nullptr);
        Terrain.Param1 = C.SizeX, Terrain.Param2 = C.SizeZ;
        Terrain.Param3 = C.Columns, Terrain.Param4 = C.Rows, Terrain.Param5 = C.Height;
        RandomSeed = C.Seed;
        const TShapeLayout Layout = Terrain.TerrainLayout();
        std::vector<TModelVertex> Vertices(static_cast<std::size_t>(Layout.VertexCount), At(0, 0, 0));
        Terrain.WriteTerrainVertices(Vertices);
        std::vector<std::uint16_t> Unsigned(3 * static_cast<std::size_t>(Layout.PrimitiveCount));
        Terrain.WriteTerrainIndices(Unsigned);
        std::vector<std::int16_t> Indices(Unsigned.begin(), Unsigned.end());
        // A corner past the vertices and a face naming one vertex twice, which both count.
        Indices.insert(Indices.end(), {0, 1, 1, 2, 500, 0});
        const std::size_t Faces = Indices.size() / 3;

        std::vector<TModelVertex> Expected = Vertices;
        PlainSmoothedNormals(Expected, Indices, Faces);
        ComputeSmoothedNormals(Vertices, Indices, static_cast<std::int32_t>(Faces));
        for (std::size_t I = 0; I < Vertices.size(); ++I) {
            EXPECT_EQ(Vertices[I].NX, Expected[I].NX) << C.Name << " vertex " << I;
            EXPECT_EQ(Vertices[I].NY, Expected[I].NY) << C.Name << " vertex " << I;
            EXPECT_EQ(Vertices[I].NZ, Expected[I].NZ) << C.Name << " vertex " << I;
        }
    }
}
