// Rasterisation as Direct3D does it: pixel centres, orientation of textures and render targets,
// culling, fill mode, shading, blending, alpha test, depth and stencil.
#include "TestDevice.h"

using namespace d3d9testing;

namespace {

// D3DCOLOR_XRGB fills alpha with 255, so ColourOf of these colours has alpha 255, while pixels no
// draw touches read as all zero.
constexpr D3DCOLOR kRed = D3DCOLOR_XRGB(255, 0, 0);
constexpr D3DCOLOR kGreen = D3DCOLOR_XRGB(0, 255, 0);
constexpr D3DCOLOR kBlue = D3DCOLOR_XRGB(0, 0, 255);

using Raster = DeviceTest;

TEST_F(Raster, PretransformedQuadCoversExactlyItsPixels) {
    // 0 … 64 covers the pixels 0 … 63; 16.0 … 32.0 covers 16 … 31.
    Device->SetRenderState(D3DRS_LIGHTING, FALSE);
    ASSERT_EQ(DrawStrip(Device.Get(), kRhwColourFvf, RhwRect(16, 16, 32, 32, kRed)), D3D_OK);
    const Frame f = ReadBackBuffer();
    EXPECT_EQ(f.At(16, 16), ColourOf(kRed));
    EXPECT_EQ(f.At(31, 31), ColourOf(kRed));
    // Each pixel just outside one of the four edges stays all zero, so the quad neither grows nor
    // shrinks by a pixel.
    EXPECT_EQ(f.At(15, 16), (Rgba{0, 0, 0, 0}));
    EXPECT_EQ(f.At(32, 20), (Rgba{0, 0, 0, 0}));
    EXPECT_EQ(f.At(20, 15), (Rgba{0, 0, 0, 0}));
    EXPECT_EQ(f.At(20, 32), (Rgba{0, 0, 0, 0}));
}

// The same rule on an 8 by 600 back buffer: the top edge 75 is taken and the bottom edge 526 is
// not, so a quad 451 high covers exactly 451 rows.
TEST_F(Raster, QuadFrom75To526CoversRows75To525) {
    D3DPRESENT_PARAMETERS tall = Params;
    tall.BackBufferWidth = 8;
    tall.BackBufferHeight = 600;
    RefPtr<IDirect3DDevice9> device;
    ASSERT_EQ(Direct3D->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &tall,
                                     device.ReleaseAndGetAddressOf()),
              D3D_OK);
    ASSERT_EQ(DrawStrip(device.Get(), kRhwColourFvf, RhwRect(0, 75, 8, 526, kRed)), D3D_OK);
    RefPtr<IDirect3DSurface9> back;
    device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, back.ReleaseAndGetAddressOf());
    const Frame f = ReadSurface(back.Get());
    // Column 4 is scanned top to bottom; first keeps the first red row and last the latest, both
    // staying -1 if no row is red.
    int first = -1, last = -1;
    for (int y = 0; y < 600; ++y)
        if (f.At(4, y) == ColourOf(kRed)) {
            if (first < 0) first = y;
            last = y;
        }
    EXPECT_EQ(first, 75);
    EXPECT_EQ(last, 525);
}

// A 4 by 4 texture, blue except texel 0, the first texel of the first row.
std::vector<D3DCOLOR> MarkedTexels() {
    std::vector<D3DCOLOR> texels(16, kBlue);
    texels[0] = kRed; // top-left
    return texels;
}

// The 4 by 4 texture is stretched over 64 by 64 pixels, so each texel covers 16 by 16: red on 0…15
// in both axes, blue from 16 on.
TEST_F(Raster, MarkedTexelAppearsAtTopLeft) {
    RefPtr<IDirect3DTexture9> texture = MakeTexture(Device.Get(), 4, 4, MarkedTexels());
    Device->SetTexture(0, texture.Get());
    ASSERT_EQ(DrawStrip(Device.Get(), kRhwTexFvf, RhwTexRect(0, 0, 64, 64)), D3D_OK);
    const Frame f = ReadBackBuffer();
    EXPECT_EQ(f.At(0, 0), ColourOf(kRed));
    EXPECT_EQ(f.At(15, 15), ColourOf(kRed));
    EXPECT_EQ(f.At(16, 0), ColourOf(kBlue));
    EXPECT_EQ(f.At(0, 16), ColourOf(kBlue));
    EXPECT_EQ(f.At(63, 63), ColourOf(kBlue));
}

// The marked texture is drawn into a 64 by 64 render-target texture, which is then drawn onto the
// back buffer; red at (0,0) both times shows a render target is not stored flipped against an
// ordinary texture.
TEST_F(Raster, MarkedTexelStaysTopLeftThroughARenderTarget) {
    RefPtr<IDirect3DTexture9> target;
    ASSERT_EQ(Device->CreateTexture(64, 64, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT,
                                    target.ReleaseAndGetAddressOf(), nullptr),
              D3D_OK);
    RefPtr<IDirect3DSurface9> targetSurface, back;
    target->GetSurfaceLevel(0, targetSurface.ReleaseAndGetAddressOf());
    // The back buffer is kept so it can be made the render target again.
    Device->GetRenderTarget(0, back.ReleaseAndGetAddressOf());
    ASSERT_EQ(Device->SetRenderTarget(0, targetSurface.Get()), D3D_OK);
    RefPtr<IDirect3DSurface9> current;
    Device->GetRenderTarget(0, current.ReleaseAndGetAddressOf());
    EXPECT_EQ(current.Get(), targetSurface.Get());

    RefPtr<IDirect3DTexture9> texture = MakeTexture(Device.Get(), 4, 4, MarkedTexels());
    Device->SetTexture(0, texture.Get());
    DrawStrip(Device.Get(), kRhwTexFvf, RhwTexRect(0, 0, 64, 64));
    EXPECT_EQ(ReadSurface(targetSurface.Get()).At(0, 0), ColourOf(kRed));

    ASSERT_EQ(Device->SetRenderTarget(0, back.Get()), D3D_OK);
    // The render-target texture is now the source; (63,0) blue rules out a horizontal mirror, and
    // (20,20) blue shows red covers only the first 16 by 16.
    Device->SetTexture(0, target.Get());
    DrawStrip(Device.Get(), kRhwTexFvf, RhwTexRect(0, 0, 64, 64));
    const Frame f = ReadBackBuffer();
    EXPECT_EQ(f.At(0, 0), ColourOf(kRed));
    EXPECT_EQ(f.At(20, 20), ColourOf(kBlue));
    EXPECT_EQ(f.At(63, 0), ColourOf(kBlue));
}

// Whether the clockwise red and the counter-clockwise green triangle should appear under Mode.
struct CullCase {
    DWORD Mode;
    bool ClockwiseDrawn;
    bool CounterClockwiseDrawn;
};

class Culling : public DeviceTest, public ::testing::WithParamInterface<CullCase> {};

// Under D3DCULL_CCW only the clockwise triangle survives, so clockwise faces front. (6,6) lies
// inside the red triangle, being (4,4) from its corner (2,2) with 4+4 < 28, and (38,6) lies inside
// the green one the same way.
TEST_P(Culling, ClockwiseIsTheFrontFace) {
    Device->SetRenderState(D3DRS_CULLMODE, GetParam().Mode);
    Device->SetFVF(kRhwColourFvf);
    // Clockwise on screen: top-left, top-right, bottom-left.
    const RhwColour cw[3] = {{2, 2, 0.5f, 1, kRed}, {30, 2, 0.5f, 1, kRed}, {2, 30, 0.5f, 1, kRed}};
    const RhwColour ccw[3] = {{34, 2, 0.5f, 1, kGreen}, {34, 30, 0.5f, 1, kGreen}, {62, 2, 0.5f, 1, kGreen}};
    Device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, cw, sizeof(RhwColour));
    Device->SetFVF(kRhwColourFvf);
    Device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, ccw, sizeof(RhwColour));
    const Frame f = ReadBackBuffer();
    EXPECT_EQ(f.At(6, 6) == ColourOf(kRed), GetParam().ClockwiseDrawn);
    EXPECT_EQ(f.At(38, 6) == ColourOf(kGreen), GetParam().CounterClockwiseDrawn);
}

INSTANTIATE_TEST_SUITE_P(Modes, Culling,
                         ::testing::Values(CullCase{D3DCULL_CCW, true, false},
                                           CullCase{D3DCULL_CW, false, true},
                                           CullCase{D3DCULL_NONE, true, true}));

// A quad drawn in wireframe keeps its outline but leaves its inside untouched.
TEST_F(Raster, WireframeDrawsEdgesOnly) {
    Device->SetRenderState(D3DRS_FILLMODE, D3DFILL_WIREFRAME);
    DrawStrip(Device.Get(), kRhwColourFvf, RhwRect(8, 8, 56, 56, kRed));
    const Frame f = ReadBackBuffer();
    EXPECT_EQ(f.At(32, 8), ColourOf(kRed));      // top edge
    EXPECT_EQ(f.At(20, 32), (Rgba{0, 0, 0, 0})); // inside, away from the diagonal
}

// Flat shading colours the whole triangle from its first vertex, so even (2,50), near the blue
// vertex, is red.
TEST_F(Raster, FlatShadingTakesTheFirstVertex) {
    const RhwColour tri[3] = {{0, 0, 0.5f, 1, kRed}, {64, 0, 0.5f, 1, kGreen}, {0, 64, 0.5f, 1, kBlue}};
    Device->SetFVF(kRhwColourFvf);
    Device->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_FLAT);
    Device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, tri, sizeof(RhwColour));
    Frame f = ReadBackBuffer();
    EXPECT_EQ(f.At(20, 20), ColourOf(kRed));
    EXPECT_EQ(f.At(2, 50), ColourOf(kRed));
    // Redrawn over the same pixels with Gouraud shading: at (20,20) the weights are 24/64 red and
    // 20/64 each green and blue, about (96, 80, 80), which the three bounds check.
    Device->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
    Device->SetFVF(kRhwColourFvf);
    Device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, tri, sizeof(RhwColour));
    f = ReadBackBuffer();
    const Rgba mixed = f.At(20, 20);
    EXPECT_GT(mixed.g, 50);
    EXPECT_GT(mixed.b, 50);
    EXPECT_LT(mixed.r, 200);
}

// Blending: the destination is cleared to a known colour, then one quad of the source colour.
struct BlendCase {
    DWORD Src, Dest;
    D3DCOLOR Source, Destination;
    Rgba Expected;
};

class Blending : public DeviceTest, public ::testing::WithParamInterface<BlendCase> {};

TEST_P(Blending, FollowsTheBlendEquation) {
    const BlendCase& c = GetParam();
    Device->Clear(0, nullptr, D3DCLEAR_TARGET, c.Destination, 1.0f, 0);
    Device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    Device->SetRenderState(D3DRS_SRCBLEND, c.Src);
    Device->SetRenderState(D3DRS_DESTBLEND, c.Dest);
    // So the quad's vertex alpha is the source alpha the blend factors see.
    Device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
    DrawStrip(Device.Get(), kRhwColourFvf, RhwRect(0, 0, 64, 64, c.Source));
    const Rgba got = ReadBackBuffer().At(10, 10);
    // Near allows for rounding. In the first case blue is 100·128/255 + 200·127/255 ≈ 150; in the
    // second, red is 128·128/255 + 64·64/255 ≈ 80.
    EXPECT_TRUE(Near(got, c.Expected)) << got << " expected " << c.Expected;
}

// Source (a 0x80 = 128/255): SRCALPHA/INVSRCALPHA gives s·a + d·(1 − a) per channel.
INSTANTIATE_TEST_SUITE_P(
    Factors, Blending,
    ::testing::Values(BlendCase{D3DBLEND_SRCALPHA,
                                D3DBLEND_INVSRCALPHA,
                                D3DCOLOR_ARGB(128, 255, 0, 100),
                                D3DCOLOR_ARGB(255, 0, 255, 200),
                                {128, 127, 150, ToByte(128 / 255.0f * 128 / 255.0f + 1.0f * (127 / 255.0f))}},
                      BlendCase{D3DBLEND_SRCCOLOR,
                                D3DBLEND_DESTCOLOR,
                                D3DCOLOR_ARGB(255, 128, 64, 0),
                                D3DCOLOR_ARGB(255, 64, 128, 255),
                                {ToByte((128.f * 128 + 64.f * 64) / 65025),
                                 ToByte((64.f * 64 + 128.f * 128) / 65025), 255, 255}},
                      BlendCase{D3DBLEND_ZERO,
                                D3DBLEND_ONE,
                                D3DCOLOR_ARGB(255, 255, 255, 255),
                                D3DCOLOR_ARGB(255, 12, 34, 56),
                                {12, 34, 56, 255}},
                      BlendCase{D3DBLEND_ONE,
                                D3DBLEND_ZERO,
                                D3DCOLOR_ARGB(77, 1, 2, 3),
                                D3DCOLOR_ARGB(255, 12, 34, 56),
                                {1, 2, 3, 77}}));

// Func and Ref set the alpha comparison and its reference, Alpha is the quad's vertex alpha, and
// Drawn says whether the quad should pass.
struct AlphaTestCase {
    DWORD Func;
    DWORD Ref;
    int Alpha;
    bool Drawn;
};

class AlphaTest : public DeviceTest, public ::testing::WithParamInterface<AlphaTestCase> {};

TEST_P(AlphaTest, ComparesAlphaWithTheReference) {
    const AlphaTestCase& c = GetParam();
    Device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    Device->SetRenderState(D3DRS_ALPHAFUNC, c.Func);
    Device->SetRenderState(D3DRS_ALPHAREF, c.Ref);
    // SELECTARG2 passes the stage's second alpha argument through; the test relies on that being
    // the vertex alpha.
    Device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
    DrawStrip(Device.Get(), kRhwColourFvf,
              RhwRect(0, 0, 64, 64, D3DCOLOR_ARGB(static_cast<unsigned>(c.Alpha), 255, 0, 0)));
    // The quad is pure red, so a red channel of 255 at (5,5) means it passed; the untouched
    // background reads 0.
    EXPECT_EQ(ReadBackBuffer().At(5, 5).r == 255, c.Drawn);
}

// Each comparison is tried at its boundary: GREATER fails at 128 against 128 and passes at 129,
// GREATEREQUAL passes at equality, LESS passes at 9 against 10 and fails at 10, GREATER with
// reference 0 rejects alpha 0, and NEVER rejects even alpha 255.
INSTANTIATE_TEST_SUITE_P(Thresholds, AlphaTest,
                         ::testing::Values(AlphaTestCase{D3DCMP_GREATER, 128, 128, false},
                                           AlphaTestCase{D3DCMP_GREATER, 128, 129, true},
                                           AlphaTestCase{D3DCMP_GREATEREQUAL, 128, 128, true},
                                           AlphaTestCase{D3DCMP_LESS, 10, 9, true},
                                           AlphaTestCase{D3DCMP_LESS, 10, 10, false},
                                           AlphaTestCase{D3DCMP_GREATER, 0, 0, false},
                                           AlphaTestCase{D3DCMP_NEVER, 0, 255, false}));

// ZEnable and ZWrite set the depth test and depth writes; Expected is the colour left at the
// centre.
struct DepthCase {
    BOOL ZEnable;
    BOOL ZWrite;
    D3DCOLOR Expected; // a near green quad is drawn first, then a far red one
};

class Depth : public DeviceTest, public ::testing::WithParamInterface<DepthCase> {};

// Depth is cleared to 1.0, then green at z 0.2 and red at z 0.8 cover the same pixels. With test
// and writes on, 0.2 is stored and red fails the default less-or-equal comparison; with the test
// off, red draws over; with writes off, 1.0 stays and red passes.
TEST_P(Depth, TestAndWrite) {
    Device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    Device->SetRenderState(D3DRS_ZENABLE, GetParam().ZEnable);
    Device->SetRenderState(D3DRS_ZWRITEENABLE, GetParam().ZWrite);
    DrawStrip(Device.Get(), kRhwColourFvf, RhwRect(0, 0, 64, 64, kGreen, 0.2f));
    DrawStrip(Device.Get(), kRhwColourFvf, RhwRect(0, 0, 64, 64, kRed, 0.8f));
    EXPECT_EQ(ReadBackBuffer().At(30, 30), ColourOf(GetParam().Expected));
}

INSTANTIATE_TEST_SUITE_P(States, Depth,
                         ::testing::Values(DepthCase{TRUE, TRUE, kGreen}, DepthCase{FALSE, TRUE, kRed},
                                           DepthCase{TRUE, FALSE, kRed}));

// Stencil: a "volume" of one clockwise and one counter-clockwise triangle, overlapping.
class Stencil : public DeviceTest {
protected:
    // The clockwise triangle (0,0),(48,0),(0,48) and the counter-clockwise one
    // (16,16),(16,64),(64,16) overlap where x+y < 48 and x,y ≥ 16; their colour never shows, since
    // Begin turns colour writes off.
    void DrawVolume() {
        const RhwColour cw[3] = {{0, 0, 0.5f, 1, kRed}, {48, 0, 0.5f, 1, kRed}, {0, 48, 0.5f, 1, kRed}};
        const RhwColour ccw[3] = {{16, 16, 0.5f, 1, kRed}, {16, 64, 0.5f, 1, kRed}, {64, 16, 0.5f, 1, kRed}};
        Device->SetFVF(kRhwColourFvf);
        Device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, cw, sizeof(RhwColour));
        Device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, ccw, sizeof(RhwColour));
    }
    // Resets the stencil to 0 and sets a pass-always stencil test with colour and depth writes
    // off, so each following draw changes only the stencil; each pass that must start from zero
    // calls it first.
    void Begin() {
        Device->Clear(0, nullptr, D3DCLEAR_STENCIL, 0, 1.0f, 0);
        Device->SetRenderState(D3DRS_STENCILENABLE, TRUE);
        Device->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
        Device->SetRenderState(D3DRS_COLORWRITEENABLE, 0);
        Device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    }
};

// One draw with two-sided stencil, incrementing on clockwise and decrementing on counter-clockwise
// faces, must leave the same stencil bytes as two one-sided draws that each cull the other face.
TEST_F(Stencil, TwoSidedEqualsTwoOneSidedPasses) {
    Begin();
    Device->SetRenderState(D3DRS_TWOSIDEDSTENCILMODE, TRUE);
    Device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    Device->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_INCR);
    Device->SetRenderState(D3DRS_CCW_STENCILFUNC, D3DCMP_ALWAYS);
    Device->SetRenderState(D3DRS_CCW_STENCILPASS, D3DSTENCILOP_DECR);
    DrawVolume();
    const std::vector<std::uint8_t> twoSided = platform::ReadStencilBuffer(Device.Get());

    Begin();
    Device->SetRenderState(D3DRS_TWOSIDEDSTENCILMODE, FALSE);
    Device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW); // front (clockwise) faces
    Device->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_INCR);
    DrawVolume();
    Device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW); // back faces
    Device->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_DECR);
    DrawVolume();
    const std::vector<std::uint8_t> twoPasses = platform::ReadStencilBuffer(Device.Get());

    // ReadStencilBuffer gives one byte per pixel, row by row, so pixel (x,y) sits at y·kSize + x.
    ASSERT_EQ(twoSided.size(), kSize * kSize);
    EXPECT_EQ(twoSided, twoPasses);
    EXPECT_EQ(twoSided[5 * kSize + 5], 1);     // clockwise only
    EXPECT_EQ(twoSided[58 * kSize + 18], 255); // counter-clockwise only: 0 − 1 wraps
    EXPECT_EQ(twoSided[20 * kSize + 20], 0);   // both
    EXPECT_EQ(twoSided[60 * kSize + 2], 0);    // neither
}

// A blend that keeps the destination (zero times the source plus the destination, as shadow
// volumes draw into the stencil buffer) is drawn without touching the colour buffer: the stencil
// is still marked, the colour stays, and the next blend writes colour again. Subtracting the
// destination is no such blend: it gives black.
TEST_F(Stencil, ABlendThatKeepsTheDestinationStillMarksTheStencil) {
    // The quad over x 0…31 increments the stencil there, but ZERO/ONE blending leaves the colour
    // equal to the clear colour.
    Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_STENCIL, D3DCOLOR_XRGB(12, 34, 56), 1.0f, 0);
    Device->SetRenderState(D3DRS_STENCILENABLE, TRUE);
    Device->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
    Device->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_INCR);
    Device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    Device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ZERO);
    Device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    DrawStrip(Device.Get(), kRhwColourFvf, RhwRect(0, 0, 32, 64, kRed));
    EXPECT_EQ(ReadBackBuffer().At(10, 10), (Rgba{12, 34, 56, 255}));
    const std::vector<std::uint8_t> marked = platform::ReadStencilBuffer(Device.Get());
    ASSERT_EQ(marked.size(), kSize * kSize);
    EXPECT_EQ(marked[10 * kSize + 10], 1);
    EXPECT_EQ(marked[10 * kSize + 40], 0);

    // Where the stencil was marked, a plain blend of one colour over the other writes it.
    Device->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_EQUAL);
    // EQUAL with reference 1 limits the green quad to x 0…31, where the first draw left 1;
    // ONE/ZERO replaces the colour there, while (40,10) keeps the clear colour.
    Device->SetRenderState(D3DRS_STENCILREF, 1);
    Device->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
    Device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    Device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ZERO);
    DrawStrip(Device.Get(), kRhwColourFvf, RhwRect(0, 0, 64, 64, kGreen));
    Frame f = ReadBackBuffer();
    EXPECT_EQ(f.At(10, 10), ColourOf(kGreen));
    EXPECT_EQ(f.At(40, 10), (Rgba{12, 34, 56, 255}));

    // With the stencil off, SUBTRACT computes source·0 − destination·1, which goes below zero in
    // every channel and clamps to 0, alpha included.
    Device->SetRenderState(D3DRS_STENCILENABLE, FALSE);
    Device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ZERO);
    Device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    Device->SetRenderState(D3DRS_BLENDOP, D3DBLENDOP_SUBTRACT);
    DrawStrip(Device.Get(), kRhwColourFvf, RhwRect(0, 0, 64, 64, kRed));
    f = ReadBackBuffer();
    EXPECT_EQ(f.At(40, 10), (Rgba{0, 0, 0, 0}));
    Device->SetRenderState(D3DRS_BLENDOP, D3DBLENDOP_REVSUBTRACT); // the destination less nothing
    // The colour is cleared again because the subtraction blackened it; REVSUBTRACT then computes
    // destination·1 − source·0, which keeps 12, 34, 56.
    Device->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_XRGB(12, 34, 56), 1.0f, 0);
    DrawStrip(Device.Get(), kRhwColourFvf, RhwRect(0, 0, 64, 64, kRed));
    EXPECT_EQ(ReadBackBuffer().At(40, 10), (Rgba{12, 34, 56, 255}));
}

TEST_F(Stencil, IncrWrapsAt255) {
    Begin();
    // Begin cleared the stencil to 0; this clear sets 255 everywhere. INCR on x 0…31 then wraps
    // 255 to 0, while INCRSAT on x 32…63 stays at 255.
    Device->Clear(0, nullptr, D3DCLEAR_STENCIL, 0, 1.0f, 255);
    Device->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_INCR);
    DrawStrip(Device.Get(), kRhwColourFvf, RhwRect(0, 0, 32, 64, kRed));
    Device->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_INCRSAT);
    DrawStrip(Device.Get(), kRhwColourFvf, RhwRect(32, 0, 64, 64, kRed));
    const std::vector<std::uint8_t> s = platform::ReadStencilBuffer(Device.Get());
    EXPECT_EQ(s[10 * kSize + 10], 0);
    EXPECT_EQ(s[10 * kSize + 40], 255);
}

TEST_F(Stencil, LessEqualWithReferenceOneDrawsWhereStencilIsAtLeastOne) {
    Begin();
    // REPLACE writes the reference into the stencil: x 0…31 gets 1, then x 16…31 gets 2, and x
    // 32…63 stays 0.
    Device->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_REPLACE);
    Device->SetRenderState(D3DRS_STENCILREF, 1);
    DrawStrip(Device.Get(), kRhwColourFvf, RhwRect(0, 0, 32, 64, kRed));
    Device->SetRenderState(D3DRS_STENCILREF, 2);
    DrawStrip(Device.Get(), kRhwColourFvf, RhwRect(16, 0, 32, 64, kRed));
    // Begin turned colour writes off; 0xF enables all four channels again so the green pass shows.
    Device->SetRenderState(D3DRS_COLORWRITEENABLE, 0xF);
    Device->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
    // The reference is compared against the stored value: 1 ≤ 1 and 1 ≤ 2 pass, 1 ≤ 0 fails, while
    // KEEP leaves the stencil unchanged.
    Device->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_LESSEQUAL);
    Device->SetRenderState(D3DRS_STENCILREF, 1);
    DrawStrip(Device.Get(), kRhwColourFvf, RhwRect(0, 0, 64, 64, kGreen));
    const Frame f = ReadBackBuffer();
    EXPECT_EQ(f.At(5, 5), ColourOf(kGreen));    // stencil 1
    EXPECT_EQ(f.At(20, 5), ColourOf(kGreen));   // stencil 2
    EXPECT_EQ(f.At(40, 5), (Rgba{0, 0, 0, 0})); // stencil 0
}

} // namespace
