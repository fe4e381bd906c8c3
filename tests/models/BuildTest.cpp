// The generators' shared build procedure on the device: fields, buffers and their contents.
#include "ModelDeviceFixture.h"

#include "engine/kreGlobals.h"

#include <cstring>
#include <functional>
#include <string>

namespace {

using BuildFn = void (TcvnObject::*)(bool);
using LayoutFn = TShapeLayout (TcvnObject::*)() const;
using WriteFn = void (TcvnObject::*)(std::span<TModelVertex>) const;

// One row per shape: the build method under test, plus the layout and writer the test calls itself
// to predict the buffer's size and contents. Shape is the number Build must store, Type the
// primitive type, DefaultCullMode the cull mode Build sets when told not to keep settings, and
// Setup fills in the parameters before the build.
struct Generator {
    std::string Name;
    BuildFn Build;
    LayoutFn Layout;
    WriteFn Write;
    std::uint8_t Shape;
    D3DPRIMITIVETYPE Type;
    DWORD DefaultCullMode;
    std::function<void(TcvnObject&)> Setup;
};

// Built once, on the first call. Terrain, shape 6, has its own test below because it also builds
// an index buffer.
const std::vector<Generator>& Generators() {
    static const std::vector<Generator> List{
        {"plane", &TcvnObject::BuildPlane, &TcvnObject::PlaneLayout, &TcvnObject::WritePlane, 0,
         D3DPT_TRIANGLELIST, D3DCULL_NONE,
         [](TcvnObject& O) { O.Param1 = O.Param2 = 1, O.Param3 = 3, O.Param4 = 2, O.Param5 = 1; }},
        {"box", &TcvnObject::BuildBox, &TcvnObject::BoxLayout, &TcvnObject::WriteBox, 1, D3DPT_TRIANGLELIST,
         D3DCULL_CCW, [](TcvnObject& O) { O.Param1 = 1, O.Param2 = 2, O.Param3 = 3, O.Align = 4; }},
        {"cylinder", &TcvnObject::BuildCylinder, &TcvnObject::CylinderLayout, &TcvnObject::WriteCylinder, 2,
         D3DPT_TRIANGLESTRIP, D3DCULL_NONE,
         [](TcvnObject& O) {
             O.Param1 = 8, O.Param2 = 1, O.Param3 = O.Param4 = 0.5f, O.Param5 = 2, O.Capped = true;
         }},
        {"cone", &TcvnObject::BuildCone, &TcvnObject::ConeLayout, &TcvnObject::WriteCone, 3,
         D3DPT_TRIANGLESTRIP, D3DCULL_CCW,
         [](TcvnObject& O) { O.Param1 = 6, O.Param2 = 2, O.Param3 = O.Param4 = 1, O.Capped = true; }},
        {"sphere", &TcvnObject::BuildSphere, &TcvnObject::SphereLayout, &TcvnObject::WriteSphere, 4,
         D3DPT_TRIANGLESTRIP, D3DCULL_CCW,
         [](TcvnObject& O) { O.Param1 = 4, O.Param2 = 6, O.Param3 = O.Param4 = 1; }},
        {"disc", &TcvnObject::BuildDisc, &TcvnObject::DiscLayout, &TcvnObject::WriteDisc, 5,
         D3DPT_TRIANGLESTRIP, D3DCULL_CCW, [](TcvnObject& O) { O.Param1 = 6, O.Param2 = O.Param3 = 1; }},
        {"lathe", &TcvnObject::BuildLathe, &TcvnObject::LatheLayout, &TcvnObject::WriteLathe, 7,
         D3DPT_TRIANGLESTRIP, D3DCULL_NONE, [](TcvnObject& O) { O.Param1 = 4, O.Param2 = 6; }},
    };
    return List;
}

// Sizes the result from the buffer's own description, not from the layout, so a buffer larger or
// smaller than the layout predicts shows up as a size mismatch in SameVertices. Lock(0, 0) maps
// the whole buffer; if the lock fails, the vertices are returned value-initialised.
std::vector<TModelVertex> ReadVertices(IDirect3DVertexBuffer9* Buffer) {
    D3DVERTEXBUFFER_DESC Desc{};
    Buffer->GetDesc(&Desc);
    std::vector<TModelVertex> Vertices(Desc.Size / sizeof(TModelVertex));
    void* Data = nullptr;
    if (SUCCEEDED(Buffer->Lock(0, 0, &Data, 0))) {
        std::memcpy(Vertices.data(), Data, Vertices.size() * sizeof(TModelVertex));
        Buffer->Unlock();
    }
    return Vertices;
}

// Compares raw bytes, so every float must match bit for bit, with no tolerance. The size check
// comes first, so memcmp never reads past the end of the shorter vector.
bool SameVertices(const std::vector<TModelVertex>& A, const std::vector<TModelVertex>& B) {
    return A.size() == B.size() && std::memcmp(A.data(), B.data(), A.size() * sizeof(TModelVertex)) == 0;
}

} // namespace

using BuildTest = ModelDeviceFixture;

// Each generator is built twice: with KeepSettings false the cull mode must fall back to the
// generator's default, and with true it must stay as preset. 274 and 32 are TModelVertex's format
// and stride, so a buffer of VertexCount vertices takes VertexCount × 32 bytes.
TEST_F(BuildTest, EveryGeneratorFillsItsFieldsAndADefaultPoolBuffer) {
    for (const Generator& G : Generators()) {
        SCOPED_TRACE(G.Name);
        for (bool KeepSettings : {false, true}) {
            TcvnObject Obj(D3D());
            G.Setup(Obj);
            // None of the generators' defaults is clockwise, so this preset tells the two
            // KeepSettings cases apart.
            Obj.CullMode = D3DCULL_CW;
            (Obj.*G.Build)(KeepSettings);
            EXPECT_EQ(Obj.Shape, G.Shape);
            EXPECT_EQ(Obj.FVF, 274u);
            EXPECT_EQ(Obj.VertexStride, 32);
            EXPECT_EQ(Obj.PrimitiveType, G.Type);
            EXPECT_EQ(Obj.CullMode, KeepSettings ? DWORD{D3DCULL_CW} : G.DefaultCullMode);
            const TShapeLayout Layout = (Obj.*G.Layout)();
            EXPECT_EQ(Obj.PrimitiveCount, Layout.PrimitiveCount);
            ASSERT_TRUE(Obj.VertexBuffer);
            D3DVERTEXBUFFER_DESC Desc{};
            Obj.VertexBuffer->GetDesc(&Desc);
            EXPECT_EQ(Desc.Size, static_cast<UINT>(Layout.VertexCount) * 32);
            EXPECT_EQ(Desc.Pool, D3DPOOL_DEFAULT);
            EXPECT_EQ(Desc.Usage, 0u);
            EXPECT_EQ(Desc.FVF, 274u);
            // The buffer holds exactly what the shape's writer computes.
            std::vector<TModelVertex> Expected(static_cast<std::size_t>(Layout.VertexCount));
            (Obj.*G.Write)(Expected);
            EXPECT_TRUE(SameVertices(ReadVertices(Obj.VertexBuffer.Get()), Expected));
        }
    }
}

TEST_F(BuildTest, RebuildingReplacesTheBufferExceptForTheBox) {
    TcvnObject Obj(D3D());
    Obj.Param1 = Obj.Param2 = Obj.Param3 = 1;
    Obj.BuildBox(false);
    // Kept so that later buffers can be compared with this one by address.
    const RefPtr<IDirect3DVertexBuffer9> First = Obj.VertexBuffer;
    Obj.Param2 = 4;
    Obj.BuildBox(false);
    EXPECT_EQ(Obj.VertexBuffer.Get(), First.Get()); // refilled in place
    // With Param2 = 4 the unaligned box spans Y from −2 to 2, so a first vertex at Y = 2 shows
    // that the refill used the new height.
    EXPECT_FLOAT_EQ(ReadVertices(Obj.VertexBuffer.Get())[0].Y, 2);
    Obj.Param1 = 4;
    // Four segments make 2 × (4 + 1) = 10 vertices. The disc still gets a buffer of its own,
    // although the box's 36-vertex buffer would hold it.
    Obj.BuildDisc(false);
    EXPECT_NE(Obj.VertexBuffer.Get(), First.Get());
    // A disc of 4 segments has 10 vertices: too small for a box, so the box gets a new buffer
    // instead of writing past the end of this one.
    const RefPtr<IDirect3DVertexBuffer9> Disc = Obj.VertexBuffer;
    Obj.BuildBox(false);
    EXPECT_NE(Obj.VertexBuffer.Get(), Disc.Get());
    D3DVERTEXBUFFER_DESC Desc{};
    Obj.VertexBuffer->GetDesc(&Desc);
    // 36 vertices × 32 bytes = 1152.
    EXPECT_EQ(Desc.Size, 36u * 32);
}

// Three rings make two bands of 2 × (4 + 1) vertices, while one ring makes none. The strip's
// primitive count, vertices minus two, then comes out as −2 and is not clamped.
TEST_F(BuildTest, ShapesWithoutVerticesKeepTheirCountsAndHaveNoBuffer) {
    TcvnObject Obj(D3D());
    Obj.Param1 = 3, Obj.Param2 = 4;
    Obj.BuildLathe(false);
    ASSERT_TRUE(Obj.VertexBuffer);
    Obj.Param1 = 1; // one ring: no band
    Obj.BuildLathe(false);
    EXPECT_FALSE(Obj.VertexBuffer);
    EXPECT_EQ(Obj.PrimitiveCount, -2);
    Obj.Param1 = 0, Obj.Param2 = 0;
    Obj.BuildPlane(false);
    EXPECT_FALSE(Obj.VertexBuffer);
    EXPECT_EQ(Obj.PrimitiveCount, 0);
    // Drawing such an object draws nothing and does not fail.
    Device()->BeginScene();
    Obj.UpdateWorld();
    Obj.Draw(false, false);
    Device()->EndScene();
}

TEST_F(BuildTest, LatheResetsItsProfileUnlessKept) {
    TcvnObject Obj(D3D());
    Obj.Param1 = 3, Obj.Param2 = 4;
    Obj.Profile[1] = {3, 2, 4};
    Obj.Profile[0].Height = 9;
    // Kept: the caller's ring 1 survives, but ring 0's height is still forced to 0.
    Obj.BuildLathe(true);
    EXPECT_EQ(Obj.Profile[1].RadiusX, 3);
    EXPECT_EQ(Obj.Profile[0].Height, 0);
    // Not kept: every ring is reset, which here gives radius 1 and ring 1 at height 0.5.
    Obj.BuildLathe(false);
    EXPECT_EQ(Obj.Profile[1].RadiusX, 1);
    EXPECT_EQ(Obj.Profile[1].Height, 0.5f);
    EXPECT_EQ(Obj.Profile[0].Height, 0);
}

// A 2 × 2 grid has 3 × 3 = 9 vertices and 2 × 2 × 2 = 8 triangles, drawn as an indexed list of 24
// 16-bit indices, 48 bytes.
TEST_F(BuildTest, TerrainHasIndicesAndSmoothedNormals) {
    TcvnObject Terrain(D3D());
    Terrain.Param1 = Terrain.Param2 = 1;
    Terrain.Param3 = Terrain.Param4 = 2;
    Terrain.Param5 = 0; // flat: every draw answers 0
    RandomSeed = 0;
    Terrain.BuildTerrain(false);
    // The generator steps as Seed × 134775813 + 1, so one draw from 0 leaves 1.
    EXPECT_EQ(RandomSeed, 1u); // one inner vertex, one draw
    EXPECT_EQ(Terrain.Shape, 6);
    EXPECT_EQ(Terrain.VertexCount, 9);
    EXPECT_EQ(Terrain.PrimitiveCount, 8);
    EXPECT_EQ(Terrain.CullMode, DWORD{D3DCULL_CCW});
    ASSERT_TRUE(Terrain.IndexBuffer);
    D3DINDEXBUFFER_DESC Desc{};
    Terrain.IndexBuffer->GetDesc(&Desc);
    EXPECT_EQ(Desc.Size, 48u);
    EXPECT_EQ(Desc.Format, D3DFMT_INDEX16);
    EXPECT_EQ(Desc.Pool, D3DPOOL_DEFAULT);
    void* Data = nullptr;
    ASSERT_TRUE(SUCCEEDED(Terrain.IndexBuffer->Lock(0, 0, &Data, 0)));
    const auto* Indices = static_cast<const std::uint16_t*>(Data);
    // Each cell's first triangle runs from its corner down a row and then across: 0, 3, 4. The
    // last cell's last triangle ends on the shared centre vertex 4.
    EXPECT_EQ(Indices[0], 0);
    EXPECT_EQ(Indices[1], 3);
    EXPECT_EQ(Indices[2], 4);
    EXPECT_EQ(Indices[23], 4);
    Terrain.IndexBuffer->Unlock();
    // On a flat grid every smoothed normal points straight up.
    for (const TModelVertex& V : ReadVertices(Terrain.VertexBuffer.Get())) {
        EXPECT_FLOAT_EQ(V.NX, 0);
        EXPECT_FLOAT_EQ(V.NY, 1);
        EXPECT_FLOAT_EQ(V.NZ, 0);
    }
}

// An object with no buffers but a nonzero primitive count must come through untouched. The plane
// then covers a vertex buffer without an index buffer, checked byte for byte.
TEST_F(BuildTest, ComputeNormalsWithoutBuffersDoesNothing) {
    TkreV3D Obj(D3D());
    Obj.PrimitiveCount = 4;
    Obj.ComputeNormals();
    TcvnObject Plane(D3D());
    Plane.Param1 = Plane.Param2 = Plane.Param3 = Plane.Param4 = 1;
    Plane.BuildPlane(false);
    const auto Before = ReadVertices(Plane.VertexBuffer.Get());
    Plane.ComputeNormals(); // no index buffer
    EXPECT_TRUE(SameVertices(ReadVertices(Plane.VertexBuffer.Get()), Before));
}
