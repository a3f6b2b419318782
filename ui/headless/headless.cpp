#include "ui/headless/headless.hpp"

#include "ui/embedded_resources.hpp"
#include "ui/exceptions.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <sstream>

namespace ui::headless {

namespace {

bool IsContinuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

std::size_t PreviousBoundary(const std::string& text, std::size_t pos) {
    if (pos == 0) {
        return 0;
    }
    --pos;
    while (pos > 0 && IsContinuation(text[pos])) {
        --pos;
    }
    return pos;
}

std::size_t NextBoundary(const std::string& text, std::size_t pos) {
    if (pos >= text.size()) {
        return text.size();
    }
    ++pos;
    while (pos < text.size() && IsContinuation(text[pos])) {
        ++pos;
    }
    return pos;
}

Key CoreKey(NativeKey key) {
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
        return Key::Other;
    }
}

} // namespace

class Control final : public NativeControl {
public:
    Control(Screen& screen, const ControlParams& params, Control* parent, NativeListener& listener)
        : screen_(screen), kind_(params.kind), name_(params.name), bounds_(params.bounds),
          text_(params.text), readOnly_(params.readOnly), maxLength_(params.maxLength),
          parent_(parent), listener_(listener) {
        screen_.controls_.push_back(this);
    }
    ~Control() override { screen_.Remove(*this); }

    void SetBounds(const Rect& bounds) override { bounds_ = bounds; }
    void SetText(std::string_view text) override {
        text_ = text;
        selection_ = {};
        if (kind_ == ControlKind::Edit) {
            listener_.NativeTextChanged();
        }
    }
    std::string Text() const override { return text_; }
    void SetReadOnly(bool readOnly) override { readOnly_ = readOnly; }
    void SetMaxLength(int maxLength) override { maxLength_ = maxLength; }
    void Show() override {
        visible_ = true;
        if (kind_ == ControlKind::Form && !screen_.active_) {
            screen_.active_ = true;
            listener_.NativeActivated();
        }
    }
    void Focus() override { screen_.SetFocus(this); }
    void SelectAll() override { selection_ = {0, text_.size()}; }
    void SetDefaultLook(bool on) override { defaultLook_ = on; }
    void SetPressedLook(bool on) override { pressedLook_ = on; }

    // Native editing, for what the core left to the control.
    void Insert(std::string_view text) {
        if (kind_ != ControlKind::Edit || readOnly_) {
            return;
        }
        std::string next = text_;
        next.replace(selection_.start, selection_.end - selection_.start, text);
        if (maxLength_ > 0 && next.size() > static_cast<std::size_t>(maxLength_)) {
            return;
        }
        const std::size_t caret = selection_.start + text.size();
        if (next == text_) {
            selection_ = {caret, caret};
            return;
        }
        Change(std::move(next), caret);
    }
    void NativeKey(NativeKey key, ShiftState shift) {
        if (kind_ != ControlKind::Edit) {
            return;
        }
        const std::size_t caret = selection_.end;
        switch (key) {
        case NativeKey::Backspace:
            if (readOnly_) {
                return;
            }
            if (selection_.start != selection_.end) {
                Insert("");
            } else if (caret > 0) {
                const std::size_t from = PreviousBoundary(text_, caret);
                std::string next = text_;
                next.erase(from, caret - from);
                Change(std::move(next), from);
            }
            break;
        case NativeKey::Delete:
            if (readOnly_) {
                return;
            }
            if (selection_.start != selection_.end) {
                Insert("");
            } else if (caret < text_.size()) {
                std::string next = text_;
                next.erase(caret, NextBoundary(text_, caret) - caret);
                Change(std::move(next), caret);
            }
            break;
        case NativeKey::Left:
            MoveCaret(PreviousBoundary(text_, caret), shift.shift);
            break;
        case NativeKey::Right:
            MoveCaret(NextBoundary(text_, caret), shift.shift);
            break;
        case NativeKey::Home:
        case NativeKey::Up:
            MoveCaret(0, shift.shift);
            break;
        case NativeKey::End:
        case NativeKey::Down:
            MoveCaret(text_.size(), shift.shift);
            break;
        case NativeKey::Space:
            Insert(" ");
            break;
        default:
            break;
        }
    }
    void ClickAtEnd() { selection_ = {text_.size(), text_.size()}; }

    ControlKind Kind() const noexcept { return kind_; }
    const std::string& Name() const noexcept { return name_; }
    const Rect& Bounds() const noexcept { return bounds_; }
    const Selection& CurrentSelection() const noexcept { return selection_; }
    bool DefaultLook() const noexcept { return defaultLook_; }
    bool PressedLook() const noexcept { return pressedLook_; }
    bool Visible() const noexcept {
        return kind_ == ControlKind::Form ? visible_ : parent_ != nullptr && parent_->visible_;
    }
    NativeListener& Listener() const noexcept { return listener_; }

private:
    void Change(std::string next, std::size_t caret) {
        text_ = std::move(next);
        selection_ = {caret, caret};
        listener_.NativeTextChanged();
    }
    void MoveCaret(std::size_t to, bool extend) {
        selection_ = extend
                         ? Selection{std::min(selection_.start, to), std::max(selection_.start, to)}
                         : Selection{to, to};
    }

    Screen& screen_;
    ControlKind kind_;
    std::string name_;
    Rect bounds_;
    std::string text_;
    bool readOnly_;
    int maxLength_;
    Control* parent_;
    NativeListener& listener_;
    Selection selection_;
    bool visible_ = false;
    bool defaultLook_ = false;
    bool pressedLook_ = false;
};

class Layer final : public WidgetLayer {
public:
    explicit Layer(Screen& screen) : screen_(screen) {}

    void Initialize() override {}
    void SetTitle(std::string_view title) override { title_ = title; }
    std::string DefaultTitle() const override {
        std::error_code error;
        const std::filesystem::path program =
            std::filesystem::read_symlink("/proc/self/exe", error);
        return error ? std::string() : program.stem().string();
    }

    std::unique_ptr<NativeControl> CreateControl(const ControlParams& params, NativeControl* parent,
                                                 NativeListener& listener) override {
        return std::make_unique<Control>(screen_, params, static_cast<Control*>(parent), listener);
    }

    // A frame as on a common desktop: thin borders and a caption bar.
    Frame FormFrame() const override { return {8, 31, 8, 8}; }
    Rect WorkArea() const override { return {0, 0, 1920, 1040}; }
    // A fixed-pitch font: 6 pixels a character, 15 a line.
    Size MeasureLabel(std::string_view caption) const override {
        const auto chars = std::count_if(caption.begin(), caption.end(),
                                         [](char c) { return !IsContinuation(c); });
        return {static_cast<int>(chars) * 6, 15};
    }
    int EditHeight() const override { return 23; }

    void RunLoop(const std::function<bool()>& stillRunning) override {
        while (stillRunning()) {
            if (screen_.steps_.empty()) {
                // The script is done: the user closes the window.
                Control* form = screen_.ActiveForm();
                if (form == nullptr) {
                    return;
                }
                form->Listener().NativeCloseRequested();
                if (stillRunning()) {
                    return;
                }
                continue;
            }
            std::function<void()> step = std::move(screen_.steps_.front());
            screen_.steps_.pop_front();
            step();
        }
    }
    void Wake() override {}

    PromptAnswer ShowErrorPrompt(std::string_view message) override {
        screen_.prompts_.emplace_back(message);
        std::printf("prompt: %.*s\n", static_cast<int>(message.size()), message.data());
        std::fflush(stdout);
        if (screen_.answers_.empty()) {
            return PromptAnswer::Abort;
        }
        const PromptAnswer answer = screen_.answers_.front();
        screen_.answers_.pop_front();
        return answer;
    }

    std::optional<std::string> LoadDataResource(std::string_view name) const override {
        return FindEmbeddedResource(name);
    }

private:
    Screen& screen_;
    std::string title_;
};

// Screen

Screen& Screen::Get() {
    static Screen screen;
    return screen;
}

Control& Screen::Find(std::string_view name) const {
    for (Control* control : controls_) {
        if (control->Name() == name) {
            return *control;
        }
    }
    throw Exception("No control named " + std::string(name));
}

Control* Screen::ActiveForm() const noexcept {
    for (Control* control : controls_) {
        if (control->Kind() == ControlKind::Form && control->Visible()) {
            return control;
        }
    }
    return nullptr;
}

void Screen::SetFocus(Control* control) {
    if (focused_ == control) {
        return;
    }
    Control* previous = focused_;
    focused_ = control;
    if (previous != nullptr) {
        previous->Listener().NativeFocusOut();
    }
    if (control != nullptr && focused_ == control) {
        control->Listener().NativeFocusIn();
    }
}

void Screen::Remove(Control& control) noexcept {
    std::erase(controls_, &control);
    if (focused_ == &control) {
        focused_ = nullptr;
    }
    if (controls_.empty()) {
        active_ = false;
    }
}

void Screen::Type(std::string_view utf8) {
    std::size_t i = 0;
    while (i < utf8.size()) {
        std::size_t next = i + 1;
        while (next < utf8.size() && IsContinuation(utf8[next])) {
            ++next;
        }
        const std::string_view character = utf8.substr(i, next - i);
        i = next;
        if (character == " ") {
            Press(NativeKey::Space);
            continue;
        }
        if (Control* control = focused_) {
            if (!control->Listener().NativeKeyDown(Key::Other, {})) {
                control->Insert(character);
            }
        }
        if (Control* control = focused_) {
            control->Listener().NativeKeyUp(Key::Other, {});
        }
    }
}

void Screen::KeyDown(NativeKey key, ShiftState shift) {
    Control* control = focused_;
    if (control == nullptr) {
        return;
    }
    if (!control->Listener().NativeKeyDown(CoreKey(key), shift)) {
        control->NativeKey(key, shift);
    }
}

void Screen::KeyUp(NativeKey key, ShiftState shift) {
    if (Control* control = focused_) {
        control->Listener().NativeKeyUp(CoreKey(key), shift);
    }
}

void Screen::Press(NativeKey key, ShiftState shift) {
    KeyDown(key, shift);
    KeyUp(key, shift);
}

void Screen::Paste(std::string_view utf8) {
    if (focused_ != nullptr) {
        focused_->Insert(utf8);
    }
}

void Screen::Click(std::string_view name) {
    Control& control = Find(name);
    switch (control.Kind()) {
    case ControlKind::Edit:
        SetFocus(&control);
        control.ClickAtEnd();
        break;
    case ControlKind::Button:
        SetFocus(&control);
        control.Listener().NativeClicked();
        break;
    default:
        break;
    }
}

void Screen::Close() {
    if (Control* form = ActiveForm()) {
        form->Listener().NativeCloseRequested();
    }
}

void Screen::Deactivate() {
    active_ = false;
    SetFocus(nullptr);
}

void Screen::Activate() {
    if (Control* form = ActiveForm(); form != nullptr && !active_) {
        active_ = true;
        form->Listener().NativeActivated();
    }
}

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

std::vector<std::string> Screen::Names() const {
    std::vector<std::string> names;
    for (Control* control : controls_) {
        names.push_back(control->Name());
    }
    return names;
}

void Screen::Reset() {
    answers_.clear();
    prompts_.clear();
    steps_.clear();
}

namespace {

NativeKey ParseKey(const std::string& name) {
    static const std::pair<const char*, NativeKey> keys[] = {
        {"Tab", NativeKey::Tab},
        {"Enter", NativeKey::Enter},
        {"Escape", NativeKey::Escape},
        {"Space", NativeKey::Space},
        {"Left", NativeKey::Left},
        {"Up", NativeKey::Up},
        {"Right", NativeKey::Right},
        {"Down", NativeKey::Down},
        {"Backspace", NativeKey::Backspace},
        {"Delete", NativeKey::Delete},
        {"Home", NativeKey::Home},
        {"End", NativeKey::End},
    };
    for (const auto& [text, key] : keys) {
        if (name == text) {
            return key;
        }
    }
    throw Exception("Unknown key in script: " + name);
}

// A program on this backend can be driven from outside by a script in the environment
// variable WORTSUCHE_HEADLESS_SCRIPT, one command a line:
//   type TEXT | paste TEXT | key NAME | shift-key NAME | click NAME | close
//   print NAME (writes "NAME=text" to stdout) | answer continue|abort (for the error prompt)
void LoadScript(Screen& screen) {
    const char* script = std::getenv("WORTSUCHE_HEADLESS_SCRIPT");
    if (script == nullptr) {
        return;
    }
    std::istringstream lines{std::string(script)};
    std::string line;
    while (std::getline(lines, line)) {
        const std::size_t space = line.find(' ');
        const std::string command = line.substr(0, space);
        const std::string argument =
            space == std::string::npos ? std::string() : line.substr(space + 1);
        if (command.empty()) {
            continue;
        }
        if (command == "answer") {
            screen.AnswerPrompt(argument == "continue" ? PromptAnswer::Continue
                                                       : PromptAnswer::Abort);
        } else if (command == "type") {
            screen.Later([&screen, argument] { screen.Type(argument); });
        } else if (command == "paste") {
            screen.Later([&screen, argument] { screen.Paste(argument); });
        } else if (command == "key") {
            screen.Later([&screen, key = ParseKey(argument)] { screen.Press(key); });
        } else if (command == "shift-key") {
            screen.Later(
                [&screen, key = ParseKey(argument)] { screen.Press(key, {.shift = true}); });
        } else if (command == "click") {
            screen.Later([&screen, argument] { screen.Click(argument); });
        } else if (command == "close") {
            screen.Later([&screen] { screen.Close(); });
        } else if (command == "print") {
            screen.Later([&screen, argument] {
                std::cout << argument << '=' << screen.Text(argument) << std::endl;
            });
        } else {
            throw Exception("Unknown command in script: " + command);
        }
    }
}

} // namespace

} // namespace ui::headless

namespace ui {

std::unique_ptr<WidgetLayer> CreateWidgetLayer() {
    headless::Screen& screen = headless::Screen::Get();
    headless::LoadScript(screen);
    return std::make_unique<headless::Layer>(screen);
}

} // namespace ui
