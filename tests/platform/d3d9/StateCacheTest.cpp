// The pipeline sends GL only what changed: these tests change things between draws whose
// program stays the same, disturb GL behind the pipeline's back (Clear, texture creation), and
// stream vertices past the end of the upload ring, and check every draw still shows what its
// own state and data say.
#include "TestDevice.h"

#include "d3dx/d3dx9math.h"

#include <functional>
#include <string>

using namespace d3d9testing;

namespace {

using StateCache = DeviceTest;

struct Step {
    std::string Name;
    std::function<void(IDirect3DDevice9*)> Prepare; // states to set (and Clear) before the draw
    D3DCOLOR Drawn;                                 // the quad's colour, over the whole target
    Rgba Expected;
};

// Each step draws the same pre-transformed quad (one program throughout) after its own changes;
// the pixel must follow the state of that step, not the one GL had before.
TEST_F(StateCache, EveryDrawFollowsItsOwnStates) {
    const auto clear = [](D3DCOLOR colour) {
        return [colour](IDirect3DDevice9* d) {
            d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, colour, 0.5f, 0);
        };
    };
    const auto set = [](D3DRENDERSTATETYPE state, DWORD value) {
        return [state, value](IDirect3DDevice9* d) { d->SetRenderState(state, value); };
    };
    const auto both = [](auto a, auto b) {
        return [a, b](IDirect3DDevice9* d) {
            a(d);
            b(d);
        };
    };
    const auto none = [](IDirect3DDevice9*) {};
    const D3DCOLOR red = D3DCOLOR_XRGB(255, 0, 0), green = D3DCOLOR_XRGB(0, 255, 0),
                   white = D3DCOLOR_XRGB(255, 255, 255);
    const std::vector<Step> steps = {
        {"opaque red", clear(D3DCOLOR_XRGB(0, 0, 0)), red, {255, 0, 0, 255}},
        {"additive green over red",
         both(set(D3DRS_ALPHABLENDENABLE, TRUE),
              both(set(D3DRS_SRCBLEND, D3DBLEND_ONE), set(D3DRS_DESTBLEND, D3DBLEND_ONE))),
         green,
         {255, 255, 0, 255}},
        {"blending off again", set(D3DRS_ALPHABLENDENABLE, FALSE), green, {0, 255, 0, 255}},
        {"blending on with the functions kept", set(D3DRS_ALPHABLENDENABLE, TRUE), red, {255, 255, 0, 255}},
        {"red channel only",
         both(set(D3DRS_ALPHABLENDENABLE, FALSE), set(D3DRS_COLORWRITEENABLE, D3DCOLORWRITEENABLE_RED)),
         white,
         {255, 255, 0, 255}},
        // Clear writes every channel; the draw after it must still write red only.
        {"red channel only after a clear", clear(D3DCOLOR_XRGB(0, 0, 255)), white, {255, 0, 255, 255}},
        {"all channels", set(D3DRS_COLORWRITEENABLE, 0xF), green, {0, 255, 0, 255}},
        {"clockwise faces culled", set(D3DRS_CULLMODE, D3DCULL_CW), red, {0, 255, 0, 255}},
        {"culling off", set(D3DRS_CULLMODE, D3DCULL_NONE), red, {255, 0, 0, 255}},
        {"clockwise faces culled after a clear",
         both(clear(D3DCOLOR_XRGB(0, 0, 0)), set(D3DRS_CULLMODE, D3DCULL_CW)),
         red,
         {0, 0, 0, 255}},
        // The quad lies at z = 0.5 and the depth buffer is cleared to 0.5.
        {"depth less fails",
         both(set(D3DRS_CULLMODE, D3DCULL_NONE), set(D3DRS_ZFUNC, D3DCMP_LESS)),
         red,
         {0, 0, 0, 255}},
        {"depth less-equal passes", set(D3DRS_ZFUNC, D3DCMP_LESSEQUAL), red, {255, 0, 0, 255}},
        {"depth test off",
         both(set(D3DRS_ZFUNC, D3DCMP_NEVER), set(D3DRS_ZENABLE, FALSE)),
         green,
         {0, 255, 0, 255}},
        {"depth test on again after a clear",
         both(clear(D3DCOLOR_XRGB(0, 0, 0)), set(D3DRS_ZENABLE, TRUE)),
         green,
         {0, 0, 0, 255}},
        {"stencil not equal to 0 fails on a cleared buffer",
         both(set(D3DRS_ZENABLE, FALSE),
              both(set(D3DRS_STENCILENABLE, TRUE), set(D3DRS_STENCILFUNC, D3DCMP_NOTEQUAL))),
         red,
         {0, 0, 0, 255}},
        {"stencil always, writing 7",
         both(set(D3DRS_STENCILFUNC, D3DCMP_ALWAYS),
              both(set(D3DRS_STENCILREF, 7), set(D3DRS_STENCILPASS, D3DSTENCILOP_REPLACE))),
         green,
         {0, 255, 0, 255}},
        {"stencil equal to 7 passes", set(D3DRS_STENCILFUNC, D3DCMP_EQUAL), red, {255, 0, 0, 255}},
        {"stencil equal to 7 fails after a clear", clear(D3DCOLOR_XRGB(0, 0, 0)), red, {0, 0, 0, 255}},
        {"stencil off", set(D3DRS_STENCILENABLE, FALSE), white, {255, 255, 255, 255}},
        {"nothing changed", none, green, {0, 255, 0, 255}},
    };
    const std::size_t programs = [&] {
        DrawStrip(Device.Get(), kRhwColourFvf, RhwRect(0, 0, 64, 64, red));
        return d3d9test::CachedProgramCount(Device.Get());
    }();
    for (const Step& step : steps) {
        step.Prepare(Device.Get());
        ASSERT_EQ(DrawStrip(Device.Get(), kRhwColourFvf, RhwRect(0, 0, 64, 64, step.Drawn)), D3D_OK);
        EXPECT_EQ(ReadBackBuffer().At(32, 32), step.Expected) << step.Name;
    }
    EXPECT_EQ(d3d9test::CachedProgramCount(Device.Get()), programs);
}

TEST_F(StateCache, TextureUnitsFollowSetTextureAndSurviveTextureCreation) {
    const auto red = MakeTexture(Device.Get(), 2, 2, std::vector<D3DCOLOR>(4, 0xFFFF0000));
    const auto green = MakeTexture(Device.Get(), 2, 2, std::vector<D3DCOLOR>(4, 0xFF00FF00));
    const auto draw = [&] {
        DrawStrip(Device.Get(), kRhwTexFvf, RhwTexRect(0, 0, 64, 64));
        return ReadBackBuffer().At(32, 32);
    };
    Device->SetTexture(0, red.Get());
    EXPECT_EQ(draw(), (Rgba{255, 0, 0, 255}));
    Device->SetTexture(0, green.Get());
    EXPECT_EQ(draw(), (Rgba{0, 255, 0, 255}));
    // A new texture is bound on unit 0 while it is made; the stage still samples green.
    const auto blue = MakeTexture(Device.Get(), 2, 2, std::vector<D3DCOLOR>(4, 0xFF0000FF));
    EXPECT_EQ(draw(), (Rgba{0, 255, 0, 255}));
    Device->SetTexture(0, blue.Get());
    EXPECT_EQ(draw(), (Rgba{0, 0, 255, 255}));
    Device->SetTexture(0, red.Get());
    EXPECT_EQ(draw(), (Rgba{255, 0, 0, 255}));
}

// A lit quad facing the light head on: the material's diffuse colour in full. Lights are given
// in world space, so turning the view must not change the lighting, and a new material must
// show at once whatever else stays.
TEST_F(StateCache, MaterialAndViewChangesBetweenDrawsOfOneProgram) {
    D3DLIGHT9 light{};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = {1, 1, 1, 1};
    light.Direction = {1, 0, 1}; // the quad's normal points back along it
    Device->SetLight(0, &light);
    Device->LightEnable(0, TRUE);
    Device->SetRenderState(D3DRS_LIGHTING, TRUE);
    Device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    Device->SetRenderState(D3DRS_ZENABLE, FALSE);
    const float n = -1.0f / std::sqrt(2.0f);
    const auto quad = ModelQuad(0.5f, n, 0, n);
    const auto drawWith = [&](D3DCOLORVALUE diffuse) {
        D3DMATERIAL9 material{};
        material.Diffuse = diffuse;
        Device->SetMaterial(&material);
        DrawStrip(Device.Get(), kModelFvf, quad);
        return ReadBackBuffer().At(32, 32);
    };
    EXPECT_TRUE(Near(drawWith({1, 0, 0, 1}), {255, 0, 0, 255}, 2));
    EXPECT_TRUE(Near(drawWith({0, 1, 0, 1}), {0, 255, 0, 255}, 2));
    // The view turned half round its z axis: the quad still fills the target, equally lit.
    D3DXMATRIX view;
    D3DXMatrixRotationZ(&view, D3DX_PI);
    Device->SetTransform(D3DTS_VIEW, &view);
    EXPECT_TRUE(Near(drawWith({0, 1, 0, 1}), {0, 255, 0, 255}, 2));
    // A world transform alone leaves the lights as they are.
    D3DXMATRIX world;
    D3DXMatrixTranslation(&world, 0.25f, 0, 0.1f);
    Device->SetTransform(D3DTS_WORLD, &world);
    EXPECT_TRUE(Near(drawWith({0, 0, 1, 1}), {0, 0, 255, 255}, 2));
}

TEST_F(StateCache, BufferLockedReadOnlyDrawsAsBeforeAndARewriteIsDrawn) {
    RefPtr<IDirect3DVertexBuffer9> vb;
    ASSERT_EQ(Device->CreateVertexBuffer(4 * sizeof(RhwColour), 0, kRhwColourFvf, D3DPOOL_MANAGED,
                                         vb.ReleaseAndGetAddressOf(), nullptr),
              D3D_OK);
    const auto write = [&](DWORD flags, D3DCOLOR colour) {
        const auto quad = RhwRect(0, 0, 64, 64, colour);
        void* data = nullptr;
        ASSERT_EQ(vb->Lock(0, 0, &data, flags), D3D_OK);
        std::memcpy(data, quad.data(), sizeof quad);
        ASSERT_EQ(vb->Unlock(), D3D_OK);
    };
    const auto draw = [&] {
        Device->SetFVF(kRhwColourFvf);
        Device->SetStreamSource(0, vb.Get(), 0, sizeof(RhwColour));
        EXPECT_EQ(Device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
        return ReadBackBuffer().At(32, 32);
    };
    write(0, D3DCOLOR_XRGB(255, 0, 0));
    EXPECT_EQ(draw(), (Rgba{255, 0, 0, 255}));
    // A read-only lock reads what was written and sends nothing to the buffer GL draws from.
    void* data = nullptr;
    ASSERT_EQ(vb->Lock(0, 0, &data, D3DLOCK_READONLY), D3D_OK);
    EXPECT_EQ(static_cast<const RhwColour*>(data)[3].colour, D3DCOLOR_XRGB(255, 0, 0));
    ASSERT_EQ(vb->Unlock(), D3D_OK);
    EXPECT_EQ(draw(), (Rgba{255, 0, 0, 255}));
    // Rewritten, the same buffer draws its new contents, at once and in the next frame.
    write(0, D3DCOLOR_XRGB(0, 255, 0));
    EXPECT_EQ(draw(), (Rgba{0, 255, 0, 255}));
    ASSERT_EQ(Device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    write(D3DLOCK_DISCARD, D3DCOLOR_XRGB(0, 0, 255));
    EXPECT_EQ(draw(), (Rgba{0, 0, 255, 255}));
}

// Streamed draws of every size, far more than the ring holds, each in its own cell of an 8 × 8
// grid, mixed with indexed ones and another vertex size: every cell shows its own colour.
TEST_F(StateCache, StreamedDrawsPastTheRingsEndKeepTheirOwnVertices) {
    Device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    Device->SetRenderState(D3DRS_ZENABLE, FALSE);
    Device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
    struct RhwColourSpecular {
        float x, y, z, rhw;
        D3DCOLOR colour, specular;
    };
    const auto colourOf = [](int cell) {
        return D3DCOLOR_XRGB(40 + cell * 3, 255 - cell * 3, (cell * 37) % 256);
    };
    std::vector<RhwColour> filler;
    for (int cell = 0; cell < 64; ++cell) {
        const float x = static_cast<float>(cell % 8 * 8), y = static_cast<float>(cell / 8 * 8);
        const auto rect = RhwRect(x, y, x + 8, y + 8, colourOf(cell));
        // Every few cells the quad comes after thousands of degenerate triangles in the same
        // draw, so that the streamed data soon exceeds any ring of a few hundred kilobytes.
        if (cell % 5 == 0) {
            filler.assign(static_cast<std::size_t>(3 * 2000 * (cell / 5 + 1)), rect[0]);
            filler.insert(filler.end(), {rect[0], rect[1], rect[2], rect[2], rect[1], rect[3]});
            Device->SetFVF(kRhwColourFvf);
            ASSERT_EQ(Device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, static_cast<UINT>(filler.size() / 3),
                                              filler.data(), sizeof(RhwColour)),
                      D3D_OK);
        } else if (cell % 5 == 1) {
            const std::uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
            Device->SetFVF(kRhwColourFvf);
            ASSERT_EQ(Device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 4, 2, indices, D3DFMT_INDEX16,
                                                     rect.data(), sizeof(RhwColour)),
                      D3D_OK);
        } else if (cell % 5 == 2) {
            std::array<RhwColourSpecular, 4> wide{};
            for (std::size_t i = 0; i < 4; ++i)
                wide[i] = {rect[i].x, rect[i].y, rect[i].z, rect[i].rhw, rect[i].colour, 0};
            ASSERT_EQ(DrawStrip(Device.Get(), kRhwColourFvf | D3DFVF_SPECULAR, wide), D3D_OK);
        } else {
            ASSERT_EQ(DrawStrip(Device.Get(), kRhwColourFvf, rect), D3D_OK);
        }
    }
    const Frame f = ReadBackBuffer();
    for (int cell = 0; cell < 64; ++cell) {
        const Rgba c = ColourOf(colourOf(cell));
        EXPECT_EQ(f.At(cell % 8 * 8 + 4, cell / 8 * 8 + 4), (Rgba{c.r, c.g, c.b, 255})) << "cell " << cell;
    }
}

// DrawIndexedPrimitiveUP's vertices used lie from MinVertexIndex on: the second of two quads.
TEST_F(StateCache, IndexedDrawFromMemoryReadsFromItsMinimumVertex) {
    Device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    Device->SetRenderState(D3DRS_ZENABLE, FALSE);
    std::vector<RhwColour> vertices;
    for (const auto& quad :
         {RhwRect(0, 0, 32, 64, D3DCOLOR_XRGB(255, 0, 0)), RhwRect(32, 0, 64, 64, D3DCOLOR_XRGB(0, 255, 0))})
        vertices.insert(vertices.end(), quad.begin(), quad.end());
    const std::uint16_t indices[6] = {4, 5, 6, 6, 5, 7};
    Device->SetFVF(kRhwColourFvf);
    ASSERT_EQ(Device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 4, 4, 2, indices, D3DFMT_INDEX16,
                                             vertices.data(), sizeof(RhwColour)),
              D3D_OK);
    const Frame f = ReadBackBuffer();
    EXPECT_EQ(f.At(48, 32), (Rgba{0, 255, 0, 255}));
    EXPECT_EQ(f.At(16, 32), (Rgba{0, 0, 0, 0}));
}

// The frame hook receives each presented frame whole, opaque for a back buffer without alpha,
// from a buffer the device keeps between frames.
TEST_F(StateCache, FrameHookReceivesEveryFrameOpaque) {
    std::vector<Rgba> seen;
    platform::SetFrameHook([&](int width, int height, const std::uint8_t* pixels) {
        ASSERT_EQ(width, 64);
        ASSERT_EQ(height, 64);
        const auto at = [&](int x, int y) {
            const std::uint8_t* p = pixels + (static_cast<std::size_t>(y) * width + x) * 4;
            return Rgba{p[0], p[1], p[2], p[3]};
        };
        EXPECT_EQ(at(0, 0), at(63, 63));
        seen.push_back(at(10, 50));
    });
    const D3DCOLOR colours[] = {D3DCOLOR_ARGB(0, 255, 0, 0), D3DCOLOR_ARGB(128, 0, 255, 0),
                                D3DCOLOR_ARGB(255, 0, 0, 255)};
    for (D3DCOLOR c : colours) {
        Device->Clear(0, nullptr, D3DCLEAR_TARGET, c, 1.0f, 0);
        ASSERT_EQ(Device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    }
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(seen[1], (Rgba{0, 255, 0, 255}));
    EXPECT_EQ(seen[2], (Rgba{0, 0, 255, 255}));
}

} // namespace
