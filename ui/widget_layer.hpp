#pragma once

// The seam between the component library's core and a platform backend.
//
// The core owns the components, tab order, focus and key semantics. A backend creates and
// drives native controls on request (NativeControl) and reports what the platform tells it
// (NativeListener). Exactly one backend is linked into a program; it defines
// CreateWidgetLayer().

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace ui {

struct Rect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const Rect&, const Rect&) = default;
};

struct Size {
    int width = 0;
    int height = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

// Thickness of a form's non-client area (border and caption) on each side.
struct Frame {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// The keys whose meaning the core decides. Everything else is Key::Other and is left to the
// native control.
enum class Key { Other, Tab, Enter, Escape, Space, Left, Up, Right, Down };

struct ShiftState {
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
};

enum class PromptAnswer { Continue, Abort };

enum class ControlKind { Form, Label, Edit, Button };

// Where the system should put a form: at the given rectangle, or where it would place a new
// window by itself.
enum class Placement { AtBounds, SystemDefault };

struct ControlParams {
    ControlKind kind = ControlKind::Label;
    std::string name;
    Rect bounds;      // forms: outer rectangle on the screen; children: within the client area
    std::string text; // caption or edit text, UTF-8
    Placement placement = Placement::AtBounds;
    bool readOnly = false;
    int maxLength = 0; // edits: 0 means no limit
};

// Native events, reported by the backend to the component that owns the native control. Each
// call delivers one native event; the core catches whatever its handlers throw, so these
// never let an exception out into the platform's callbacks.
class NativeListener {
public:
    virtual void NativeTextChanged() noexcept {}
    virtual void NativeClicked() noexcept {}
    // Key events of the focused control. Returning true means the core used the key and the
    // native control must not act on it (nor on the character it produces).
    virtual bool NativeKeyDown(Key, ShiftState) noexcept { return false; }
    virtual bool NativeKeyUp(Key, ShiftState) noexcept { return false; }
    virtual void NativeFocusIn() noexcept {}
    virtual void NativeFocusOut() noexcept {}
    // Forms only.
    virtual void NativeActivated() noexcept {}
    virtual void NativeCloseRequested() noexcept {}

protected:
    NativeListener() = default;
    NativeListener(const NativeListener&) = default;
    NativeListener& operator=(const NativeListener&) = default;
    ~NativeListener() = default;
};

// One native control (or form window). Destroying it destroys the native object.
class NativeControl {
public:
    NativeControl() = default;
    NativeControl(const NativeControl&) = delete;
    NativeControl& operator=(const NativeControl&) = delete;
    virtual ~NativeControl() = default;

    virtual void SetBounds(const Rect& bounds) = 0;
    virtual void SetText(std::string_view text) = 0;
    virtual std::string Text() const = 0;
    virtual void SetReadOnly(bool readOnly) = 0;
    virtual void SetMaxLength(int maxLength) = 0;
    virtual void Show() = 0;
    virtual void Focus() = 0;
    virtual void SelectAll() = 0;
    virtual void SetDefaultLook(bool on) = 0;
    virtual void SetPressedLook(bool on) = 0;
};

class WidgetLayer {
public:
    WidgetLayer() = default;
    WidgetLayer(const WidgetLayer&) = delete;
    WidgetLayer& operator=(const WidgetLayer&) = delete;
    virtual ~WidgetLayer() = default;

    // Readies the platform: window classes, system libraries, the application window.
    virtual void Initialize() = 0;
    // Caption of the application's taskbar entry.
    virtual void SetTitle(std::string_view title) = 0;
    // The title when the program sets none: the executable's name without folder and extension.
    virtual std::string DefaultTitle() const = 0;

    // parent is null for forms.
    virtual std::unique_ptr<NativeControl>
    CreateControl(const ControlParams& params, NativeControl* parent, NativeListener& listener) = 0;

    virtual Frame FormFrame() const = 0;
    virtual Rect WorkArea() const = 0;
    virtual Size MeasureLabel(std::string_view caption) const = 0;
    virtual int EditHeight() const = 0;

    // Delivers native events until stillRunning() turns false. Wake() makes a waiting loop
    // look at it again.
    virtual void RunLoop(const std::function<bool()>& stillRunning) = 0;
    virtual void Wake() = 0;

    // Modal error prompt with the exception's message; the user chooses to go on or to abort.
    virtual PromptAnswer ShowErrorPrompt(std::string_view message) = 0;

    // A named data resource of the program, looked up ignoring the case of ASCII letters.
    virtual std::optional<std::string> LoadDataResource(std::string_view name) const = 0;
};

// Defined by the backend that is linked in.
std::unique_ptr<WidgetLayer> CreateWidgetLayer();

} // namespace ui
