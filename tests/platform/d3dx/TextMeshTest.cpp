/*
 * Exercises D3DXCreateTextA through the GDI steps the production uses: each test makes a mesh from
 * a memory device context with a 12-point font selected, then checks vertex format, adjacency,
 * em-unit bounds, failure codes or the rendered result on the test device.
 */
#include "D3dxDeviceTest.h"
#include "d3dx/d3dx9math.h"
#include "d3dx/d3dx9mesh.h"
#include "win32/Gdi.h"

#include <cmath>

using namespace d3dxtesting;

namespace {

class TextMeshTest : public D3dxDeviceTest {
protected:
    // The production's steps: a memory context, a 12-point font at the context's resolution,
    // selected, the mesh, then the font deselected and everything deleted.
    HRESULT CreateTextMesh(const char* text, const char* face, RefPtr<ID3DXMesh>& mesh,
                           ID3DXBuffer** adjacency = nullptr, GLYPHMETRICSFLOAT* metrics = nullptr) {
        const HDC dc = CreateCompatibleDC(nullptr);
        // A negative height asks GDI for a character height in pixels: at 96 dots per inch
        // MulDiv(12, 96, 72) gives 16, so the height passed is −16.
        const HFONT font =
            CreateFontA(-MulDiv(12, GetDeviceCaps(dc, LOGPIXELSY), 72), 0, 0, 0, 0, 0, 0, 0, DEFAULT_CHARSET,
                        OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, 0, face);
        const HGDIOBJ previous = SelectObject(dc, font);
        const HRESULT result = D3DXCreateTextA(Device.Get(), dc, text, 0.001f, 0.5f,
                                               mesh.ReleaseAndGetAddressOf(), adjacency, metrics);
        // The previous font goes back in before DeleteObject, since GDI does not delete a font
        // still selected into a context.
        SelectObject(dc, previous);
        DeleteObject(font);
        DeleteDC(dc);
        return result;
    }
};

TEST_F(TextMeshTest, BirdInAFaceTheSystemLacks) {
    RefPtr<ID3DXMesh> mesh;
    RefPtr<ID3DXBuffer> adjacency;
    GLYPHMETRICSFLOAT metrics[4]{};
    ASSERT_EQ(CreateTextMesh("bird", "Currier New", mesh, adjacency.ReleaseAndGetAddressOf(), metrics),
              D3D_OK);
    ASSERT_TRUE(mesh);
    EXPECT_EQ(mesh->GetFVF(), DWORD(D3DFVF_XYZ | D3DFVF_NORMAL));
    // XYZ plus NORMAL is six floats, 24 bytes, which is why the loop below reads z at v * 6 + 2
    // and y at v * 6 + 1.
    EXPECT_EQ(mesh->GetNumBytesPerVertex(), 24u);
    EXPECT_GT(mesh->GetNumFaces(), 100u);
    EXPECT_EQ(mesh->GetOptions() & D3DXMESH_MANAGED, DWORD(D3DXMESH_MANAGED));

    // Closed: every face has a neighbour across each edge.
    ASSERT_TRUE(adjacency);
    ASSERT_EQ(adjacency->GetBufferSize(), mesh->GetNumFaces() * 3 * sizeof(DWORD));
    const auto* across = static_cast<const DWORD*>(adjacency->GetBufferPointer());
    // 0xFFFFFFFF in an adjacency entry means no face across that edge, so none may appear in a
    // closed mesh.
    for (DWORD i = 0; i < mesh->GetNumFaces() * 3; ++i)
        ASSERT_NE(across[i], 0xFFFFFFFFu) << i;

    // Em units: the glyph advances add up to a couple of ems; the depth is the extrusion.
    float advance = 0;
    for (const GLYPHMETRICSFLOAT& m : metrics)
        advance += m.gmfCellIncX;
    EXPECT_GT(advance, 1.5f);
    EXPECT_LT(advance, 3.5f);
    void* data = nullptr;
    ASSERT_EQ(mesh->LockVertexBuffer(D3DLOCK_READONLY, &data), D3D_OK);
    const auto* vertices = static_cast<const float*>(data);
    // maxZ starts below 0 and minZ above −0.5, so both expected extremes must come from actual
    // vertices.
    float minZ = 0, maxZ = -1, maxY = 0;
    for (DWORD v = 0; v < mesh->GetNumVertices(); ++v) {
        minZ = std::min(minZ, vertices[v * 6 + 2]);
        maxZ = std::max(maxZ, vertices[v * 6 + 2]);
        maxY = std::max(maxY, vertices[v * 6 + 1]);
    }
    mesh->UnlockVertexBuffer();
    EXPECT_FLOAT_EQ(minZ, -0.5f);
    EXPECT_FLOAT_EQ(maxZ, 0.0f);
    EXPECT_LT(maxY, 1.0f);
}

TEST_F(TextMeshTest, ANameThatDoesNotExistStillGivesAMesh) {
    RefPtr<ID3DXMesh> mesh;
    EXPECT_EQ(CreateTextMesh("o", "No Such Typeface 1234", mesh), D3D_OK);
    EXPECT_TRUE(mesh);
}

TEST_F(TextMeshTest, NoFontContextOrTextFails) {
    RefPtr<ID3DXMesh> mesh;
    EXPECT_EQ(D3DXCreateTextA(Device.Get(), nullptr, "bird", 0.001f, 0.5f, mesh.ReleaseAndGetAddressOf(),
                              nullptr, nullptr),
              D3DERR_INVALIDCALL);
    EXPECT_FALSE(mesh);
    // Only spaces leave nothing to extrude, so creation fails; ReleaseAndGetAddressOf emptied the
    // mesh first, so it stays null.
    EXPECT_TRUE(FAILED(CreateTextMesh("   ", "Currier New", mesh))); // nothing to extrude
    EXPECT_FALSE(mesh);
}

TEST_F(TextMeshTest, DrawSubsetDrawsTheWord) {
    RefPtr<ID3DXMesh> mesh;
    ASSERT_EQ(CreateTextMesh("bird", "Currier New", mesh), D3D_OK);
    Clear(0xFF000000u);
    D3DXMATRIX world, view, projection;
    // Shifts the word left and down so it lies near the centre of the view from the eye at z = −4.
    D3DXMatrixTranslation(&world, -1.2f, -0.3f, 0);
    const D3DXVECTOR3 eye(0, 0, -4), at(0, 0, 0), up(0, 1, 0);
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    D3DXMatrixPerspectiveFovLH(&projection, D3DX_PI / 4, 1.0f, 0.1f, 100.0f);
    Device->SetTransform(D3DTS_WORLD, &world);
    Device->SetTransform(D3DTS_VIEW, &view);
    Device->SetTransform(D3DTS_PROJECTION, &projection);
    // With lighting off and no vertex colour in the format, faces are drawn white, which is what
    // the pixel count looks for.
    Device->SetRenderState(D3DRS_LIGHTING, FALSE);
    ASSERT_EQ(mesh->DrawSubset(0), D3D_OK);
    EXPECT_EQ(mesh->DrawSubset(1), D3D_OK); // no faces in other subsets
    const Frame frame = ReadBackBuffer();
    int lit = 0;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            if (frame.At(x, y) == (Rgb{255, 255, 255})) ++lit;
    EXPECT_GT(lit, 100);
    EXPECT_LT(lit, kSize * kSize / 2);
    EXPECT_EQ(frame.At(0, 0), (Rgb{0, 0, 0})); // the corners stay background
}

} // namespace
