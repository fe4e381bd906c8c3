/*
 * Renders with pixel shaders compiled through `D3DXCompileShader` on the test device. One test
 * shows that a float constant set through `ID3DXConstantTable`, by name and by handle, changes the
 * colour drawn. Another shows that failed compiles hand back neither code nor table. The fixture
 * compiles for ps_2_0 and draws a pretransformed quad over the kSize square.
 */
#include "D3dxDeviceTest.h"
#include "d3dx/d3dx9shader.h"

#include <cstring>

using namespace d3dxtesting;

namespace {

// Tint ignores its texture coordinate: red is fLevel and blue is 1 - fLevel. A level of 1
// therefore draws red and a level of 0 draws blue.
const char* const TintSource = R"(
uniform sampler2D Picture;
uniform float fLevel;
vec4 Tint(vec2 TexCoord0) { return vec4(fLevel, 0.0, 1.0 - fLevel, 1.0); }
)";

class ShaderDeviceTest : public D3dxDeviceTest {
protected:
    // No macros or include handler, and the error buffer is not requested; only the HRESULT and
    // the two outputs matter.
    HRESULT Compile(const char* source, const char* entry, RefPtr<ID3DXBuffer>& code,
                    RefPtr<ID3DXConstantTable>& table) {
        return D3DXCompileShader(source, UINT(std::strlen(source)), nullptr, nullptr, entry, "ps_2_0", 0,
                                 code.ReleaseAndGetAddressOf(), nullptr, table.ReleaseAndGetAddressOf());
    }

    void DrawQuad() {
        struct Vertex {
            float x, y, z, rhw, u, v;
        };
        // Pretransformed XYZRHW corners with rhw 1 span the whole kSize square as a two-triangle
        // strip.
        const Vertex quad[4] = {
            {0, 0, 0, 1, 0, 0}, {kSize, 0, 0, 1, 1, 0}, {0, kSize, 0, 1, 0, 1}, {kSize, kSize, 0, 1, 1, 1}};
        Device->SetFVF(D3DFVF_XYZRHW | D3DFVF_TEX1);
        // With culling off, the strip's winding can't hide the quad.
        Device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        ASSERT_EQ(Device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(Vertex)), D3D_OK);
    }
};

TEST_F(ShaderDeviceTest, ConstantSetByNameChangesTheOutput) {
    RefPtr<ID3DXBuffer> code;
    RefPtr<ID3DXConstantTable> table;
    ASSERT_EQ(Compile(TintSource, "Tint", code, table), D3D_OK);
    RefPtr<IDirect3DPixelShader9> shader;
    ASSERT_EQ(Device->CreatePixelShader(static_cast<const DWORD*>(code->GetBufferPointer()),
                                        shader.ReleaseAndGetAddressOf()),
              D3D_OK);
    // The constant is set before the shader is bound, so the value must be held until the draw.
    ASSERT_EQ(table->SetFloat(Device.Get(), "fLevel", 1.0f), D3D_OK); // by name
    Device->SetPixelShader(shader.Get());
    DrawQuad();
    EXPECT_EQ(ReadBackBuffer().At(10, 10), (Rgb{255, 0, 0}));

    const D3DXHANDLE level = table->GetConstantByName(nullptr, "fLevel"); // by handle
    ASSERT_EQ(table->SetFloat(Device.Get(), level, 0.0f), D3D_OK);
    DrawQuad();
    EXPECT_EQ(ReadBackBuffer().At(10, 10), (Rgb{0, 0, 255}));
    // An unknown name is a bad call.
    EXPECT_EQ(table->SetFloat(Device.Get(), "NoSuchConstant", 1.0f), D3DERR_INVALIDCALL);
    // Unbinding returns the device to fixed-function drawing for whatever runs next.
    Device->SetPixelShader(nullptr);
}

TEST_F(ShaderDeviceTest, SyntaxErrorsAndWrongEntriesFailWithoutCode) {
    // The three cases are a missing comma, an undeclared identifier, and an entry that the source
    // does not define.
    const char* const broken =
        "uniform float fLevel;\nvec4 Tint(vec2 t) { return vec4(fLevel 0.0, 0.0, 1.0); }\n";
    const char* const undeclared = "vec4 Tint(vec2 t) { return vec4(missing, 0.0, 0.0, 1.0); }\n";
    struct Case {
        const char* Source;
        const char* Entry;
    };
    for (const Case& c : {Case{broken, "Tint"}, Case{undeclared, "Tint"}, Case{TintSource, "BlurShader"}}) {
        RefPtr<ID3DXBuffer> code;
        RefPtr<ID3DXConstantTable> table;
        EXPECT_TRUE(FAILED(Compile(c.Source, c.Entry, code, table))) << c.Source;
        // RefPtr converts to false when empty, so these checks show that no object was handed out.
        EXPECT_FALSE(code);
        EXPECT_FALSE(table);
    }
}

} // namespace
