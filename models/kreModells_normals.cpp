// kreModells: smoothed vertex normals of an indexed triangle list (used by the terrain).
#include "models/kreModells.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

struct TVec {
    float X = 0, Y = 0, Z = 0;
};

TVec PositionOf(const TModelVertex& Vertex) {
    return {Vertex.X, Vertex.Y, Vertex.Z};
}

TVec Subtract(const TVec& A, const TVec& B) {
    return {A.X - B.X, A.Y - B.Y, A.Z - B.Z};
}

TVec Cross(const TVec& A, const TVec& B) {
    return {A.Y * B.Z - A.Z * B.Y, A.Z * B.X - A.X * B.Z, A.X * B.Y - A.Y * B.X};
}

// A zero vector is divided by 1 and so stays zero instead of turning into NaNs.
TVec Normalised(const TVec& V) {
    float Length = std::sqrt(V.X * V.X + V.Y * V.Y + V.Z * V.Z);
    if (Length == 0) Length = 1;
    return {V.X / Length, V.Y / Length, V.Z / Length};
}

} // namespace

void ComputeSmoothedNormals(std::span<TModelVertex> Vertices, std::span<const std::int16_t> Indices,
                            std::int32_t PrimitiveCount) {
    if (PrimitiveCount <= 0) return;
    // Faces the index list cannot hold, and corners naming no vertex, are left out: the
    // caller's counts are not trusted to fit the buffers.
    const std::size_t FaceCount =
        std::min<std::size_t>(static_cast<std::size_t>(PrimitiveCount), Indices.size() / 3);
    const std::size_t CornerCount = 3 * FaceCount;
    auto Valid = [&](std::int16_t Index) {
        return Index >= 0 && static_cast<std::size_t>(Index) < Vertices.size();
    };

    std::vector<TVec> FaceNormals(FaceCount);
    for (std::size_t Face = 0; Face < FaceCount; ++Face) {
        const std::int16_t I0 = Indices[3 * Face], I1 = Indices[3 * Face + 1], I2 = Indices[3 * Face + 2];
        if (!Valid(I0) || !Valid(I1) || !Valid(I2)) continue;
        const TVec P0 = PositionOf(Vertices[I0]), P1 = PositionOf(Vertices[I1]),
                   P2 = PositionOf(Vertices[I2]);
        FaceNormals[Face] = Normalised(Cross(Subtract(P2, P1), Subtract(P0, P1)));
    }

    // For every vertex, the mean of the normals of all corners that name it, summed in
    // index-list order (a face that uses a vertex twice counts twice); one pass sums, a second
    // writes the mean to every named vertex.
    // Signed 16-bit indices reach the first 32768 vertices only.
    const std::size_t Reach = std::min<std::size_t>(Vertices.size(), 32768);
    std::vector<TVec> Sums(Reach);
    std::vector<std::int32_t> Counts(Reach, 0);
    for (std::size_t K = 0; K < CornerCount; ++K) {
        const std::int16_t V = Indices[K];
        if (!Valid(V)) continue;
        const TVec& N = FaceNormals[K / 3];
        TVec& Sum = Sums[V];
        Sum.X += N.X, Sum.Y += N.Y, Sum.Z += N.Z;
        ++Counts[V];
    }
    for (std::size_t V = 0; V < Reach; ++V) {
        if (Counts[V] == 0) continue;
        const float Divisor = static_cast<float>(Counts[V]);
        const TVec& Sum = Sums[V];
        const TVec Normal = Normalised({Sum.X / Divisor, Sum.Y / Divisor, Sum.Z / Divisor});
        TModelVertex& Vertex = Vertices[V];
        Vertex.NX = Normal.X, Vertex.NY = Normal.Y, Vertex.NZ = Normal.Z;
    }
}
