// The form toolkit on the page: ShowModal builds the form as HTML inside <div id="setup"> (made
// at the end of the page's body when the page has none), waits (Asyncify) until a button with a
// modal result is pressed, and writes back what the viewer changed, as the FLTK form does.
//
// What the page holds while a form is shown, for the page's style and for tests:
//   #setup                   data-caption: the form's caption; data-result: "ok" or "cancel"
//                            once closed (the form's elements are removed then)
//   #setup .form-caption     the caption as text
//   #setup .form-client      the client area: ClientWidth x ClientHeight pixels, font FontHeight
//   #form-control-N          the N-th control of TForm::Controls (tab order), with
//                            data-kind="image" | "label" | "combo" | "checkbox" | "button" and
//                            data-caption (the caption as given, '&' included)
//     image                  an <img> of the JPEG (a Blob URL)
//     label                  a <span>
//     combo                  a <span> holding the edit field <input data-part="edit"> and the
//                            drop-down list <select data-part="list"> of the items
//     checkbox               a <label> holding <input type="checkbox" data-part="box">
//     button                 a <button> with data-result="ok" | "cancel" | "none", and
//                            data-default on the button Enter presses
// Captions show '&x' as x underlined (the accelerator: Alt+x anywhere, or x alone outside the
// edit field, as FLTK takes it) and '&&' as '&'. Enter and Space press the focused button; Enter
// anywhere else in the form presses the default button; Escape cancels. Tab reaches every
// visible, enabled control in the form's tab order (the edit field, then the list). Hidden
// controls have the hidden attribute, disabled ones are disabled; a hint is the element's title.
//
// Names, for screen readers: buttons and check boxes are named by their captions; a label names
// the combo box that follows it in the tab order (its edit field by the label's text, its list
// as that text and " list"); the picture is decoration (empty alt text). The form is a dialog
// named by its caption.
#include "dialog/Forms.h"

#include <emscripten/em_js.h>
#include <emscripten/emscripten.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace forms {
namespace {

std::function<void(TFormDriver&)> ShowHook;

constexpr int ResultOk = 1;
constexpr int ResultCancel = 2;

// clang-format off
// Builds the form from its description (JSON: caption, width, height, fontHeight, controls) and
// hooks up its keys and buttons. Closing it records the result on #setup and wakes the wait.
EM_JS(void, FormBuild, (const char* descriptionJson), {
    const form = JSON.parse(UTF8ToString(descriptionJson));
    let setup = document.getElementById("setup");
    if (!setup) {
        setup = document.createElement("div");
        setup.id = "setup";
        document.body.appendChild(setup);
    }
    setup.replaceChildren();
    setup.setAttribute("role", "dialog");
    setup.setAttribute("aria-label", form.caption);
    setup.dataset.caption = form.caption;
    delete setup.dataset.result;
    setup.quenResolve = null;

    // '&x': x underlined and x the accelerator; '&&': '&'.
    const accelerators = [];
    const captionNodes = (text, control) => {
        const nodes = [];
        let plain = "";
        for (let i = 0; i < text.length; ++i) {
            if (text[i] === "&" && i + 1 < text.length) {
                ++i;
                if (text[i] !== "&") {
                    if (plain) nodes.push(document.createTextNode(plain));
                    plain = "";
                    const u = document.createElement("u");
                    u.textContent = text[i];
                    nodes.push(u);
                    accelerators.push({key: text[i].toLowerCase(), control});
                    continue;
                }
            }
            plain += text[i];
        }
        if (plain) nodes.push(document.createTextNode(plain));
        return nodes;
    };

    const title = document.createElement("div");
    title.className = "form-caption";
    title.textContent = form.caption;
    setup.appendChild(title);
    const client = document.createElement("div");
    client.className = "form-client";
    Object.assign(client.style, {position: "relative", width: form.width + "px", height: form.height + "px",
                                 fontSize: form.fontHeight + "px", background: "#ECE9D8", color: "#000"});
    setup.appendChild(client);

    const finish = (result) => {
        if (setup.dataset.result) return;
        setup.dataset.result = result === 1 ? "ok" : "cancel";
        if (setup.quenResolve) setup.quenResolve(result);
    };
    setup.quenFinish = finish;

    let defaultButton = null;
    let labelText = ""; // the caption of the label just before, for the combo box after it
    form.controls.forEach((c, index) => {
        let element;
        if (c.kind === "image") {
            element = document.createElement("img");
            element.alt = "";
            element.style.objectFit = "fill";
        } else if (c.kind === "label") {
            element = document.createElement("span");
            element.append(...captionNodes(c.caption, null));
        } else if (c.kind === "combo") {
            element = document.createElement("span");
            const edit = document.createElement("input");
            edit.type = "text";
            edit.dataset.part = "edit";
            edit.value = c.text;
            const list = document.createElement("select");
            list.dataset.part = "list";
            for (const item of c.items) list.add(new Option(item, item));
            list.selectedIndex = c.items.indexOf(c.text);
            edit.disabled = list.disabled = !c.enabled;
            if (labelText) {
                edit.setAttribute("aria-label", labelText);
                list.setAttribute("aria-label", labelText + " list");
            }
            // The choice goes into the edit field; focus stays on the list, so the arrow keys
            // go on choosing.
            list.addEventListener("change", () => { edit.value = list.value; });
            edit.addEventListener("input", () => { list.selectedIndex = c.items.indexOf(edit.value); });
            Object.assign(edit.style, {position: "absolute", left: "0", top: "0", boxSizing: "border-box",
                                       width: "calc(100% - 18px)", height: "100%", font: "inherit"});
            Object.assign(list.style, {position: "absolute", right: "0", top: "0", width: "18px", height: "100%"});
            element.append(edit, list);
        } else if (c.kind === "checkbox") {
            element = document.createElement("label");
            const box = document.createElement("input");
            box.type = "checkbox";
            box.dataset.part = "box";
            box.checked = c.checked;
            box.disabled = !c.enabled;
            element.append(box, ...captionNodes(c.caption, box));
            element.style.whiteSpace = "nowrap";
        } else {
            element = document.createElement("button");
            element.type = "button";
            element.append(...captionNodes(c.caption, null));
            element.dataset.result = c.result === 1 ? "ok" : c.result === 2 ? "cancel" : "none";
            if (c.isDefault) {
                element.dataset.default = "";
                defaultButton = element;
            }
            element.style.font = "inherit";
            element.addEventListener("click", () => { if (c.result) finish(c.result); });
        }
        for (const a of accelerators) if (a.control === null) a.control = element;
        labelText = c.kind === "label" ? element.textContent : "";
        element.id = "form-control-" + index;
        element.dataset.kind = c.kind;
        if (c.caption !== undefined) element.dataset.caption = c.caption;
        if (c.hint) element.title = c.hint;
        if (!c.visible) element.hidden = true;
        if (!c.enabled && element.tagName !== "LABEL") element.disabled = true;
        if (!c.enabled) element.setAttribute("aria-disabled", "true");
        Object.assign(element.style, {position: "absolute", left: c.left + "px", top: c.top + "px",
                                      width: c.width + "px", height: c.height + "px", boxSizing: "border-box"});
        client.appendChild(element);
    });
    // A label's accelerator is no control's: only buttons and check boxes take one.
    const usable = accelerators.filter((a) => a.control && a.control.tagName !== "SPAN");
    for (const a of usable) a.control.setAttribute("aria-keyshortcuts", "Alt+" + a.key.toUpperCase());

    setup.onkeydown = (e) => {
        if (e.key === "Escape") {
            e.preventDefault();
            finish(2);
        } else if (e.key === "Enter") {
            // A focused button is pressed itself (here rather than by the browser, which would
            // also see the Enter); anywhere else Enter is the default button's.
            e.preventDefault();
            const focused = e.target.closest && e.target.closest("#setup button");
            const pressed = focused || defaultButton;
            if (pressed && !pressed.disabled) pressed.click();
        } else if (e.key.length === 1 && !e.ctrlKey && !e.metaKey) {
            const inEdit = document.activeElement && document.activeElement.dataset.part === "edit";
            if (inEdit && !e.altKey) return;
            const match = usable.find((a) => a.key === e.key.toLowerCase());
            if (!match || match.control.disabled || match.control.closest("[hidden]")) return;
            e.preventDefault();
            match.control.focus();
            match.control.click();
        }
    };
    setup.hidden = false;
});

// The picture of an image control, from its JPEG bytes (copied out of the program's memory).
EM_JS(void, FormSetPicture, (int index, const unsigned char* jpeg, int size), {
    const element = document.getElementById("form-control-" + index);
    if (!element || size <= 0) return;
    const bytes = HEAPU8.slice(jpeg, jpeg + size);
    const url = URL.createObjectURL(new Blob([bytes], {type: "image/jpeg"}));
    element.addEventListener("load", () => URL.revokeObjectURL(url), {once: true});
    element.src = url;
});

EM_JS(void, FormFocusControl, (int index), {
    const element = document.getElementById("form-control-" + index);
    if (!element) return;
    const target = element.querySelector("[data-part=edit], [data-part=box]") || element;
    target.focus();
});

// Waits until the form is closed: 1 for OK, 2 for Cancel.
EM_ASYNC_JS(int, FormWaitForResult, (), {
    const setup = document.getElementById("setup");
    if (!setup) return 2;
    if (!setup.dataset.result) await new Promise((resolve) => { setup.quenResolve = resolve; });
    return setup.dataset.result === "ok" ? 1 : 2;
});

EM_JS(void, FormFinish, (int result), {
    const setup = document.getElementById("setup");
    if (setup && setup.quenFinish) setup.quenFinish(result);
});

// What a control holds now, as JSON ({checked} or {text}, with its place and state); the caller
// frees the text.
EM_JS(char*, FormReadControl, (int index), {
    const element = document.getElementById("form-control-" + index);
    const state = {};
    if (element) {
        const box = element.querySelector("[data-part=box]");
        const edit = element.querySelector("[data-part=edit]");
        if (box) state.checked = box.checked;
        if (edit) state.text = edit.value;
        state.visible = !element.hidden;
        state.enabled = !element.disabled && element.getAttribute("aria-disabled") !== "true";
        state.focused = element.contains(document.activeElement);
    }
    const text = JSON.stringify(state);
    const size = lengthBytesUTF8(text) + 1;
    const memory = _malloc(size);
    stringToUTF8(text, memory, size);
    return memory;
});

// A key press on the form, as the keyboard would deliver it: to the focused control, else to the
// form.
EM_JS(void, FormPressKey, (const char* key, int alt), {
    const setup = document.getElementById("setup");
    if (!setup) return;
    const focused = document.activeElement;
    const target = focused && setup.contains(focused) ? focused : setup;
    target.dispatchEvent(new KeyboardEvent("keydown", {key: UTF8ToString(key), altKey: !!alt, bubbles: true}));
});

EM_JS(void, FormClose, (), {
    const setup = document.getElementById("setup");
    if (!setup) return;
    setup.replaceChildren();
    setup.hidden = true;
    setup.quenFinish = null;
    setup.quenResolve = null;
    setup.onkeydown = null;
});

EM_JS(void, FormClientRect, (int* rect), {
    const client = document.querySelector("#setup .form-client");
    const r = client ? client.getBoundingClientRect() : {left: 0, top: 0, width: 0, height: 0};
    HEAP32[rect >> 2] = Math.round(r.left);
    HEAP32[(rect >> 2) + 1] = Math.round(r.top);
    HEAP32[(rect >> 2) + 2] = Math.round(r.width);
    HEAP32[(rect >> 2) + 3] = Math.round(r.height);
});
// clang-format on

// JSON string literal of UTF-8 text.
std::string Quoted(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned char>(c));
                out += escaped;
            } else {
                out += c;
            }
        }
    }
    return out + "\"";
}

int ResultCode(TModalResult result) {
    return result == TModalResult::mrOk ? ResultOk : result == TModalResult::mrCancel ? ResultCancel : 0;
}

std::string Describe(const TForm& form) {
    std::string json = "{\"caption\":" + Quoted(form.Caption) +
                       ",\"width\":" + std::to_string(form.ClientWidth) +
                       ",\"height\":" + std::to_string(form.ClientHeight) +
                       ",\"fontHeight\":" + std::to_string(form.FontHeight) + ",\"controls\":[";
    bool first = true;
    for (const TControl* control : form.Controls) {
        std::string c =
            "{\"left\":" + std::to_string(control->Left) + ",\"top\":" + std::to_string(control->Top) +
            ",\"width\":" + std::to_string(control->Width) +
            ",\"height\":" + std::to_string(control->Height) +
            ",\"visible\":" + (control->Visible ? "true" : "false") +
            ",\"enabled\":" + (control->Enabled ? "true" : "false") + ",\"hint\":" + Quoted(control->Hint);
        if (dynamic_cast<const TImage*>(control)) {
            c += ",\"kind\":\"image\"";
        } else if (const auto* label = dynamic_cast<const TLabel*>(control)) {
            c += ",\"kind\":\"label\",\"caption\":" + Quoted(label->Caption);
        } else if (const auto* combo = dynamic_cast<const TComboBox*>(control)) {
            // The edit field shows the selected item, else the text given.
            const bool selected =
                combo->ItemIndex >= 0 && combo->ItemIndex < static_cast<int>(combo->Items.size());
            c += ",\"kind\":\"combo\",\"text\":" +
                 Quoted(selected ? combo->Items[combo->ItemIndex] : combo->Text) + ",\"items\":[";
            for (std::size_t i = 0; i < combo->Items.size(); ++i)
                c += (i ? "," : "") + Quoted(combo->Items[i]);
            c += "]";
        } else if (const auto* check = dynamic_cast<const TCheckBox*>(control)) {
            c += ",\"kind\":\"checkbox\",\"caption\":" + Quoted(check->Caption) +
                 ",\"checked\":" + (check->Checked ? "true" : "false");
        } else if (const auto* button = dynamic_cast<const TButton*>(control)) {
            c += ",\"kind\":\"button\",\"caption\":" + Quoted(button->Caption) +
                 ",\"result\":" + std::to_string(ResultCode(button->ModalResult)) +
                 ",\"isDefault\":" + (button->Default ? "true" : "false");
        } else {
            c += ",\"kind\":\"label\",\"caption\":\"\"";
        }
        json += (first ? "" : ",") + c + "}";
        first = false;
    }
    return json + "]}";
}

// The state of a shown control as FormReadControl reports it.
struct TControlState {
    bool Checked = false;
    bool HasText = false;
    std::string Text;
    bool Visible = false;
    bool Enabled = false;
    bool Focused = false;
};

// Reads back the few fields FormReadControl writes; the JSON is our own, flat and in a fixed shape.
TControlState ReadState(int Index) {
    std::unique_ptr<char, decltype(&std::free)> raw(FormReadControl(Index), &std::free);
    const std::string json = raw ? raw.get() : "{}";
    TControlState state;
    auto flag = [&](const char* name) {
        return json.find(std::string("\"") + name + "\":true") != std::string::npos;
    };
    state.Checked = flag("checked");
    state.Visible = flag("visible");
    state.Enabled = flag("enabled");
    state.Focused = flag("focused");
    const std::string key = "\"text\":\"";
    const std::size_t at = json.find(key);
    if (at != std::string::npos) {
        state.HasText = true;
        for (std::size_t i = at + key.size(); i < json.size() && json[i] != '"'; ++i) {
            if (json[i] != '\\' || i + 1 >= json.size()) {
                state.Text += json[i];
                continue;
            }
            const char escaped = json[++i];
            if (escaped == 'n')
                state.Text += '\n';
            else if (escaped == 't')
                state.Text += '\t';
            else if (escaped == 'r')
                state.Text += '\r';
            else if (escaped == 'u' && i + 4 < json.size()) {
                state.Text += static_cast<char>(std::strtol(json.substr(i + 1, 4).c_str(), nullptr, 16));
                i += 4;
            } else
                state.Text += escaped;
        }
    }
    return state;
}

// What a test can do with the form on the page.
struct TPageForm final : TFormDriver {
    const TForm& Form;
    explicit TPageForm(const TForm& Form) : Form(Form) {}

    std::string WindowCaption() override { return Form.Caption; }

    std::vector<TWidgetInfo> Widgets() override {
        std::vector<TWidgetInfo> infos;
        for (std::size_t i = 0; i < Form.Controls.size(); ++i) {
            const TControl* control = Form.Controls[i];
            const TControlState state = ReadState(static_cast<int>(i));
            TWidgetInfo info;
            info.X = control->Left;
            info.Y = control->Top;
            info.W = control->Width;
            info.H = control->Height;
            info.Visible = state.Visible;
            info.Active = state.Enabled;
            info.Focused = state.Focused;
            info.Tooltip = control->Hint;
            if (const auto* label = dynamic_cast<const TLabel*>(control)) info.Label = label->Caption;
            if (const auto* check = dynamic_cast<const TCheckBox*>(control)) {
                info.Label = check->Caption;
                info.Value = state.Checked ? 1 : 0;
            }
            if (const auto* button = dynamic_cast<const TButton*>(control)) info.Label = button->Caption;
            if (const auto* combo = dynamic_cast<const TComboBox*>(control)) {
                info.Text = state.Text;
                info.Items = combo->Items;
                info.Value = -1;
                for (std::size_t k = 0; k < combo->Items.size(); ++k)
                    if (combo->Items[k] == state.Text) {
                        info.Value = static_cast<int>(k);
                        break;
                    }
            }
            infos.push_back(std::move(info));
        }
        return infos;
    }

    bool SaveScreenshot(const std::string&) override { return false; } // the page's own screenshot does that

    // FLTK's key codes: Escape and Enter, else the character.
    void PressKey(int Key, bool Alt) override {
        std::string key;
        if (Key == 0xff1b)
            key = "Escape";
        else if (Key == 0xff0d)
            key = "Enter";
        else if (Key > 0 && Key < 128)
            key = std::string(1, static_cast<char>(Key));
        else
            return;
        FormPressKey(key.c_str(), Alt ? 1 : 0);
    }

    void Close() override { FormFinish(ResultCancel); }

    void ClientGeometry(int& X, int& Y, int& W, int& H) override {
        int rect[4] = {};
        FormClientRect(rect);
        X = rect[0];
        Y = rect[1];
        W = rect[2];
        H = rect[3];
    }
};

} // namespace

void SetShowHook(std::function<void(TFormDriver&)> Hook) {
    ShowHook = std::move(Hook);
}

// The page is the display.
bool DisplayAvailable() {
    return true;
}

TModalResult TForm::ShowModal() {
    FormBuild(Describe(*this).c_str());
    for (std::size_t i = 0; i < Controls.size(); ++i) {
        if (const auto* image = dynamic_cast<const TImage*>(Controls[i]); image && !image->Jpeg.empty())
            FormSetPicture(static_cast<int>(i), image->Jpeg.data(), static_cast<int>(image->Jpeg.size()));
        if (Controls[i] == ActiveControl) FormFocusControl(static_cast<int>(i));
    }
    if (ShowHook) {
        TPageForm driver(*this);
        ShowHook(driver);
    }
    const int result = FormWaitForResult();

    for (std::size_t i = 0; i < Controls.size(); ++i) {
        if (auto* check = dynamic_cast<TCheckBox*>(Controls[i])) {
            check->Checked = ReadState(static_cast<int>(i)).Checked;
        } else if (auto* combo = dynamic_cast<TComboBox*>(Controls[i])) {
            combo->Text = ReadState(static_cast<int>(i)).Text;
            combo->ItemIndex = -1;
            for (std::size_t k = 0; k < combo->Items.size(); ++k)
                if (combo->Items[k] == combo->Text) {
                    combo->ItemIndex = static_cast<int>(k);
                    break;
                }
        }
    }
    FormClose();
    return result == ResultOk ? TModalResult::mrOk : TModalResult::mrCancel;
}

} // namespace forms
