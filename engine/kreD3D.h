// kreD3D: the device wrapper. Creates the Direct3D device with its depth format, back-buffer
// format and vertex processing chosen from the capabilities and the options, keeps the
// capabilities and presentation parameters for the rest of the engine, and holds the camera.
#pragma once

#include "d3d9/RefPtr.h"
#include "d3d9/d3d9.h"
#include "d3dx/d3dx9math.h"
#include "engine/kreClasses.h"

#include <cstdint>
#include <string>

struct ID3DXFont;

class TkreD3D : public TkreObject {
public:
    TkreD3D(HWND Window, std::int32_t Width, std::int32_t Height, std::int32_t RefreshRate, bool TrueColor,
            bool FullScreen, bool HardwareVertexProcessing, bool DepthBuffer, bool StencilBuffer, bool VSync,
            bool RequireVertexShader2, std::int32_t MultiSampleType);
    // Releases Font, then Device, then Direct3D.
    ~TkreD3D() override;

    void CreateFont(std::int32_t Height);
    void Clear(D3DCOLOR Color);
    void DrawText(std::int32_t X, std::int32_t Y, const std::string& Text, D3DCOLOR Color);
    void GetBackBufferDesc(D3DSURFACE_DESC& Desc);

    // Camera and projection.
    void SetProjection(float Aspect, float NearPlane, float FarPlane, float FieldOfView);
    void SetCameraPosition(float X, float Y, float Z);
    void SetCameraTarget(float X, float Y, float Z);
    void UpdateView();

    bool FullScreen = false;
    bool HardwareVertexProcessing = false;
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    bool TrueColor = false;
    bool DepthBuffer = false;
    bool StencilBuffer = false;
    std::int32_t MultiSampleType = 0;
    D3DDEVTYPE DeviceType = D3DDEVTYPE_HAL;
    RefPtr<IDirect3D9> Direct3D;
    D3DPRESENT_PARAMETERS PresentParams{};
    RefPtr<IDirect3DDevice9> Device;
    RefPtr<ID3DXFont> Font;
    D3DCAPS9 Caps{};
    bool TwoSidedStencil = false;
    float Aspect = 0.0f;
    // Pixels of the current render target per screen pixel: below 1 while the scene is drawn at
    // a lower internal resolution, so that overlays placed in screen pixels land scaled with it.
    float TargetScale = 1.0f;

    D3DXVECTOR3 CameraTarget;
    D3DXVECTOR3 CameraPosition;
    float CameraPitch = 0.0f;
    float CameraYaw = 0.0f;
    float CameraRoll = 0.0f;
    D3DXMATRIX Projection;
    D3DXMATRIX View;

private:
    D3DFORMAT ChooseDepthFormat();
    void SetWindowedFallback(HWND Window);
};
