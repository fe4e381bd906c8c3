// The procedural shapes' geometry, computed without a device.
#include "engine/kreGlobals.h"
#include "models/kreModells.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace {

// The float nearest to π.
constexpr float Pi = 3.1415927f;
// Absolute tolerance for positions, normals and texture coordinates that come out of trigonometry.
constexpr float Tolerance = 1e-5f;

using LayoutFn = TShapeLayout (TcvnObject::*)() const;
using WriteFn = void (TcvnObject::*)(std::span<TModelVertex>) const;

// Asks the layout for the vertex count, sizes the vector to it and lets the writer fill it, so the
// geometry is computed on the CPU. Every object in this file is made with a null device.
std::vector<TModelVertex> Geometry(const TcvnObject& Obj, LayoutFn Layout, WriteFn Write) {
    std::vector<TModelVertex> Vertices(static_cast<std::size_t>((Obj.*Layout)().VertexCount));
    (Obj.*Write)(Vertices);
    return Vertices;
}

std::vector<TModelVertex> Plane(const TcvnObject& Obj) {
    return Geometry(Obj, &TcvnObject::PlaneLayout, &TcvnObject::WritePlane);
}
std::vector<TModelVertex> Box(const TcvnObject& Obj) {
    return Geometry(Obj, &TcvnObject::BoxLayout, &TcvnObject::WriteBox);
}
std::vector<TModelVertex> Disc(const TcvnObject& Obj) {
    return Geometry(Obj, &TcvnObject::DiscLayout, &TcvnObject::WriteDisc);
}
std::vector<TModelVertex> Cylinder(const TcvnObject& Obj) {
    return Geometry(Obj, &TcvnObject::CylinderLayout, &TcvnObject::WriteCylinder);
}
std::vector<TModelVertex> Cone(const TcvnObject& Obj) {
    return Geometry(Obj, &TcvnObject::ConeLayout, &TcvnObject::WriteCone);
}
std::vector<TModelVertex> Sphere(const TcvnObject& Obj) {
    return Geometry(Obj, &TcvnObject::SphereLayout, &TcvnObject::WriteSphere);
}
std::vector<TModelVertex> Lathe(const TcvnObject& Obj) {
    return Geometry(Obj, &TcvnObject::LatheLayout, &TcvnObject::WriteLathe);
}

void ExpectPosition(const TModelVertex& V, float X, float Y, float Z) {
    EXPECT_NEAR(V.X, X, Tolerance);
    EXPECT_NEAR(V.Y, Y, Tolerance);
    EXPECT_NEAR(V.Z, Z, Tolerance);
}

void ExpectNormal(const TModelVertex& V, float NX, float NY, float NZ) {
    EXPECT_NEAR(V.NX, NX, Tolerance);
    EXPECT_NEAR(V.NY, NY, Tolerance);
    EXPECT_NEAR(V.NZ, NZ, Tolerance);
}

// at(0) throws on an empty vector, which the test reports as a failure instead of reading past the
// end.
float MinY(const std::vector<TModelVertex>& Vs) {
    float Y = Vs.at(0).Y;
    for (const TModelVertex& V : Vs)
        Y = std::min(Y, V.Y);
    return Y;
}
float MaxY(const std::vector<TModelVertex>& Vs) {
    float Y = Vs.at(0).Y;
    for (const TModelVertex& V : Vs)
        Y = std::max(Y, V.Y);
    return Y;
}

} // namespace

// Position takes bytes 0–11, the normal 12–23 and one texture coordinate pair 24–31. 274 is 0x112,
// which is D3DFVF_XYZ (0x2) | D3DFVF_NORMAL (0x10) | D3DFVF_TEX1 (0x100), the same layout in
// Direct3D's terms.
TEST(ModelVertex, IsThirtyTwoBytesWithFormat274) {
    EXPECT_EQ(sizeof(TModelVertex), 32u);
    EXPECT_EQ(offsetof(TModelVertex, NX), 12u);
    EXPECT_EQ(offsetof(TModelVertex, U), 24u);
    EXPECT_EQ(ModelVertexFVF, 274u);
}

// Ties go to the even neighbour in both directions (−0.5 → 0, −1.5 → −2), and other values go to
// the nearest integer. The plane counts below depend on this: 2.5 becomes 2 and 3.5 becomes 4.
TEST(Nearest, RoundsHalvesToEven) {
    const struct {
        float X;
        std::int32_t Expected;
    } Cases[] = {{2.5f, 2},   {3.5f, 4}, {0.5f, 0}, {1.5f, 2}, {-0.5f, 0},
                 {-1.5f, -2}, {2.4f, 2}, {2.6f, 3}, {7, 7}};
    for (const auto& Case : Cases)
        EXPECT_EQ(Nearest(Case.X), Case.Expected) << Case.X;
}

// Align numbers 0 to 9 map to a sign for X and one for Y. 0 and 9 both centre, and an out-of-range
// value such as 200 gives no X shift. Align 4 has SY = +1, which the box and cone tests see as
// resting on the origin, and 2 has SY = −1, which hangs below it.
TEST(Align, TableOfSides) {
    const TAlignSigns Expected[] = {{0, 0},  {1, 0},   {0, -1}, {-1, 0}, {0, 1},
                                    {1, -1}, {-1, -1}, {1, 1},  {-1, 1}, {0, 0}};
    for (std::uint8_t Align = 0; Align <= 9; ++Align) {
        EXPECT_EQ(AlignSigns(Align).SX, Expected[Align].SX) << int(Align);
        EXPECT_EQ(AlignSigns(Align).SY, Expected[Align].SY) << int(Align);
    }
    EXPECT_EQ(AlignSigns(200).SX, 0);
}

// ShadeMode 2, FillMode 3 and CullMode 2 are Direct3D's Gouraud, solid and clockwise, and ColorOp
// 4 is modulate.
TEST(ObjectDefaults, NewObjectIsGreyGouraudSolidCullClockwise) {
    TcvnObject Obj(nullptr);
    EXPECT_EQ(Obj.PrimitiveType, D3DPT_TRIANGLELIST);
    EXPECT_EQ(Obj.ShadeMode, 2u);
    EXPECT_EQ(Obj.FillMode, 3u);
    EXPECT_EQ(Obj.CullMode, 2u);
    EXPECT_EQ(Obj.TexCoordIndex, 0x10000u);
    EXPECT_EQ(Obj.ColorOp, 4u);
    EXPECT_EQ(Obj.Material.Diffuse.r, 1.0f);
    EXPECT_EQ(Obj.Material.Diffuse.a, 1.0f);
    EXPECT_EQ(Obj.Material.Ambient.g, 0.05f);
    EXPECT_EQ(Obj.Material.Specular.r, 0.0f);
    EXPECT_EQ(Obj.Material.Power, 0.0f);
    EXPECT_EQ(Obj.World._11, 1.0f);
    EXPECT_EQ(Obj.World._44, 1.0f);
    EXPECT_EQ(Obj.World._12, 0.0f);
    EXPECT_EQ(Obj.Shape, 0);
    EXPECT_FALSE(Obj.Transparent);
    // ResetMaterial sets the diffuse colour channels from its argument but keeps alpha at 1.
    Obj.ResetMaterial(0.7f);
    EXPECT_EQ(Obj.Material.Diffuse.b, 0.7f);
    EXPECT_EQ(Obj.Material.Diffuse.a, 1.0f);
}

// Lists take three vertices per triangle: a 2 × 1 plane is 2 cells × 6 = 12 vertices and 4
// triangles, and 2.5 × 3.5 rounds to 2 × 4 cells, giving 48 and 16. Strips give vertices − 2
// primitives, so a disc of 8 has 2 × (8 + 1) = 18 vertices. A capped 6 × 3 cylinder is two caps
// and three stacks of 14 each, 70 vertices, and zero stacks counts as one. Terrain is indexed: 30
// × 30 cells give 31² = 961 vertices and 1800 triangles.
TEST(Generators, VertexAndPrimitiveCounts) {
    struct Case {
        const char* Name;
        std::function<void(TcvnObject&)> Setup;
        LayoutFn Layout;
        TShapeLayout Expected;
    };
    const Case Cases[] = {
        {"plane 2x1", [](TcvnObject& O) { O.Param3 = 2, O.Param4 = 1; }, &TcvnObject::PlaneLayout, {12, 4}},
        {"plane 2.5 x 3.5",
         [](TcvnObject& O) { O.Param3 = 2.5f, O.Param4 = 3.5f; },
         &TcvnObject::PlaneLayout,
         {48, 16}},
        {"box", [](TcvnObject&) {}, &TcvnObject::BoxLayout, {36, 12}},
        {"disc 8", [](TcvnObject& O) { O.Param1 = 8; }, &TcvnObject::DiscLayout, {18, 16}},
        {"cylinder 4x1",
         [](TcvnObject& O) { O.Param1 = 4, O.Param5 = 1; },
         &TcvnObject::CylinderLayout,
         {10, 8}},
        {"cylinder 0 stacks",
         [](TcvnObject& O) { O.Param1 = 4, O.Param5 = 0; },
         &TcvnObject::CylinderLayout,
         {10, 8}},
        {"cylinder capped 6x3",
         [](TcvnObject& O) { O.Param1 = 6, O.Param5 = 3, O.Capped = true; },
         &TcvnObject::CylinderLayout,
         {70, 68}},
        {"cone 4", [](TcvnObject& O) { O.Param1 = 4; }, &TcvnObject::ConeLayout, {10, 8}},
        {"cone 4 capped",
         [](TcvnObject& O) { O.Param1 = 4, O.Capped = true; },
         &TcvnObject::ConeLayout,
         {20, 18}},
        {"sphere 3x8",
         [](TcvnObject& O) { O.Param1 = 3, O.Param2 = 8; },
         &TcvnObject::SphereLayout,
         {54, 52}},
        {"lathe 3x4", [](TcvnObject& O) { O.Param1 = 3, O.Param2 = 4; }, &TcvnObject::LatheLayout, {20, 18}},
        {"terrain 2x2",
         [](TcvnObject& O) { O.Param3 = 2, O.Param4 = 2; },
         &TcvnObject::TerrainLayout,
         {9, 8}},
        {"terrain 30x30",
         [](TcvnObject& O) { O.Param3 = 30, O.Param4 = 30; },
         &TcvnObject::TerrainLayout,
         {961, 1800}},
    };
    for (const Case& C : Cases) {
        TcvnObject Obj(nullptr);
        C.Setup(Obj);
        const TShapeLayout Layout = (Obj.*C.Layout)();
        EXPECT_EQ(Layout.VertexCount, C.Expected.VertexCount) << C.Name;
        EXPECT_EQ(Layout.PrimitiveCount, C.Expected.PrimitiveCount) << C.Name;
    }
}

// Two columns by one row of unit cells, centred, so X runs from −1 to 1 and Y from −0.5 to 0.5.
// When stretched, U follows X across the whole plane; otherwise each cell's corners 1, 4 and 5
// form its right side.
TEST(Plane, TwoColumnsWithAndWithoutStretchedTexture) {
    for (bool Stretch : {false, true}) {
        TcvnObject Obj(nullptr);
        Obj.Param1 = Obj.Param2 = 1;
        Obj.Param3 = 2, Obj.Param4 = 1;
        Obj.StretchTexture = Stretch;
        const auto Vs = Plane(Obj);
        ASSERT_EQ(Vs.size(), 12u);
        // The first cell's six corners: top left, top right, bottom left twice... as the template.
        ExpectPosition(Vs[0], -1, 0.5f, 0);
        ExpectPosition(Vs[1], 0, 0.5f, 0);
        ExpectPosition(Vs[2], -1, -0.5f, 0);
        ExpectPosition(Vs[5], 0, -0.5f, 0);
        ExpectPosition(Vs[11], 1, -0.5f, 0);
        for (std::size_t I = 0; I < Vs.size(); ++I) {
            const TModelVertex& V = Vs[I];
            ExpectNormal(V, 0, 0, -1);
            EXPECT_TRUE(V.X == -1 || V.X == 0 || V.X == 1);
            EXPECT_TRUE(V.Y == -0.5f || V.Y == 0.5f);
            if (Stretch) {
                EXPECT_FLOAT_EQ(V.U, (V.X + 1) / 2) << I;
                EXPECT_FLOAT_EQ(V.V, V.Y > 0 ? 0.0f : 1.0f) << I;
            } else {
                // Every cell shows the whole texture.
                EXPECT_FLOAT_EQ(V.U, I % 6 == 1 || I % 6 == 4 || I % 6 == 5 ? 1.0f : 0.0f) << I;
                EXPECT_FLOAT_EQ(V.V, V.Y > 0 ? 0.0f : 1.0f) << I;
            }
        }
    }
}

TEST(Plane, WaveBendsAlongYWithUnnormalisedNormals) {
    TcvnObject Obj(nullptr);
    Obj.Param1 = Obj.Param2 = 1;
    Obj.Param3 = 1, Obj.Param4 = 2;
    // One column and two rows of unit cells, raised by Align 4 so that Y runs from 0 to 2. Param6
    // = 3 shows up as the Z of the top corners, where the wave's sine reaches 1.
    Obj.Param5 = Pi / 2, Obj.Param6 = 3;
    Obj.Align = 4;
    const auto Vs = Plane(Obj);
    ASSERT_EQ(Vs.size(), 12u);
    // Second row's top corners sit at f = R: a = π/2.
    ExpectPosition(Vs[6], -0.5f, 2, 3);
    ExpectNormal(Vs[6], 0, std::cos(Pi / 2), 0);
    // Bottom corners of the first row: a = 0.
    ExpectPosition(Vs[2], -0.5f, 0, 0);
    // This normal has length √2, so the plane's normals are not normalised.
    ExpectNormal(Vs[2], 0, 1, -1);
}

// Param1, Param2 and Param3 are the box's X, Y and Z sizes. Height 3 spans ±1.5 when centred, 0 to
// 3 with Align 4 and −3 to 0 with Align 2, while Z stays at ±2.
TEST(Box, AlignmentPutsFacesOnTheOrigin) {
    const struct {
        std::uint8_t Align;
        float Bottom, Top;
    } Cases[] = {{0, -1.5f, 1.5f}, {4, 0, 3}, {2, -3, 0}};
    for (const auto& Case : Cases) {
        TcvnObject Obj(nullptr);
        Obj.Param1 = 2, Obj.Param2 = 3, Obj.Param3 = 4;
        Obj.Align = Case.Align;
        const auto Vs = Box(Obj);
        ASSERT_EQ(Vs.size(), 36u);
        EXPECT_FLOAT_EQ(MinY(Vs), Case.Bottom) << int(Case.Align);
        EXPECT_FLOAT_EQ(MaxY(Vs), Case.Top) << int(Case.Align);
        // The top face (rows 12..17) lies at the top, its normal up.
        for (int I = 12; I < 18; ++I) {
            EXPECT_FLOAT_EQ(Vs[I].Y, Case.Top);
            ExpectNormal(Vs[I], 0, 1, 0);
        }
        for (const TModelVertex& V : Vs)
            EXPECT_TRUE(V.Z == -2 || V.Z == 2);
    }
}

// A's normal stands in for the face normal. A positive dot product with the cross product means
// the winding agrees with the outward side.
TEST(Box, TrianglesAreClockwiseFromOutside) {
    TcvnObject Obj(nullptr);
    Obj.Param1 = Obj.Param2 = Obj.Param3 = 2;
    const auto Vs = Box(Obj);
    for (int T = 0; T < 12; ++T) {
        const TModelVertex &A = Vs[3 * T], &B = Vs[3 * T + 1], &C = Vs[3 * T + 2];
        // Clockwise as seen from outside: (B − A) × (C − A) points along the outward normal.
        const float UX = B.X - A.X, UY = B.Y - A.Y, UZ = B.Z - A.Z;
        const float VX = C.X - A.X, VY = C.Y - A.Y, VZ = C.Z - A.Z;
        const float NX = UY * VZ - UZ * VY, NY = UZ * VX - UX * VZ, NZ = UX * VY - UY * VX;
        EXPECT_GT(NX * A.NX + NY * A.NY + NZ * A.NZ, 0) << T;
    }
}

// Four segments with radius 2 in X and 1 in Y. Vertices alternate between rim and centre, rim
// first, and in the full disc the fifth rim vertex repeats the first angle to close the strip.
// Half covers the angles π to 2π, the lower half, with the same vertex count.
TEST(Disc, FullAndHalf) {
    for (bool Half : {false, true}) {
        TcvnObject Obj(nullptr);
        Obj.Param1 = 4, Obj.Param2 = 2, Obj.Param3 = 1;
        Obj.Half = Half;
        const auto Vs = Disc(Obj);
        ASSERT_EQ(Vs.size(), 10u);
        for (int I = 0; I <= 4; ++I) {
            const float A = Half ? Pi + Pi * I / 4 : 2 * Pi * I / 4;
            ExpectPosition(Vs[2 * I], 2 * std::cos(A), std::sin(A), 0);
            EXPECT_NEAR(Vs[2 * I].U, 0.5f + 0.5f * std::cos(A), Tolerance);
            ExpectPosition(Vs[2 * I + 1], 0, 0, 0);
            EXPECT_EQ(Vs[2 * I + 1].U, 0.5f);
            ExpectNormal(Vs[2 * I], 0, 0, -1);
            if (Half) {
                EXPECT_LE(Vs[2 * I].Y, Tolerance);
            }
        }
    }
}

// Param1 and Param2 are the X and Z spacings of the grid lines, and U steps in thirds. The one
// inner vertex is drawn, then column 1 is replaced by the average of its row neighbours, both 0 on
// the border, so the drawn height is lost and the grid ends flat.
TEST(Terrain, TwoByTwoEndsFlatAfterOneDraw) {
    TcvnObject Obj(nullptr);
    Obj.Param1 = 2, Obj.Param2 = 4;
    Obj.Param3 = 2, Obj.Param4 = 2;
    Obj.Param5 = 5;
    RandomSeed = 0;
    std::vector<TModelVertex> Vs(9);
    Obj.WriteTerrainVertices(Vs);
    // One draw for the one inner vertex.
    EXPECT_EQ(RandomSeed, 1u);
    for (int J = 0; J <= 2; ++J) {
        for (int K = 0; K <= 2; ++K) {
            const TModelVertex& V = Vs[J * 3 + K];
            EXPECT_FLOAT_EQ(V.X, (2.0f * K - 3) * 1);
            EXPECT_FLOAT_EQ(V.Z, (2.0f * J - 3) * 2);
            EXPECT_EQ(V.Y, 0) << J << "," << K;
            EXPECT_FLOAT_EQ(V.U, K / 3.0f);
            EXPECT_FLOAT_EQ(V.V, 1 - J / 3.0f);
        }
    }
    std::vector<std::uint16_t> Indices(24);
    Obj.WriteTerrainIndices(Indices);
    // Each cell a = row × 3 + column gives the triangles (a, a+3, a+4) and (a+4, a+1, a).
    const std::vector<std::uint16_t> Expected{0, 3, 4, 4, 1, 0, 1, 4, 5, 5, 2, 1,
                                              3, 6, 7, 7, 4, 3, 4, 7, 8, 8, 5, 4};
    EXPECT_EQ(Indices, Expected);
}

// A 3 × 3 grid has 16 vertices, four of them inner, drawn in the order (1,1), (1,2), (2,1), (2,2).
// Column 2 keeps its draws, Drawn[1] and Drawn[3]. Column 1 is overwritten by averages, so
// Drawn[0] and Drawn[2] vanish and Y(1,1) becomes (0 + Drawn[1]) / 2.
TEST(Terrain, ThreeByThreeHeightsComeFromTheGeneratorThenColumnOneIsSmoothed) {
    TcvnObject Obj(nullptr);
    Obj.Param1 = Obj.Param2 = 1;
    Obj.Param3 = 3, Obj.Param4 = 3;
    Obj.Param5 = 2;
    RandomSeed = 12345;
    // The same draws, in the same order (rows outer, columns inner, inner vertices only).
    std::vector<float> Drawn;
    for (int I = 0; I < 4; ++I)
        Drawn.push_back(static_cast<float>(RandomInt(200)) / 100);
    RandomSeed = 12345;
    std::vector<TModelVertex> Vs(16);
    Obj.WriteTerrainVertices(Vs);
    auto Y = [&](int J, int K) { return Vs[J * 4 + K].Y; };
    EXPECT_FLOAT_EQ(Y(1, 2), Drawn[1]);
    EXPECT_FLOAT_EQ(Y(2, 2), Drawn[3]);
    for (int J = 0; J <= 3; ++J)
        EXPECT_FLOAT_EQ(Y(J, 1), (Y(J, 0) + Y(J, 2)) / 2) << J;
    EXPECT_FLOAT_EQ(Y(1, 1), Drawn[1] / 2);
}

// The four inner vertices still draw four times, so the seed advances by four steps of Seed ×
// 134775813 + 1, wrapping in 32 bits, although every height stays 0.
TEST(Terrain, HeightRangeZeroOrOneIsFlatButStillDraws) {
    for (float Param5 : {0.0f, 0.01f}) {
        TcvnObject Obj(nullptr);
        Obj.Param1 = Obj.Param2 = 1;
        Obj.Param3 = 3, Obj.Param4 = 3;
        Obj.Param5 = Param5;
        RandomSeed = 0;
        std::vector<TModelVertex> Vs(16);
        Obj.WriteTerrainVertices(Vs);
        std::uint32_t Expected = 0;
        for (int I = 0; I < 4; ++I)
            Expected = Expected * 134775813u + 1u;
        EXPECT_EQ(RandomSeed, Expected) << Param5;
        for (const TModelVertex& V : Vs)
            EXPECT_EQ(V.Y, 0) << Param5;
    }
}

// Param2 = 2 with one stack (Param5 = 1) makes the ring run from Y −1 to 1. The ring starts at +X
// and turns toward +Z, and the fifth pair repeats the first position so that U can run from 1 down
// to 0 across the seam.
TEST(Cylinder, RingOfFourSlicesClosesOnItself) {
    TcvnObject Obj(nullptr);
    Obj.Param1 = 4, Obj.Param2 = 2, Obj.Param3 = 1, Obj.Param4 = 1, Obj.Param5 = 1;
    const auto Vs = Cylinder(Obj);
    ASSERT_EQ(Vs.size(), 10u);
    const float Ring[5][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}, {1, 0}};
    for (int J = 0; J <= 4; ++J) {
        ExpectPosition(Vs[2 * J], Ring[J][0], -1, Ring[J][1]);
        ExpectPosition(Vs[2 * J + 1], Ring[J][0], 1, Ring[J][1]);
        ExpectNormal(Vs[2 * J], Ring[J][0], 0, Ring[J][1]);
        EXPECT_FLOAT_EQ(Vs[2 * J].U, 1 - J / 4.0f);
        EXPECT_EQ(Vs[2 * J].V, 1);
        EXPECT_EQ(Vs[2 * J + 1].V, 0);
    }
}

// Param2 = 1 per stack over two stacks gives Y from −1 to 1 again. The 40 vertices split into 10
// for the bottom cap, 20 for the side and 10 for the top cap. The bottom cap starts at its centre
// and the top cap at its rim, so the two cap strips run in opposite orders.
TEST(Cylinder, CappedIsBottomCapSideTopCap) {
    TcvnObject Obj(nullptr);
    Obj.Param1 = 4, Obj.Param2 = 1, Obj.Param3 = 1, Obj.Param4 = 1, Obj.Param5 = 2;
    Obj.Capped = true;
    const auto Vs = Cylinder(Obj);
    ASSERT_EQ(Vs.size(), 2u * 5 * 4);
    // Bottom cap: centre first, normals down.
    ExpectPosition(Vs[0], 0, -1, 0);
    ExpectPosition(Vs[1], 1, -1, 0);
    ExpectNormal(Vs[0], 0, -1, 0);
    // Side: two stacks of height 1.
    ExpectPosition(Vs[10], 1, -1, 0);
    ExpectPosition(Vs[21], 1, 1, 0);
    ExpectNormal(Vs[10], 1, 0, 0);
    // Top cap: rim first, normals up.
    ExpectPosition(Vs[30], 1, 1, 0);
    ExpectPosition(Vs[31], 0, 1, 0);
    ExpectNormal(Vs[39], 0, 1, 0);
}

// Radius 5 and bend Param6 = π/2 over two stacks: ring i moves in X by sin(Param6 × i / 2), that
// is 0, sin(π/4) and 1, whatever the radius. Vs[10] repeats ring 1 as the lower ring of the second
// stack.
TEST(Cylinder, BendMovesTheTopRingAtMostOneUnit) {
    TcvnObject Obj(nullptr);
    Obj.Param1 = 4, Obj.Param2 = 1, Obj.Param3 = 5, Obj.Param4 = 5, Obj.Param5 = 2, Obj.Param6 = Pi / 2;
    const auto Vs = Cylinder(Obj);
    ASSERT_EQ(Vs.size(), 20u);
    EXPECT_NEAR(Vs[0].X, 5, Tolerance);                     // base ring: no offset
    EXPECT_NEAR(Vs[1].X, 5 + std::sin(Pi / 4), Tolerance);  // ring 1 of 2
    EXPECT_NEAR(Vs[11].X, 5 + 1, Tolerance);                // top ring: sin(π/2)
    EXPECT_NEAR(Vs[10].X, 5 + std::sin(Pi / 4), Tolerance); // second stack's lower ring
}

// Height 3 (Param2) and radius 1. Align 4 puts the base on Y = 0, and every other vertex sits at
// the apex. Here U rises with the slice, the opposite of the cylinder.
TEST(Cone, FourSlicesAlignedUpIsAPyramidOnTheOrigin) {
    TcvnObject Obj(nullptr);
    Obj.Param1 = 4, Obj.Param2 = 3, Obj.Param3 = 1, Obj.Param4 = 1;
    Obj.Align = 4;
    const auto Vs = Cone(Obj);
    ASSERT_EQ(Vs.size(), 10u);
    const float Ring[5][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}, {1, 0}};
    for (int J = 0; J <= 4; ++J) {
        ExpectPosition(Vs[2 * J], Ring[J][0], 0, Ring[J][1]);
        ExpectPosition(Vs[2 * J + 1], 0, 3, 0);
        ExpectNormal(Vs[2 * J], Ring[J][0], 0.5f, Ring[J][1]);
        EXPECT_FLOAT_EQ(Vs[2 * J].U, J / 4.0f);
    }
}

// Four stacks of 8 slices, with 2 × (8 + 1) = 18 vertices each, 72 in all, and radius 2 around by
// 3 up. With Half the four stacks cover only the upper half, so the lowest Y is 0. Index 72 − 18 +
// 1 is the second vertex of the last stack.
TEST(Sphere, HalfEndsAtTheEquator) {
    TcvnObject Obj(nullptr);
    Obj.Param1 = 4, Obj.Param2 = 8, Obj.Param3 = 2, Obj.Param4 = 3, Obj.Param5 = 2;
    Obj.Half = true;
    const auto Vs = Sphere(Obj);
    ASSERT_EQ(Vs.size(), 72u);
    EXPECT_NEAR(MaxY(Vs), 3, Tolerance);
    EXPECT_NEAR(MinY(Vs), 0, Tolerance);
    // The last stack's lower ring lies on the equator, its azimuth starting at +Z.
    ExpectPosition(Vs[72 - 18 + 1], 0, 0, 2);
    ExpectNormal(Vs[72 - 18 + 1], 0, 0, 1);
    // Full sphere goes down to the other pole.
    Obj.Half = false;
    EXPECT_NEAR(MinY(Sphere(Obj)), -3, Tolerance);
}

// PrepareLatheProfile(false) resets all 20 rings. Three default rings make two bands of 10
// vertices, from Y −0.5 to 0 and from 0 to 0.5, with the shared middle ring in both (Vs[1] and
// Vs[10]). V is 1 on a band's lower ring and 0 on its upper ring.
TEST(Lathe, DefaultsMakeACylinderOfHeightOne) {
    TcvnObject Obj(nullptr);
    Obj.Param1 = 3, Obj.Param2 = 4;
    Obj.Profile[0].Height = 7; // ignored
    Obj.PrepareLatheProfile(false);
    EXPECT_EQ(Obj.Profile[0].Height, 0);
    EXPECT_EQ(Obj.Profile[19].RadiusX, 1);
    const auto Vs = Lathe(Obj);
    ASSERT_EQ(Vs.size(), 20u);
    ExpectPosition(Vs[0], 1, -0.5f, 0);
    ExpectPosition(Vs[1], 1, 0, 0);
    ExpectPosition(Vs[10], 1, 0, 0);
    ExpectPosition(Vs[11], 1, 0.5f, 0);
    ExpectNormal(Vs[0], 1, 0, 0);
    EXPECT_EQ(Vs[0].V, 1);
    EXPECT_EQ(Vs[1].V, 0);
}

// Ring 0's height 5 is set to 0 even when the profile is kept, so only ring 1's height 2 counts
// and the centred lathe spans Y from −1 to 1.
TEST(Lathe, CallersRingZeroHeightIsIgnored) {
    TcvnObject Obj(nullptr);
    Obj.Param1 = 2, Obj.Param2 = 4;
    Obj.Profile[0] = {1, 1, 5};
    Obj.Profile[1] = {1, 1, 2};
    Obj.PrepareLatheProfile(true);
    const auto Vs = Lathe(Obj);
    EXPECT_NEAR(MinY(Vs), -1, Tolerance);
    EXPECT_NEAR(MaxY(Vs), 1, Tolerance);
}

// With 4 slices each band has 10 vertices, so Vs[10] is the second band's first vertex, and at
// azimuth 0 the normal lies in the XY plane. A band between rings at the same height is flat: its
// normal points straight down at the bottom and straight up where it steps out on top of another
// band.
TEST(Lathe, NormalsOfNarrowingWideningAndFlatBands) {
    const struct {
        const char* Name;
        TProfileRing Low, High;
        float Slope;
        bool FlatSecondBand; // the band lies above a first band
        float NX, NY;
    } Cases[] = {
        {"narrowing", {2, 2, 0}, {1, 1, 1}, 0.5f, false, 1, 0.5f},
        {"widening", {1, 1, 0}, {4, 4, 1}, -0.75f, false, 1, -0.75f},
        {"straight", {1, 1, 0}, {1, 1, 1}, 0, false, 1, 0},
        {"flat bottom", {0, 0, 0}, {1, 1, 0}, 0, false, 0, -1},
        {"flat step", {1, 1, 1}, {2, 2, 0}, 0, true, 0, 1},
    };
    for (const auto& Case : Cases) {
        TcvnObject Obj(nullptr);
        Obj.Param2 = 4;
        if (Case.FlatSecondBand) {
            Obj.Param1 = 3;
            Obj.Profile[0] = {1, 1, 0};
            Obj.Profile[1] = Case.Low;
            Obj.Profile[2] = Case.High;
        } else {
            Obj.Param1 = 2;
            Obj.Profile[0] = Case.Low;
            Obj.Profile[1] = Case.High;
        }
        Obj.PrepareLatheProfile(true);
        const auto Vs = Lathe(Obj);
        const TModelVertex& First = Vs[Case.FlatSecondBand ? 10 : 0];
        EXPECT_NEAR(First.NX, Case.NX, Tolerance) << Case.Name;
        EXPECT_NEAR(First.NY, Case.NY, Tolerance) << Case.Name;
        EXPECT_NEAR(First.NZ, 0, Tolerance) << Case.Name;
    }
}

// One ring gives no band. Asking for 25 rings uses the 20 the profile holds, which makes 19 bands
// of 2 × (4 + 1) vertices, 190 in all.
TEST(Lathe, FewerThanTwoRingsHaveNoVertices) {
    TcvnObject Obj(nullptr);
    Obj.Param1 = 1, Obj.Param2 = 4;
    EXPECT_EQ(Obj.LatheLayout().VertexCount, 0);
    Obj.Param1 = 25; // only the 20 rings of the profile exist
    EXPECT_EQ(Obj.LatheLayout().VertexCount, 2 * 19 * 5);
}
