/*
 * Shows a TForm as a modal FLTK window. ShowModal builds one widget per control through Add, which
 * puts the widget in the window and keeps ownership in a TShownForm, then polls events until
 * Finish hides the window. Button, close-box and quit-signal paths all reach Finish, which records
 * the result. After the loop, check-box and combo values are copied back into the form's controls.
 * While the window is up, the same TShownForm is the TFormDriver passed once to the show hook, for
 * reading back widgets and sending keys.
 */
#include "dialog/Forms.h"

#include "dialog/JpegPicture.h"
#include "dialog/PngWriter.h"
#include "win32/QuitSignals.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Input_Choice.H>
#include <FL/Fl_Menu_Button.H>
#include <FL/Fl_RGB_Image.H>
#include <FL/Fl_Return_Button.H>
#include <FL/Fl_Tooltip.H>
#include <FL/fl_draw.H>

#include <cstdlib>
#include <memory>

namespace forms {
namespace {

// Set by SetShowHook; ShowModal calls it once per shown form, passing the TShownForm as the
// driver.
std::function<void(TFormDriver&)> ShowHook;

// The classic dialog face colour and font: 8-point sans on light grey.
constexpr Fl_Color ButtonFace = 0xECE9D800;

// One shown form: the FLTK window and its widgets, and the result.
struct TShownForm final : TFormDriver {
    std::unique_ptr<Fl_Double_Window> Window;
    // Declared after the window so they go first: a widget leaves its group when destroyed.
    std::vector<std::unique_ptr<Fl_Widget>> Owned;
    // Holds the stretched copy that the picture box draws; the box keeps only a pointer, so the
    // image must live as long as the window.
    std::unique_ptr<Fl_RGB_Image> Picture;
    // Stays mrNone until Finish runs; ShowModal reports mrNone as mrCancel.
    TModalResult Result = TModalResult::mrNone;

    // Flushes pending drawing so the read-back shows the current form, then reads the whole window
    // as 3-byte RGB rows to match the channel count passed to WritePng.
    bool SaveScreenshot(const std::string& PngPath) override {
        Fl::flush();
        Window->make_current();
        const int w = Window->w(), h = Window->h();
        std::unique_ptr<uchar[]> rgb(fl_read_image(nullptr, 0, 0, w, h));
        if (!rgb) return false;
        return WritePng(PngPath, rgb.get(), w, h, 3);
    }

    void PressKey(int Key, bool Alt) override {
        // Static because Fl::e_text keeps pointing at it after this call returns; keys outside
        // 1–127 send an empty text with only the key code.
        static char text[2];
        text[0] = (Key > 0 && Key < 128) ? static_cast<char>(Key) : 0;
        text[1] = 0;
        Fl::e_keysym = Key;
        Fl::e_state = Alt ? FL_ALT : 0;
        Fl::e_text = text;
        Fl::e_length = text[0] ? 1 : 0;
        Fl::handle(FL_KEYBOARD, Window.get());
        // Alt is cleared again so later events do not see it held.
        Fl::e_state = 0;
    }

    // Runs the window callback, the same path as the close box: Finish with Cancel.
    void Close() override { Window->do_callback(); }

    std::string WindowCaption() override { return Window->label() ? Window->label() : ""; }

    std::vector<TWidgetInfo> Widgets() override {
        std::vector<TWidgetInfo> infos;
        for (const auto& widget : Owned) {
            TWidgetInfo info;
            info.Label = widget->label() ? widget->label() : "";
            info.X = widget->x();
            info.Y = widget->y();
            info.W = widget->w();
            info.H = widget->h();
            info.Visible = widget->visible() != 0;
            info.Active = widget->active() != 0;
            // Fl_Input_Choice passes focus to its inner input, so the widget also counts as
            // focused when its child is.
            info.Focused = Fl::focus() == widget.get() ||
                           (Fl::focus() && Fl::focus()->parent() == widget.get());
            info.Tooltip = widget->tooltip() ? widget->tooltip() : "";
            if (auto* check = dynamic_cast<Fl_Check_Button*>(widget.get())) info.Value = check->value();
            if (auto* choice = dynamic_cast<Fl_Input_Choice*>(widget.get())) {
                info.Text = choice->value() ? choice->value() : "";
                const Fl_Menu_Button* menu = choice->menubutton();
                info.Value = -1;
                // size() counts the menu's terminating empty item, hence the minus one; Value
                // becomes the index of an item equal to the edit text, or stays -1.
                for (int i = 0; i < menu->size() - 1; ++i) {
                    const char* text = menu->text(i);
                    info.Items.emplace_back(text ? text : "");
                    if (text && info.Text == text) info.Value = static_cast<int>(info.Items.size()) - 1;
                }
            }
            infos.push_back(std::move(info));
        }
        return infos;
    }

    void ClientGeometry(int& X, int& Y, int& W, int& H) override {
        X = Window->x();
        Y = Window->y();
        W = Window->w();
        H = Window->h();
    }
};

// Hiding the window ends the wait loop in ShowModal, which then reads back values and returns
// Result.
void Finish(TShownForm& Shown, TModalResult Result) {
    Shown.Result = Result;
    Shown.Window->hide();
}

// Applies the shared control fields, adds the widget to the window and moves ownership into Owned;
// the returned reference stays valid while Shown lives.
template <typename T>
T& Add(TShownForm& Shown, std::unique_ptr<T> Widget, const TControl& Control, int FontHeight) {
    T& widget = *Widget;
    widget.labelsize(FontHeight);
    if (!Control.Hint.empty()) widget.copy_tooltip(Control.Hint.c_str());
    if (!Control.Enabled) widget.deactivate();
    if (!Control.Visible) widget.hide();
    Shown.Window->add(widget);
    Shown.Owned.push_back(std::move(Widget));
    return widget;
}

void AddImage(TShownForm& Shown, TImage& Image) {
    auto box = std::make_unique<Fl_Box>(Image.Left, Image.Top, Image.Width, Image.Height);
    box->box(FL_NO_BOX);
    // A failed decode gives Width 0, which leaves an empty, undrawn box.
    const TRgbPicture picture = DecodeJpeg(Image.Jpeg);
    if (picture.Width > 0) {
        // full only wraps the decoded pixels; copy makes a scaled image with its own data, so it
        // outlives picture. For example, a 320×240 JPEG in a 160×120 control is copied at 160×120.
        Fl_RGB_Image full(picture.Pixels.data(), picture.Width, picture.Height, 3);
        // Stretched to the control, as the form shows it.
        Shown.Picture.reset(static_cast<Fl_RGB_Image*>(full.copy(Image.Width, Image.Height)));
        box->image(Shown.Picture.get());
    }
    Add(Shown, std::move(box), Image, 11);
}

} // namespace

void SetShowHook(std::function<void(TFormDriver&)> Hook) { ShowHook = std::move(Hook); }

// An unset or empty variable counts as absent.
bool DisplayAvailable() {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}

TModalResult TForm::ShowModal() {
    // Returns before touching FLTK, so runs without a display get Cancel and open nothing.
    if (!DisplayAvailable()) return TModalResult::mrCancel;
    fl_open_display();

    TShownForm shown;
    shown.Window = std::make_unique<Fl_Double_Window>(ClientWidth, ClientHeight, Caption.c_str());
    // Calling end() at once stops the window from adopting widgets as they are constructed; Add
    // inserts each one explicitly.
    shown.Window->end();
    shown.Window->color(ButtonFace);
    shown.Window->set_modal();
    // The close box and Escape give Cancel.
    shown.Window->callback(
        [](Fl_Widget*, void* data) { Finish(*static_cast<TShownForm*>(data), TModalResult::mrCancel); }, &shown);
    Fl_Tooltip::enable(1);

    struct ButtonLink {
        TShownForm* Shown;
        TModalResult Result;
    };
    // Each button callback keeps a raw pointer to its ButtonLink, so the links are held through
    // unique_ptr: when the vector grows, the pointers move but the links stay put.
    std::vector<std::unique_ptr<ButtonLink>> links;
    struct Readback {
        TControl* Control;
        Fl_Widget* Widget;
    };
    // Pairs each built widget with its control so values can be copied back after the window
    // closes.
    std::vector<Readback> readbacks;
    Fl_Widget* focus = nullptr;

    for (TControl* control : Controls) {
        Fl_Widget* widget = nullptr;
        if (auto* image = dynamic_cast<TImage*>(control)) {
            AddImage(shown, *image);
            continue;
        }
        if (auto* label = dynamic_cast<TLabel*>(control)) {
            auto box = std::make_unique<Fl_Box>(label->Left, label->Top, label->Width, label->Height);
            box->copy_label(label->Caption.c_str());
            box->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_TOP);
            widget = &Add(shown, std::move(box), *label, FontHeight);
        } else if (auto* combo = dynamic_cast<TComboBox*>(control)) {
            auto choice = std::make_unique<Fl_Input_Choice>(combo->Left, combo->Top, combo->Width, combo->Height);
            choice->textsize(FontHeight);
            choice->menubutton()->textsize(FontHeight);
            // Mode texts hold no '/', '&' or '_', which menus would read as paths or shortcuts.
            for (const std::string& item : combo->Items) choice->add(item.c_str());
            // An in-range ItemIndex selects that item; otherwise the edit field shows Text as
            // given.
            if (combo->ItemIndex >= 0 && combo->ItemIndex < static_cast<int>(combo->Items.size()))
                choice->value(combo->ItemIndex);
            else
                choice->value(combo->Text.c_str());
            widget = &Add(shown, std::move(choice), *combo, FontHeight);
        } else if (auto* check = dynamic_cast<TCheckBox*>(control)) {
            auto box = std::make_unique<Fl_Check_Button>(check->Left, check->Top, check->Width, check->Height);
            box->copy_label(check->Caption.c_str());
            box->value(check->Checked ? 1 : 0);
            box->down_box(FL_DOWN_BOX);
            widget = &Add(shown, std::move(box), *check, FontHeight);
        } else if (auto* button = dynamic_cast<TButton*>(control)) {
            std::unique_ptr<Fl_Button> flButton;
            // Fl_Return_Button is the button that Enter presses.
            if (button->Default)
                flButton = std::make_unique<Fl_Return_Button>(button->Left, button->Top, button->Width,
                                                              button->Height);
            else
                flButton = std::make_unique<Fl_Button>(button->Left, button->Top, button->Width, button->Height);
            flButton->copy_label(button->Caption.c_str());
            links.push_back(std::make_unique<ButtonLink>(ButtonLink{&shown, button->ModalResult}));
            flButton->callback(
                [](Fl_Widget*, void* data) {
                    auto* link = static_cast<ButtonLink*>(data);
                    // A button whose result is mrNone does nothing when pressed.
                    if (link->Result != TModalResult::mrNone) Finish(*link->Shown, link->Result);
                },
                links.back().get());
            widget = &Add(shown, std::move(flButton), *button, FontHeight);
        }
        if (widget) {
            readbacks.push_back({control, widget});
            // Images skip this through the continue above, so they never take focus or get read
            // back.
            if (control == ActiveControl) focus = widget;
        }
    }

    // Centres on the screen's work area: for example, Fl::x() 0, Fl::w() 1920 and ClientWidth 400
    // give x = 760.
    const int x = Fl::x() + (Fl::w() - ClientWidth) / 2;
    const int y = Fl::y() + (Fl::h() - ClientHeight) / 2;
    shown.Window->position(x, y);
    shown.Window->show();
    if (focus) focus->take_focus();
    Fl::flush();

    bool hookRan = false;
    // Waiting at most 50 ms per turn lets the quit signal be polled even when no events arrive.
    while (shown.Window->shown()) {
        Fl::wait(0.05);
        // SIGINT or SIGTERM ends the dialog as its close box does.
        if (platform::QuitSignal() != 0) Finish(shown, TModalResult::mrCancel);
        // The hook waits until the window is actually visible, and hookRan limits it to one call
        // per form.
        if (!hookRan && ShowHook && shown.Window->visible()) {
            hookRan = true;
            ShowHook(shown);
        }
    }

    // The window is only hidden, not destroyed, so the widgets still hold the viewer's values
    // here.
    for (const Readback& r : readbacks) {
        if (auto* check = dynamic_cast<TCheckBox*>(r.Control)) {
            check->Checked = static_cast<Fl_Check_Button*>(r.Widget)->value() != 0;
        } else if (auto* combo = dynamic_cast<TComboBox*>(r.Control)) {
            const char* text = static_cast<Fl_Input_Choice*>(r.Widget)->value();
            combo->Text = text ? text : "";
            // ItemIndex is recomputed from the edit text: typed text that matches no item leaves
            // -1.
            combo->ItemIndex = -1;
            for (std::size_t i = 0; i < combo->Items.size(); ++i)
                if (combo->Items[i] == combo->Text) {
                    combo->ItemIndex = static_cast<int>(i);
                    break;
                }
        }
    }
    shown.Window->hide();
    Fl::flush();
    // A window closed without any Finish result answers Cancel.
    return shown.Result == TModalResult::mrNone ? TModalResult::mrCancel : shown.Result;
}

} // namespace forms
