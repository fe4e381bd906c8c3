/*
 * Settles the display and quality options that the header exports as globals, before anything else
 * uses them. RunSetup first probes the card for version 2.0 pixel shaders into PostProcess. A
 * DEBUG switch then gives fixed windowed settings, and command-line choices stored earlier by
 * SetSetupChoices give the dialog's defaults. With neither, it shows TfrmSetup, filled by
 * FillResolutions from ListResolutions. The setup form's boxes and the picked mode are then copied
 * into the globals. Choices only count when SetSetupChoices is called before RunSetup.
 */
#include "production/qmSetup.h"

#include "d3d9/RefPtr.h"
#include "d3d9/d3d9.h"
#include "dialog/Forms.h"
#include "engine/kreGlobals.h"

#include <cstdio>
#include <string>

// The logo picture, compiled into the program.
extern const std::uint8_t LogoJpeg[];
// The byte count of LogoJpeg; the constructor copies exactly this many bytes into the picture.
extern const std::size_t LogoJpegSize;

// Each option keeps this zero or false value until RunSetup assigns it.
std::int32_t ScreenWidth = 0;
std::int32_t ScreenHeight = 0;
std::int32_t ScreenRefreshRate = 0;
bool FullScreen = false;
bool VSync = false;
bool HiResTextures = false;
bool Shadows = false;
bool PostProcess = false;
// No path in this file sets it to anything but 0.
std::int32_t MultiSampleType = 0;

namespace {

// Stays default-constructed until SetSetupChoices, so ChoicesGiven is false and the dialog shows.
TSetupChoices Choices;

// Height is not consulted here: a Height without a Width does not skip the dialog.
bool ChoicesGiven() {
    return Choices.NoSetup || Choices.FullScreen || Choices.Width || Choices.NoVSync || Choices.Shadows ||
           Choices.HiResTextures || Choices.NoPostProcess;
}

// What pressing Run at once in the dialog gives: the preselected mode (else 640 x 480), every
// visible box checked, and the post-process box as the pixel-shader check left it.
void TakeDialogDefaults() {
    // Selected is the index of the last 800-pixel-wide mode, or -1 when there is none or Direct3D
    // could not be created.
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

// Overrides only what was given. NoVSync and NoPostProcess can only switch off, and a size needs
// both Width and Height. With Width 1024 and no Height, the mode from the defaults stays.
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

namespace {

void Place(forms::TControl& Control, int Left, int Top, int Width, int Height) {
    Control.Left = Left;
    Control.Top = Top;
    Control.Width = Width;
    Control.Height = Height;
}

// Every box starts checked, which is what TakeDialogDefaults mirrors.
void Check(forms::TCheckBox& Box, const char* Caption, int Left, int Top, int Width, int Height) {
    Place(Box, Left, Top, Width, Height);
    Box.Caption = Caption;
    Box.Checked = true;
}

// The size of the mode the edit field names ("1024x768" or "1024x768 60Hz"), if it is listed.
std::optional<TResolution> TypedMode(const std::string& Text, const std::vector<TResolution>& Resolutions) {
    // For "1024x768 60Hz", sscanf yields 1024, 'x' and 768, and the rest is ignored. The refresh
    // rate is therefore never compared. "800*600" fails the separator test.
    unsigned width = 0, height = 0;
    char x = 0;
    if (std::sscanf(Text.c_str(), "%u%c%u", &width, &x, &height) != 3 || (x != 'x' && x != 'X')) return std::nullopt;
    for (const TResolution& r : Resolutions)
        if (r.Width == width && r.Height == height) return r;
    return std::nullopt;
}

} // namespace

TfrmSetup::TfrmSetup() {
    Caption = "Quenmere by Norrgate, 2007";
    ClientWidth = 388;
    ClientHeight = 172;
    FontHeight = 11;

    Place(imgLogo, 5, 5, 200, 160);
    imgLogo.Jpeg.assign(LogoJpeg, LogoJpeg + LogoJpegSize);
    Place(lblResolution, 210, 0, 50, 13);
    lblResolution.Caption = "Resolution";
    Place(cmbResolution, 210, 15, 170, 21);
    cmbResolution.ItemHeight = 13;
    // Placeholders only: FillResolutions clears them before the dialog is shown.
    cmbResolution.Items = {"640x480", "800x600", "1024x768"};
    cmbResolution.ItemIndex = 1;
    Check(chbFullScreen, "fullscreen", 210, 45, 85, 17);
    Check(chbVSync, "vertical sync", 210, 70, 85, 17);
    Check(chbHiResTextures, "hight resolution textures", 210, 95, 151, 17);
    Check(chbShadow, "dynamic shadow (slow!)", 210, 120, 151, 17);
    Check(chbPostProcess, "post process (PS2.0 required)", 210, 135, 171, 17);
    chbPostProcess.Hint = "Pixel Shader 2.0 required";
    // Hidden, yet still read: RunSetup takes PostProcess from its Checked. That stays true unless
    // RunSetup unchecks it when shaders are lacking.
    chbPostProcess.Visible = false;
    Place(btnGo, 215, 145, 75, 25);
    btnGo.Caption = "&Run";
    // RunSetup compares ShowModal's result with mrOk, so only this button starts the program.
    btnGo.ModalResult = forms::TModalResult::mrOk;
    btnGo.Default = true;
    Place(btnExit, 305, 145, 75, 25);
    btnExit.Caption = "&Quit";
    btnExit.ModalResult = forms::TModalResult::mrCancel;

    // Tab order; the picture and the label take no focus.
    Controls = {&imgLogo,   &lblResolution,    &cmbResolution, &chbFullScreen, &chbVSync,
                &chbHiResTextures, &chbShadow, &chbPostProcess, &btnGo,        &btnExit};
    ActiveControl = &btnGo;
}

void SetSetupChoices(const TSetupChoices& NewChoices) { Choices = NewChoices; }

// Items and Resolutions get one element per mode in the same order, so a combo index indexes
// Resolutions too.
void FillResolutions(forms::TComboBox& Combo, std::vector<TResolution>& Resolutions) {
    Combo.Items.clear();
    Combo.ItemIndex = -1;
    Resolutions.clear();
    const TModeList list = ListResolutions();
    for (const TResolution& r : list.Modes) {
        Resolutions.push_back(r);
        Combo.Items.push_back(std::to_string(r.Width) + "x" + std::to_string(r.Height) + " " +
                              std::to_string(r.RefreshRate) + "Hz");
    }
    Combo.ItemIndex = list.Selected;
    // With no preselected mode, the edit text is empty, and RunSetup falls back to the first mode.
    Combo.Text = list.Selected >= 0 ? Combo.Items[list.Selected] : std::string();
}

void CheckPixelShader() {
    RefPtr<IDirect3D9> direct3D(Direct3DCreate9(0x80000020));
    // Without a Direct3D object, or when the caps query fails, PostProcess keeps its value.
    if (!direct3D) return;
    D3DCAPS9 caps{};
    if (FAILED(direct3D->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps))) return;
    // Later shader versions compare greater, so they pass as well.
    PostProcess = caps.PixelShaderVersion >= D3DPS_VERSION(2, 0);
}

TModeList ListResolutions() {
    TModeList list;
    RefPtr<IDirect3D9> direct3D(Direct3DCreate9(0x80000020));
    if (!direct3D) return list;
    // Only modes of the X8R8G8B8 format on the first adapter are listed.
    const UINT count = direct3D->GetAdapterModeCount(0, D3DFMT_X8R8G8B8);
    for (UINT i = 0; i < count; ++i) {
        D3DDISPLAYMODE mode{};
        // A mode that cannot be read is skipped; the rest still count.
        if (FAILED(direct3D->EnumAdapterModes(0, D3DFMT_X8R8G8B8, i, &mode))) continue;
        if (mode.Width >= 320) list.Modes.push_back({mode.Width, mode.Height, mode.RefreshRate});
        // Set right after the push, so it indexes that mode. For widths 640, 800, 800, 1024 it
        // ends at 2, the last 800-wide mode.
        if (mode.Width == 800) list.Selected = static_cast<int>(list.Modes.size()) - 1;
    }
    return list;
}

bool RunSetup() {
    CheckPixelShader();
    // Windowed 800x600 without vsync, with post process forced on despite the shader check.
    // HiResTextures and Shadows keep their values, and command-line choices still apply on top.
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
    if (ChoicesGiven()) {
        TakeDialogDefaults();
        ApplyChoices();
        return true;
    }

    TfrmSetup form;
    std::vector<TResolution> resolutions;
    FillResolutions(form.cmbResolution, resolutions);
    // Without version 2.0 shaders the box is unchecked and locked, so PostProcess reads false
    // below.
    if (!PostProcess) {
        form.chbPostProcess.Checked = false;
        form.chbPostProcess.Enabled = false;
    }
    const bool run = form.ShowModal() == forms::TModalResult::mrOk;
    // Quitting leaves the other options untouched; PostProcess may already hold the shader check's
    // result.
    if (!run) return false;

    FullScreen = form.chbFullScreen.Checked;
    VSync = form.chbVSync.Checked;
    HiResTextures = form.chbHiResTextures.Checked;
    Shadows = form.chbShadow.Checked;
    PostProcess = form.chbPostProcess.Checked;
    const int index = form.cmbResolution.ItemIndex;
    std::optional<TResolution> chosen;
    if (index >= 0 && index < static_cast<int>(resolutions.size()))
        chosen = resolutions[index];
    else if (!resolutions.empty()) // nothing selected: what was typed, else the first mode
        chosen = TypedMode(form.cmbResolution.Text, resolutions).value_or(resolutions.front());
    // Without any listed mode, 640x480 is used.
    ScreenWidth = chosen ? static_cast<std::int32_t>(chosen->Width) : 640;
    ScreenHeight = chosen ? static_cast<std::int32_t>(chosen->Height) : 480;
    // The chosen mode's refresh rate is not carried over.
    ScreenRefreshRate = 0;
    return true;
}
