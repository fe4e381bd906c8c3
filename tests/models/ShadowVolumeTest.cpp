// The shadow volume's silhouette edges and extrusion, computed without a device.
#include "models/kreModells.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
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

namespace {

// The silhouette by its definition: every lit face toggles its three edges in a list that is
// searched from its start, a found pair being replaced by the last one.
struct PlainSilhouette {
    std::vector<std::pair<int, int>> Edges;

    void Toggle(int A, int B) {
        for (std::size_t I = 0; I < Edges.size(); ++I) {
            if (Edges[I] == std::pair{A, B} || Edges[I] == std::pair{B, A}) {
                Edges[I] = Edges.back();
                Edges.pop_back();
                return;
            }
        }
        Edges.emplace_back(A, B);
    }

    void Build(const std::vector<TModelVertex>& Vs, D3DPRIMITIVETYPE Type, int Faces, const D3DVECTOR& L) {
        Edges.clear();
        for (int P = 0; P < Faces; ++P) {
            int I0 = P, I1 = P + 1, I2 = P + 2;
            if (Type == D3DPT_TRIANGLELIST)
                I0 = 3 * P, I1 = I0 + 1, I2 = I0 + 2;
            else if (P % 2 == 1)
                std::swap(I0, I2);
            const TModelVertex &P0 = Vs[I0], &P1 = Vs[I1], &P2 = Vs[I2];
            const float AX = P2.X - P1.X, AY = P2.Y - P1.Y, AZ = P2.Z - P1.Z;
            const float BX = P1.X - P0.X, BY = P1.Y - P0.Y, BZ = P1.Z - P0.Z;
            const float NX = AY * BZ - AZ * BY, NY = AZ * BX - AX * BZ, NZ = AX * BY - AY * BX;
            if (NX * L.x + NY * L.y + NZ * L.z >= 0) {
                Toggle(I0, I1);
                Toggle(I1, I2);
                Toggle(I2, I0);
            }
        }
    }
};

std::vector<TModelVertex> Shape(TcvnObject& Obj, TShapeLayout (TcvnObject::*Layout)() const,
                                void (TcvnObject::*Write)(std::span<TModelVertex>) const) {
    std::vector<TModelVertex> Vs(static_cast<std::size_t>((Obj.*Layout)().VertexCount));
    (Obj.*Write)(Vs);
    return Vs;
}

} // namespace

TEST(ShadowVolume, SilhouetteOfShapesIsTheDefinitionsEdgeForEdge) {
    TcvnObject Box(nullptr), Sphere(nullptr), Cylinder(nullptr), Lathe(nullptr), Plane(nullptr);
    Box.Param1 = 1, Box.Param2 = 2, Box.Param3 = 0.5f;
    Sphere.Param1 = 12, Sphere.Param2 = 24, Sphere.Param3 = Sphere.Param4 = Sphere.Param5 = 0.7f;
    Cylinder.Param1 = 16, Cylinder.Param2 = Cylinder.Param3 = 0.3f, Cylinder.Param4 = 2, Cylinder.Param5 = 3;
    Cylinder.Capped = true;
    Lathe.Param1 = 6, Lathe.Param2 = 10;
    for (int I = 0; I < 6; ++I)
        Lathe.Profile[static_cast<std::size_t>(I)] = {0.2f + 0.1f * static_cast<float>(I % 3), 0.3f,
                                                      0.25f * static_cast<float>(I)};
    Plane.Param1 = Plane.Param2 = 2, Plane.Param3 = 8, Plane.Param4 = 6;
    struct Case {
        const char* Name;
        std::vector<TModelVertex> Vertices;
        D3DPRIMITIVETYPE Type;
    };
    const Case Cases[] = {
        {"box", Shape(Box, &TcvnObject::BoxLayout, &TcvnObject::WriteBox), D3DPT_TRIANGLELIST},
        {"sphere", Shape(Sphere, &TcvnObject::SphereLayout, &TcvnObject::WriteSphere), D3DPT_TRIANGLESTRIP},
        {"capped cylinder", Shape(Cylinder, &TcvnObject::CylinderLayout, &TcvnObject::WriteCylinder),
         D3DPT_TRIANGLESTRIP},
        {"lathe", Shape(Lathe, &TcvnObject::LatheLayout, &TcvnObject::WriteLathe), D3DPT_TRIANGLESTRIP},
        {"plane", Shape(Plane, &TcvnObject::PlaneLayout, &TcvnObject::WritePlane), D3DPT_TRIANGLELIST},
        {"sphere read as a list", Shape(Sphere, &TcvnObject::SphereLayout, &TcvnObject::WriteSphere),
         D3DPT_TRIANGLELIST},
    };
    const D3DVECTOR Lights[] = {{-0.17365f, -1, 0.98481f}, {-1, -1, 0}, {0, 1, 0}, {0.3f, 0.2f, -2}};
    // One volume for every build: its room and edge table carry over from caster to caster.
    TShadowVolume Volume(nullptr);
    for (const Case& C : Cases) {
        const int Faces = C.Type == D3DPT_TRIANGLELIST ? static_cast<int>(C.Vertices.size() / 3)
                                                       : static_cast<int>(C.Vertices.size()) - 2;
        for (const D3DVECTOR& L : Lights) {
            const std::string Name = std::string(C.Name) + " lit from (" + std::to_string(L.x) + ", " +
                                     std::to_string(L.y) + ", " + std::to_string(L.z) + ")";
            PlainSilhouette Plain;
            Plain.Build(C.Vertices, C.Type, Faces, L);
            Volume.BuildVolumeFrom(C.Vertices, C.Type, Faces, L);
            ASSERT_EQ(EdgesOf(Volume), Plain.Edges) << Name;
            ASSERT_EQ(Volume.VertexCount, 6 * static_cast<int>(Plain.Edges.size())) << Name;
            // The extruded positions follow the edges: the first edge's quad and the last position.
            if (Plain.Edges.empty()) continue;
            const TModelVertex& A = C.Vertices[static_cast<std::size_t>(Plain.Edges.front().first)];
            ExpectAt(Volume.Vertices[0], A.X, A.Y, A.Z);
            const TModelVertex& Last = C.Vertices[static_cast<std::size_t>(Plain.Edges.back().first)];
            ExpectAt(Volume.Vertices[static_cast<std::size_t>(Volume.VertexCount - 1)], Last.X + 10 * L.x,
                     Last.Y + 10 * L.y, Last.Z + 10 * L.z);
        }
    }
}

TEST(ShadowVolume, ToggledEdgesFollowTheListDefinitionStepByStep) {
    // Few distinct indices, so most additions find their edge and remove it again: the table's
    // removals (and the last pair taking the freed place) are exercised thousands of times.
    const struct {
        const char* Name;
        int Indices;
        int Steps;
    } Cases[] = {{"6 indices", 6, 2000}, {"40 indices", 40, 6000}, {"wide indices", 65536, 4000}};
    for (const auto& C : Cases) {
        TShadowVolume Volume(nullptr);
        PlainSilhouette Plain;
        std::uint32_t State = 12345;
        auto Next = [&] {
            State = State * 1103515245u + 12345u;
            return static_cast<int>((State >> 8) % static_cast<std::uint32_t>(C.Indices));
        };
        for (int Step = 0; Step < C.Steps; ++Step) {
            const int A = Next();
            int B = Next();
            if (B == A) B = (A + 1) % C.Indices;
            // Wide cases reuse a small set of edges now and then, so they are removed too.
            const bool Repeat = C.Indices > 1000 && Step % 3 == 2 && !Plain.Edges.empty();
            const auto Edge =
                Repeat ? Plain.Edges[static_cast<std::size_t>(Step) % Plain.Edges.size()] : std::pair{A, B};
            const bool Swap = Step % 2 == 1;
            const int X = Swap ? Edge.second : Edge.first, Y = Swap ? Edge.first : Edge.second;
            Plain.Toggle(X, Y);
            Volume.AddEdge(static_cast<std::uint16_t>(X), static_cast<std::uint16_t>(Y));
            ASSERT_EQ(EdgesOf(Volume), Plain.Edges) << C.Name << " step " << Step;
        }
    }
}

// Far points end where the volume leaves the receiver bounds, never beyond the full length.
TEST(ShadowVolume, ExtrusionEndsAtTheReceiverBounds) {
    // A lit triangle at height Y; the light travels straight down, 1 unit per length.
    const auto TriangleAt = [](float Y) {
        return std::vector<TModelVertex>{At(0, Y, 0), At(0, Y, 1), At(1, Y, 0)};
    };
    const THalfSpace Ground{0, 1, 0, 0};   // y >= 0
    const THalfSpace Deep{0, 1, 0, 20};    // y >= -20: beyond the full length
    const THalfSpace Ceiling{0, -1, 0, 5}; // y <= 5: the light moves away from it
    const THalfSpace Wall{1, 0, 0, 2};     // x >= -2: the light never crosses it
    const THalfSpace Slope{1, 1, 0, 0};    // x + y >= 0: corners at different depths
    const struct {
        const char* Name;
        float Y;
        std::vector<THalfSpace> Bounds;
        bool WithWorld;
        float FarA, FarB; // far heights of the first edge (0, 1)
    } Cases[] = {
        {"no bounds: full length", 3, {}, true, -7, -7},
        {"no world matrix: full length", 3, {Ground}, false, -7, -7},
        {"ground plane", 3, {Ground}, true, 0, 0},
        {"bound beyond the full length", 3, {Deep}, true, -7, -7},
        {"bound the light leaves behind", 3, {Ceiling}, true, -7, -7},
        {"bound parallel to the light", 3, {Wall}, true, -7, -7},
        {"nearest of several", 3, {Deep, Ground, Ceiling}, true, 0, 0},
        {"caster below the ground", -1, {Ground}, true, -1, -1},
        {"sloped bound", 3, {Slope}, true, 0, 0}, // edge (0, 1) lies at x = 0
    };
    for (const auto& Case : Cases) {
        TShadowVolume Volume(nullptr);
        Volume.ReceiverBounds = Case.Bounds;
        D3DMATRIX Identity{};
        Identity._11 = Identity._22 = Identity._33 = Identity._44 = 1;
        Volume.BuildVolumeFrom(TriangleAt(Case.Y), D3DPT_TRIANGLELIST, 1, D3DVECTOR{0, -1, 0},
                               Case.WithWorld ? &Identity : nullptr);
        ASSERT_EQ(Volume.VertexCount, 18) << Case.Name;
        // A, B, A', B, B', A'
        EXPECT_FLOAT_EQ(Volume.Vertices[2].y, Case.FarA) << Case.Name;
        EXPECT_FLOAT_EQ(Volume.Vertices[4].y, Case.FarB) << Case.Name;
        EXPECT_FLOAT_EQ(Volume.Vertices[5].y, Case.FarA) << Case.Name;
        // The far points stay on the light's line through their corner.
        EXPECT_FLOAT_EQ(Volume.Vertices[2].x, Volume.Vertices[0].x) << Case.Name;
        EXPECT_FLOAT_EQ(Volume.Vertices[4].z, Volume.Vertices[1].z) << Case.Name;
    }
}

// The bounds are in world space: the caster's world matrix places its corners, and the light
// keeps its object-space length.
TEST(ShadowVolume, ReceiverBoundsAreInWorldSpace) {
    const std::vector<TModelVertex> Triangle{At(0, 1, 0), At(0, 1, 1), At(1, 1, 0)};
    TShadowVolume Volume(nullptr);
    Volume.ReceiverBounds = {THalfSpace{0, 1, 0, 0}};
    // Scaled by 2 and raised by 4: the triangle lies at world height 6, so the side reaches
    // 6 world units down, 3 object units, i.e. 1.5 lengths of an object light of length 2.
    D3DMATRIX World{};
    World._11 = World._22 = World._33 = 2;
    World._42 = 4;
    World._44 = 1;
    Volume.BuildVolumeFrom(Triangle, D3DPT_TRIANGLELIST, 1, D3DVECTOR{0, -2, 0}, &World);
    ASSERT_EQ(Volume.VertexCount, 18);
    EXPECT_FLOAT_EQ(Volume.Vertices[2].y, -2); // object height 1 - 3
}

// When one corner would need more than the full length, the side keeps the full length at both
// corners: a cut between a short and a clamped reach would miss part of the side above the bound.
TEST(ShadowVolume, EdgeBeyondTheFullLengthKeepsItAtBothCorners) {
    // Edge (0, 1) runs from height 1 to height 15 over a ground at 0.
    const std::vector<TModelVertex> Triangle{At(0, 1, 0), At(0, 15, 1), At(1, 1, 0)};
    TShadowVolume Volume(nullptr);
    Volume.ReceiverBounds = {THalfSpace{0, 1, 0, 0}};
    D3DMATRIX Identity{};
    Identity._11 = Identity._22 = Identity._33 = Identity._44 = 1;
    Volume.BuildVolumeFrom(Triangle, D3DPT_TRIANGLELIST, 1, D3DVECTOR{0, -1, 0}, &Identity);
    ASSERT_EQ(Volume.EdgeCount, 3);
    for (int I = 0; I < Volume.EdgeCount; ++I) {
        const D3DVECTOR& A = Volume.Vertices[6 * I];
        const D3DVECTOR& B = Volume.Vertices[6 * I + 1];
        const D3DVECTOR& FarA = Volume.Vertices[6 * I + 2];
        const D3DVECTOR& FarB = Volume.Vertices[6 * I + 4];
        const bool Steep = std::max(A.y, B.y) > 10;
        EXPECT_FLOAT_EQ(A.y - FarA.y, Steep ? 10 : A.y) << I;
        EXPECT_FLOAT_EQ(B.y - FarB.y, Steep ? 10 : B.y) << I;
    }
}

// The near cap: where the plane just inside the view's near plane crosses the prism a lit face
// sweeps along the light over the volume's length. A lit triangle at height 0 under a light
// straight down, one unit per length: its prism reaches down to -10.
TEST(ShadowVolume, NearCapIsThePlanesPartInsideTheVolume) {
    const std::vector<TModelVertex> Triangle{At(0, 0, 0), At(0, 0, 1), At(1, 0, 0)};
    const struct {
        const char* Name;
        D3DVECTOR Light;
        THalfSpace Near;
        float Area; // of the cap
    } Cases[] = {
        {"plane across the prism", {0, -1, 0}, {0, 1, 0, 3}, 0.5f},
        {"plane across the prism, facing the other way", {0, -1, 0}, {0, -1, 0, -3}, 0.5f},
        {"plane beyond the volume's end", {0, -1, 0}, {0, 1, 0, 12}, 0},
        {"plane on the light's side of the caster", {0, -1, 0}, {0, 1, 0, -2}, 0},
        // y = -9 - 2x: the light reaches it after 9 + 2x lengths, beyond 10 where x > 0.5.
        {"plane across the volume's end", {0, -1, 0}, {2, 1, 0, 9}, 0.375f * std::sqrt(5.0f)},
        // x = 0.5 crosses the face in a segment 0.5 long, which the light sweeps 10 down.
        {"plane along the light", {0, -1, 0}, {1, 0, 0, -0.5f}, 5},
        {"face turned away from the light", {0, 1, 0}, {0, 1, 0, -3}, 0},
    };
    for (const auto& Case : Cases) {
        TShadowVolume Volume(nullptr);
        Volume.BuildVolumeFrom(Triangle, D3DPT_TRIANGLELIST, 1, Case.Light);
        Volume.BuildNearCap(Triangle, Case.Light, Case.Near);
        ASSERT_EQ(Volume.CapVertices.size() % 3, 0u) << Case.Name;
        float Area = 0;
        for (std::size_t I = 0; I < Volume.CapVertices.size(); I += 3) {
            const D3DVECTOR& A = Volume.CapVertices[I];
            const D3DVECTOR& B = Volume.CapVertices[I + 1];
            const D3DVECTOR& C = Volume.CapVertices[I + 2];
            const float U[3] = {B.x - A.x, B.y - A.y, B.z - A.z}, V[3] = {C.x - A.x, C.y - A.y, C.z - A.z};
            Area +=
                std::hypot(U[1] * V[2] - U[2] * V[1], U[2] * V[0] - U[0] * V[2], U[0] * V[1] - U[1] * V[0]) /
                2;
            for (const D3DVECTOR* P : {&A, &B, &C}) {
                // On the plane, and at most the volume's length under the triangle.
                EXPECT_NEAR(Case.Near.A * P->x + Case.Near.B * P->y + Case.Near.C * P->z + Case.Near.D, 0,
                            1e-4f)
                    << Case.Name;
                EXPECT_GE(P->y, -10 - 1e-4f) << Case.Name;
                EXPECT_LE(P->y, 1e-4f) << Case.Name;
            }
        }
        EXPECT_NEAR(Area, Case.Area, 1e-3f) << Case.Name;
    }
}
