// The generated vertex stage: lighting with Direct3D's equation, vertex fog, texture
// coordinate generation; and the pixel-shader binding with its fog and alpha-test epilogue.
#include "TestDevice.h"

#include "d3d9/PixelShaderCode.h"

#include <bit>
#include <cmath>

using namespace d3d9testing;

namespace {

// Value-initialised, so specular and power stay zero and only the three given terms can reach the
// lit colour; ambient and emissive left at their zero defaults drop those terms too.
D3DMATERIAL9 Material(D3DCOLORVALUE diffuse, D3DCOLORVALUE ambient = {0, 0, 0, 0},
                      D3DCOLORVALUE emissive = {0, 0, 0, 0}) {
    D3DMATERIAL9 m{};
    m.Diffuse = diffuse;
    m.Ambient = ambient;
    m.Emissive = emissive;
    return m;
}

// A directional light's Direction is where the light travels, so the equation uses L = −Direction:
// (0, 0, 1) against the quad's normal (0, 0, −1) gives N·L = 1, and (0, 0, −1) gives −1, which
// clamps to no diffuse.
D3DLIGHT9 Directional(float x, float y, float z, D3DCOLORVALUE diffuse,
                      D3DCOLORVALUE ambient = {0, 0, 0, 0}) {
    D3DLIGHT9 l{};
    l.Type = D3DLIGHT_DIRECTIONAL;
    l.Direction = {x, y, z};
    l.Diffuse = diffuse;
    l.Ambient = ambient;
    return l;
}

// One lighting case: the light's direction, the normal handed to ModelQuad, the
// D3DRS_NORMALIZENORMALS switch, the D3DRS_AMBIENT colour, the material, and the pixel expected
// inside the quad.
struct LightCase {
    const char* Name;
    D3DVECTOR LightDirection;
    D3DVECTOR Normal;
    BOOL Normalize;
    DWORD AmbientState;
    D3DMATERIAL9 Mat;
    Rgba Expected;
};

class Lighting : public DeviceTest, public ::testing::WithParamInterface<LightCase> {};

// The quad faces the camera (normal -z); identity transforms put it over the whole target.
TEST_P(Lighting, FollowsTheLightingEquation) {
    const LightCase& c = GetParam();
    // Every case shares a white diffuse light with ambient 0.1, so the ambient part is material
    // ambient × (AMBIENT + 0.1); for kGrey with AMBIENT 0 that is (0.1, 0.05, 0.025).
    const D3DLIGHT9 light = Directional(c.LightDirection.x, c.LightDirection.y, c.LightDirection.z,
                                        {1, 1, 1, 1}, {0.1f, 0.1f, 0.1f, 1});
    Device->SetLight(0, &light);
    Device->LightEnable(0, TRUE);
    Device->SetMaterial(&c.Mat);
    Device->SetRenderState(D3DRS_AMBIENT, c.AmbientState);
    Device->SetRenderState(D3DRS_NORMALIZENORMALS, c.Normalize);
    // Stage 0's first alpha argument is the texture, and an unbound texture reads white (see
    // TextureStageOperations); selecting argument 2, the diffuse, lets the lit alpha, the
    // material's diffuse alpha, reach the target.
    Device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
    ASSERT_EQ(DrawStrip(Device.Get(), kModelFvf, ModelQuad(0.5f, c.Normal.x, c.Normal.y, c.Normal.z)),
              D3D_OK);
    const Rgba got = ReadBackBuffer().At(32, 32);
    EXPECT_TRUE(Near(got, c.Expected)) << c.Name << ": " << got << " expected " << c.Expected;
}

// The 60-degree direction has unit length and gives N·L = cos 60° = 0.5, so kGrey's diffuse term
// halves from (0.4, 0.6, 0.8) to (0.2, 0.3, 0.4).
const float kCos60 = 0.5f, kSin60 = std::sqrt(3.0f) / 2.0f;
// Worked cases: "ambient state" adds D3DCOLOR_XRGB(102, 102, 102), 0.4 per channel, to the light's
// 0.1, and (1, 0.5, 0.25) × 0.5 gives (0.5, 0.25, 0.125); a normal of length 2 doubles N·L and the
// diffuse (0.3, 0.2, 0.1) to (0.6, 0.4, 0.2) unless NORMALIZENORMALS brings it back; in "emissive,
// clamped" red sums 0.5 + 0.8 = 1.3 and saturates at 255.
const D3DMATERIAL9 kGrey = Material({0.4f, 0.6f, 0.8f, 0.5f}, {1.0f, 0.5f, 0.25f, 1});

// colour = emissive + ambient_mat × (AMBIENT + Σ light ambient) + diffuse_mat × light × max(0, N·L)
INSTANTIATE_TEST_SUITE_P(
    Cases, Lighting,
    ::testing::Values(
        LightCase{"facing",
                  {0, 0, 1},
                  {0, 0, -1},
                  FALSE,
                  0,
                  kGrey,
                  {ToByte(0.4f + 0.1f), ToByte(0.6f + 0.05f), ToByte(0.8f + 0.025f), ToByte(0.5f)}},
        LightCase{"at 60 degrees",
                  {kSin60, 0, kCos60},
                  {0, 0, -1},
                  FALSE,
                  0,
                  kGrey,
                  {ToByte(0.2f + 0.1f), ToByte(0.3f + 0.05f), ToByte(0.4f + 0.025f), ToByte(0.5f)}},
        LightCase{"facing away",
                  {0, 0, -1},
                  {0, 0, -1},
                  FALSE,
                  0,
                  kGrey,
                  {ToByte(0.1f), ToByte(0.05f), ToByte(0.025f), ToByte(0.5f)}},
        LightCase{"ambient state",
                  {0, 0, -1},
                  {0, 0, -1},
                  FALSE,
                  D3DCOLOR_XRGB(102, 102, 102),
                  kGrey,
                  {ToByte(0.5f), ToByte(0.25f), ToByte(0.125f), ToByte(0.5f)}},
        LightCase{"normal of length 2",
                  {0, 0, 1},
                  {0, 0, -2},
                  FALSE,
                  0,
                  Material({0.3f, 0.2f, 0.1f, 1.0f}),
                  {ToByte(0.6f), ToByte(0.4f), ToByte(0.2f), 255}},
        LightCase{"normal of length 2, normalised",
                  {0, 0, 1},
                  {0, 0, -2},
                  TRUE,
                  0,
                  Material({0.3f, 0.2f, 0.1f, 1.0f}),
                  {ToByte(0.3f), ToByte(0.2f), ToByte(0.1f), 255}},
        LightCase{"emissive, clamped",
                  {0, 0, 1},
                  {0, 0, -1},
                  FALSE,
                  0,
                  Material({0.8f, 0.8f, 0.8f, 0.25f}, {0, 0, 0, 0}, {0.5f, 0.0f, 0.0f, 0}),
                  {255, ToByte(0.8f), ToByte(0.8f), ToByte(0.25f)}}),
    [](const auto& info) {
        // Test names may hold only letters, digits and underscores, so every other character
        // becomes '_': "at 60 degrees" becomes at_60_degrees. The cast keeps std::isalnum away
        // from negative char values, which it does not accept.
        std::string name = info.param.Name;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

// With lighting off the material and lights do not apply, and the quad is expected to come out
// opaque white.
TEST_F(DeviceTest, LightingOffGivesOpaqueWhite) {
    Device->SetRenderState(D3DRS_LIGHTING, FALSE);
    DrawStrip(Device.Get(), kModelFvf, ModelQuad(0.5f, 0, 0, -1));
    EXPECT_EQ(ReadBackBuffer().At(10, 10), (Rgba{255, 255, 255, 255}));
}

// A vertex with only a position has no normal and so no diffuse term: emissive (0.2, 0, 0) plus
// material ambient (1, 1, 1) × AMBIENT (0, 51, 0) gives (0.2, 51/255, 0).
TEST_F(DeviceTest, VertexWithoutNormalKeepsEmissiveAndAmbientOnly) {
    const D3DLIGHT9 light = Directional(0, 0, 1, {1, 1, 1, 1});
    Device->SetLight(0, &light);
    Device->LightEnable(0, TRUE);
    const D3DMATERIAL9 m = Material({1, 1, 1, 1}, {1, 1, 1, 1}, {0.2f, 0, 0, 0});
    Device->SetMaterial(&m);
    Device->SetRenderState(D3DRS_AMBIENT, D3DCOLOR_XRGB(0, 51, 0));
    struct P {
        float x, y, z;
    };
    // Positions already span −1…1 and pass through identity transforms, so the strip covers the
    // target; D3DFVF_XYZ matches this three-float struct.
    const std::array<P, 4> quad{{{-1, 1, 0.5f}, {1, 1, 0.5f}, {-1, -1, 0.5f}, {1, -1, 0.5f}}};
    DrawStrip(Device.Get(), D3DFVF_XYZ, quad);
    EXPECT_TRUE(Near(ReadBackBuffer().At(10, 10), {ToByte(0.2f), 51, 0, 255}));
}

// Fog: all four vertices of the quad lie at the same distance, so the factor is uniform.
struct FogCase {
    const char* Name;
    BOOL Enable;
    BOOL Range;
    float Start, End; // distances: depth 0.5; range sqrt(1 + 1 + 0.25) = 1.5
    float Factor;     // expected f: colour = f × colour + (1 − f) × fog colour
};

class Fog : public DeviceTest, public ::testing::WithParamInterface<FogCase> {};

TEST_P(Fog, LinearVertexFog) {
    const FogCase& c = GetParam();
    // Lighting off keeps the quad white, so red and green read f directly.
    Device->SetRenderState(D3DRS_LIGHTING, FALSE);
    Device->SetRenderState(D3DRS_FOGENABLE, c.Enable);
    Device->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR);
    Device->SetRenderState(D3DRS_RANGEFOGENABLE, c.Range);
    Device->SetRenderState(D3DRS_FOGCOLOR, D3DCOLOR_XRGB(0, 0, 255));
    // Fog start and end are floats carried in DWORD render states, so their bits are
    // reinterpreted, not converted; a value conversion would turn 0.5 into 0.
    Device->SetRenderState(D3DRS_FOGSTART, std::bit_cast<DWORD>(c.Start));
    Device->SetRenderState(D3DRS_FOGEND, std::bit_cast<DWORD>(c.End));
    DrawStrip(Device.Get(), kModelFvf, ModelQuad(0.5f, 0, 0, -1)); // white
    // White blended toward the blue fog colour: red and green fall to f, while blue stays f + (1 −
    // f) = 1.
    const Rgba expected{ToByte(c.Factor), ToByte(c.Factor), ToByte(c.Factor + (1 - c.Factor)), 255};
    const Rgba got = ReadBackBuffer().At(32, 32);
    EXPECT_TRUE(Near(got, expected)) << c.Name << ": " << got << " expected " << expected;
}

// Linear fog f = (end − d) / (end − start), limited to 0…1, with d the depth 0.5 or, under
// RANGEFOGENABLE, the distance 1.5: depth_middle gives (1 − 0.5) / 1 = 0.5, range_middle (2 − 1.5)
// / 1 = 0.5, depth_beyond_end (0.25 − 0.5) / 0.25 = −1, held at 0. With fog disabled f is 1
// whatever the distances.
INSTANTIATE_TEST_SUITE_P(Distances, Fog,
                         ::testing::Values(FogCase{"depth_at_start", TRUE, FALSE, 0.5f, 1.5f, 1.0f},
                                           FogCase{"depth_middle", TRUE, FALSE, 0.0f, 1.0f, 0.5f},
                                           FogCase{"depth_at_end", TRUE, FALSE, 0.0f, 0.5f, 0.0f},
                                           FogCase{"depth_beyond_end", TRUE, FALSE, 0.0f, 0.25f, 0.0f},
                                           FogCase{"range_at_start", TRUE, TRUE, 1.5f, 3.0f, 1.0f},
                                           FogCase{"range_middle", TRUE, TRUE, 1.0f, 2.0f, 0.5f},
                                           FogCase{"range_at_end", TRUE, TRUE, 0.5f, 1.5f, 0.0f},
                                           FogCase{"off", FALSE, TRUE, 0.5f, 1.5f, 1.0f}),
                         [](const auto& info) { return std::string(info.param.Name); });

// Texture coordinates come from the vertex normal in camera space, taken through D3DTS_TEXTURE0,
// so the texel sampled shows which normal the pipeline used.
TEST_F(DeviceTest, CameraSpaceNormalWithSphereMapMatrix) {
    // 4 × 4 texels, each its own colour; the sphere map matrix maps n to (0.5 + n.x / 2, 0.5 − n.y / 2).
    std::vector<D3DCOLOR> texels(16);
    for (int i = 0; i < 16; ++i)
        texels[i] = D3DCOLOR_XRGB(i * 16, 255 - i * 16, 7);
    RefPtr<IDirect3DTexture9> texture = MakeTexture(Device.Get(), 4, 4, texels);
    Device->SetTexture(0, texture.Get());
    Device->SetRenderState(D3DRS_LIGHTING, FALSE);
    Device->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACENORMAL);
    Device->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
    // In the row-vector convention _11 and _22 scale and _41 and _42 translate; D3DTTFF_COUNT2
    // keeps only the first two results as (u, v).
    D3DMATRIX sphere{};
    sphere._11 = 0.5f;
    sphere._22 = -0.5f;
    sphere._33 = 1.0f;
    sphere._41 = 0.5f;
    sphere._42 = 0.5f;
    sphere._44 = 1.0f;
    Device->SetTransform(D3DTS_TEXTURE0, &sphere);
    // n = (0.6, 0.3, -0.74): u = 0.8, v = 0.35 → texel column 3, row 1.
    DrawStrip(Device.Get(), kModelFvf, ModelQuad(0.5f, 0.6f, 0.3f, -0.74f));
    // Texels are stored row by row, so column 3 of row 1 is index 1 × 4 + 3 = 7.
    EXPECT_EQ(ReadBackBuffer().At(32, 32), ColourOf(texels[1 * 4 + 3]));
}

// Each colour op is drawn with the texture (100, 50, 200) as argument 1 and the vertex diffuse
// (60, 120, 80) as argument 2, one op per draw and readback.
TEST_F(DeviceTest, TextureStageOperations) {
    RefPtr<IDirect3DTexture9> texture = MakeTexture(Device.Get(), 1, 1, {D3DCOLOR_ARGB(255, 100, 50, 200)});
    Device->SetTexture(0, texture.Get());
    struct Case {
        DWORD Op;
        Rgba Expected; // texture (100, 50, 200) with diffuse (60, 120, 80)
    };
    // MODULATE multiplies channels normalised to 0…1, so 100 and 60 give 100 · 60 / 255², hence
    // 65025; MODULATE2X doubles that, and ADD holds blue 200 + 80 = 280 at 255.
    const Case cases[] = {
        {D3DTOP_SELECTARG1, {100, 50, 200, 255}},
        {D3DTOP_SELECTARG2, {60, 120, 80, 255}},
        {D3DTOP_MODULATE,
         {ToByte(100.f * 60 / 65025), ToByte(50.f * 120 / 65025), ToByte(200.f * 80 / 65025), 255}},
        {D3DTOP_MODULATE2X,
         {ToByte(2 * 100.f * 60 / 65025), ToByte(2 * 50.f * 120 / 65025), ToByte(2 * 200.f * 80 / 65025),
          255}},
        {D3DTOP_ADD, {160, 170, 255, 255}},
    };
    for (const Case& c : cases) {
        Device->SetTextureStageState(0, D3DTSS_COLOROP, c.Op);
        Device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        const std::array<RhwTex, 4> q = RhwTexRect(0, 0, 64, 64);
        struct V {
            float x, y, z, rhw;
            D3DCOLOR c;
            float u, v;
        };
        std::array<V, 4> quad;
        for (int i = 0; i < 4; ++i)
            quad[i] = {q[i].x, q[i].y, 0.5f, 1, D3DCOLOR_XRGB(60, 120, 80), q[i].u, q[i].v};
        DrawStrip(Device.Get(), D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1, quad);
        const Rgba got = ReadBackBuffer().At(10, 10);
        EXPECT_TRUE(Near(got, c.Expected)) << "op " << c.Op << ": " << got << " expected " << c.Expected;
    }
    // Disabled stage 0: the diffuse colour alone; a stage without texture: the texture reads white.
    Device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_DISABLE);
    DrawStrip(Device.Get(), kRhwColourFvf, RhwRect(0, 0, 64, 64, D3DCOLOR_XRGB(9, 8, 7)));
    EXPECT_EQ(ReadBackBuffer().At(10, 10), (Rgba{9, 8, 7, 255}));
    Device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    // Argument 1 is still the texture, now unbound, so the draw shows what an empty stage reads.
    Device->SetTexture(0, nullptr);
    DrawStrip(Device.Get(), kRhwColourFvf, RhwRect(0, 0, 64, 64, D3DCOLOR_XRGB(9, 8, 7)));
    EXPECT_EQ(ReadBackBuffer().At(10, 10), (Rgba{255, 255, 255, 255}));
}

// One address-mode case: the mode for U, the u given to every vertex, and the red value expected.
struct SamplerCase {
    DWORD Address;
    float U;      // texture coordinate across a 2-texel texture (black, white)
    int Expected; // red channel at the sampled pixel
};

class Sampling : public DeviceTest, public ::testing::WithParamInterface<SamplerCase> {};

TEST_P(Sampling, AddressModes) {
    RefPtr<IDirect3DTexture9> texture =
        MakeTexture(Device.Get(), 2, 1, {D3DCOLOR_XRGB(0, 0, 0), D3DCOLOR_XRGB(255, 0, 0)});
    Device->SetTexture(0, texture.Get());
    Device->SetSamplerState(0, D3DSAMP_ADDRESSU, GetParam().Address);
    const float u = GetParam().U;
    // All four vertices share u, so every pixel samples the same u while v runs down the quad; the
    // texel picked depends only on the address mode.
    const std::array<RhwTex, 4> quad{
        {{0, 0, 0.5f, 1, u, 0}, {64, 0, 0.5f, 1, u, 0}, {0, 64, 0.5f, 1, u, 1}, {64, 64, 0.5f, 1, u, 1}}};
    DrawStrip(Device.Get(), kRhwTexFvf, quad);
    EXPECT_EQ(ReadBackBuffer().At(32, 32).r, GetParam().Expected);
}

// With two texels, u below 0.5 lands on black and above it on red. WRAP keeps the fraction: 1.25 →
// 0.25 black, 1.75 → 0.75 red. CLAMP limits to 0…1: 1.25 → 1 red, −0.75 → 0 black. MIRROR reflects
// every other unit: 1.25 → 0.75 red, 1.75 → 0.25 black.
INSTANTIATE_TEST_SUITE_P(Modes, Sampling,
                         ::testing::Values(SamplerCase{D3DTADDRESS_WRAP, 1.25f, 0},
                                           SamplerCase{D3DTADDRESS_WRAP, 1.75f, 255},
                                           SamplerCase{D3DTADDRESS_CLAMP, 1.25f, 255},
                                           SamplerCase{D3DTADDRESS_CLAMP, -0.75f, 0},
                                           SamplerCase{D3DTADDRESS_MIRROR, 1.25f, 255},
                                           SamplerCase{D3DTADDRESS_MIRROR, 1.75f, 0}));

// u = 0.5 lies halfway between the texel centres at 0.25 and 0.75, so linear filtering weighs
// black and red equally: 255 / 2 = 127.5, checked as 128 within 2.
TEST_F(DeviceTest, LinearFilterBlendsNeighbours) {
    RefPtr<IDirect3DTexture9> texture =
        MakeTexture(Device.Get(), 2, 1, {D3DCOLOR_XRGB(0, 0, 0), D3DCOLOR_XRGB(255, 0, 0)});
    Device->SetTexture(0, texture.Get());
    Device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    Device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    const std::array<RhwTex, 4> quad{{{0, 0, 0.5f, 1, 0.5f, 0},
                                      {64, 0, 0.5f, 1, 0.5f, 0},
                                      {0, 64, 0.5f, 1, 0.5f, 1},
                                      {64, 64, 0.5f, 1, 0.5f, 1}}};
    DrawStrip(Device.Get(), kRhwTexFvf, quad);
    EXPECT_NEAR(ReadBackBuffer().At(32, 32).r, 128, 2);
}

// Pixel shaders: GLSL code in the compiled-code stream, constants by register.
std::vector<DWORD> GainShader() {
    // Entry names the GLSL function that returns the colour for a texture coordinate; Constants
    // ties the uniform Amount to register 3, the register the test writes with
    // SetPixelShaderConstantF.
    PixelShaderCode code;
    code.Entry = "Gain";
    code.Source = "uniform sampler2D Texture0;\nuniform float Amount;\n"
                  "vec4 Gain(vec2 uv) { return texture(Texture0, uv) * vec4(vec3(Amount), 1.0); }\n";
    code.Constants = {{"Amount", 3, 1}};
    return EncodePixelShaderCode(code);
}

// The shader scales the texture's colour by Amount and keeps its alpha: (200, 100, 50) × 0.5 with
// alpha 100 gives (100, 50, 25, 100).
TEST_F(DeviceTest, PixelShaderReplacesTheStagesAndKeepsTheEpilogue) {
    const std::vector<DWORD> blob = GainShader();
    RefPtr<IDirect3DPixelShader9> shader;
    ASSERT_EQ(Device->CreatePixelShader(blob.data(), shader.ReleaseAndGetAddressOf()), D3D_OK);
    RefPtr<IDirect3DTexture9> texture = MakeTexture(Device.Get(), 1, 1, {D3DCOLOR_ARGB(100, 200, 100, 50)});
    Device->SetTexture(0, texture.Get());
    Device->SetPixelShader(shader.Get());
    const float half[4] = {0.5f, 0, 0, 0};
    // Amount is a float uniform, so only the first float of register 3 reaches it.
    Device->SetPixelShaderConstantF(3, half, 1);
    DrawStrip(Device.Get(), kRhwTexFvf, RhwTexRect(0, 0, 64, 64));
    EXPECT_TRUE(Near(ReadBackBuffer().At(5, 5), {100, 50, 25, 100}));

    // The alpha test still applies to the shader's output (alpha 100 < 101).
    Device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
    Device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    Device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
    // With the pixel rejected, the cleared (0, 0, 0, 0) stays in the target.
    Device->SetRenderState(D3DRS_ALPHAREF, 101);
    DrawStrip(Device.Get(), kRhwTexFvf, RhwTexRect(0, 0, 64, 64));
    EXPECT_EQ(ReadBackBuffer().At(5, 5), (Rgba{0, 0, 0, 0}));

    RefPtr<IDirect3DPixelShader9> bound;
    Device->GetPixelShader(bound.ReleaseAndGetAddressOf());
    EXPECT_EQ(bound.Get(), shader.Get());
    // With no shader bound stage 0's defaults take over, and the texture's colour comes through
    // unscaled.
    Device->SetPixelShader(nullptr);
    Device->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    DrawStrip(Device.Get(), kRhwTexFvf, RhwTexRect(0, 0, 64, 64));
    EXPECT_EQ(ReadBackBuffer().At(5, 5), (Rgba{200, 100, 50, 100}));
}

// Creation fails with D3DERR_INVALIDCALL both for a stream that is not encoded shader code and for
// well-encoded GLSL that does not compile, and the output stays null.
TEST_F(DeviceTest, BadPixelShaderCodeIsRefused) {
    RefPtr<IDirect3DPixelShader9> shader;
    const DWORD garbage[4] = {1, 2, 3, 4};
    EXPECT_EQ(Device->CreatePixelShader(garbage, shader.ReleaseAndGetAddressOf()), D3DERR_INVALIDCALL);
    PixelShaderCode broken;
    broken.Entry = "Main";
    broken.Source = "vec4 Main(vec2 uv) { return undefinedThing; }";
    const std::vector<DWORD> blob = EncodePixelShaderCode(broken);
    EXPECT_EQ(Device->CreatePixelShader(blob.data(), shader.ReleaseAndGetAddressOf()), D3DERR_INVALIDCALL);
    EXPECT_FALSE(shader);
}

} // namespace
