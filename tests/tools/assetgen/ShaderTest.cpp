// The blur shader from the archive compiles through our D3DX stand-in on a real (headless)
// device and offers the constant the program sets.
#include "d3d9/RefPtr.h"
#include "d3d9/d3d9.h"
#include "d3dx/d3dx9shader.h"
#include "resource/kreResource.h"
#include "win32/Platform.h"

#include <gtest/gtest.h>

#include <string>

TEST(BlurShaderTest, CompilesWithTheBlurLevelConstant) {
    TkreResource resource;
    TkreResourceEntry entry;
    ASSERT_TRUE(resource.Open(std::string(QUEN_ASSET_DIR) + "/Quenmere.krr"));
    ASSERT_TRUE(resource.ReadByName("pshBlur", entry));

    platform::SetDisplayBackend(platform::DisplayBackend::Headless);
    RefPtr<IDirect3D9> direct3d(Direct3DCreate9(D3D_SDK_VERSION));
    ASSERT_TRUE(direct3d);
    D3DPRESENT_PARAMETERS params{};
    params.BackBufferWidth = 64;
    params.BackBufferHeight = 64;
    params.BackBufferFormat = D3DFMT_X8R8G8B8;
    params.BackBufferCount = 1;
    params.SwapEffect = D3DSWAPEFFECT_DISCARD;
    params.Windowed = TRUE;
    RefPtr<IDirect3DDevice9> device;
    ASSERT_EQ(direct3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &params,
                                     device.ReleaseAndGetAddressOf()),
              D3D_OK);

    RefPtr<ID3DXBuffer> code, errors;
    RefPtr<ID3DXConstantTable> constants;
    const HRESULT hr = D3DXCompileShader(reinterpret_cast<const char*>(entry.Data.data()), UINT(entry.Data.size()),
                                         nullptr, nullptr, "BlurShader", "ps_2_0", 0, code.ReleaseAndGetAddressOf(),
                                         errors.ReleaseAndGetAddressOf(), constants.ReleaseAndGetAddressOf());
    ASSERT_EQ(hr, D3D_OK) << (errors ? static_cast<const char*>(errors->GetBufferPointer()) : "");
    ASSERT_TRUE(constants);
    EXPECT_NE(constants->GetConstantByName(nullptr, "fBlurLevel"), nullptr);
    EXPECT_EQ(constants->SetFloat(device.Get(), "fBlurLevel", 4.0f), D3D_OK);
    RefPtr<IDirect3DPixelShader9> shader;
    EXPECT_EQ(device->CreatePixelShader(static_cast<const DWORD*>(code->GetBufferPointer()),
                                        shader.ReleaseAndGetAddressOf()),
              D3D_OK);
}
