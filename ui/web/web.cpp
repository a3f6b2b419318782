// The web backend: the page is the window. A form is a block of the page at its client size,
// its children real <label>, <input> and <button> elements at their bounds; the document's
// title is the form's caption. The browser owns the event loop: the core's loop waits on it
// without blocking it (ui/web/library.js), and the error prompt is a modal <dialog> that
// answers later. The DOM side is ui/web/library.js.
//
// What it carries out: the core's keys from keydown/keyup with shiftKey, ctrlKey, altKey and
// metaKey, none while an input method composes (isComposing); a field's own undo history;
// a field's text kept as UTF-8 in the module, change by change, from the input events;
// the limit as the <input>'s maxlength, whose rules are the seam's in Chromium (what is
// inserted is cut in whole characters; a value the program sets, or one longer than a new
// limit, stays whole), so the page leaves them to the browser; the core's name for a field
// through its <label for>; the default look as a class, and Enter as the button's
// aria-keyshortcuts; the icon as the favicon; the prompt a <dialog>.
//
// What a page cannot do: place a window (a form's origin and placement are ignored: the page
// centres the form at its client size, and nothing is reported), close itself, or hold a
// taskbar entry (the application's title is the page's until a form sets its caption). An
// <input> holds one line (line breaks given to it are dropped), and no input path of a
// browser carries a lone UTF-16 surrogate.

#include "ui/support/embedded_resources.hpp"
#include "ui/support/widget_factory.hpp"
#include "ui/utf/utf.hpp"
#include "ui/utf/utf_mirror.hpp"
#include "ui/web/dom_numbers.hpp"
#include "ui/widget_layer.hpp"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <emscripten.h>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

// What ui/web/library.js provides.
extern "C" {
void wortsuche_dom_set_title(const char* title);
char* wortsuche_dom_default_title();
void wortsuche_dom_set_icon(const char* data, std::size_t size, const char* type);
int wortsuche_dom_create_form(const char* name, void* handle);
void wortsuche_dom_set_client_size(int id, int width, int height);
void wortsuche_dom_show_form(int id, void* handle);
int wortsuche_dom_create_child(int form, int kind, const char* name, void* handle);
void wortsuche_dom_destroy(int id);
void wortsuche_dom_set_bounds(int id, int left, int top, int width, int height);
void wortsuche_dom_set_text_content(int id, const char* text);
void wortsuche_dom_label_size(int id, int* size);
int wortsuche_dom_edit_height(int id);
int wortsuche_dom_set_value(int id, const char16_t* utf16, std::size_t units);
void wortsuche_dom_mirror_text(int id, void* handle);
std::size_t wortsuche_dom_value_units(int id);
void wortsuche_dom_value_utf16(int id, char16_t* buffer, std::size_t units);
void wortsuche_dom_set_flag(int id, int flag, int on);
void wortsuche_dom_set_max_length(int id, int units);
void wortsuche_dom_set_label(int id, int label);
void wortsuche_dom_focus(int id);
void wortsuche_dom_select_all(int id);
void wortsuche_dom_prompt(const char* title, const char* message, int token);
void wortsuche_dom_close_prompts();
void wortsuche_dom_wait();
void wortsuche_dom_wake();
}

namespace ui::web {
namespace {

// One element of the page, removed with its object.
class Element {
public:
    explicit Element(int id) noexcept : id_(id) {}
    Element(const Element&) = delete;
    Element& operator=(const Element&) = delete;
    ~Element() { wortsuche_dom_destroy(id_); }
    int Id() const noexcept { return id_; }

private:
    int id_;
};

std::string Terminated(std::string_view text) {
    return std::string(text);
}

class Form final : public NativeForm {
public:
    Form(const FormParams& params, FormListener& listener)
        : listener_(listener), element_(wortsuche_dom_create_form(params.name.c_str(), this)),
          caption_(params.caption) {
        SetGeometry(params.geometry);
    }
    ~Form() override = default;

    void SetCaption(std::string_view caption) override {
        caption_ = caption;
        if (shown_) {
            wortsuche_dom_set_title(caption_.c_str());
        }
    }
    // The client size; a page has no origin or placement to give a window.
    void SetGeometry(const FormGeometry& geometry) override {
        wortsuche_dom_set_client_size(element_.Id(), geometry.client.width, geometry.client.height);
    }
    void Show() override {
        shown_ = true;
        wortsuche_dom_set_title(caption_.c_str());
        wortsuche_dom_show_form(element_.Id(), this);
    }

    int Id() const noexcept { return element_.Id(); }
    FormListener& Listener() const noexcept { return listener_; }

private:
    FormListener& listener_;
    Element element_;
    std::string caption_;
    bool shown_ = false;
};

void SetBoundsOf(const Element& element, const Rect& r) {
    wortsuche_dom_set_bounds(element.Id(), r.left, r.top, r.width, r.height);
}

class Label final : public NativeLabel {
public:
    Label(Form& parent, const LabelParams& params)
        : element_(wortsuche_dom_create_child(parent.Id(), static_cast<int>(ElementKind::Label),
                                              params.name.c_str(), nullptr)) {
        SetCaption(params.caption);
        SetBounds(params.bounds);
    }
    void SetBounds(const Rect& bounds) override { SetBoundsOf(element_, bounds); }
    void SetCaption(std::string_view caption) override {
        wortsuche_dom_set_text_content(element_.Id(), Terminated(caption).c_str());
    }
    Size PreferredSize() const override {
        int size[2] = {0, 0};
        wortsuche_dom_label_size(element_.Id(), size);
        return {size[0], size[1]};
    }
    int Id() const noexcept { return element_.Id(); }

private:
    Element element_;
};

// What an element that takes the focus reports; the DOM side holds its address.
class Focusable {
public:
    explicit Focusable(FocusListener& listener) noexcept : listener_(listener) {}
    Focusable(const Focusable&) = delete;
    Focusable& operator=(const Focusable&) = delete;
    virtual ~Focusable() = default;

    FocusListener& Listener() const noexcept { return listener_; }
    virtual void TextChanged() noexcept {}
    virtual void Clicked() noexcept {}

private:
    FocusListener& listener_;
};

// The field's text is the <input>'s; its UTF-8 is kept here (Utf8Mirror), change by change as
// the DOM side reports each (library.js: replaceText), so that reading it costs no copy out of
// the page and no conversion of the whole text.
class Edit final : public NativeEdit, private Focusable {
public:
    Edit(Form& parent, const EditParams& params, EditListener& listener)
        : Focusable(listener), listener_(listener),
          element_(wortsuche_dom_create_child(parent.Id(), static_cast<int>(ElementKind::Edit),
                                              params.name.c_str(), static_cast<Focusable*>(this))) {
        wortsuche_dom_mirror_text(element_.Id(), this);
        SetValue(params.text);
        SetReadOnly(params.readOnly);
        SetMaxLength(params.maxLength);
        SetBounds(params.bounds);
    }

    void SetBounds(const Rect& bounds) override { SetBoundsOf(element_, bounds); }
    void SetText(std::string_view text) override {
        SetValue(text);
        listener_.TextChanged();
    }
    std::string Text() const override { return utf8_.Utf8(); }
    void SetReadOnly(bool readOnly) override {
        wortsuche_dom_set_flag(element_.Id(), static_cast<int>(Flag::ReadOnly), readOnly ? 1 : 0);
    }
    void SetMaxLength(int maxLength) override {
        wortsuche_dom_set_max_length(element_.Id(), maxLength);
    }
    // The label's `for` names the field.
    void SetAccessibleName(std::string_view, const NativeLabel& label) override;
    void Focus() override { wortsuche_dom_focus(element_.Id()); }
    void SelectAll() override { wortsuche_dom_select_all(element_.Id()); }
    int PreferredHeight() const override { return wortsuche_dom_edit_height(element_.Id()); }

    // Room for the units of a change, which the DOM side writes there before Replaced.
    char16_t* Part(std::size_t units) {
        part_.resize(units);
        return part_.data();
    }
    // The field's text changed: `removed` units at `from` became `inserted`, and the part
    // holds the new text's units from `partFrom` on; `size` is its length now.
    void Replaced(std::size_t from, std::size_t removed, std::size_t inserted, std::size_t partFrom,
                  std::size_t size) {
        if (!utf8_.ReplacePart(part_, partFrom, size, from, removed, inserted)) {
            ReadWhole();
        }
        // A paste of megabytes leaves no buffer of its size behind.
        if (part_.capacity() > kKeptPart) {
            std::u16string().swap(part_);
        }
    }

private:
    static constexpr std::size_t kKeptPart = 1 << 16;

    void SetValue(std::string_view text) {
        const std::u16string units = Utf8ToUtf16(text);
        if (wortsuche_dom_set_value(element_.Id(), units.data(), units.size()) != 0) {
            utf8_.Reset(units);
        } else {
            ReadWhole();
        }
    }
    // The whole text from the field, where no change can tell it.
    void ReadWhole() {
        std::u16string units(wortsuche_dom_value_units(element_.Id()), u'\0');
        wortsuche_dom_value_utf16(element_.Id(), units.data(), units.size());
        utf8_.Reset(units);
    }
    void TextChanged() noexcept override { listener_.TextChanged(); }

    EditListener& listener_;
    Element element_;
    Utf8Mirror utf8_;
    std::u16string part_;
};

class Button final : public NativeButton, private Focusable {
public:
    Button(Form& parent, const ButtonParams& params, ButtonListener& listener)
        : Focusable(listener), listener_(listener),
          element_(wortsuche_dom_create_child(parent.Id(), static_cast<int>(ElementKind::Button),
                                              params.name.c_str(), static_cast<Focusable*>(this))) {
        SetCaption(params.caption);
        SetBounds(params.bounds);
    }

    void SetBounds(const Rect& bounds) override { SetBoundsOf(element_, bounds); }
    void SetCaption(std::string_view caption) override {
        wortsuche_dom_set_text_content(element_.Id(), Terminated(caption).c_str());
    }
    void Focus() override { wortsuche_dom_focus(element_.Id()); }
    void SetDefaultLook(bool on) override {
        wortsuche_dom_set_flag(element_.Id(), static_cast<int>(Flag::DefaultLook), on ? 1 : 0);
    }
    void SetPressedLook(bool on) override {
        wortsuche_dom_set_flag(element_.Id(), static_cast<int>(Flag::PressedLook), on ? 1 : 0);
    }

private:
    void Clicked() noexcept override { listener_.Clicked(); }

    ButtonListener& listener_;
    Element element_;
};

void Edit::SetAccessibleName(std::string_view, const NativeLabel& label) {
    wortsuche_dom_set_label(element_.Id(), static_cast<const Label&>(label).Id());
}

class Layer final : public WidgetFactory<Layer, Form, Label, Edit, Button> {
public:
    Layer() = default;
    ~Layer() override { wortsuche_dom_close_prompts(); }
    Layer(const Layer&) = delete;
    Layer& operator=(const Layer&) = delete;

    void RunLoop(const std::function<bool()>& stillRunning) override {
        while (stillRunning()) {
            wortsuche_dom_wait();
        }
    }
    void Wake() override { wortsuche_dom_wake(); }

    void ShowErrorPrompt(std::string_view title, std::string_view message,
                         PromptDone done) override {
        const int token = nextToken_++;
        prompts_.emplace(token, std::move(done));
        wortsuche_dom_prompt(Terminated(title).c_str(), Terminated(message).c_str(), token);
    }

    void PromptAnswered(int token, PromptAnswer answer) {
        const auto open = prompts_.find(token);
        if (open == prompts_.end()) {
            return;
        }
        const PromptDone done = std::move(open->second);
        prompts_.erase(open);
        done(answer);
    }

private:
    std::map<int, PromptDone> prompts_;
    int nextToken_ = 1;
};

Layer* theLayer = nullptr;

class Platform final : public ui::Platform {
public:
    Platform() { theLayer = &widgets_; }
    ~Platform() override { theLayer = nullptr; }
    Platform(const Platform&) = delete;
    Platform& operator=(const Platform&) = delete;

    // The favicon is the program's icon.
    void Initialize() override {
        if (const std::optional<std::string> icon = FindEmbeddedResource("MAINICON")) {
            wortsuche_dom_set_icon(icon->data(), icon->size(), "image/x-icon");
        }
    }
    void SetTitle(std::string_view title) override {
        wortsuche_dom_set_title(Terminated(title).c_str());
    }
    std::string DefaultTitle() const override {
        const std::unique_ptr<char, decltype(&std::free)> title(wortsuche_dom_default_title(),
                                                                &std::free);
        return title ? std::string(title.get()) : std::string();
    }
    std::optional<std::string> LoadDataResource(std::string_view name) const override {
        return FindEmbeddedResource(name);
    }
    WidgetLayer& Widgets() override { return widgets_; }

private:
    Layer widgets_;
};

Focusable& FocusableAt(void* handle) {
    return *static_cast<Focusable*>(handle);
}

} // namespace
} // namespace ui::web

// What the DOM's listeners call, with the address the element was created with.
extern "C" {

EMSCRIPTEN_KEEPALIVE int wortsuche_web_key(void* handle, int down, int key, int shift, int ctrl,
                                           int alt, int meta) {
    using namespace ui;
    FocusListener& listener = web::FocusableAt(handle).Listener();
    const ShiftState state{shift != 0, ctrl != 0, alt != 0, meta != 0};
    const auto coreKey = static_cast<Key>(key);
    return (down != 0 ? listener.KeyDown(coreKey, state) : listener.KeyUp(coreKey, state)) ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE void wortsuche_web_focus(void* handle, int in) {
    ui::FocusListener& listener = ui::web::FocusableAt(handle).Listener();
    if (in != 0) {
        listener.FocusIn();
    } else {
        listener.FocusOut();
    }
}

EMSCRIPTEN_KEEPALIVE void wortsuche_web_text_changed(void* handle) {
    ui::web::FocusableAt(handle).TextChanged();
}

EMSCRIPTEN_KEEPALIVE char16_t* wortsuche_web_text_part(void* edit, std::size_t units) {
    return static_cast<ui::web::Edit*>(edit)->Part(units);
}

EMSCRIPTEN_KEEPALIVE void wortsuche_web_text_replaced(void* edit, std::size_t from,
                                                      std::size_t removed, std::size_t inserted,
                                                      std::size_t partFrom, std::size_t size) {
    static_cast<ui::web::Edit*>(edit)->Replaced(from, removed, inserted, partFrom, size);
}

EMSCRIPTEN_KEEPALIVE void wortsuche_web_clicked(void* handle) {
    ui::web::FocusableAt(handle).Clicked();
}

EMSCRIPTEN_KEEPALIVE void wortsuche_web_activated(void* handle) {
    static_cast<ui::web::Form*>(handle)->Listener().Activated();
}

EMSCRIPTEN_KEEPALIVE void wortsuche_web_prompt_answered(int token, int answer) {
    if (ui::web::theLayer != nullptr) {
        // Anything but Continue aborts.
        const bool goOn = answer == static_cast<int>(ui::PromptAnswer::Continue);
        ui::web::theLayer->PromptAnswered(token, goOn ? ui::PromptAnswer::Continue
                                                      : ui::PromptAnswer::Abort);
    }
}
}

namespace ui {

std::unique_ptr<Platform> CreatePlatform(CommandLine) {
    return std::make_unique<web::Platform>();
}

} // namespace ui
