// What the models' draws leave on the device: the states they set, and exactly the ones they put back.
#include "ModelDeviceFixture.h"

#include <map>
#include <string>

namespace {

// States every case starts from: none of them is a value a draw would set by itself.
const std::map<D3DRENDERSTATETYPE, DWORD> RenderSentinels{
    {D3DRS_SHADEMODE, D3DSHADE_FLAT},         {D3DRS_FILLMODE, D3DFILL_POINT},
    {D3DRS_CULLMODE, D3DCULL_NONE},           {D3DRS_SRCBLEND, D3DBLEND_DESTALPHA},
    {D3DRS_DESTBLEND, D3DBLEND_INVDESTALPHA}, {D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR2},
    {D3DRS_ALPHATESTENABLE, FALSE},           {D3DRS_ALPHAREF, 9},
    {D3DRS_ALPHAFUNC, D3DCMP_NOTEQUAL},       {D3DRS_ZWRITEENABLE, FALSE},
};
const std::map<D3DTEXTURESTAGESTATETYPE, DWORD> StageSentinels{
    {D3DTSS_ALPHAARG1, D3DTA_TFACTOR},
    {D3DTSS_ALPHAOP, D3DTOP_ADD},
    {D3DTSS_COLOROP, D3DTOP_SUBTRACT},
};

struct DrawCase {
    std::string Name;
    bool Indexed;
    bool Transparent;
    float Alpha;
    bool KeepStates;
    DWORD AlphaBlendBefore;
    // Expected after the call; states not listed keep their sentinel.
    std::map<D3DRENDERSTATETYPE, DWORD> Render;
    std::map<D3DTEXTURESTAGESTATETYPE, DWORD> Stage;
};

// The object's own modes: the terrain's defaults (Gouraud, solid, cull CCW).
const std::map<D3DRENDERSTATETYPE, DWORD> ObjectModes{
    {D3DRS_SHADEMODE, D3DSHADE_GOURAUD}, {D3DRS_FILLMODE, D3DFILL_SOLID}, {D3DRS_CULLMODE, D3DCULL_CCW}};

std::map<D3DRENDERSTATETYPE, DWORD> With(std::map<D3DRENDERSTATETYPE, DWORD> A,
                                         const std::map<D3DRENDERSTATETYPE, DWORD>& B) {
    for (const auto& [State, Value] : B)
        A[State] = Value;
    return A;
}

} // namespace

struct ModelDrawTest : ModelDeviceFixture {
    void DrawWith(const DrawCase& Case, TcvnObject& Model) {
        for (const auto& [State, Value] : RenderSentinels)
            Device()->SetRenderState(State, Value);
        for (const auto& [State, Value] : StageSentinels)
            Device()->SetTextureStageState(0, State, Value);
        Device()->SetRenderState(D3DRS_ALPHABLENDENABLE, Case.AlphaBlendBefore);
        Model.Transparent = Case.Transparent;
        Model.Material.Diffuse.a = Case.Alpha;
        Device()->BeginScene();
        Model.UpdateWorld();
        if (Case.Indexed)
            Model.DrawIndexed(false, Case.KeepStates);
        else
            Model.Draw(false, Case.KeepStates);
        Device()->EndScene();
    }

    void ExpectStates(const DrawCase& Case) {
        SCOPED_TRACE(Case.Name);
        std::map<D3DRENDERSTATETYPE, DWORD> Render = RenderSentinels;
        Render[D3DRS_ALPHABLENDENABLE] = Case.AlphaBlendBefore;
        for (const auto& [State, Value] : Case.Render)
            Render[State] = Value;
        for (const auto& [State, Value] : Render)
            EXPECT_EQ(RenderState(State), Value) << "render state " << State;
        std::map<D3DTEXTURESTAGESTATETYPE, DWORD> Stage = StageSentinels;
        for (const auto& [State, Value] : Case.Stage)
            Stage[State] = Value;
        for (const auto& [State, Value] : Stage)
            EXPECT_EQ(StageState(State), Value) << "stage state " << State;
    }
};

TEST_F(ModelDrawTest, StatesAfterDrawAndDrawIndexed) {
    ASSERT_TRUE(D3D()->Caps.AlphaCmpCaps & D3DPCMPCAPS_GREATEREQUAL);
    // Translucency sets these and does not put them back.
    const std::map<D3DRENDERSTATETYPE, DWORD> AlphaBlendFactors{{D3DRS_SRCBLEND, D3DBLEND_SRCALPHA},
                                                                {D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA}};
    const std::map<D3DRENDERSTATETYPE, DWORD> IndexedAlphaTest{
        {D3DRS_ALPHAREF, 1},
        {D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL},
        {D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_MATERIAL}};
    const std::vector<DrawCase> Cases{
        {"opaque", false, false, 1, false, FALSE, ObjectModes, {}},
        {"opaque, states kept", false, false, 1, true, FALSE, {}, {}},
        {"opaque indexed", true, false, 1, false, TRUE, ObjectModes, {}},
        // Blend factors and enable come back as they were.
        {"transparent", false, true, 1, false, TRUE, ObjectModes, {}},
        {"transparent, blending off before", false, true, 1, false, FALSE, ObjectModes, {}},
        // DrawIndexed switches blending off instead of putting it back.
        {"transparent indexed",
         true,
         true,
         1,
         false,
         TRUE,
         With(ObjectModes, {{D3DRS_ALPHABLENDENABLE, FALSE}}),
         {}},
        // With the caller's states the object touches no blend state at all.
        {"transparent, states kept", false, true, 1, true, FALSE, {}, {}},
        {"transparent indexed, states kept", true, true, 1, true, TRUE, {}, {}},
        // Alpha blend enable, the stage-0 alpha arguments and the material source come back;
        // the blend factors stay at SRCALPHA/INVSRCALPHA.
        {"translucent", false, false, 0.5f, false, FALSE, With(ObjectModes, AlphaBlendFactors), {}},
        {"translucent, states kept", false, false, 0.5f, true, FALSE, AlphaBlendFactors, {}},
        // DrawIndexed leaves the material source at MATERIAL and puts the alpha test enable back.
        {"translucent indexed",
         true,
         false,
         0.5f,
         false,
         FALSE,
         With(With(ObjectModes, AlphaBlendFactors), IndexedAlphaTest),
         {}},
        {"translucent indexed, states kept",
         true,
         false,
         0.5f,
         true,
         TRUE,
         With(AlphaBlendFactors, IndexedAlphaTest),
         {}},
    };
    for (const DrawCase& Case : Cases) {
        TcvnObject Model(D3D());
        Model.Param1 = Model.Param2 = 1;
        Model.Param3 = Model.Param4 = 2;
        if (Case.Indexed)
            Model.BuildTerrain(false);
        else
            Model.BuildBox(false);
        Model.ShadeMode = D3DSHADE_GOURAUD;
        Model.CullMode = D3DCULL_CCW;
        DrawWith(Case, Model);
        ExpectStates(Case);
        EXPECT_FALSE(Model.Translucent) << Case.Name;
    }
}

TEST_F(ModelDrawTest, ColorBlendPutsBackColorOpAndTurnsDepthWritingOn) {
    TcvnObject Model(D3D());
    Model.Param1 = Model.Param2 = Model.Param3 = 1;
    Model.BuildBox(false);
    Model.ColorBlend = true;
    const DrawCase Case{"colour blend",
                        false,
                        false,
                        1,
                        false,
                        TRUE,
                        With(ObjectModes, {{D3DRS_ALPHABLENDENABLE, FALSE},
                                           {D3DRS_ZWRITEENABLE, TRUE},
                                           {D3DRS_SRCBLEND, D3DBLEND_SRCCOLOR},
                                           {D3DRS_DESTBLEND, D3DBLEND_DESTCOLOR},
                                           {D3DRS_CULLMODE, D3DCULL_NONE}}),
                        {}};
    DrawWith(Case, Model);
    ExpectStates(Case);
    EXPECT_EQ(StageState(D3DTSS_COLORARG1), D3DTA_TEXTURE);
    EXPECT_EQ(StageState(D3DTSS_COLORARG2), D3DTA_DIFFUSE);
}

TEST_F(ModelDrawTest, WireframeBindsNoTexture) {
    TcvnObject Model(D3D());
    Model.Param1 = Model.Param2 = Model.Param3 = 1;
    Model.BuildBox(false);
    RefPtr<IDirect3DTexture9> Texture;
    ASSERT_TRUE(SUCCEEDED(Device()->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                                  Texture.ReleaseAndGetAddressOf(), nullptr)));
    Model.Texture = Texture;
    Model.Textured = true;
    for (bool Wireframe : {false, true}) {
        Device()->BeginScene();
        Model.UpdateWorld();
        Model.Draw(Wireframe, false);
        Device()->EndScene();
        RefPtr<IDirect3DBaseTexture9> Bound;
        Device()->GetTexture(0, Bound.ReleaseAndGetAddressOf());
        EXPECT_EQ(Bound.Get() != nullptr, !Wireframe);
        EXPECT_EQ(RenderState(D3DRS_FILLMODE), Wireframe ? DWORD{D3DFILL_WIREFRAME} : DWORD{D3DFILL_SOLID});
    }
}

TEST_F(ModelDrawTest, SetRenderStatesAndSphereMappedPass) {
    TcvnObject Model(D3D());
    Model.Param1 = Model.Param2 = Model.Param3 = 1;
    Model.BuildBox(false);
    // Colour-blend objects never write depth and are never culled...
    Model.ColorBlend = true;
    Model.SetRenderStates(false);
    EXPECT_EQ(RenderState(D3DRS_ZWRITEENABLE), DWORD{FALSE});
    EXPECT_EQ(RenderState(D3DRS_CULLMODE), DWORD{D3DCULL_NONE});
    // ...and the next plain object turns depth writing back on, the device having a depth buffer.
    Model.ColorBlend = false;
    Model.SetRenderStates(true);
    EXPECT_EQ(RenderState(D3DRS_ZWRITEENABLE), DWORD{TRUE});
    EXPECT_EQ(RenderState(D3DRS_ALPHABLENDENABLE), DWORD{FALSE});
    EXPECT_EQ(RenderState(D3DRS_CULLMODE), DWORD{D3DCULL_CCW});

    // The sphere-map pass with the caller's states and no texture touches neither fill, cull
    // nor blend states, and leaves texture coordinates as they were.
    Device()->SetRenderState(D3DRS_FILLMODE, D3DFILL_POINT);
    Device()->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
    Device()->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    Device()->BeginScene();
    Model.UpdateWorld();
    Model.RenderSphereMapped(true, true);
    Device()->EndScene();
    EXPECT_EQ(RenderState(D3DRS_FILLMODE), DWORD{D3DFILL_POINT});
    EXPECT_EQ(RenderState(D3DRS_CULLMODE), DWORD{D3DCULL_CW});
    EXPECT_EQ(RenderState(D3DRS_ALPHABLENDENABLE), DWORD{TRUE});
    EXPECT_EQ(RenderState(D3DRS_NORMALIZENORMALS), DWORD{TRUE});
    EXPECT_EQ(StageState(D3DTSS_TEXCOORDINDEX), 0u);
    EXPECT_EQ(StageState(D3DTSS_TEXTURETRANSFORMFLAGS), DWORD{D3DTTFF_DISABLE});
    D3DMATRIX Sphere{};
    Device()->GetTransform(D3DTS_TEXTURE0, &Sphere);
    EXPECT_EQ(Sphere._11, 0.5f);
    EXPECT_EQ(Sphere._22, -0.5f);
    EXPECT_EQ(Sphere._41, 0.5f);
    EXPECT_EQ(Sphere._42, -0.5f);
}
