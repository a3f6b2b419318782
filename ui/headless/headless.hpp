#pragma once

// A backend with in-memory controls, and the script interface that tests drive it with.
//
// Its controls behave like simple native ones: an edit is the line-editing model
// (ui/editing/line_model.hpp) on the plain rule of characters (code points) and words (runs
// of letters and digits), with the Linux field's rules of length, deletion and undo; it shows
// its text as UTF-8 with a caret and a selection (byte offsets on character boundaries),
// reports each change of its text once, also when the program sets it; a button reports
// clicks; the keys the core decides are offered to it first
// and what it leaves is carried out natively (editing keys, caret moves); typed characters
// go straight to the control, except those of the core's keys (a tab, a line break, an
// escape, a blank), which are typed by pressing their key. An input method can compose on
// the focused control; the keys that go down meanwhile are the input method's.
// It stands in for no platform: it exercises the library's logic through the same paths a
// native backend uses.

#include "ui/widget_layer.hpp"

#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ui::headless {

// The backend's metrics: a fixed-pitch font of 5 pixels a character and 15 a line, edits 23
// pixels high, and a form frame as on a common desktop (thin borders and a caption bar).
inline constexpr int CharWidth = 5;
inline constexpr int LineHeight = 15;
inline constexpr int EditHeight = 23;
struct FrameSize {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};
inline constexpr FrameSize Frame{8, 31, 8, 8};
inline constexpr Rect WorkArea{0, 0, 1920, 1040};

// Keys as a keyboard delivers them; the backend maps them to the core's keys.
enum class NativeKey {
    Tab,
    Enter,
    Escape,
    Space,
    Left,
    Up,
    Right,
    Down,
    Backspace,
    Delete,
    Home,
    End,
    Letter,
    // The platform's undo and redo keys (Ctrl+Z and Ctrl+Shift+Z on a desktop).
    Undo,
    Redo
};

struct Selection {
    std::size_t start = 0;
    std::size_t end = 0;
    friend bool operator==(const Selection&, const Selection&) = default;
};

class Control;

// The screen of the headless backend: what a test sees and does.
class Screen {
public:
    static Screen& Get();

    // Input, delivered to the focused control as the platform would.
    void Type(std::string_view utf8);
    void KeyDown(NativeKey key, ShiftState shift = {});
    void KeyUp(NativeKey key, ShiftState shift = {});
    void Press(NativeKey key, ShiftState shift = {});
    void Paste(std::string_view utf8);
    // An input method on the focused control: Compose() shows `preedit` as what it composes
    // (not yet part of the text), EndComposition() commits `commit` (nothing: cancelled).
    // While it composes, the keys that go down and up are the input method's: neither the
    // core nor the control hears them. A change of the focus cancels it.
    void Compose(std::string_view preedit);
    void EndComposition(std::string_view commit = {});
    bool Composing() const noexcept { return composing_; }
    const std::string& Preedit() const noexcept { return preedit_; }
    // A mouse click on the named control.
    void Click(std::string_view name);
    void Close();
    void Deactivate();
    void Activate();

    // What the controls show.
    bool Exists(std::string_view name) const;
    std::string Text(std::string_view name) const;
    Selection SelectionOf(std::string_view name) const;
    std::string Focused() const;
    // Every control that took the focus, in order, since the last Reset().
    const std::vector<std::string>& FocusLog() const noexcept { return focusLog_; }
    bool DefaultLook(std::string_view name) const;
    bool PressedLook(std::string_view name) const;
    bool Visible(std::string_view name) const;
    // Children: within the client area; forms: the outer rectangle on the screen.
    Rect Bounds(std::string_view name) const;
    // What assistive technology announces for the named edit.
    std::string AccessibleName(std::string_view name) const;
    // Names of the live controls in creation order.
    std::vector<std::string> Names() const;

    // The error prompt takes its answers from this queue; with none left it answers Abort.
    void AnswerPrompt(PromptAnswer answer) { answers_.push_back(answer); }
    // With deferred prompts the prompt stays open, as in a host that cannot block, until
    // AnswerOpenPrompt(); meanwhile no input reaches the forms.
    void DeferPrompts(bool on) noexcept { deferPrompts_ = on; }
    bool PromptOpen() const noexcept { return !openPrompts_.empty(); }
    void AnswerOpenPrompt(PromptAnswer answer);
    const std::vector<std::string>& Prompts() const noexcept { return prompts_; }
    // The caption of each prompt, in the same order.
    const std::vector<std::string>& PromptTitles() const noexcept { return promptTitles_; }
    // The application's title as the program last set it.
    const std::string& Title() const noexcept { return title_; }

    // Steps the main loop runs, in order; once they are done the user closes the window.
    void Later(std::function<void()> step) { steps_.push_back(std::move(step)); }

    // Forgets all prompts, answers and steps (controls belong to their owners).
    void Reset();

private:
    friend class Control;
    friend class Layer;
    friend class Platform;
    Control& Find(std::string_view name) const;
    Control* FocusedControl() const noexcept { return focused_; }
    void SetFocus(Control* control);
    void Remove(Control& control) noexcept;
    Control* ActiveForm() const noexcept;

    std::vector<Control*> controls_;
    Control* focused_ = nullptr;
    bool composing_ = false;
    std::string preedit_;
    std::vector<std::string> focusLog_;
    bool active_ = false;
    std::deque<PromptAnswer> answers_;
    bool deferPrompts_ = false;
    std::deque<PromptDone> openPrompts_;
    std::vector<std::string> prompts_;
    std::vector<std::string> promptTitles_;
    std::string title_;
    std::deque<std::function<void()>> steps_;
};

} // namespace ui::headless
