/*
 * Creates and holds one Direct3D 9 device on adapter 0 and keeps the camera and projection state
 * that the rest of the engine reads. The constructor follows its numbered steps in order: it
 * stores the options, creates the Direct3D object, fills PresentParams, picks vertex processing
 * from the capabilities, and creates the device with one changed retry before the font and the
 * final capabilities. A failing step calls SetError and returns at once, so later members stay
 * unset. ChooseDepthFormat and SetWindowedFallback may clear StencilBuffer, so after construction
 * it tells whether a stencil format was actually obtained. Projection and view matrices are stored
 * and sent to the device as soon as they are built.
 */
#include "engine/kreD3D.h"

#include "engine/kreGlobals.h"

#include "d3dx/d3dx9core.h"

#include <cstring>

namespace {

// SDK version 32 with bit 31 set, as the engine has always asked.
constexpr UINT kSdkVersion = 0x80000020;

bool FormatAvailable(IDirect3D9* Direct3D, D3DFORMAT Format) {
    // The depth format is tested against an X8R8G8B8 adapter format, even when a 16-bit back
    // buffer is chosen later.
    return SUCCEEDED(Direct3D->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DUSAGE_DEPTHSTENCIL,
                                                 D3DRTYPE_SURFACE, Format));
}

} // namespace

TkreD3D::TkreD3D(HWND Window, std::int32_t Width, std::int32_t Height, std::int32_t RefreshRate,
                 bool TrueColor, bool FullScreen, bool HardwareVertexProcessing, bool DepthBuffer,
                 bool StencilBuffer, bool VSync, bool RequireVertexShader2, std::int32_t MultiSampleType) {
    // 1. Base part.
    this->FullScreen = FullScreen;
    this->HardwareVertexProcessing = HardwareVertexProcessing;
    this->MultiSampleType = MultiSampleType;
    this->Width = Width;
    this->Height = Height;
    this->TrueColor = TrueColor;
    this->DepthBuffer = DepthBuffer;
    this->StencilBuffer = StencilBuffer;
    Aspect = static_cast<float>(Width) / static_cast<float>(Height);
    DeviceType = D3DDEVTYPE_HAL;

    // 2. The Direct3D object.
    Direct3D = RefPtr<IDirect3D9>(Direct3DCreate9(kSdkVersion));
    if (!Direct3D) {
        SetError("D3D create error.");
        return;
    }

    // 3. and 4. Common parameters and the depth format.
    std::memset(&PresentParams, 0, sizeof PresentParams);
    PresentParams.Windowed = FullScreen ? FALSE : TRUE;
    PresentParams.hDeviceWindow = Window;
    PresentParams.EnableAutoDepthStencil = DepthBuffer ? TRUE : FALSE;
    // Runs even when DepthBuffer is false, so it can still clear StencilBuffer; it needs Direct3D,
    // which is why it comes after step 2.
    PresentParams.AutoDepthStencilFormat = ChooseDepthFormat();
    PresentParams.MultiSampleType = static_cast<D3DMULTISAMPLE_TYPE>(MultiSampleType);
    PresentParams.MultiSampleQuality = 0;

    // 5. Mode-dependent parameters.
    if (FullScreen) {
        PresentParams.BackBufferWidth = static_cast<UINT>(Width);
        PresentParams.BackBufferHeight = static_cast<UINT>(Height);
        PresentParams.BackBufferFormat = TrueColor ? D3DFMT_X8R8G8B8 : D3DFMT_R5G6B5;
        PresentParams.BackBufferCount = 1;
        PresentParams.SwapEffect = D3DSWAPEFFECT_DISCARD;
        PresentParams.FullScreen_RefreshRateInHz = static_cast<UINT>(RefreshRate);
        // The NOVSYNC switch overrides VSync only in full screen; windowed mode never sets an
        // interval.
        if (HasSwitch("NOVSYNC")) VSync = false;
        PresentParams.PresentationInterval = VSync ? D3DPRESENT_INTERVAL_ONE : D3DPRESENT_INTERVAL_IMMEDIATE;
    } else {
        // Size, count and interval stay 0: the client size, one buffer, the default interval.
        PresentParams.SwapEffect = D3DSWAPEFFECT_DISCARD;
        PresentParams.BackBufferFormat = D3DFMT_UNKNOWN;
    }

    // 6. Vertex processing.
    DWORD Flags;
    // If the capabilities cannot be read, processing falls back to software and TwoSidedStencil
    // keeps its default of false.
    if (FAILED(Direct3D->GetDeviceCaps(0, D3DDEVTYPE_HAL, &Caps))) {
        Flags = D3DCREATE_SOFTWARE_VERTEXPROCESSING;
    } else {
        TwoSidedStencil = (Caps.StencilCaps & D3DSTENCILCAPS_TWOSIDED) != 0;
        bool Hardware;
        // Example: with hardware processing requested, directional lights supported,
        // RequireVertexShader2 set and a 1.1 vertex shader, the last branch yields false and the
        // device uses software processing.
        if (!HardwareVertexProcessing || !(Caps.VertexProcessingCaps & D3DVTXPCAPS_DIRECTIONALLIGHTS))
            Hardware = false;
        else if (!RequireVertexShader2)
            Hardware = true;
        else
            Hardware = (Caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT) &&
                       static_cast<std::uint32_t>(Caps.VertexShaderVersion) >=
                           static_cast<std::uint32_t>(D3DVS_VERSION(2, 0));
        Flags = Hardware ? D3DCREATE_HARDWARE_VERTEXPROCESSING : D3DCREATE_SOFTWARE_VERTEXPROCESSING;
    }

    // 7. to 9. The device, with one changed attempt.
    if (FAILED(Direct3D->CreateDevice(0, D3DDEVTYPE_HAL, Window, Flags, &PresentParams,
                                      Device.ReleaseAndGetAddressOf()))) {
        // Full screen retries with a different back-buffer format. Windowed mode rebuilds
        // PresentParams from scratch, which drops the chosen depth format and the multisample
        // type.
        if (FullScreen)
            PresentParams.BackBufferFormat = TrueColor ? D3DFMT_R8G8B8 : D3DFMT_X1R5G5B5;
        else
            SetWindowedFallback(Window);
        if (FAILED(Direct3D->CreateDevice(0, D3DDEVTYPE_HAL, Window, Flags, &PresentParams,
                                          Device.ReleaseAndGetAddressOf()))) {
            SetError("D3D device create error.");
            return;
        }
    }

    // 10. The text font.
    CreateFont(10);

    // 11. The capabilities as the device has them.
    if (FAILED(Direct3D->GetDeviceCaps(0, D3DDEVTYPE_HAL, &Caps))) {
        SetError("D3D get device caps error.");
        return;
    }

    // 12. Multisampling.
    if (MultiSampleType != 0) Device->SetRenderState(D3DRS_MULTISAMPLEANTIALIAS, TRUE);

    // 13.
    Success = true;
}

// The font is created on the device, so it is released before it, and the device before the
// Direct3D object that made it.
TkreD3D::~TkreD3D() {
    Font = nullptr;
    Device = nullptr;
    Direct3D = nullptr;
}

// Stencil formats are tried first. If none is available, StencilBuffer is cleared and the general
// list is tried. Example: a request with stencil when only D16 is available returns D16 with
// StencilBuffer false. D15S1 is returned at the end without a check.
D3DFORMAT TkreD3D::ChooseDepthFormat() {
    if (StencilBuffer) {
        for (D3DFORMAT Format : {D3DFMT_D24S8, D3DFMT_D24FS8, D3DFMT_D24X4S4, D3DFMT_D15S1})
            if (FormatAvailable(Direct3D.Get(), Format)) return Format;
        StencilBuffer = false;
    }
    // A format with stencil bits taken here does not set StencilBuffer.
    for (D3DFORMAT Format :
         {D3DFMT_D32, D3DFMT_D24S8, D3DFMT_D24X8, D3DFMT_D24FS8, D3DFMT_D24X4S4, D3DFMT_D16})
        if (FormatAvailable(Direct3D.Get(), Format)) return Format;
    return D3DFMT_D15S1;
}

// If GetDC fails, PresentParams stays all zero: windowed is FALSE and no depth buffer is used.
void TkreD3D::SetWindowedFallback(HWND Window) {
    std::memset(&PresentParams, 0, sizeof PresentParams);
    HDC Dc = GetDC(Window);
    if (Dc) {
        PresentParams.Windowed = TRUE;
        PresentParams.hDeviceWindow = Window;
        PresentParams.BackBufferWidth = static_cast<UINT>(Width);
        PresentParams.BackBufferHeight = static_cast<UINT>(Height);
        // A 16-bit desktop gives R5G6B5; any other depth gives X8R8G8B8.
        PresentParams.BackBufferFormat = GetDeviceCaps(Dc, BITSPIXEL) == 16 ? D3DFMT_R5G6B5 : D3DFMT_X8R8G8B8;
        PresentParams.BackBufferCount = 1;
        PresentParams.EnableAutoDepthStencil = TRUE;
        PresentParams.AutoDepthStencilFormat = D3DFMT_D16;
        PresentParams.SwapEffect = D3DSWAPEFFECT_FLIP;
        ReleaseDC(Window, Dc);
    }
    // D3DFMT_D16 has no stencil bits (and without a device context there is no depth buffer).
    StencilBuffer = false;
}

void TkreD3D::CreateFont(std::int32_t Height) {
    // Releases any earlier font first, so calling this again replaces the font rather than leaking
    // it.
    Font = nullptr;
    D3DXFONT_DESCA Description{};
    Description.Height = Height;
    Description.Width = 0;
    Description.Weight = 0;
    Description.MipLevels = 0;
    Description.Italic = FALSE;
    Description.CharSet = DEFAULT_CHARSET;
    Description.OutputPrecision = 0;
    Description.Quality = 0;
    Description.PitchAndFamily = 0;
    std::strncpy(Description.FaceName, "MS Sans Seriff", sizeof Description.FaceName);
    // A font that cannot be made is no error: DrawText then draws nothing.
    if (FAILED(D3DXCreateFontIndirectA(Device.Get(), &Description, Font.ReleaseAndGetAddressOf())))
        Font = nullptr;
}

void TkreD3D::Clear(D3DCOLOR Color) {
    Device->Clear(0, nullptr, D3DCLEAR_TARGET, Color, 1.0f, 0);
}

void TkreD3D::DrawText(std::int32_t X, std::int32_t Y, const std::string& Text, D3DCOLOR Color) {
    if (!Font) return;
    // The rectangle reaches the back buffer's edges: longer text is clipped there.
    RECT Rectangle{X, Y, Width, Height};
    Font->DrawTextA(nullptr, Text.c_str(), -1, &Rectangle, 0, Color);
}

void TkreD3D::GetBackBufferDesc(D3DSURFACE_DESC& Desc) {
    // If GetBackBuffer fails, Desc is left as the caller passed it.
    RefPtr<IDirect3DSurface9> Surface;
    if (SUCCEEDED(Device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, Surface.ReleaseAndGetAddressOf())))
        Surface->GetDesc(&Desc);
}

// Camera and projection

void TkreD3D::SetProjection(float Aspect, float NearPlane, float FarPlane, float FieldOfView) {
    // FieldOfView is in radians. The Aspect argument shadows the member, so the stored Aspect is
    // not used here.
    D3DXMatrixPerspectiveFovLH(&Projection, FieldOfView, Aspect, NearPlane, FarPlane);
    Device->SetTransform(D3DTS_PROJECTION, &Projection);
}

void TkreD3D::SetCameraPosition(float X, float Y, float Z) {
    // Clearing the rotations makes a position set on its own give a pure look-at view on the next
    // UpdateView.
    CameraPosition = D3DXVECTOR3(X, Y, Z);
    CameraPitch = 0.0f;
    CameraYaw = 0.0f;
    CameraRoll = 0.0f;
}

void TkreD3D::SetCameraTarget(float X, float Y, float Z) {
    // Takes effect only when UpdateView is next called.
    CameraTarget = D3DXVECTOR3(X, Y, Z);
}

void TkreD3D::UpdateView() {
    const D3DXVECTOR3 Up(0.0f, 1.0f, 0.0f);
    D3DXMatrixLookAtLH(&View, &CameraPosition, &CameraTarget, &Up);
    if (CameraYaw != 0.0f || CameraPitch != 0.0f || CameraRoll != 0.0f) {
        // World points are turned about the origin first, then seen from the look-at camera.
        D3DXMATRIX R;
        D3DXMatrixRotationYawPitchRoll(&R, CameraYaw, CameraPitch, CameraRoll);
        // In D3DX's row-vector convention, R times View applies R first.
        D3DXMatrixMultiply(&View, &R, &View);
    }
    Device->SetTransform(D3DTS_VIEW, &View);
}
