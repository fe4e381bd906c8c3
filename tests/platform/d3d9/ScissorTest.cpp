// The scissor test: with D3DRS_SCISSORTESTENABLE only the pixels inside the scissor rectangle are
// drawn and cleared (Clear honours it as well); the rectangle starts as, and SetRenderTarget
// resets it to, the whole render target; it may not reach outside the target.
#include "TestDevice.h"

using namespace d3d9testing;

namespace {

constexpr D3DCOLOR kRed = D3DCOLOR_XRGB(255, 0, 0);
constexpr D3DCOLOR kBlue = D3DCOLOR_XRGB(0, 0, 255);

// The four ways the test writes red: a full-target draw, a full clear, a clear of one rectangle,
// and a clear after narrowing the viewport.
enum class Operation { Draw, Clear, ClearRect, ClearInViewport };

struct ScissorCase {
    const char* Name;
    bool Enabled;
    RECT Scissor;
    Operation Op;
    RECT Expected; // the pixels that turn red; the rest stays blue
};

// Google Test calls this to print a parameter, so failures name the case instead of dumping the
// struct's bytes.
void PrintTo(const ScissorCase& c, std::ostream* out) {
    *out << c.Name;
}

using ScissorState = DeviceTest;

class Scissor : public DeviceTest, public ::testing::WithParamInterface<ScissorCase> {};

TEST_P(Scissor, ClipsDrawsAndClearsToTheRectangle) {
    const ScissorCase& c = GetParam();
    // The blue clear runs before the scissor rectangle is set and enabled, so every pixel starts
    // blue and only the operation below can turn pixels red.
    ASSERT_EQ(Device->Clear(0, nullptr, D3DCLEAR_TARGET, kBlue, 1.0f, 0), D3D_OK);
    Device->SetRenderState(D3DRS_LIGHTING, FALSE);
    ASSERT_EQ(Device->SetScissorRect(&c.Scissor), D3D_OK);
    Device->SetRenderState(D3DRS_SCISSORTESTENABLE, c.Enabled ? TRUE : FALSE);
    switch (c.Op) {
    case Operation::Draw:
        // The quad covers the whole target, so any red outside Expected means the scissor test did
        // not clip.
        ASSERT_EQ(DrawStrip(Device.Get(), kRhwColourFvf, RhwRect(0, 0, kSize, kSize, kRed)), D3D_OK);
        break;
    case Operation::Clear:
        ASSERT_EQ(Device->Clear(0, nullptr, D3DCLEAR_TARGET, kRed, 1.0f, 0), D3D_OK);
        break;
    case Operation::ClearRect: {
        // The corner {0,0,24,24} intersected with kBox {8,16,40,48} leaves {8,16,24,24}, the red
        // area this case expects.
        const D3DRECT corner{0, 0, 24, 24};
        ASSERT_EQ(Device->Clear(1, &corner, D3DCLEAR_TARGET, kRed, 1.0f, 0), D3D_OK);
        break;
    }
    case Operation::ClearInViewport: {
        // The right-half viewport, x 32..63, intersected with kBox leaves {32,16,40,48}.
        const D3DVIEWPORT9 right{32, 0, 32, kSize, 0.0f, 1.0f};
        ASSERT_EQ(Device->SetViewport(&right), D3D_OK);
        ASSERT_EQ(Device->Clear(0, nullptr, D3DCLEAR_TARGET, kRed, 1.0f, 0), D3D_OK);
        break;
    }
    }
    const Frame f = ReadBackBuffer();
    // Every wrong pixel is counted but only the first three are reported, so a fully wrong 64×64
    // frame does not print 4096 failures.
    int wrong = 0;
    for (int y = 0; y < f.Height; ++y)
        for (int x = 0; x < f.Width; ++x) {
            // Expected is half-open: right and bottom are the first column and row outside it.
            const bool inside =
                x >= c.Expected.left && x < c.Expected.right && y >= c.Expected.top && y < c.Expected.bottom;
            if (f.At(x, y) != ColourOf(inside ? kRed : kBlue) && ++wrong <= 3)
                ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << f.At(x, y);
        }
    EXPECT_EQ(wrong, 0);
}

constexpr RECT kBox{8, 16, 40, 48};
constexpr RECT kWhole{0, 0, 64, 64};
constexpr RECT kNone{0, 0, 0, 0};

// Each case pairs a scissor rectangle and operation with the red area it must produce; with the
// test off the whole target turns red, and the empty rectangle has left equal to right, so nothing
// does. The lambda names each test after its case.
INSTANTIATE_TEST_SUITE_P(
    Cases, Scissor,
    ::testing::Values(
        ScissorCase{"DrawWithTheTestOff", false, kBox, Operation::Draw, kWhole},
        ScissorCase{"DrawWithTheTestOn", true, kBox, Operation::Draw, kBox},
        ScissorCase{"ClearWithTheTestOff", false, kBox, Operation::Clear, kWhole},
        ScissorCase{"ClearWithTheTestOn", true, kBox, Operation::Clear, kBox},
        ScissorCase{"ClearOfARectangle", true, kBox, Operation::ClearRect, RECT{8, 16, 24, 24}},
        ScissorCase{"ClearOfTheViewport", true, kBox, Operation::ClearInViewport, RECT{32, 16, 40, 48}},
        ScissorCase{"EmptyRectangleDrawsNothing", true, RECT{10, 10, 10, 40}, Operation::Draw, kNone},
        ScissorCase{"WholeTarget", true, kWhole, Operation::Draw, kWhole}),
    [](const ::testing::TestParamInfo<ScissorCase>& info) { return std::string(info.param.Name); });

TEST_F(ScissorState, ScissorStartsOffAndCoversTheTarget) {
    DWORD enabled = TRUE;
    ASSERT_EQ(Device->GetRenderState(D3DRS_SCISSORTESTENABLE, &enabled), D3D_OK);
    EXPECT_EQ(enabled, FALSE);
    // The rectangle is preset to values unlike the expected ones, so a Get that writes nothing
    // fails.
    RECT rect{1, 2, 3, 4};
    ASSERT_EQ(Device->GetScissorRect(&rect), D3D_OK);
    EXPECT_EQ(rect.left, 0);
    EXPECT_EQ(rect.top, 0);
    EXPECT_EQ(rect.right, 64);
    EXPECT_EQ(rect.bottom, 64);
    D3DCAPS9 caps{};
    ASSERT_EQ(Device->GetDeviceCaps(&caps), D3D_OK);
    // The device caps must also advertise scissor support.
    EXPECT_NE(caps.RasterCaps & D3DPRASTERCAPS_SCISSORTEST, 0u);
}

TEST_F(ScissorState, ScissorRectangleOutsideTheTargetIsRefused) {
    const RECT kept{4, 4, 20, 20};
    ASSERT_EQ(Device->SetScissorRect(&kept), D3D_OK);
    EXPECT_EQ(Device->SetScissorRect(nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(Device->GetScissorRect(nullptr), D3DERR_INVALIDCALL);
    // The refused rectangles start before 0, end past 64, or have right before left or bottom
    // before top.
    for (const RECT& bad : {RECT{-1, 0, 10, 10}, RECT{0, -1, 10, 10}, RECT{0, 0, 65, 10}, RECT{0, 0, 10, 65},
                            RECT{20, 0, 10, 10}, RECT{0, 20, 10, 10}})
        EXPECT_EQ(Device->SetScissorRect(&bad), D3DERR_INVALIDCALL)
            << bad.left << ", " << bad.top << ", " << bad.right << ", " << bad.bottom;
    // Each refusal must leave the rectangle set above in place.
    RECT rect{};
    Device->GetScissorRect(&rect);
    EXPECT_EQ(rect.left, kept.left);
    EXPECT_EQ(rect.bottom, kept.bottom);
}

TEST_F(ScissorState, SetRenderTargetResetsTheScissorRectangleToTheWholeTarget) {
    RefPtr<IDirect3DTexture9> target;
    ASSERT_EQ(Device->CreateTexture(32, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT,
                                    target.ReleaseAndGetAddressOf(), nullptr),
              D3D_OK);
    RefPtr<IDirect3DSurface9> surface, back;
    target->GetSurfaceLevel(0, surface.ReleaseAndGetAddressOf());
    Device->GetRenderTarget(0, back.ReleaseAndGetAddressOf());
    const RECT box{4, 4, 20, 20};
    ASSERT_EQ(Device->SetScissorRect(&box), D3D_OK);
    Device->SetRenderState(D3DRS_SCISSORTESTENABLE, TRUE);

    ASSERT_EQ(Device->SetRenderTarget(0, surface.Get()), D3D_OK);
    RECT rect{};
    Device->GetScissorRect(&rect);
    // After binding the 32×16 target the rectangle spans all of it.
    EXPECT_EQ(rect.right, 32);
    EXPECT_EQ(rect.bottom, 16);
    // The state itself stays: a clear now reaches the whole (new) target.
    DWORD enabled = FALSE;
    Device->GetRenderState(D3DRS_SCISSORTESTENABLE, &enabled);
    EXPECT_EQ(enabled, TRUE);
    // The old box {4,4,20,20} would exclude both (0,0) and (31,15), so red at both shows the clear
    // used the reset rectangle.
    Device->Clear(0, nullptr, D3DCLEAR_TARGET, kRed, 1.0f, 0);
    const Frame small = ReadSurface(surface.Get());
    EXPECT_EQ(small.At(0, 0), ColourOf(kRed));
    EXPECT_EQ(small.At(31, 15), ColourOf(kRed));

    // Returning to the back buffer resets the rectangle again, to 64×64, rather than restoring the
    // old box.
    ASSERT_EQ(Device->SetRenderTarget(0, back.Get()), D3D_OK);
    Device->GetScissorRect(&rect);
    EXPECT_EQ(rect.right, 64);
    EXPECT_EQ(rect.bottom, 64);
}

TEST_F(ScissorState, DepthAndStencilClearsHonourTheScissorRectangle) {
    // Depth 1 and stencil 0 everywhere, then depth 0 and stencil 1 inside the box only.
    Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, kBlue, 1.0f, 0);
    ASSERT_EQ(Device->SetScissorRect(&kBox), D3D_OK);
    Device->SetRenderState(D3DRS_SCISSORTESTENABLE, TRUE);
    Device->Clear(0, nullptr, D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0, 0.0f, 1);
    // The scissor test is turned off before the draw, so the quad below is not clipped and depth
    // alone decides which pixels change.
    Device->SetRenderState(D3DRS_SCISSORTESTENABLE, FALSE);
    // The stencil comes back one byte per pixel in row-major order, so pixel (x, y) sits at index
    // y × kSize + x.
    const std::vector<std::uint8_t> stencil = platform::ReadStencilBuffer(Device.Get());
    ASSERT_EQ(stencil.size(), kSize * kSize);
    // (10,20) lies inside the box and holds 1; (7,20) is left of its left edge 8 and (10,48) is on
    // its excluded bottom row, so both hold 0.
    EXPECT_EQ(stencil[20 * kSize + 10], 1);
    EXPECT_EQ(stencil[20 * kSize + 7], 0);
    EXPECT_EQ(stencil[48 * kSize + 10], 0);
    // A quad at depth 0.5 passes LESSEQUAL only where the depth stayed 1.
    Device->SetRenderState(D3DRS_LIGHTING, FALSE);
    DrawStrip(Device.Get(), kRhwColourFvf, RhwRect(0, 0, kSize, kSize, kRed, 0.5f));
    const Frame f = ReadBackBuffer();
    // (10,20) and (39,47) lie inside the box, where depth is 0 and 0.5 fails, so they stay blue;
    // (7,20), (40,20) and (10,48) lie just outside and turn red.
    EXPECT_EQ(f.At(10, 20), ColourOf(kBlue));
    EXPECT_EQ(f.At(39, 47), ColourOf(kBlue));
    EXPECT_EQ(f.At(7, 20), ColourOf(kRed));
    EXPECT_EQ(f.At(40, 20), ColourOf(kRed));
    EXPECT_EQ(f.At(10, 48), ColourOf(kRed));
}

} // namespace
