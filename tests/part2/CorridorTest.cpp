// Part two's construction: the tile model, the corridor's planes and the 3D word.
#include "Part2Fixture.h"

#include "production/qmGlobals_textures.h"
#include "win32/Gdi.h"

#include <algorithm>
#include <limits>

using namespace qmPart2;

using Part2Corridor = Part2Fixture;

namespace {

// Lock with offset 0 and size 0 maps the whole buffer, and Count vertices are copied from its
// start, so Count must not exceed what the buffer holds. A failed lock returns an empty vector,
// which the callers' size checks catch.
std::vector<TModelVertex> ReadVertices(IDirect3DVertexBuffer9* Buffer, std::size_t Count) {
    std::vector<TModelVertex> Vertices(Count);
    void* Data = nullptr;
    if (FAILED(Buffer->Lock(0, 0, &Data, 0))) return {};
    std::copy_n(static_cast<const TModelVertex*>(Data), Count, Vertices.begin());
    Buffer->Unlock();
    return Vertices;
}

} // namespace

TEST_F(Part2Corridor, TileBlockIsABoxOfHalfExtentsHalfAHundredthAndAQuarter) {
    ASSERT_TRUE(TileBlock);
    // 274 is D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1, which is 0x112. That is 3 + 3 + 2 floats,
    // 32 bytes per vertex.
    EXPECT_EQ(TileBlock->FVF, 274u);
    EXPECT_EQ(TileBlock->VertexStride, 32);
    EXPECT_EQ(TileBlock->CullMode, static_cast<DWORD>(D3DCULL_CCW));
    EXPECT_EQ(TileBlock->PrimitiveType, D3DPT_TRIANGLELIST);
    // Six faces of two triangles give 12 triangles, or 36 vertices, and 36 × 32 bytes is the 1152
    // checked below.
    EXPECT_EQ(TileBlock->PrimitiveCount, 12);
    EXPECT_FLOAT_EQ(TileBlock->Material.Diffuse.r, 0.8f);
    EXPECT_FLOAT_EQ(TileBlock->Material.Diffuse.g, 0.8f);
    EXPECT_FLOAT_EQ(TileBlock->Material.Diffuse.b, 0.8f);
    EXPECT_FLOAT_EQ(TileBlock->Material.Diffuse.a, 1);
    EXPECT_FLOAT_EQ(TileBlock->Material.Ambient.r, 0.05f);
    EXPECT_FLOAT_EQ(TileBlock->Material.Ambient.a, 1);
    // The parameters stay as the constructor left them: the tile fills its buffer itself.
    EXPECT_EQ(TileBlock->Param1, 0);

    ASSERT_TRUE(TileBlock->VertexBuffer);
    D3DVERTEXBUFFER_DESC Desc{};
    TileBlock->VertexBuffer->GetDesc(&Desc);
    EXPECT_EQ(Desc.Size, 1152u);
    EXPECT_EQ(Desc.Pool, D3DPOOL_DEFAULT);
    const std::vector<TModelVertex> Vertices = ReadVertices(TileBlock->VertexBuffer.Get(), 36);
    ASSERT_EQ(Vertices.size(), 36u);
    float Min[3] = {1e9f, 1e9f, 1e9f}, Max[3] = {-1e9f, -1e9f, -1e9f};
    for (const TModelVertex& V : Vertices) {
        const float P[3] = {V.X, V.Y, V.Z};
        for (int A = 0; A < 3; ++A) {
            Min[A] = std::min(Min[A], P[A]);
            Max[A] = std::max(Max[A], P[A]);
            // Every coordinate is ± its half extent, so all 36 vertices sit on the corners of a
            // box 1 wide, 0.1 high and 0.5 deep.
            EXPECT_EQ(std::abs(P[A]), A == 0 ? 0.5f : A == 1 ? 0.05f : 0.25f);
        }
    }
    EXPECT_EQ(Min[0], -0.5f);
    EXPECT_EQ(Max[0], 0.5f);
    EXPECT_EQ(Min[1], -0.05f);
    EXPECT_EQ(Max[1], 0.05f);
    EXPECT_EQ(Min[2], -0.25f);
    EXPECT_EQ(Max[2], 0.25f);
    // The unit cube's first face, the front (-Z): normals and texture coordinates copied.
    EXPECT_EQ(Vertices[0].NZ, -1);
    EXPECT_EQ(Vertices[1].U, 1);
    EXPECT_EQ(Vertices[2].V, 1);
}

struct TPlaneCase {
    const char* Name;
    // The table points at the global unique_ptr, so each object is read when its case is checked.
    const std::unique_ptr<TcvnObject>* Object;
    float Param1, Param2, Param3, Param4;
    std::uint8_t Align;
    bool Stretch;
    D3DXVECTOR3 Position;
    // The rotations are written in degrees and compared after D3DXToRadian.
    D3DXVECTOR3 RotationDegrees;
    bool Textured;
};

TEST_F(Part2Corridor, CorridorPlanesFollowTheirTable) {
    const TPlaneCase Cases[] = {
        {"TileTop", &TileTop, 1.0f, 0.5f, 1, 1, 0, false, {0, 0.05f, 0}, {90, 0, 0}, false},
        {"FloorLeft", &FloorLeft, 1.0f, 1.0f, 8, 60, 0, false, {-5.5f, 0.05f, 20}, {90, 0, 0}, false},
        {"FloorRight", &FloorRight, 1.0f, 1.0f, 8, 60, 0, false, {6.5f, 0.05f, 20}, {90, 0, 0}, false},
        {"WallLeft", &WallLeft, 1.0f, 7.0f, 55, 1, 4, true, {-9.5f, 0, 20}, {0, 270, 0}, true},
        {"WallRight", &WallRight, 1.0f, 7.0f, 55, 1, 4, true, {10.5f, 0, 20}, {0, 90, 0}, true},
    };
    for (const TPlaneCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        const TcvnObject* Obj = C.Object->get();
        ASSERT_NE(Obj, nullptr);
        EXPECT_EQ(Obj->Shape, 0);
        EXPECT_EQ(Obj->CullMode, static_cast<DWORD>(D3DCULL_NONE));
        EXPECT_EQ(Obj->Param1, C.Param1);
        EXPECT_EQ(Obj->Param2, C.Param2);
        EXPECT_EQ(Obj->Param3, C.Param3);
        EXPECT_EQ(Obj->Param4, C.Param4);
        EXPECT_EQ(Obj->Param5, 0);
        EXPECT_EQ(Obj->Align, C.Align);
        EXPECT_EQ(Obj->StretchTexture, C.Stretch);
        // The count is 2 × Param3 × Param4: 2 for TileTop, 960 for each floor (8 × 60) and 110 for
        // each wall (55 × 1).
        EXPECT_EQ(Obj->PrimitiveCount, static_cast<std::int32_t>(2 * C.Param3 * C.Param4));
        EXPECT_TRUE(Obj->VertexBuffer);
        EXPECT_FLOAT_EQ(Obj->Position.x, C.Position.x);
        EXPECT_FLOAT_EQ(Obj->Position.y, C.Position.y);
        EXPECT_FLOAT_EQ(Obj->Position.z, C.Position.z);
        EXPECT_FLOAT_EQ(Obj->Rotation.x, D3DXToRadian(C.RotationDegrees.x));
        EXPECT_FLOAT_EQ(Obj->Rotation.y, D3DXToRadian(C.RotationDegrees.y));
        EXPECT_FLOAT_EQ(Obj->Rotation.z, D3DXToRadian(C.RotationDegrees.z));
        EXPECT_EQ(Obj->Textured, C.Textured);
        // Only the two walls are textured, both with TexWall.
        EXPECT_EQ(Obj->Texture.Get(), C.Textured ? TexWall.Get() : nullptr);
    }
}

TEST_F(Part2Corridor, TwelvePointsOnANinetySixDpiScreenAreSixteenPixelsHigh) {
    HDC Context = CreateCompatibleDC(nullptr);
    // The expected heights hold only at 96 dots per inch, so this is checked first.
    ASSERT_EQ(GetDeviceCaps(Context, LOGPIXELSY), 96);
    // The height is −(points × 96 / 72): 12 points give 16 pixels and 72 points give 96, negative
    // as GDI takes a character height.
    EXPECT_EQ(TextFontHeight(Context, 12), -16);
    EXPECT_EQ(TextFontHeight(Context, 72), -96);
    DeleteDC(Context);
}

TEST_F(Part2Corridor, TheWordIsAMeshWithItsPlaceAndMaterial) {
    ASSERT_TRUE(BirdText.Mesh);
    // More than 100 faces shows the word's outlines were extruded into a mesh.
    EXPECT_GT(BirdText.Mesh->GetNumFaces(), 100u);
    EXPECT_FLOAT_EQ(BirdText.Position.x, -1.0f);
    EXPECT_FLOAT_EQ(BirdText.Position.y, -0.2f);
    EXPECT_FLOAT_EQ(BirdText.Position.z, 10.0f);
    EXPECT_FLOAT_EQ(BirdText.Rotation.x, 0);
    EXPECT_FLOAT_EQ(BirdText.Rotation.y, D3DXToRadian(270));
    EXPECT_FLOAT_EQ(BirdText.Rotation.z, 0);
    const D3DMATERIAL9& M = BirdText.Material;
    EXPECT_FLOAT_EQ(M.Diffuse.r, 0.8f);
    EXPECT_FLOAT_EQ(M.Diffuse.a, 1);
    EXPECT_FLOAT_EQ(M.Ambient.g, 0.05f);
    EXPECT_FLOAT_EQ(M.Ambient.a, 1);
    EXPECT_FLOAT_EQ(M.Specular.r, 0);
    EXPECT_FLOAT_EQ(M.Emissive.r, 0);
    EXPECT_FLOAT_EQ(M.Power, 0);
}

TEST_F(Part2Corridor, AFailedTextMeshLeavesNoMesh) {
    RefPtr<ID3DXMesh> Mesh;
    // A first mesh is made so the failing call below has one to replace.
    ASSERT_TRUE(SUCCEEDED(CreateTextMesh(Mesh, "bird", "Currier New", 12, 0, 0)));
    ASSERT_TRUE(Mesh);
    // A text without outlines makes no mesh; the earlier one is not kept either.
    EXPECT_TRUE(FAILED(CreateTextMesh(Mesh, " ", "Currier New", 12, 0, 0)));
    EXPECT_FALSE(Mesh);
}

TEST_F(Part2Corridor, FreeingTwiceIsSafe) {
    // The fixture has already built part two, so this first call frees real objects and must leave
    // every pointer empty.
    FreePartTwo();
    EXPECT_FALSE(TileBlock);
    EXPECT_FALSE(TileTop);
    EXPECT_FALSE(FloorLeft);
    EXPECT_FALSE(FloorRight);
    EXPECT_FALSE(WallLeft);
    EXPECT_FALSE(WallRight);
    EXPECT_FALSE(BirdText.Mesh);
    // The second call finds only empty pointers and must return without failing.
    FreePartTwo();
}
