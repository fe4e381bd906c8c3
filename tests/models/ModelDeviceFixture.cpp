/*
 * Builds and removes the headless engine each model test draws with, and gives helpers to read
 * device states, place the camera, clear, and read back pixels. SetUp picks the headless display
 * and virtual clock before creating the engine, then requires it to succeed with a stencil buffer.
 * TearDown frees the shadow volume, then the engine, then shuts the platform down and restores the
 * real clock.
 */
#include "ModelDeviceFixture.h"

#include "d3d9/FrameHook.h"
#include "d3dx/d3dx9math.h"

void ModelDeviceFixture::SetUp() {
    platform::SetDisplayBackend(platform::DisplayBackend::Headless);
    platform::SetClockMode(platform::ClockMode::Virtual);
    Engine = std::make_unique<TkreEngine>(nullptr, Size, Size, 0, true, "Models", nullptr, nullptr, false,
                                          true, true, true, false, false, 0, 0);
    ASSERT_TRUE(Engine->Success) << Engine->ErrorText;
    ASSERT_TRUE(Engine->D3D->StencilBuffer);
}

void ModelDeviceFixture::TearDown() {
    ShadowVolume.reset();
    Engine.reset();
    platform::ShutdownWin32();
    platform::SetClockMode(platform::ClockMode::Real);
}

DWORD ModelDeviceFixture::RenderState(D3DRENDERSTATETYPE State) const {
    // If the read fails, this marker is returned instead of a plausible zero.
    DWORD Value = 0xDEADBEEF;
    Device()->GetRenderState(State, &Value);
    return Value;
}

DWORD ModelDeviceFixture::StageState(D3DTEXTURESTAGESTATETYPE State) const {
    DWORD Value = 0xDEADBEEF;
    Device()->GetTextureStageState(0, State, &Value);
    return Value;
}

void ModelDeviceFixture::SetCamera() const {
    D3DXMATRIX View, Projection;
    const D3DXVECTOR3 Eye(0, 0, -10), At(0, 0, 0), Up(0, 1, 0);
    D3DXMatrixLookAtLH(&View, &Eye, &At, &Up);
    // 0.7853982 radians is 45 degrees; aspect 1 matches the square back buffer.
    D3DXMatrixPerspectiveFovLH(&Projection, 0.7853982f, 1.0f, 0.1f, 100.0f);
    Device()->SetTransform(D3DTS_VIEW, &View);
    Device()->SetTransform(D3DTS_PROJECTION, &Projection);
    Device()->SetRenderState(D3DRS_LIGHTING, FALSE);
}

void ModelDeviceFixture::ClearAll(D3DCOLOR Color) const {
    // Depth resets to 1.0, the far plane, and stencil to 0.
    Device()->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, Color, 1.0f, 0);
}

std::vector<std::uint8_t> ModelDeviceFixture::BackBufferPixels() const {
    RefPtr<IDirect3DSurface9> BackBuffer;
    Device()->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, BackBuffer.ReleaseAndGetAddressOf());
    return platform::ReadSurfacePixels(BackBuffer.Get());
}
