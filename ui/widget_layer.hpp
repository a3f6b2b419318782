#pragma once

// The seam between the component library's core and a platform backend.
//
// The core owns the components, tab order, focus and key semantics. A backend creates native
// widgets on request, one interface per kind (NativeForm, NativeLabel, NativeEdit,
// NativeButton), carries out what the core asks of them, and reports what the platform tells
// it through the listener of each kind. Exactly one backend is linked into a program; it
// defines CreatePlatform().
//
// Rules every backend keeps. tests/backend/contract_test.cpp checks each of them on every
// backend, through this seam and a user's input to the native widgets; where a rule cannot be
// checked that way, it says here why.
// - Order: Platform::Initialize() runs before any other call of the widget layer, with one
//   exception: WidgetLayer::ShowErrorPrompt() also works before Initialize() and after it
//   failed (it is how a failed start is reported), and so does RunLoop() while a prompt waits
//   for its answer. When the prompt cannot be shown at all (no display), it writes the message
//   to the standard error stream and answers Continue. (The contract tests share one platform,
//   readied before them as a program's is; the programs' start-up tests check the rest: the
//   noform cases of the end-to-end suites, a failed start's prompt on each platform, and
//   tests/linux/display_test.sh and tests/windows/no_display.sh, a start without a display.)
// - Prompts: the answer of an error prompt reaches its completion exactly once. A backend whose
//   prompt blocks (a modal message box) calls it before ShowErrorPrompt() returns; one whose
//   host cannot block (a browser) returns at once with the prompt open and calls it from its
//   loop when the user answers. While a prompt is open no input reaches the forms; a prompt
//   raised while another is open waits for it. Prompts still open when the widget layer is
//   destroyed close unanswered. (Only a user answers a prompt, and a blocking one holds the
//   test in ShowErrorPrompt() until then: each backend's own tests and the end-to-end suites
//   answer it on the real window.)
// - Text changes: NativeEdit::SetText() reports EditListener::TextChanged() once, before it
//   returns, exactly as a change the user makes does: each typed character that changes the
//   text is reported once, and what changes nothing (a character past the limit, a
//   composition an input method cancels) is not reported. The core calls SetText() only with
//   a text that differs from the one the field shows (the core's promise, checked with the
//   core in tests/ui).
// - Length: SetMaxLength() counts UTF-16 code units (a character outside the Basic
//   Multilingual Plane counts 2, `ä` 1) on every backend, whatever the platform's own text
//   encoding. 0 means no limit at all, not a platform's default limit (native line edits
//   start at 32,767).
// - Keys: only the keys of `Key` are offered to the core, as the physical key goes down and
//   up; every other key, and the characters they type, stay with the native widget. When the
//   listener returns true, the native widget must act neither on the key nor on the character
//   it produces. A key held down repeats its KeyDown, never its KeyUp. (A held key is no input
//   the contract's functions make: the Qt and web backends' own tests hold one.)
//   - An edit never inserts the characters of the core's keys (Tab, Enter, Escape), whether
//     the core takes the key or not; Space types its blank when the core leaves it.
//   - Shift, Ctrl, Alt and Meta (Command, the Windows key, Super) are reported as they are
//     held; what a key with one of them means is the core's choice, so a backend reports
//     such keys too and decides nothing about them.
//   - A key that goes down while an input method composes belongs to the input method: it is
//     never offered to the core, and the composition it ends or cancels is the input method's.
// - Focus: FocusIn()/FocusOut() report every native focus change of a focusable widget, the
//   ones the core asked for with Focus() included; they may come before Focus() returns or
//   later (when the window becomes active). Asking for the focus a widget has changes
//   nothing. Labels never take the focus, not even by a click (on a page a click on a
//   <label for> would focus its field). The contract's input has no mouse: the end-to-end
//   suites click a label (focus/label_click_keeps_focus).
// - Forms: a form's origin and placement are requests that a host may ignore (a Wayland
//   compositor places windows itself, a page centres the form); a backend whose host ignores
//   them keeps the client size and reports nothing about it, neither an activation nor a
//   close. Where a host honours the origin, the window's outer top-left corner is there
//   (checked by each backend's own tests and the end-to-end suites, since a contract test
//   cannot know which host it runs on).
// - Destruction: destroying a native object destroys the native widget; from the moment its
//   destructor starts, it reports nothing more to its listener. The core destroys a form's
//   children before the form (the core's promise, checked in tests/ui).
// - Threads: every call is made, and every event reported, on the one GUI thread.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace ui {

struct Point {
    int x = 0;
    int y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
    int width = 0;
    int height = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

struct Rect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const Rect&, const Rect&) = default;
};

// The keys whose meaning the core decides.
enum class Key { Tab, Enter, Escape, Space, Left, Up, Right, Down };

struct ShiftState {
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
    // The Command key of a Mac, the Windows key, Super on a Linux desktop.
    bool meta = false;
};

enum class PromptAnswer { Continue, Abort };
using PromptDone = std::function<void(PromptAnswer)>;

// Where a form's window goes.
enum class Placement {
    AtOrigin,      // its outer top-left corner at the given origin, wherever that lies
    SystemDefault, // where the system places a new window by itself
    ScreenCenter,  // centred on the screen's work area
};

// A form's window as the core asks for it: the outer origin and the size of the client area.
// The backend works out its own frame.
struct FormGeometry {
    Point origin;
    Size client;
    Placement placement = Placement::AtOrigin;
    friend bool operator==(const FormGeometry&, const FormGeometry&) = default;
};

// --- Listeners: what a backend reports. Each call is one native event; the core catches what
// its handlers throw, so these never let an exception out into the platform's callbacks.

class FocusListener {
public:
    // Key events of the focused widget. Returning true means the core used the key.
    virtual bool KeyDown(Key key, ShiftState shift) noexcept = 0;
    virtual bool KeyUp(Key key, ShiftState shift) noexcept = 0;
    virtual void FocusIn() noexcept = 0;
    virtual void FocusOut() noexcept = 0;

protected:
    FocusListener() = default;
    FocusListener(const FocusListener&) = default;
    FocusListener& operator=(const FocusListener&) = default;
    ~FocusListener() = default;
};

class EditListener : public virtual FocusListener {
public:
    // The field's text changed, by the user or by SetText().
    virtual void TextChanged() noexcept = 0;

protected:
    ~EditListener() = default;
};

class ButtonListener : public virtual FocusListener {
public:
    // A click with the mouse; key presses come as KeyDown/KeyUp.
    virtual void Clicked() noexcept = 0;

protected:
    ~ButtonListener() = default;
};

class FormListener {
public:
    // The window became the active one.
    virtual void Activated() noexcept = 0;
    // The user asked to close the window (close box, window menu, system shortcut).
    virtual void CloseRequested() noexcept = 0;

protected:
    FormListener() = default;
    FormListener(const FormListener&) = default;
    FormListener& operator=(const FormListener&) = default;
    ~FormListener() = default;
};

// --- Native widgets: what the core asks of a backend. Destroying one destroys the widget.

class NativeObject {
public:
    NativeObject() = default;
    NativeObject(const NativeObject&) = delete;
    NativeObject& operator=(const NativeObject&) = delete;
    virtual ~NativeObject() = default;
};

class NativeForm : public NativeObject {
public:
    virtual void SetCaption(std::string_view caption) = 0;
    virtual void SetGeometry(const FormGeometry& geometry) = 0;
    virtual void Show() = 0;
};

// A widget on a form, placed within the form's client area.
class NativeChild : public NativeObject {
public:
    virtual void SetBounds(const Rect& bounds) = 0;
};

class NativeLabel : public NativeChild {
public:
    virtual void SetCaption(std::string_view caption) = 0;
    // The size that fits the caption on one line in the platform's font.
    virtual Size PreferredSize() const = 0;
};

// A child that takes the focus and the keys.
class NativeFocusable : public NativeChild {
public:
    virtual void Focus() = 0;
};

class NativeEdit : public NativeFocusable {
public:
    // UTF-8 in and out; how text that is not valid in the platform's encoding converts is the
    // rule of ui/utf/utf.hpp.
    virtual void SetText(std::string_view text) = 0;
    virtual std::string Text() const = 0;
    virtual void SetReadOnly(bool readOnly) = 0;
    // In UTF-16 code units; 0: no limit (see the rule on length above).
    virtual void SetMaxLength(int maxLength) = 0;
    // The name assistive technology announces for the field: the caption of `label`, the
    // native label that shows it, for hosts that relate a field to its label (a page's
    // <label for>); the others announce `name`.
    virtual void SetAccessibleName(std::string_view name, const NativeLabel& label) = 0;
    virtual void SelectAll() = 0;
    // The height one line of text needs in the platform's font, border included.
    virtual int PreferredHeight() const = 0;
};

class NativeButton : public NativeFocusable {
public:
    virtual void SetCaption(std::string_view caption) = 0;
    // Drawn (and announced) as the default button.
    virtual void SetDefaultLook(bool on) = 0;
    // Drawn pushed in, while a key holds it down.
    virtual void SetPressedLook(bool on) = 0;
};

struct LabelParams {
    std::string name;
    Rect bounds;
    std::string caption;
};

struct EditParams {
    std::string name;
    Rect bounds;
    std::string text;
    bool readOnly = false;
    int maxLength = 0;
};

struct ButtonParams {
    std::string name;
    Rect bounds;
    std::string caption;
};

struct FormParams {
    std::string name;
    FormGeometry geometry;
    std::string caption;
};

// The widgets, the main loop and the error prompt.
class WidgetLayer {
public:
    WidgetLayer() = default;
    WidgetLayer(const WidgetLayer&) = delete;
    WidgetLayer& operator=(const WidgetLayer&) = delete;
    virtual ~WidgetLayer() = default;

    // A form's window, created hidden.
    virtual std::unique_ptr<NativeForm> CreateForm(const FormParams& params,
                                                   FormListener& listener) = 0;
    virtual std::unique_ptr<NativeLabel> CreateLabel(NativeForm& parent,
                                                     const LabelParams& params) = 0;
    virtual std::unique_ptr<NativeEdit> CreateEdit(NativeForm& parent, const EditParams& params,
                                                   EditListener& listener) = 0;
    virtual std::unique_ptr<NativeButton>
    CreateButton(NativeForm& parent, const ButtonParams& params, ButtonListener& listener) = 0;

    // Delivers native events until stillRunning() turns false. Wake() makes a waiting loop
    // look at it again. A host that owns the loop (a browser) waits here without blocking it.
    virtual void RunLoop(const std::function<bool()>& stillRunning) = 0;
    virtual void Wake() = 0;

    // Modal error prompt with the exception's message, captioned with the application's
    // title; the user chooses to go on or to abort, and `done` receives the answer (see the
    // rule on prompts above for when).
    virtual void ShowErrorPrompt(std::string_view title, std::string_view message,
                                 PromptDone done) = 0;
};

// The process side of a backend: readying the platform, the application's title, and the
// program's data resources. It owns the widget layer.
class Platform {
public:
    Platform() = default;
    Platform(const Platform&) = delete;
    Platform& operator=(const Platform&) = delete;
    virtual ~Platform() = default;

    // Readies the platform: its windowing system, system libraries, the application's
    // window or taskbar entry and icon.
    virtual void Initialize() = 0;
    // Caption of the application's taskbar entry.
    virtual void SetTitle(std::string_view title) = 0;
    // The title when the program sets none: the executable's name without folder and extension.
    virtual std::string DefaultTitle() const = 0;
    // A named data resource of the program, looked up ignoring the case of ASCII letters.
    virtual std::optional<std::string> LoadDataResource(std::string_view name) const = 0;

    virtual WidgetLayer& Widgets() = 0;
};

// The program's command line as main() received it; argc lives as long as the platform.
struct CommandLine {
    int* argc = nullptr;
    char** argv = nullptr;
};

// Defined by the backend that is linked in.
std::unique_ptr<Platform> CreatePlatform(CommandLine commandLine);

} // namespace ui
