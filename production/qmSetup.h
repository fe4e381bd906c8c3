// qmSetup: the setup options, the pixel-shader check and the setup run before the show.
#pragma once

#include "dialog/Forms.h"

#include <cstdint>
#include <optional>
#include <vector>

extern std::int32_t ScreenWidth;
extern std::int32_t ScreenHeight;
extern std::int32_t ScreenRefreshRate;
extern bool FullScreen;
extern bool VSync;
extern bool HiResTextures;
extern bool Shadows;
extern bool PostProcess;
extern std::int32_t MultiSampleType;

// Choices given on the command line instead of in the dialog. Any choice (or NoSetup) skips
// the dialog: the dialog's defaults are taken and the given choices applied over them.
struct TSetupChoices {
    bool NoSetup = false;
    std::optional<bool> FullScreen;
    std::optional<std::int32_t> Width, Height;
    bool NoVSync = false;
    std::optional<bool> Shadows;
    std::optional<bool> HiResTextures;
    bool NoPostProcess = false;
};
void SetSetupChoices(const TSetupChoices& Choices);

// True: start the show with the options stored; false: the viewer quit.
bool RunSetup();
// PostProcess := whether the card runs version 2.0 pixel shaders (unchanged if unknown).
void CheckPixelShader();

struct TResolution {
    std::uint32_t Width = 0;
    std::uint32_t Height = 0;
    std::uint32_t RefreshRate = 0;
};

// The display modes of at least 320 pixels width, in the adapter's order, and the index of the
// last 800-pixel-wide one (-1 when there is none): what the dialog lists and preselects.
struct TModeList {
    std::vector<TResolution> Modes;
    int Selected = -1;
};
TModeList ListResolutions();

// Fills the combo box with the modes ("1024x768 85Hz") and the list of records, selecting
// the last 800-pixel-wide mode.
void FillResolutions(forms::TComboBox& Combo, std::vector<TResolution>& Resolutions);

// The setup form: a picture, the mode list and the quality options.
class TfrmSetup : public forms::TForm {
public:
    TfrmSetup();

    forms::TImage imgLogo;
    forms::TLabel lblResolution;
    forms::TComboBox cmbResolution;
    forms::TCheckBox chbFullScreen;
    forms::TCheckBox chbVSync;
    forms::TCheckBox chbHiResTextures;
    forms::TCheckBox chbShadow;
    forms::TCheckBox chbPostProcess;
    forms::TButton btnGo;
    forms::TButton btnExit;
};
