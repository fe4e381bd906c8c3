#include "production/qmSetup.h"

#include "d3d9/RefPtr.h"
#include "d3d9/d3d9.h"
#include "engine/kreGlobals.h"

std::int32_t ScreenWidth = 0;
std::int32_t ScreenHeight = 0;
std::int32_t ScreenRefreshRate = 0;
bool FullScreen = false;
bool VSync = false;
bool HiResTextures = false;
bool Shadows = false;
bool PostProcess = false;
std::int32_t MultiSampleType = 0;

namespace {

TSetupChoices Choices;

bool ChoicesGiven() {
    return Choices.NoSetup || Choices.FullScreen || Choices.Width || Choices.NoVSync || Choices.Shadows ||
           Choices.HiResTextures || Choices.NoPostProcess;
}

// What pressing Run at once in the dialog gives: the preselected mode (else 640 x 480), every
// visible box checked, and the post-process box as the pixel-shader check left it.
void TakeDialogDefaults() {
    const TModeList list = ListResolutions();
    if (list.Selected >= 0) {
        ScreenWidth = static_cast<std::int32_t>(list.Modes[list.Selected].Width);
        ScreenHeight = static_cast<std::int32_t>(list.Modes[list.Selected].Height);
    } else {
        ScreenWidth = 640;
        ScreenHeight = 480;
    }
    ScreenRefreshRate = 0;
    MultiSampleType = 0;
    FullScreen = true;
    VSync = true;
    HiResTextures = true;
    Shadows = true;
}

void ApplyChoices() {
    if (Choices.FullScreen) FullScreen = *Choices.FullScreen;
    if (Choices.Width && Choices.Height) {
        ScreenWidth = *Choices.Width;
        ScreenHeight = *Choices.Height;
    }
    if (Choices.NoVSync) VSync = false;
    if (Choices.Shadows) Shadows = *Choices.Shadows;
    if (Choices.HiResTextures) HiResTextures = *Choices.HiResTextures;
    if (Choices.NoPostProcess) PostProcess = false;
}

} // namespace

void SetSetupChoices(const TSetupChoices& NewChoices) { Choices = NewChoices; }

void CheckPixelShader() {
    RefPtr<IDirect3D9> direct3D(Direct3DCreate9(0x80000020));
    if (!direct3D) return;
    D3DCAPS9 caps{};
    if (FAILED(direct3D->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps))) return;
    PostProcess = caps.PixelShaderVersion >= D3DPS_VERSION(2, 0);
}

TModeList ListResolutions() {
    TModeList list;
    RefPtr<IDirect3D9> direct3D(Direct3DCreate9(0x80000020));
    if (!direct3D) return list;
    const UINT count = direct3D->GetAdapterModeCount(0, D3DFMT_X8R8G8B8);
    for (UINT i = 0; i < count; ++i) {
        D3DDISPLAYMODE mode{};
        if (FAILED(direct3D->EnumAdapterModes(0, D3DFMT_X8R8G8B8, i, &mode))) continue;
        if (mode.Width >= 320) list.Modes.push_back({mode.Width, mode.Height, mode.RefreshRate});
        if (mode.Width == 800) list.Selected = static_cast<int>(list.Modes.size()) - 1;
    }
    return list;
}

bool RunSetup() {
    CheckPixelShader();
    if (HasSwitch("DEBUG")) {
        ScreenWidth = 800;
        ScreenHeight = 600;
        ScreenRefreshRate = 0;
        MultiSampleType = 0;
        FullScreen = false;
        VSync = false;
        PostProcess = true;
        ApplyChoices();
        return true;
    }
    if (!ChoicesGiven()) {
        // The dialog is shown here once it exists; until then its defaults are taken.
    }
    TakeDialogDefaults();
    ApplyChoices();
    return true;
}
