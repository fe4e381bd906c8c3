/*
 * Tests `d3dx::AnalyseShaderSource` and `D3DXCompileShader`. The analyser finds the entry function
 * and gives each float uniform a register and a component count, in declaration order. The
 * compiler wraps that into code which `DecodePixelShaderCode` reads back as entry, constants and
 * source, together with a constant table for lookups. Refused sources must explain themselves:
 * each error text must contain a given phrase, and failed compiles must clear their code and table
 * outputs.
 */
#include "d3dx/ShaderSource.h"
#include "d3d9/RefPtr.h"
#include "d3dx/d3dx9shader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Has a line comment, a block comment and two uniforms declared on one line. The sampler is not a
// float uniform and gets no register.
const char* const BlurSource = R"(// a blur in the production's style
uniform sampler2D Picture;
uniform float fBlurLevel;
uniform vec2 Offset, Scale; /* two at once */
vec4 Sample(vec2 at) { return texture(Picture, at); }
vec4 BlurShader(vec2 TexCoord0) {
    return Sample(TexCoord0) * fBlurLevel * Offset.x * Scale.y;
}
)";

// Registers follow declaration order: fBlurLevel 0, Offset 1, Scale 2. A float has 1 component and
// a vec2 has 2.
TEST(ShaderSource, FloatUniformsGetRegistersInOrder) {
    std::vector<PixelShaderConstant> constants;
    std::string errors;
    ASSERT_TRUE(d3dx::AnalyseShaderSource(BlurSource, "BlurShader", constants, errors)) << errors;
    ASSERT_EQ(constants.size(), 3u);
    EXPECT_EQ(constants[0].Name, "fBlurLevel");
    EXPECT_EQ(constants[0].Register, 0u);
    EXPECT_EQ(constants[0].Components, 1u);
    EXPECT_EQ(constants[1].Name, "Offset");
    EXPECT_EQ(constants[2].Name, "Scale");
    EXPECT_EQ(constants[2].Register, 2u);
    EXPECT_EQ(constants[2].Components, 2u);
}

TEST(ShaderSource, RefusedSources) {
    struct Case {
        const char* Source;
        const char* Entry;
        const char* Why;
    };
    // An entry named only inside a comment does not count. An unclosed body must be reported at
    // end of file, and an extra ')' must be named. mat4 uniforms and #version lines are refused,
    // as is an entry name containing a space.
    const Case cases[] = {
        {"vec4 Main(vec2 t) { return vec4(t, 0, 1); }", "BlurShader", "entry point"},
        {"// vec4 BlurShader(vec2 t) {\n", "BlurShader", "entry point"},
        {"vec4 BlurShader(vec2 t) { return vec4(t, 0, 1); ", "BlurShader", "end of file"},
        {"vec4 BlurShader(vec2 t) { return vec4(t, 0, 1)); }", "BlurShader", "unexpected ')'"},
        {"uniform mat4 M;\nvec4 BlurShader(vec2 t) { return vec4(1); }", "BlurShader", "mat4"},
        {"#version 330\nvec4 BlurShader(vec2 t) { return vec4(1); }", "BlurShader", "#version"},
        {"vec4 BlurShader(vec2 t) { return vec4(1); }", "Blur Shader", "not a function name"},
    };
    for (const Case& c : cases) {
        std::vector<PixelShaderConstant> constants;
        std::string errors;
        EXPECT_FALSE(d3dx::AnalyseShaderSource(c.Source, c.Entry, constants, errors)) << c.Source;
        // Each failure must name its cause, matched as a substring of the error text.
        EXPECT_NE(errors.find(c.Why), std::string::npos) << errors;
    }
}

TEST(ShaderCompiler, HandsOutDecodableCodeAndATable) {
    RefPtr<ID3DXBuffer> code, errors;
    RefPtr<ID3DXConstantTable> table;
    ASSERT_EQ(D3DXCompileShader(BlurSource, UINT(std::strlen(BlurSource)), nullptr, nullptr, "BlurShader",
                                "ps_2_0", 0, code.ReleaseAndGetAddressOf(), errors.ReleaseAndGetAddressOf(),
                                table.ReleaseAndGetAddressOf()),
              D3D_OK);
    ASSERT_TRUE(code);
    EXPECT_FALSE(errors);
    ASSERT_TRUE(table);
    PixelShaderCode decoded;
    // The code must decode back to the entry and its three constants, and the table must agree on
    // the first constant's register.
    ASSERT_TRUE(DecodePixelShaderCode(static_cast<const DWORD*>(code->GetBufferPointer()), decoded));
    EXPECT_EQ(decoded.Entry, "BlurShader");
    EXPECT_EQ(decoded.Constants.size(), 3u);
    const D3DXHANDLE level = table->GetConstantByName(nullptr, "fBlurLevel");
    ASSERT_NE(level, nullptr);
    D3DXCONSTANT_DESC desc;
    // count goes in as the room for one description.
    UINT count = 1;
    ASSERT_EQ(table->GetConstantDesc(level, &desc, &count), D3D_OK);
    EXPECT_STREQ(desc.Name, "fBlurLevel");
    EXPECT_EQ(desc.RegisterIndex, 0u);
    EXPECT_EQ(table->GetConstantByName(nullptr, "NoSuchConstant"), nullptr);
}

TEST(ShaderCompiler, FailuresHandOutOnlyMessages) {
    const std::string source = BlurSource;
    struct Case {
        const char* Entry;
        const char* Profile;
    };
    for (const Case& c : {Case{"Blur", "ps_2_0"}, Case{"BlurShader", "vs_2_0"}}) {
        // 0x1 is never a valid object, so a null afterwards shows that the compiler cleared both
        // outputs. "Blur" is only a prefix of the entry, and vs_2_0 is not a pixel profile.
        ID3DXBuffer* code = reinterpret_cast<ID3DXBuffer*>(0x1);
        ID3DXConstantTable* table = reinterpret_cast<ID3DXConstantTable*>(0x1);
        RefPtr<ID3DXBuffer> errors;
        EXPECT_TRUE(FAILED(D3DXCompileShader(source.c_str(), UINT(source.size()), nullptr, nullptr, c.Entry,
                                             c.Profile, 0, &code, errors.ReleaseAndGetAddressOf(), &table)));
        EXPECT_EQ(code, nullptr);
        EXPECT_EQ(table, nullptr);
        ASSERT_TRUE(errors);
        // Failures still return a non-empty message buffer.
        EXPECT_GT(std::strlen(static_cast<const char*>(errors->GetBufferPointer())), 0u);
    }
}

TEST(ShaderCompiler, MacrosAreDefined) {
    const char* source = "vec4 BlurShader(vec2 t) { return vec4(LEVEL); }";
    // The macro array ends with a null pair.
    const D3DXMACRO defines[] = {{"LEVEL", "0.5"}, {nullptr, nullptr}};
    RefPtr<ID3DXBuffer> code;
    ASSERT_EQ(D3DXCompileShader(source, UINT(std::strlen(source)), defines, nullptr, "BlurShader", "ps_2_0",
                                0, code.ReleaseAndGetAddressOf(), nullptr, nullptr),
              D3D_OK);
    PixelShaderCode decoded;
    ASSERT_TRUE(DecodePixelShaderCode(static_cast<const DWORD*>(code->GetBufferPointer()), decoded));
    // The macro must reach the source the code carries, as a #define line.
    EXPECT_NE(decoded.Source.find("#define LEVEL 0.5"), std::string::npos);
}

} // namespace
