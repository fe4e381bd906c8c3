// Shadows and models on the headless device: a box over a plane, and a small scene.
#include "ModelDeviceFixture.h"

#include "d3d9/FrameHook.h"
#include "d3dx/d3dx9math.h"
#include "engine/kreGlobals.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <vector>

namespace {

constexpr D3DCOLOR Background = 0xFF404040;

// The side quads of a volume turn their clockwise sides into the volume, so a ray that ends
// inside one volume counts it down: one volume leaves 255 (−1 wrapped). The shadow quad's test
// (1 <= stencil) takes any non-zero count.
constexpr int OneVolume = 255;

int StencilAt(const std::vector<std::uint8_t>& Stencil, int X, int Y) {
    return Stencil[static_cast<std::size_t>(Y) * ModelDeviceFixture::Size + static_cast<std::size_t>(X)];
}

} // namespace

struct ShadowRenderTest : ModelDeviceFixture {
    std::vector<std::uint8_t> Stencil;

    // A 10 × 10 plane at z = 0 facing the camera, a 2-unit box at z = −3 in front of it, and
    // the light travelling towards +X and +Z: the box's shadow falls on the plane at x = 1 … 5.
    std::vector<std::uint8_t> RenderBoxOverPlane(bool TwoSided) {
        D3D()->TwoSidedStencil = TwoSided;
        ShadowVolume = std::make_unique<TShadowVolume>(D3D());
        ShadowVolume->Enabled = true;
        ShadowVolume->LightDirection = {1, 0, 1};
        TcvnObject Plane(D3D()), Box(D3D());
        Plane.Param1 = Plane.Param2 = 1;
        Plane.Param3 = Plane.Param4 = 10;
        Plane.BuildPlane(false);
        Box.Param1 = Box.Param2 = Box.Param3 = 2;
        Box.BuildBox(false);
        Box.Position = {0, 0, -3};

        Device()->BeginScene();
        ClearAll(Background);
        SetCamera();
        Plane.UpdateWorld();
        Plane.Draw(false, false);
        Box.UpdateWorld();
        Box.Draw(false, false);
        ShadowVolume->BeginVolumes();
        Box.UpdateWorld();
        CastShadow(Box);
        ShadowVolume->EndVolumes();
        Stencil = platform::ReadStencilBuffer(Device());
        ShadowVolume->DrawShadow();
        Device()->EndScene();
        return BackBufferPixels();
    }
};

TEST_F(ShadowRenderTest, BoxOverPlaneDarkensItsShadowToHalf) {
    const auto Pixels = RenderBoxOverPlane(D3D()->TwoSidedStencil);
    ASSERT_EQ(Pixels.size(), std::size_t{Size} * Size * 4);
    ASSERT_EQ(Stencil.size(), std::size_t{Size} * Size);
    const struct {
        const char* Where;
        int X, Y;
        int Stencil;
        int Red;
    } Probes[] = {
        {"plane in the shadow", 54, 32, OneVolume, 128},
        {"plane in the shadow, near its lower edge", 50, 37, OneVolume, 128},
        {"plane above the shadow", 54, 16, 0, 255},
        {"plane left of the box", 10, 32, 0, 255},
        {"box front face", 32, 32, 0, 255},
        {"plane far left", 1, 1, 0, 255},
    };
    for (const auto& Probe : Probes) {
        EXPECT_EQ(StencilAt(Stencil, Probe.X, Probe.Y), Probe.Stencil) << Probe.Where;
        EXPECT_NEAR(Red(Pixels, Probe.X, Probe.Y), Probe.Red, 2) << Probe.Where;
    }
    int Shadowed = 0;
    for (int Y = 0; Y < Size; ++Y)
        for (int X = 0; X < Size; ++X)
            Shadowed += StencilAt(Stencil, X, Y) >= 1;
    EXPECT_GT(Shadowed, 100);
}

TEST_F(ShadowRenderTest, TwoSidedAndTwoPassStencilGiveTheSamePicture) {
    ASSERT_TRUE(D3D()->TwoSidedStencil);
    const auto TwoSided = RenderBoxOverPlane(true);
    const auto TwoSidedStencil = Stencil;
    const auto TwoPass = RenderBoxOverPlane(false);
    EXPECT_EQ(TwoSidedStencil, Stencil);
    EXPECT_EQ(TwoSided, TwoPass);
}

TEST_F(ShadowRenderTest, CastShadowWithoutAVolumeDoesNothing) {
    // The box of RenderBoxOverPlane, whose volume would mark the stencil over half the picture.
    TcvnObject Box(D3D());
    Box.Param1 = Box.Param2 = Box.Param3 = 2;
    Box.BuildBox(false);
    Box.Position = {0, 0, -3};
    ShadowVolume.reset();
    Device()->BeginScene();
    ClearAll(Background);
    SetCamera();
    Box.UpdateWorld();
    const auto PixelsBefore = BackBufferPixels();
    const auto StencilBefore = platform::ReadStencilBuffer(Device());
    const D3DRENDERSTATETYPE Touched[] = {D3DRS_STENCILENABLE, D3DRS_ZWRITEENABLE, D3DRS_COLORWRITEENABLE,
                                          D3DRS_CULLMODE,      D3DRS_STENCILPASS,  D3DRS_TWOSIDEDSTENCILMODE};
    std::vector<DWORD> StatesBefore;
    for (const D3DRENDERSTATETYPE State : Touched) {
        DWORD Value = 0;
        Device()->GetRenderState(State, &Value);
        StatesBefore.push_back(Value);
    }

    CastShadow(Box); // no instance: nothing to build or draw

    EXPECT_EQ(platform::ReadStencilBuffer(Device()), StencilBefore);
    EXPECT_EQ(BackBufferPixels(), PixelsBefore);
    for (std::size_t I = 0; I < std::size(Touched); ++I) {
        DWORD Value = 0;
        Device()->GetRenderState(Touched[I], &Value);
        EXPECT_EQ(Value, StatesBefore[I]) << "render state " << Touched[I];
    }
    Device()->EndScene();
}

TEST_F(ShadowRenderTest, QuadCoversTheBackBuffer) {
    TShadowVolume Volume(D3D());
    ASSERT_TRUE(Volume.QuadBuffer);
    void* Data = nullptr;
    ASSERT_TRUE(SUCCEEDED(Volume.QuadBuffer->Lock(0, 0, &Data, 0)));
    const auto* Quad = static_cast<const TShadowQuadVertex*>(Data);
    const float Corners[4][2] = {{0, Size}, {0, 0}, {Size, Size}, {Size, 0}};
    for (int I = 0; I < 4; ++I) {
        EXPECT_EQ(Quad[I].X, Corners[I][0]);
        EXPECT_EQ(Quad[I].Y, Corners[I][1]);
        EXPECT_EQ(Quad[I].Z, 0.0f);
        EXPECT_EQ(Quad[I].RHW, 1.0f);
        EXPECT_EQ(Quad[I].Color, 0x7F000000u);
    }
    Volume.QuadBuffer->Unlock();
}

// A terrain, a lathe and a box lit by one light, the box casting its shadow: the picture with
// the shadow equals the one without, except that stencilled pixels are about half as bright.
TEST_F(ShadowRenderTest, SceneWithTerrainLatheAndShadowedBox) {
    RandomSeed = 0;
    TcvnObject Terrain(D3D()), Lathe(D3D()), Box(D3D());
    Terrain.Param1 = Terrain.Param2 = 1;
    Terrain.Param3 = Terrain.Param4 = 10;
    Terrain.Param5 = 0.4f;
    Terrain.BuildTerrain(false);
    Lathe.Param1 = 4, Lathe.Param2 = 12;
    Lathe.Align = 4;
    Lathe.BuildLathe(false);
    Lathe.Position = {-2.5f, 0.5f, 0};
    Box.Param1 = Box.Param2 = Box.Param3 = 1.5f;
    Box.Align = 4;
    Box.BuildBox(false);
    Box.Position = {2, 1.5f, 0};
    ShadowVolume = std::make_unique<TShadowVolume>(D3D());
    ShadowVolume->Enabled = true;
    ShadowVolume->LightDirection = {0.4f, -1, 0.3f};

    D3DLIGHT9 Light{};
    Light.Type = D3DLIGHT_DIRECTIONAL;
    Light.Diffuse = {1, 1, 1, 1};
    Light.Direction = {0.4f, -1, 0.3f};
    auto Render = [&](bool WithShadow) {
        Device()->BeginScene();
        ClearAll(Background);
        D3DXMATRIX View, Projection;
        const D3DXVECTOR3 Eye(0, 7, -9), At(0, 0, 0), Up(0, 1, 0);
        D3DXMatrixLookAtLH(&View, &Eye, &At, &Up);
        D3DXMatrixPerspectiveFovLH(&Projection, 0.7853982f, 1.0f, 0.1f, 100.0f);
        Device()->SetTransform(D3DTS_VIEW, &View);
        Device()->SetTransform(D3DTS_PROJECTION, &Projection);
        Device()->SetRenderState(D3DRS_LIGHTING, TRUE);
        Device()->SetRenderState(D3DRS_AMBIENT, 0xFF303030);
        Device()->SetLight(0, &Light);
        Device()->LightEnable(0, TRUE);
        Terrain.UpdateWorld();
        Terrain.DrawIndexed(false, false);
        Lathe.UpdateWorld();
        Lathe.Draw(false, false);
        Box.UpdateWorld();
        Box.Draw(false, false);
        if (WithShadow) {
            ShadowVolume->BeginVolumes();
            Box.UpdateWorld();
            CastShadow(Box);
            ShadowVolume->EndVolumes();
            Stencil = platform::ReadStencilBuffer(Device());
            ShadowVolume->DrawShadow();
        }
        Device()->EndScene();
        return BackBufferPixels();
    };
    const auto Plain = Render(false);
    const auto Shadowed = Render(true);
    ASSERT_EQ(Plain.size(), Shadowed.size());

    int Covered = 0, InShadow = 0;
    for (int Y = 0; Y < Size; ++Y) {
        for (int X = 0; X < Size; ++X) {
            const std::size_t At = (static_cast<std::size_t>(Y) * Size + static_cast<std::size_t>(X)) * 4;
            Covered += Plain[At] != 0x40 || Plain[At + 1] != 0x40 || Plain[At + 2] != 0x40;
            for (int Channel = 0; Channel < 3; ++Channel) {
                const int Lit = Plain[At + Channel];
                const int Seen = Shadowed[At + Channel];
                if (StencilAt(Stencil, X, Y) >= 1)
                    EXPECT_NEAR(Seen, Lit * 128 / 255, 2) << X << "," << Y;
                else
                    EXPECT_EQ(Seen, Lit) << X << "," << Y;
            }
            InShadow += StencilAt(Stencil, X, Y) >= 1;
        }
    }
    // The models fill most of the frame and the box throws a visible shadow.
    EXPECT_GT(Covered, Size * Size / 2);
    EXPECT_GT(InShadow, 20);
}

namespace {

bool Marked(const std::vector<std::uint8_t>& Stencil, int X, int Y) {
    return StencilAt(Stencil, X, Y) >= 1;
}

// Whether the 3 × 3 neighbourhood of (X, Y) holds marked and unmarked pixels.
bool OnShadowEdge(const std::vector<std::uint8_t>& Stencil, int X, int Y) {
    bool Seen[2] = {false, false};
    for (int J = std::max(Y - 1, 0); J <= std::min(Y + 1, ModelDeviceFixture::Size - 1); ++J)
        for (int I = std::max(X - 1, 0); I <= std::min(X + 1, ModelDeviceFixture::Size - 1); ++I)
            Seen[Marked(Stencil, I, J)] = true;
    return Seen[0] && Seen[1];
}

} // namespace

// A volume that lies wholly outside the view is not drawn, and the darkening quad is not drawn
// where no volume could have marked the stencil.
TEST_F(ShadowRenderTest, VolumesOutsideTheViewAreSkipped) {
    const struct {
        const char* Where;
        D3DXVECTOR3 Position;
        bool Drawn;
    } Cases[] = {
        {"in front of the camera", {0, 0, -3}, true},
        {"behind the camera", {0, 0, -20}, false},
        {"far left of the view", {-30, 0, 0}, false},
        {"above the view", {0, 30, 0}, false},
    };
    for (const auto& Case : Cases) {
        ShadowVolume = std::make_unique<TShadowVolume>(D3D());
        ShadowVolume->Enabled = true;
        ShadowVolume->LightDirection = {1, 0, 1};
        TcvnObject Box(D3D());
        Box.Param1 = Box.Param2 = Box.Param3 = 2;
        Box.BuildBox(false);
        Box.Position = Case.Position;
        Device()->BeginScene();
        ClearAll(Background);
        SetCamera();
        ShadowVolume->BeginVolumes();
        Box.UpdateWorld();
        CastShadow(Box);
        ShadowVolume->EndVolumes();
        Stencil = platform::ReadStencilBuffer(Device());
        Device()->EndScene();
        const RECT& R = ShadowVolume->ShadowRect;
        EXPECT_EQ(ShadowVolume->VertexCount > 0, Case.Drawn) << Case.Where;
        EXPECT_EQ(R.right > R.left && R.bottom > R.top, Case.Drawn) << Case.Where;
        const auto Unmarked = std::count(Stencil.begin(), Stencil.end(), 0);
        EXPECT_EQ(Unmarked == std::ptrdiff_t{Size} * Size, !Case.Drawn) << Case.Where;
    }
}

// Every pixel a volume marks lies inside the rectangle the darkening quad is bounded to, and
// that rectangle is only the part of the screen the shadow is in.
TEST_F(ShadowRenderTest, ShadowRectHoldsEveryMarkedPixel) {
    const auto Pixels = RenderBoxOverPlane(true);
    const RECT R = ShadowVolume->ShadowRect;
    ASSERT_LT(R.left, R.right);
    ASSERT_LT(R.top, R.bottom);
    EXPECT_LT((R.right - R.left) * (R.bottom - R.top), Size * Size / 2);
    int Inside = 0;
    for (int Y = 0; Y < Size; ++Y)
        for (int X = 0; X < Size; ++X) {
            if (!Marked(Stencil, X, Y)) continue;
            EXPECT_TRUE(X >= R.left && X < R.right && Y >= R.top && Y < R.bottom) << X << "," << Y;
            ++Inside;
            EXPECT_NEAR(Red(Pixels, X, Y), 128, 2) << X << "," << Y;
        }
    EXPECT_GT(Inside, 100);
}

// Volumes cut at a bound under the ground shade the same pixels as full-length ones, but for
// single pixels along the shadow's edges, where the depth of the side faces is rounded
// differently.
TEST_F(ShadowRenderTest, VolumesCutAtTheGroundKeepThePicture) {
    RandomSeed = 0;
    TcvnObject Terrain(D3D());
    Terrain.Param1 = Terrain.Param2 = 1;
    Terrain.Param3 = Terrain.Param4 = 10;
    Terrain.Param5 = 0.4f;
    Terrain.BuildTerrain(false);
    // A post and a slanted bar above the terrain, both casting.
    TcvnObject Post(D3D()), Bar(D3D());
    Post.Param1 = 0.6f, Post.Param2 = 3, Post.Param3 = 0.6f;
    Post.Align = 4;
    Post.BuildBox(false);
    Post.Position = {-1.5f, 0, 0.5f};
    Bar.Param1 = 4, Bar.Param2 = 0.3f, Bar.Param3 = 0.3f;
    Bar.BuildBox(false);
    Bar.Position = {1, 2.5f, -1};
    Bar.Rotation = {0, 0.5f, 0.3f};
    auto Render = [&](bool Cut, int& Vertices) {
        ShadowVolume = std::make_unique<TShadowVolume>(D3D());
        ShadowVolume->Enabled = true;
        ShadowVolume->LightDirection = {0.4f, -1, 0.3f};
        if (Cut) ShadowVolume->ReceiverBounds = {THalfSpace{0, 1, 0, 0.5f}}; // y >= -0.5
        Device()->BeginScene();
        ClearAll(Background);
        D3DXMATRIX View, Projection;
        const D3DXVECTOR3 Eye(0, 7, -9), At(0, 0, 0), Up(0, 1, 0);
        D3DXMatrixLookAtLH(&View, &Eye, &At, &Up);
        D3DXMatrixPerspectiveFovLH(&Projection, 0.7853982f, 1.0f, 0.1f, 100.0f);
        Device()->SetTransform(D3DTS_VIEW, &View);
        Device()->SetTransform(D3DTS_PROJECTION, &Projection);
        Device()->SetRenderState(D3DRS_LIGHTING, FALSE);
        Terrain.UpdateWorld();
        Terrain.DrawIndexed(false, false);
        for (TcvnObject* Caster : {&Post, &Bar}) {
            Caster->UpdateWorld();
            Caster->Draw(false, false);
        }
        Vertices = 0;
        ShadowVolume->BeginVolumes();
        for (TcvnObject* Caster : {&Post, &Bar}) {
            Caster->UpdateWorld();
            CastShadow(*Caster);
            // The far points end at the bound, in world space.
            const D3DXMATRIX World(Caster->World);
            for (int I = 0; I < ShadowVolume->VertexCount; ++I) {
                const D3DXVECTOR3 P(ShadowVolume->Vertices[I].x, ShadowVolume->Vertices[I].y,
                                    ShadowVolume->Vertices[I].z);
                D3DXVECTOR3 W;
                D3DXVec3TransformCoord(&W, &P, &World);
                if (Cut) {
                    EXPECT_GE(W.y, -0.5f - 1e-4f);
                }
                Vertices += W.y < -0.5f - 1e-4f;
            }
        }
        ShadowVolume->EndVolumes();
        Stencil = platform::ReadStencilBuffer(Device());
        ShadowVolume->DrawShadow();
        Device()->EndScene();
        return BackBufferPixels();
    };
    int FullBelow = 0, CutBelow = 0;
    const auto Full = Render(false, FullBelow);
    const auto FullStencil = Stencil;
    const auto Cut = Render(true, CutBelow);
    // The full-length volumes did reach far under the ground.
    EXPECT_GT(FullBelow, 0);
    EXPECT_EQ(CutBelow, 0);

    int Shadowed = 0, Differing = 0;
    for (int Y = 0; Y < Size; ++Y) {
        for (int X = 0; X < Size; ++X) {
            Shadowed += Marked(FullStencil, X, Y);
            const std::size_t At = (static_cast<std::size_t>(Y) * Size + static_cast<std::size_t>(X)) * 4;
            const bool Same = std::equal(Full.begin() + At, Full.begin() + At + 4, Cut.begin() + At);
            if (Same) continue;
            ++Differing;
            EXPECT_TRUE(OnShadowEdge(FullStencil, X, Y) || OnShadowEdge(Stencil, X, Y)) << X << "," << Y;
        }
    }
    EXPECT_GT(Shadowed, 60);
    EXPECT_LE(Differing, Shadowed / 40);
}

// A pixel whose eye ray starts inside a volume (the eye inside it, or the near plane in front of
// the eye) counts from one: the picture is shaded as from outside. The camera of SetCamera at
// (0, 0, -10) looks at the plane at z = 0 of RenderBoxOverPlane; the box stands behind or
// beside the eye.
TEST_F(ShadowRenderTest, EyeInsideAVolumeShadesAsFromOutside) {
    const struct {
        const char* Where;
        D3DXVECTOR3 Box;
        D3DXVECTOR3 Light;
        // The plane's part in the shadow, in pixels (left, top, right, bottom), or none.
        int Left, Top, Right, Bottom;
    } Cases[] = {
        // The volume runs through the eye and ends at (7, 0, -3), before the plane.
        {"eye inside, the volume ends before the plane", {-3, 0, -13}, {1, 0, 1}, 0, 0, 0, 0},
        // The volume's top face lies 0.03 below the eye: the lower rows of the near plane
        // (0.1 ahead, 0.041 high either side) lie inside it.
        {"near plane partly inside, eye just outside", {-5, -1.03f, -10}, {1, 0, 0}, 0, 0, 0, 0},
        // The box's shadow on the plane covers x from -0.1 to 2.1 and y from -1 to 1: 4.14
        // units of the plane fill 32 pixels.
        {"eye inside, the volume reaches the plane", {-0.3f, 0, -13}, {0.2f, 0, 2}, 31, 24, 48, 40},
    };
    for (const bool TwoSided : {true, false})
        for (const auto& Case : Cases) {
            D3D()->TwoSidedStencil = TwoSided;
            ShadowVolume = std::make_unique<TShadowVolume>(D3D());
            ShadowVolume->Enabled = true;
            ShadowVolume->LightDirection = Case.Light;
            TcvnObject Plane(D3D()), Box(D3D());
            Plane.Param1 = Plane.Param2 = 1;
            Plane.Param3 = Plane.Param4 = 10;
            Plane.BuildPlane(false);
            Box.Param1 = Box.Param2 = Box.Param3 = 2;
            Box.BuildBox(false);
            Box.Position = Case.Box;
            Device()->BeginScene();
            ClearAll(Background);
            SetCamera();
            Plane.UpdateWorld();
            Plane.Draw(false, false);
            ShadowVolume->BeginVolumes();
            Box.UpdateWorld();
            CastShadow(Box);
            ShadowVolume->EndVolumes();
            Stencil = platform::ReadStencilBuffer(Device());
            Device()->EndScene();
            int Stray = 0, Inside = 0, Missing = 0;
            for (int Y = 0; Y < Size; ++Y)
                for (int X = 0; X < Size; ++X) {
                    const bool Shadow = X >= Case.Left && X < Case.Right && Y >= Case.Top && Y < Case.Bottom;
                    const bool Edge =
                        X >= Case.Left - 1 && X <= Case.Right && Y >= Case.Top - 1 && Y <= Case.Bottom;
                    const bool Marked = StencilAt(Stencil, X, Y) != 0;
                    if (Marked && !Edge) ++Stray;
                    if (Shadow && X > Case.Left && X < Case.Right - 1 && Y > Case.Top &&
                        Y < Case.Bottom - 1) {
                        ++Inside;
                        Missing += !Marked;
                    }
                }
            const char* Passes = TwoSided ? " (two-sided stencil)" : " (two passes)";
            EXPECT_EQ(Stray, 0) << Case.Where << Passes << ": pixels marked outside the shadow";
            EXPECT_EQ(Missing, 0) << Case.Where << Passes << ": of " << Inside << " pixels inside the shadow";
        }
}
