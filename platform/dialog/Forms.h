// A small form toolkit: a modal form with a picture, labels, a combo box, check boxes and
// buttons with modal results, shown with FLTK. A form is described by plain fields; ShowModal
// builds the window from them, runs it, and writes back what the viewer changed.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace forms {

enum class TModalResult { mrNone, mrOk, mrCancel };

struct TControl {
    virtual ~TControl() = default;
    int Left = 0, Top = 0, Width = 0, Height = 0;
    bool Visible = true;
    bool Enabled = true;
    std::string Hint; // shown on hover
};

struct TImage : TControl {
    std::vector<std::uint8_t> Jpeg; // the picture, stretched to the control
};

struct TLabel : TControl {
    std::string Caption;
};

// A drop-down combo box with an edit field.
struct TComboBox : TControl {
    std::vector<std::string> Items;
    int ItemIndex = -1; // -1: none; after ShowModal, the item whose text the edit field holds
    std::string Text;   // the edit field
    int ItemHeight = 13;
};

struct TCheckBox : TControl {
    std::string Caption;
    bool Checked = false;
};

// '&' in the caption marks the Alt accelerator.
struct TButton : TControl {
    std::string Caption;
    TModalResult ModalResult = TModalResult::mrNone;
    bool Default = false; // Enter presses it
};

class TForm {
public:
    std::string Caption;
    int ClientWidth = 0;
    int ClientHeight = 0;
    int FontHeight = 11; // pixels

    // Controls in tab order; pictures and labels take no focus. Pointers to members of the
    // derived form, which outlives them.
    std::vector<TControl*> Controls;
    TControl* ActiveControl = nullptr;

    // Shows the form centred on the screen, modally, until a button with a modal result is
    // pressed (or Escape or the close box: Cancel). Answers Cancel when no display exists.
    TModalResult ShowModal();
};

// What a shown widget looks like, as a test reads it back.
struct TWidgetInfo {
    std::string Label; // caption as given, '&' included
    int X = 0, Y = 0, W = 0, H = 0;
    bool Visible = false;
    bool Active = false;
    bool Focused = false;
    int Value = 0;        // check boxes: checked; combo boxes: the selected item or -1
    std::string Text;     // combo boxes: the edit field
    std::vector<std::string> Items;
    std::string Tooltip;
};

// What a test can do with a shown form.
class TFormDriver {
public:
    virtual ~TFormDriver() = default;
    virtual std::string WindowCaption() = 0;
    // The form's widgets in tab order, pictures and labels included.
    virtual std::vector<TWidgetInfo> Widgets() = 0;
    // Writes what the form shows on the screen as a PNG; false when it could not.
    virtual bool SaveScreenshot(const std::string& PngPath) = 0;
    // A key press as the keyboard would deliver it: an FLTK key code and Alt/Shift/Ctrl.
    virtual void PressKey(int Key, bool Alt = false) = 0;
    // The close box of the window.
    virtual void Close() = 0;
    // Screen position and size of the form's client area.
    virtual void ClientGeometry(int& X, int& Y, int& W, int& H) = 0;
};

// Called once each time a form has appeared on the screen (tests only).
void SetShowHook(std::function<void(TFormDriver&)> Hook);

// True when there is a display to show a form on.
bool DisplayAvailable();

} // namespace forms
