/*
 * Runs the component library without a display: widgets are records in memory, and one Screen for
 * the whole process plays both the desktop and the user. The factory in Layer makes widgets that
 * each wrap a Control, which enlists itself with the Screen when made and leaves it when
 * destroyed. RunLoop takes the queued steps one by one. Input methods such as Type and Click find
 * the focused or named Control and call the core's listeners; a key the core does not take falls
 * to the control's own editing. Focus, activation, composition and prompts are state of the
 * Screen, which has to outlive the controls.
 */
#include "ui/headless/headless.hpp"

#include "ui/editing/line_model.hpp"
#include "ui/exceptions.hpp"
#include "ui/headless/script.hpp"
#include "ui/support/embedded_resources.hpp"
#include "ui/support/program_name.hpp"
#include "ui/support/widget_factory.hpp"
#include "ui/utf/utf.hpp"
#include "ui/utf/utf_mirror.hpp"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <optional>
#include <stdexcept>

namespace ui::headless {

namespace {

// The kind decides where the text lives and what input does: only an Edit uses the line model, and
// only a Form has a visibility of its own.
enum class ControlKind { Form, Label, Edit, Button };

// UTF-8 bytes after the first of a character have the form 10xxxxxx. In "é", bytes C3 A9, C3 masks
// to C0 and A9 to 80, so only the second is a continuation.
bool IsContinuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The keys the core may decide. For the others, such as Backspace, Home or Undo, the empty result
// sends them straight to the control, and no listener hears of them.
std::optional<Key> CoreKey(NativeKey key) {
    switch (key) {
    case NativeKey::Tab:
        return Key::Tab;
    case NativeKey::Enter:
        return Key::Enter;
    case NativeKey::Escape:
        return Key::Escape;
    case NativeKey::Space:
        return Key::Space;
    case NativeKey::Left:
        return Key::Left;
    case NativeKey::Up:
        return Key::Up;
    case NativeKey::Right:
        return Key::Right;
    case NativeKey::Down:
        return Key::Down;
    default:
        return std::nullopt;
    }
}

// The edits' rule of characters and words: code points, and runs of letters and digits.
const editing::PlainBoundaries plainBoundaries;

// The core's keys that type a character, by that character.
std::optional<NativeKey> KeyOfCharacter(std::string_view character) {
    if (character == "\t") {
        return NativeKey::Tab;
    }
    // Either line end is an Enter of its own, so a typed "\r\n" presses Enter twice.
    if (character == "\r" || character == "\n") {
        return NativeKey::Enter;
    }
    if (character == "\x1B") {
        return NativeKey::Escape;
    }
    if (character == " ") {
        return NativeKey::Space;
    }
    return std::nullopt;
}

// Keeps a sum within int instead of letting it overflow. Callers have to widen to long long before
// they add, or the overflow happens ahead of the clamp.
int Saturated(long long value) {
    return static_cast<int>(std::clamp<long long>(value, std::numeric_limits<int>::min(),
                                                  std::numeric_limits<int>::max()));
}

// The outer rectangle of a form's window: its client area and the frame around it.
Rect OuterBounds(const FormGeometry& geometry) {
    const int width =
        Saturated(static_cast<long long>(geometry.client.width) + Frame.left + Frame.right);
    const int height =
        Saturated(static_cast<long long>(geometry.client.height) + Frame.top + Frame.bottom);
    switch (geometry.placement) {
    // Only this placement uses the origin; it leaves the switch for the return at the end.
    case Placement::AtOrigin:
        break;
    case Placement::SystemDefault:
        return {WorkArea.left + 26, WorkArea.top + 26, width, height};
    case Placement::ScreenCenter:
        // Centres by half the space left over. A window larger than the work area gets a negative
        // offset: 1200 in an area of 1000 starts 100 before its left edge.
        return {Saturated(WorkArea.left + (static_cast<long long>(WorkArea.width) - width) / 2),
                Saturated(WorkArea.top + (static_cast<long long>(WorkArea.height) - height) / 2),
                width, height};
    }
    return {geometry.origin.x, geometry.origin.y, width, height};
}

} // namespace

// The state of one headless widget, whatever its kind, and the listener it reports to. An
// edit's text, caret, selection, limit and undo are the line-editing model's
// (ui/editing/line_model.hpp), on the plain rule of characters and words.
class Control {
public:
    // For an edit, the change callback is set before the first text goes in, so the UTF-8 copy is
    // filled by the same path as later changes. No listener is attached yet, so that first text is
    // not reported.
    Control(Screen& screen, ControlKind kind, std::string name, Rect bounds, std::string text,
            Control* parent)
        : screen_(screen), kind_(kind), name_(std::move(name)), bounds_(bounds),
          text_(std::move(text)), parent_(parent) {
        if (kind_ == ControlKind::Edit) {
            model_.SetMaxLength(editing::NoLimit);
            model_.OnChange([this](const editing::TextChange& change) {
                // The copy is brought up to date before the listener is told, because the listener
                // may ask for Text() at once. Positions and lengths are in UTF-16 units of the
                // model's text.
                utf8_.Replace(model_.Text(), change.from, change.removed.size(),
                              change.inserted.size());
                // A change that puts back what was there changes nothing.
                if (edit_ != nullptr && change.removed != change.inserted) {
                    edit_->TextChanged();
                }
            });
            model_.SetText(Utf8ToUtf16(text_));
        }
        screen_.controls_.push_back(this);
    }
    // The Screen keeps this object's address and the model's callback captures it, so a copy would
    // leave both pointing at the wrong control.
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;
    ~Control() { screen_.Remove(*this); }

    Screen& Display() const noexcept { return screen_; }

    void SetBounds(const Rect& bounds) { bounds_ = bounds; }
    // An edit's text goes through the model, so a text set by the program reaches the listener the
    // same way as a typed one.
    void SetText(std::string_view text) {
        if (kind_ == ControlKind::Edit) {
            model_.SetText(Utf8ToUtf16(text));
            return;
        }
        text_ = text;
    }
    // An edit's text_ keeps only what the constructor was given; the current text is in the UTF-8
    // copy.
    const std::string& Text() const noexcept {
        return kind_ == ControlKind::Edit ? utf8_.Utf8() : text_;
    }
    void SetCaption(std::string_view caption) { text_ = caption; }
    void SetReadOnly(bool readOnly) { model_.SetReadOnly(readOnly); }
    void SetMaxLength(int maxLength) {
        // Zero and negative lengths mean no limit.
        model_.SetMaxLength(maxLength > 0 ? static_cast<std::size_t>(maxLength) : editing::NoLimit);
    }
    void SetAccessibleName(std::string_view name) { accessibleName_ = name; }
    void Show() {
        visible_ = true;
        // Only a form shown while nothing is active reports its activation. The flag is set before
        // the call, so a form shown from within Activated does not report a second one.
        if (form_ != nullptr && !screen_.active_) {
            screen_.active_ = true;
            form_->Activated();
        }
    }
    void Focus() { screen_.SetFocus(this); }
    void SelectAll() { model_.SelectAll(); }
    void SetDefaultLook(bool on) { defaultLook_ = on; }
    void SetPressedLook(bool on) { pressedLook_ = on; }

    void ListenAsForm(FormListener& listener) { form_ = &listener; }
    // The same listener takes the edit's changes and its focus and keys. Labels and forms never
    // set focus_, which is how the Screen sees that they take none.
    void ListenAsEdit(EditListener& listener) {
        edit_ = &listener;
        focus_ = &listener;
    }
    void ListenAsButton(ButtonListener& listener) {
        button_ = &listener;
        focus_ = &listener;
    }

    // Native editing, for what the core left to the control.
    void Insert(std::string_view text, editing::EditKind kind) {
        // Text sent to a focused button is dropped here.
        if (kind_ == ControlKind::Edit) {
            model_.Insert(Utf8ToUtf16(text), kind);
        }
    }
    // Does the control's own part of a key press: Screen::KeyDown calls it only for keys that are
    // not the core's or that the listener left.
    void NativeKey(NativeKey key, ShiftState shift) {
        if (kind_ != ControlKind::Edit) {
            return;
        }
        switch (key) {
        case NativeKey::Backspace:
            model_.Backspace();
            break;
        case NativeKey::Delete:
            model_.Delete();
            break;
        case NativeKey::Left:
        case NativeKey::Right: {
            // Ctrl is looked at first, so a word move does not stop at the selection's edge.
            // Without Ctrl and Shift, with units 2 to 5 selected, Right goes to 5 and Left to 2,
            // wherever the caret was.
            const bool forward = key == NativeKey::Right;
            if (shift.ctrl) {
                model_.MoveByWord(forward, shift.shift);
            } else if (model_.HasSelection() && !shift.shift) {
                // An arrow ends a selection at its edge.
                model_.MoveTo(forward ? model_.SelectionEnd() : model_.SelectionStart());
            } else {
                model_.MoveByGraphemes(forward ? 1 : -1, shift.shift);
            }
            break;
        }
        case NativeKey::Home:
        // The edit has a single line, so Up and Down act as Home and End.
        case NativeKey::Up:
            model_.Home(shift.shift);
            break;
        case NativeKey::End:
        case NativeKey::Down:
            model_.End(shift.shift);
            break;
        case NativeKey::Space:
            // A typed blank arrives as a key, not through Insert, since the core is offered it
            // first; here it becomes text like other typing.
            model_.Insert(u" ", editing::EditKind::Typing);
            break;
        case NativeKey::Undo:
            model_.Undo();
            break;
        case NativeKey::Redo:
            model_.Redo();
            break;
        default:
            break;
        }
    }
    void ClickAtEnd() { model_.End(); }

    ControlKind Kind() const noexcept { return kind_; }
    const std::string& Name() const noexcept { return name_; }
    const Rect& Bounds() const noexcept { return bounds_; }
    const std::string& AccessibleName() const noexcept { return accessibleName_; }
    // In bytes of the UTF-8 text.
    Selection CurrentSelection() const {
        const std::u16string_view text = model_.Text();
        // The model counts UTF-16 units, so the text before each end is measured in UTF-8. In
        // "héllo" a selection starting at unit 2 starts at byte 3.
        return {Utf8Length(text.substr(0, model_.SelectionStart())),
                Utf8Length(text.substr(0, model_.SelectionEnd()))};
    }
    bool DefaultLook() const noexcept { return defaultLook_; }
    bool PressedLook() const noexcept { return pressedLook_; }
    bool Visible() const noexcept {
        // Everything but a form is visible exactly when its parent is; without a parent it is not.
        return kind_ == ControlKind::Form ? visible_ : parent_ != nullptr && parent_->visible_;
    }
    FocusListener* Focusable() const noexcept { return focus_; }
    ButtonListener* Button() const noexcept { return button_; }
    FormListener* Form() const noexcept { return form_; }

private:
    Screen& screen_;
    ControlKind kind_;
    std::string name_;
    Rect bounds_;
    std::string text_; // of the other kinds
    editing::LineModel model_{plainBoundaries};
    Utf8Mirror utf8_;
    std::string accessibleName_;
    // The control of the form, null for a form itself. Visible reads through it, so the form has
    // to outlive its children.
    Control* parent_;
    FocusListener* focus_ = nullptr;
    EditListener* edit_ = nullptr;
    ButtonListener* button_ = nullptr;
    FormListener* form_ = nullptr;
    bool visible_ = false;
    bool defaultLook_ = false;
    bool pressedLook_ = false;
};

// Layer's base is given the widget classes, while Form's constructor takes a Layer; so Form only
// declares that constructor and its body follows Layer.
class Layer;

namespace {

class Form final : public NativeForm {
public:
    Form(Layer& layer, const FormParams& params, FormListener& listener);
    void SetCaption(std::string_view caption) override { control_.SetCaption(caption); }
    void SetGeometry(const FormGeometry& geometry) override {
        geometry_ = geometry;
        // The outer rectangle is worked out anew from the whole geometry, so a new placement moves
        // the window and a new client size resizes it with the frame.
        control_.SetBounds(OuterBounds(geometry_));
    }
    void Show() override { control_.Show(); }
    Control& State() noexcept { return control_; }

private:
    FormGeometry geometry_;
    Control control_;
};

class Label final : public NativeLabel {
public:
    Label(Form& parent, const LabelParams& params)
        : control_(parent.State().Display(), ControlKind::Label, params.name, params.bounds,
                   params.caption, &parent.State()) {}
    void SetBounds(const Rect& bounds) override { control_.SetBounds(bounds); }
    void SetCaption(std::string_view caption) override { control_.SetCaption(caption); }
    Size PreferredSize() const override {
        const std::string& caption = control_.Text();
        // Counts code points by skipping continuation bytes: "Größe" has 7 bytes and 5 characters,
        // so it is 5 * CharWidth wide. An empty caption has no width but keeps the line height.
        const auto chars = std::count_if(caption.begin(), caption.end(),
                                         [](char c) { return !IsContinuation(c); });
        return {static_cast<int>(chars) * CharWidth, LineHeight};
    }

private:
    Control control_;
};

class Edit final : public NativeEdit {
public:
    Edit(Form& parent, const EditParams& params, EditListener& listener)
        : control_(parent.State().Display(), ControlKind::Edit, params.name, params.bounds,
                   params.text, &parent.State()) {
        // The listener comes last, so nothing that happens while the edit is set up is reported to
        // it.
        control_.SetReadOnly(params.readOnly);
        control_.SetMaxLength(params.maxLength);
        control_.ListenAsEdit(listener);
    }
    void SetBounds(const Rect& bounds) override { control_.SetBounds(bounds); }
    void SetText(std::string_view text) override { control_.SetText(text); }
    std::string Text() const override { return control_.Text(); }
    void SetReadOnly(bool readOnly) override { control_.SetReadOnly(readOnly); }
    void SetMaxLength(int maxLength) override { control_.SetMaxLength(maxLength); }
    void SetAccessibleName(std::string_view name, const NativeLabel&) override {
        control_.SetAccessibleName(name);
    }
    void Focus() override { control_.Focus(); }
    void SelectAll() override { control_.SelectAll(); }
    int PreferredHeight() const override { return EditHeight; }

private:
    Control control_;
};

class Button final : public NativeButton {
public:
    Button(Form& parent, const ButtonParams& params, ButtonListener& listener)
        : control_(parent.State().Display(), ControlKind::Button, params.name, params.bounds,
                   params.caption, &parent.State()) {
        control_.ListenAsButton(listener);
    }
    void SetBounds(const Rect& bounds) override { control_.SetBounds(bounds); }
    void SetCaption(std::string_view caption) override { control_.SetCaption(caption); }
    void Focus() override { control_.Focus(); }
    void SetDefaultLook(bool on) override { control_.SetDefaultLook(on); }
    void SetPressedLook(bool on) override { control_.SetPressedLook(on); }

private:
    Control control_;
};

} // namespace

class Layer final : public WidgetFactory<Layer, Form, Label, Edit, Button> {
public:
    explicit Layer(Screen& screen) : screen_(screen) {}
    // The Screen outlives the layer, so callbacks of prompts still open are dropped here without
    // being called.
    ~Layer() override { screen_.openPrompts_.clear(); }
    Layer(const Layer&) = delete;
    Layer& operator=(const Layer&) = delete;

    Screen& Display() const noexcept { return screen_; }

    // Ends when stillRunning says so, when the script is done and no form is visible, or when a
    // form refuses to close.
    void RunLoop(const std::function<bool()>& stillRunning) override {
        while (stillRunning()) {
            if (screen_.steps_.empty()) {
                // The script is done: the user closes the window.
                Control* form = screen_.ActiveForm();
                if (form == nullptr) {
                    return;
                }
                form->Form()->CloseRequested();
                // Still running means that the form did not end the program. Asking again could go
                // on for ever, so one refusal ends the loop; otherwise the loop's condition ends
                // it.
                if (stillRunning()) {
                    return;
                }
                continue;
            }
            // Taken out of the queue before it runs, since a step may change the queue, and Reset
            // clears it.
            std::function<void()> step = std::move(screen_.steps_.front());
            screen_.steps_.pop_front();
            step();
        }
    }
    // The loop does not wait for events, so there is nothing to wake.
    void Wake() override {}

    // Each prompt is recorded and printed, then takes one of three ways: kept open for
    // AnswerOpenPrompt, aborted if no answer is queued, or given the next queued answer. In the
    // last two, done runs before this returns.
    void ShowErrorPrompt(std::string_view title, std::string_view message,
                         PromptDone done) override {
        screen_.prompts_.emplace_back(message);
        screen_.promptTitles_.emplace_back(title);
        // A string_view need not end in a zero byte, so the length is passed along.
        std::printf("prompt: %.*s\n", static_cast<int>(message.size()), message.data());
        std::fflush(stdout);
        if (screen_.deferPrompts_) {
            screen_.openPrompts_.push_back(std::move(done));
            return;
        }
        if (screen_.answers_.empty()) {
            done(PromptAnswer::Abort);
            return;
        }
        // Removed before done runs: done may bring up another prompt, which has to get the next
        // answer and not this one again.
        const PromptAnswer answer = screen_.answers_.front();
        screen_.answers_.pop_front();
        done(answer);
    }

private:
    Screen& screen_;
};

namespace {

Form::Form(Layer& layer, const FormParams& params, FormListener& listener)
    : geometry_(params.geometry), control_(layer.Display(), ControlKind::Form, params.name,
                                           OuterBounds(params.geometry), params.caption, nullptr) {
    control_.ListenAsForm(listener);
}

} // namespace

class Platform final : public ui::Platform {
public:
    explicit Platform(Screen& screen) : screen_(screen), widgets_(screen) {}

    void Initialize() override {}
    void SetTitle(std::string_view title) override { screen_.title_ = title; }
    std::string DefaultTitle() const override { return ProgramStem(); }
    std::optional<std::string> LoadDataResource(std::string_view name) const override {
        return FindEmbeddedResource(name);
    }
    WidgetLayer& Widgets() override { return widgets_; }

private:
    Screen& screen_;
    Layer widgets_;
};

// Screen

Screen& Screen::Get() {
    // Made at the first call and kept to the end of the program, so what it recorded can still be
    // read after a platform is gone.
    static Screen screen;
    return screen;
}

// Matches the exact case. If two controls share a name, the one made first is found.
Control& Screen::Find(std::string_view name) const {
    for (Control* control : controls_) {
        if (control->Name() == name) {
            return *control;
        }
    }
    throw Exception("No control named " + std::string(name));
}

// Picks the first visible form in the order of creation, not the one shown last, and does not look
// at active_.
Control* Screen::ActiveForm() const noexcept {
    for (Control* control : controls_) {
        if (control->Kind() == ControlKind::Form && control->Visible()) {
            return control;
        }
    }
    return nullptr;
}

// The new focus is in place before any listener runs. FocusOut may itself move the focus, so
// FocusIn is sent only if this control still has it. A composition under way is dropped without
// being inserted, and focusing the same control again does nothing.
void Screen::SetFocus(Control* control) {
    if (focused_ == control) {
        return;
    }
    Control* previous = focused_;
    focused_ = control;
    composing_ = false;
    preedit_.clear();
    if (control != nullptr) {
        // Logged before the listeners run, so a move made from within FocusOut appears after this
        // one.
        focusLog_.push_back(control->Name());
    }
    if (previous != nullptr && previous->Focusable() != nullptr) {
        previous->Focusable()->FocusOut();
    }
    if (control != nullptr && focused_ == control && control->Focusable() != nullptr) {
        control->Focusable()->FocusIn();
    }
}

// Called from the control's destructor. The control leaves the list first, so ActiveForm cannot
// return it, and it gets no FocusOut. When the last control goes, the activation ends too, so the
// next form shown reports its own. Being noexcept, this needs an Activated that does not throw.
void Screen::Remove(Control& control) noexcept {
    std::erase(controls_, &control);
    if (controls_.empty()) {
        active_ = false;
    }
    if (focused_ == &control) {
        focused_ = nullptr;
        composing_ = false;
        preedit_.clear();
        // As on a desktop, the focus of a destroyed control falls back to its window, which
        // reports that as its activation.
        if (Control* form = ActiveForm(); form != nullptr && active_ && form->Form() != nullptr) {
            form->Form()->Activated();
        }
    }
}

void Screen::Type(std::string_view utf8) {
    if (PromptOpen()) {
        return;
    }
    std::size_t i = 0;
    while (i < utf8.size()) {
        // Always takes at least one byte, so a stray continuation byte cannot stall the loop. For
        // "é" it goes on to the second byte and passes both as one character.
        std::size_t next = i + 1;
        while (next < utf8.size() && IsContinuation(utf8[next])) {
            ++next;
        }
        const std::string_view character = utf8.substr(i, next - i);
        i = next;
        if (const std::optional<NativeKey> key = KeyOfCharacter(character)) {
            // Goes through the core as a real key would. The focus is read again for each
            // character, so in "a\tb" the b lands wherever the Tab moved it.
            Press(*key);
            continue;
        }
        // A character's key is none the core decides: it goes to the control as it is.
        if (Control* control = focused_) {
            control->Insert(character, editing::EditKind::Typing);
        }
    }
}

void Screen::KeyDown(NativeKey key, ShiftState shift) {
    if (PromptOpen() || composing_) {
        return;
    }
    // Held in a local, because the listener may move the focus: a key it does not take still goes
    // to the control that had the focus when it was pressed.
    Control* control = focused_;
    if (control == nullptr) {
        return;
    }
    const std::optional<Key> core = CoreKey(key);
    // The control acts on its own if the key is none of the core's, if it has no listener or if
    // the listener returns false. After true, the control is not touched again.
    if (!core || control->Focusable() == nullptr || !control->Focusable()->KeyDown(*core, shift)) {
        control->NativeKey(key, shift);
    }
}

void Screen::KeyUp(NativeKey key, ShiftState shift) {
    if (PromptOpen() || composing_) {
        return;
    }
    // Goes to the control focused now, which need not be the one that got the key down: after a
    // Tab that moves the focus, the release reaches the new control. Controls have no action of
    // their own on release.
    const std::optional<Key> core = CoreKey(key);
    if (Control* control = focused_; control != nullptr && core && control->Focusable()) {
        control->Focusable()->KeyUp(*core, shift);
    }
}

void Screen::Press(NativeKey key, ShiftState shift) {
    KeyDown(key, shift);
    KeyUp(key, shift);
}

void Screen::Paste(std::string_view utf8) {
    if (PromptOpen()) {
        return;
    }
    if (focused_ != nullptr) {
        // Goes in as one piece, unlike in Type: a tab or line end in it presses no key and so
        // cannot move the focus or reach a button.
        focused_->Insert(utf8, editing::EditKind::Other);
    }
}

void Screen::Compose(std::string_view preedit) {
    if (PromptOpen() || focused_ == nullptr) {
        return;
    }
    // The preedit is kept apart from the control's text until EndComposition, and each call
    // replaces the one before. Meanwhile KeyDown and KeyUp ignore keys.
    composing_ = true;
    preedit_ = preedit;
}

void Screen::EndComposition(std::string_view commit) {
    if (!composing_) {
        return;
    }
    // Cleared before the insertion, whose change listener may look at the Screen. An empty commit
    // cancels the composition and leaves the text alone.
    composing_ = false;
    preedit_.clear();
    if (!commit.empty() && focused_ != nullptr) {
        focused_->Insert(commit, editing::EditKind::Other);
    }
}

void Screen::Click(std::string_view name) {
    if (PromptOpen()) {
        return;
    }
    Control& control = Find(name);
    switch (control.Kind()) {
    case ControlKind::Edit:
        // Focus comes first: if FocusIn selects the text, the click still has the last word and
        // puts the caret at the end.
        SetFocus(&control);
        control.ClickAtEnd();
        break;
    case ControlKind::Button:
        SetFocus(&control);
        // The last use of the control here, since a click handler may close the form and destroy
        // it.
        control.Button()->Clicked();
        break;
    default:
        break;
    }
}

void Screen::Close() {
    if (PromptOpen()) {
        return;
    }
    if (Control* form = ActiveForm()) {
        // Only a request: the form's listener decides whether the window closes.
        form->Form()->CloseRequested();
    }
}

void Screen::Deactivate() {
    // Cleared before the focus goes, so a FocusOut handler that destroys a control does not set
    // off an activation in Remove. The composition is dropped and the focus log gets no entry.
    active_ = false;
    SetFocus(nullptr);
}

void Screen::Activate() {
    if (Control* form = ActiveForm(); form != nullptr && !active_) {
        active_ = true;
        // The focus is not put back here; that is left to the form's listener. Without a visible
        // form the Screen stays inactive.
        form->Form()->Activated();
    }
}

// Answers for an unknown name, where the queries below throw by way of Find.
bool Screen::Exists(std::string_view name) const {
    return std::any_of(controls_.begin(), controls_.end(),
                       [&](Control* c) { return c->Name() == name; });
}
std::string Screen::Text(std::string_view name) const {
    return Find(name).Text();
}
Selection Screen::SelectionOf(std::string_view name) const {
    return Find(name).CurrentSelection();
}
std::string Screen::Focused() const {
    return focused_ != nullptr ? focused_->Name() : std::string();
}
bool Screen::DefaultLook(std::string_view name) const {
    return Find(name).DefaultLook();
}
bool Screen::PressedLook(std::string_view name) const {
    return Find(name).PressedLook();
}
bool Screen::Visible(std::string_view name) const {
    return Find(name).Visible();
}
Rect Screen::Bounds(std::string_view name) const {
    return Find(name).Bounds();
}
std::string Screen::AccessibleName(std::string_view name) const {
    return Find(name).AccessibleName();
}

std::vector<std::string> Screen::Names() const {
    std::vector<std::string> names;
    for (Control* control : controls_) {
        names.push_back(control->Name());
    }
    return names;
}

void Screen::AnswerOpenPrompt(PromptAnswer answer) {
    if (openPrompts_.empty()) {
        throw std::logic_error("no prompt is open");
    }
    // The prompt opened first is answered first. It leaves the queue before done runs, so a prompt
    // opened from within done is a new one and waits for its own answer.
    const PromptDone done = std::move(openPrompts_.front());
    openPrompts_.pop_front();
    done(answer);
}

// Clears the records, the queued answers and steps, and drops open prompts without calling them
// back. Controls, focus and activation stay, since they follow the living widgets.
void Screen::Reset() {
    focusLog_.clear();
    answers_.clear();
    deferPrompts_ = false;
    openPrompts_.clear();
    prompts_.clear();
    promptTitles_.clear();
    steps_.clear();
}

} // namespace ui::headless

namespace ui {

std::unique_ptr<Platform> CreatePlatform(CommandLine) {
    headless::Screen& screen = headless::Screen::Get();
    // The script is loaded before there is a platform or a widget, so anything that needs a
    // control has to wait in a step for RunLoop.
    headless::LoadScript(screen);
    return std::make_unique<headless::Platform>(screen);
}

} // namespace ui
