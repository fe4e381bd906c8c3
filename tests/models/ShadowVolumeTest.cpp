// The shadow volume's silhouette edges and extrusion, computed without a device.
#include "models/kreModells.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

TModelVertex At(float X, float Y, float Z) {
    return TModelVertex{X, Y, Z, 0, 0, 0, 0, 0};
}

// Two triangles of a quad in the XZ plane whose inward normals point down (−Y).
const std::vector<TModelVertex> QuadStrip{At(0, 0, 0), At(0, 0, 1), At(1, 0, 0), At(1, 0, 1)};

std::vector<std::pair<int, int>> EdgesOf(const TShadowVolume& Volume) {
    std::vector<std::pair<int, int>> Edges;
    for (int I = 0; I < Volume.EdgeCount; ++I)
        Edges.emplace_back(Volume.Edges[2 * I], Volume.Edges[2 * I + 1]);
    return Edges;
}

void ExpectAt(const D3DVECTOR& V, float X, float Y, float Z) {
    EXPECT_FLOAT_EQ(V.x, X);
    EXPECT_FLOAT_EQ(V.y, Y);
    EXPECT_FLOAT_EQ(V.z, Z);
}

} // namespace

TEST(ShadowVolume, OneTriangleByLightDirection) {
    const std::vector<TModelVertex> Triangle{At(0, 0, 0), At(0, 0, 1), At(1, 0, 0)};
    const struct {
        const char* Name;
        D3DVECTOR Light;
        int Edges;
    } Cases[] = {
        {"facing the light", {0, -1, 0}, 3},
        {"facing away", {0, 1, 0}, 0},
        {"edge-on counts as lit", {1, 0, 0}, 3},
    };
    for (const auto& Case : Cases) {
        TShadowVolume Volume(nullptr);
        Volume.BuildVolumeFrom(Triangle, D3DPT_TRIANGLELIST, 1, Case.Light);
        EXPECT_EQ(Volume.EdgeCount, Case.Edges) << Case.Name;
        EXPECT_EQ(Volume.VertexCount, 6 * Case.Edges) << Case.Name;
    }
}

TEST(ShadowVolume, EdgesExtrudeTenLightLengthsAlongTheLight) {
    const std::vector<TModelVertex> Triangle{At(0, 0, 0), At(0, 0, 1), At(1, 0, 0)};
    TShadowVolume Volume(nullptr);
    Volume.BuildVolumeFrom(Triangle, D3DPT_TRIANGLELIST, 1, D3DVECTOR{0, -2, 0});
    ASSERT_EQ(Volume.VertexCount, 18);
    EXPECT_EQ(EdgesOf(Volume), (std::vector<std::pair<int, int>>{{0, 1}, {1, 2}, {2, 0}}));
    // Edge (0, 1): A, B, A', B, B', A' with the far points 20 units down.
    ExpectAt(Volume.Vertices[0], 0, 0, 0);
    ExpectAt(Volume.Vertices[1], 0, 0, 1);
    ExpectAt(Volume.Vertices[2], 0, -20, 0);
    ExpectAt(Volume.Vertices[3], 0, 0, 1);
    ExpectAt(Volume.Vertices[4], 0, -20, 1);
    ExpectAt(Volume.Vertices[5], 0, -20, 0);
    ExpectAt(Volume.Vertices[17], 1, -20, 0);
}

TEST(ShadowVolume, TwoLitTrianglesSharingAnEdgeGiveFourEdges) {
    TShadowVolume Volume(nullptr);
    Volume.BuildVolumeFrom(QuadStrip, D3DPT_TRIANGLESTRIP, 2, D3DVECTOR{0, -1, 0});
    // The shared edge {1, 2} is added twice and removed; the last pair takes its place.
    EXPECT_EQ(EdgesOf(Volume), (std::vector<std::pair<int, int>>{{0, 1}, {3, 2}, {2, 0}, {1, 3}}));
    EXPECT_EQ(Volume.VertexCount, 24);
}

TEST(ShadowVolume, OnlyListsAndStripsCastShadows) {
    for (D3DPRIMITIVETYPE Type : {D3DPT_TRIANGLEFAN, D3DPT_POINTLIST, D3DPT_LINELIST, D3DPT_LINESTRIP}) {
        TShadowVolume Volume(nullptr);
        Volume.BuildVolumeFrom(QuadStrip, Type, 2, D3DVECTOR{0, -1, 0});
        EXPECT_EQ(Volume.EdgeCount, 0) << Type;
        EXPECT_EQ(Volume.VertexCount, 0) << Type;
    }
}

TEST(ShadowVolume, AddEdgeTogglesAnUndirectedEdge) {
    TShadowVolume Volume(nullptr);
    Volume.AddEdge(1, 2);
    Volume.AddEdge(5, 6);
    Volume.AddEdge(2, 1);
    EXPECT_EQ(EdgesOf(Volume), (std::vector<std::pair<int, int>>{{5, 6}}));
    Volume.AddEdge(6, 5);
    EXPECT_EQ(Volume.EdgeCount, 0);
}

TEST(ShadowVolume, PrimitiveCountBeyondTheBufferReadsNothingPastIt) {
    TShadowVolume Volume(nullptr);
    Volume.BuildVolumeFrom(QuadStrip, D3DPT_TRIANGLESTRIP, 10, D3DVECTOR{0, -1, 0});
    EXPECT_EQ(Volume.EdgeCount, 4);
}

TEST(ShadowVolume, LargeCastersKeepEveryEdgeAndLaterBuildsReuseTheRoom) {
    // 2000 separate lit triangles: 6000 edges, 36000 positions, more than the first room.
    std::vector<TModelVertex> Triangles;
    for (int I = 0; I < 2000; ++I) {
        const float X = static_cast<float>(I);
        Triangles.push_back(At(X, 0, 0));
        Triangles.push_back(At(X, 0, 1));
        Triangles.push_back(At(X + 1, 0, 0));
    }
    TShadowVolume Volume(nullptr);
    Volume.BuildVolumeFrom(Triangles, D3DPT_TRIANGLELIST, 2000, D3DVECTOR{0, -1, 0});
    EXPECT_EQ(Volume.EdgeCount, 6000);
    ASSERT_EQ(Volume.VertexCount, 36000);
    ExpectAt(Volume.Vertices[35999], 2000, -10, 0);
    const D3DVECTOR* Room = Volume.Vertices.data();
    const std::uint16_t* EdgeRoom = Volume.Edges.data();
    for (int Frame = 0; Frame < 3; ++Frame) {
        Volume.BuildVolumeFrom(Triangles, D3DPT_TRIANGLELIST, 2000, D3DVECTOR{0, -1, 0});
        Volume.BuildVolumeFrom(QuadStrip, D3DPT_TRIANGLESTRIP, 2, D3DVECTOR{0, -1, 0});
    }
    EXPECT_EQ(Volume.Vertices.data(), Room);
    EXPECT_EQ(Volume.Edges.data(), EdgeRoom);
    EXPECT_EQ(Volume.VertexCount, 24);
}
