// The Windows backend: native Edit, Button and Static controls on a top-level window, a
// hidden application window for the taskbar entry, the message loop and the error prompt.
//
// What it carries out:
// - Forms: a WS_OVERLAPPEDWINDOW with the client size asked for, its outer corner at the
//   origin, where Windows puts a new window (CW_USEDEFAULT), or centred on the work area.
//   Closing it (close box, Alt+F4, the window menu) is reported, never done by itself.
// - Edits: the system's Edit control; SetMaxLength is EM_SETLIMITTEXT (UTF-16 code units),
//   and 0 lifts the 32,767 an edit starts with to the most it holds. The characters of Tab,
//   Enter and Escape are never typed. The core's name for a field is annotated on the
//   system's accessible object (MSAA dynamic annotation) or, where the system cannot
//   annotate (Wine), the field answers WM_GETOBJECT with the system's object under it.
// - Keys: the core's keys from WM_KEYDOWN/WM_KEYUP, with Shift, Ctrl, Alt and the Windows key
//   from GetKeyState; none while an input method composes (VK_PROCESSKEY, or between
//   WM_IME_STARTCOMPOSITION and WM_IME_ENDCOMPOSITION).
// - Buttons: BS_DEFPUSHBUTTON is the default look; a click is BN_CLICKED.
// - The error prompt: MessageBoxW, modal: answered before ShowErrorPrompt returns.
// What the platform does not allow:
// - A NUL in an edit's text: the text ends there, so none can be typed or set.
// - The manifest declares the program not DPI-aware: on a display above 96 DPI Windows
//   scales the window's picture.

#include "ui/exceptions.hpp"
#include "ui/support/widget_factory.hpp"
#include "ui/utf/utf.hpp"
#include "ui/widget_layer.hpp"
#include "ui/win32/handles.hpp"

#include <algorithm>
#include <bitset>
#include <memory>
#include <optional>
#include <string>

#include <windows.h>

#include <commctrl.h>
#include <ole2.h>
// oleacc.h defines its class, interface and property ids where initguid.h comes first.
#include <initguid.h>

#include <oleacc.h>

namespace ui::win32 {
namespace {

constexpr wchar_t FormClassName[] = L"WortsucheForm";
constexpr wchar_t ApplicationClassName[] = L"WortsucheApplication";
constexpr DWORD FormStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
constexpr DWORD FormExStyle = WS_EX_WINDOWEDGE;
// Posted to the application window so that a waiting loop looks at its condition again.
constexpr UINT WakeMessage = WM_APP + 1;

std::wstring Wide(std::string_view utf8) {
    const std::u16string text = Utf8ToUtf16(utf8);
    return {text.begin(), text.end()};
}

std::string Narrow(std::wstring_view wide) {
    return Utf16ToUtf8({reinterpret_cast<const char16_t*>(wide.data()), wide.size()});
}

HINSTANCE Instance() {
    return GetModuleHandleW(nullptr);
}

struct ScreenDc {
    HDC dc = GetDC(nullptr);
    ScreenDc() = default;
    ScreenDc(const ScreenDc&) = delete;
    ScreenDc& operator=(const ScreenDc&) = delete;
    ~ScreenDc() { ReleaseDC(nullptr, dc); }
};

std::optional<Key> KeyOf(WPARAM virtualKey) {
    switch (virtualKey) {
    case VK_TAB:
        return Key::Tab;
    case VK_RETURN:
        return Key::Enter;
    case VK_ESCAPE:
        return Key::Escape;
    case VK_SPACE:
        return Key::Space;
    case VK_LEFT:
        return Key::Left;
    case VK_UP:
        return Key::Up;
    case VK_RIGHT:
        return Key::Right;
    case VK_DOWN:
        return Key::Down;
    default:
        return std::nullopt;
    }
}

ShiftState CurrentShift() {
    return {GetKeyState(VK_SHIFT) < 0, GetKeyState(VK_CONTROL) < 0, GetKeyState(VK_MENU) < 0,
            GetKeyState(VK_LWIN) < 0 || GetKeyState(VK_RWIN) < 0};
}

// The name assistive technology reads for a control.
//
// Where the system offers dynamic annotation (Windows' oleacc), the name is annotated on the
// system's own accessible object of the control, which then keeps answering everything else
// itself. Where it does not (Wine's oleacc answers E_NOTIMPL), the control answers
// WM_GETOBJECT itself with NamedAccessible, the system's object under the given name.
class AccessibleNames {
public:
    AccessibleNames() = default;
    AccessibleNames(const AccessibleNames&) = delete;
    AccessibleNames& operator=(const AccessibleNames&) = delete;
    ~AccessibleNames() = default;

    // True when the system now gives the control's client object this name.
    bool Annotate(HWND control, const std::wstring& name) {
        IAccPropServices* services = Services();
        if (services == nullptr) {
            return false;
        }
        // SetHwndPropStr copies the string; it only takes it without const.
        std::wstring copy = name;
        return SUCCEEDED(services->SetHwndPropStr(control, static_cast<DWORD>(OBJID_CLIENT),
                                                  CHILDID_SELF, PROPID_ACC_NAME, copy.data()));
    }
    // The annotation lives in the control's window properties, which must be gone before
    // the window is.
    void Clear(HWND control) noexcept {
        if (services_) {
            const MSAAPROPID name = PROPID_ACC_NAME;
            services_.get()->ClearHwndProps(control, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF,
                                            &name, 1);
        }
    }
    // Before OLE is uninitialised.
    void Release() noexcept { services_.reset(); }

private:
    IAccPropServices* Services() {
        if (!triedServices_) {
            triedServices_ = true;
            void* services = nullptr;
            if (SUCCEEDED(CoCreateInstance(CLSID_AccPropServices, nullptr, CLSCTX_INPROC_SERVER,
                                           IID_IAccPropServices, &services))) {
                services_.reset(static_cast<IAccPropServices*>(services));
            }
        }
        return services_.get();
    }

    UniqueCom<IAccPropServices> services_;
    bool triedServices_ = false;
};

// The system's accessible object of a control under another name: every question but the
// object's own name goes to the system's object. COM objects go by Release(), never by a
// destructor through the interface, so COM's interfaces have no virtual one.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
class NamedAccessible final : public IAccessible, public IOleWindow {
public:
    // Answers WM_GETOBJECT for the client object of `control`; 0 when it cannot.
    static LRESULT Serve(HWND control, WPARAM flags, const std::wstring& name) {
        void* system = nullptr;
        if (FAILED(CreateStdAccessibleObject(control, static_cast<LONG>(OBJID_CLIENT),
                                             __uuidof(IAccessible), &system))) {
            return 0;
        }
        UniqueCom<NamedAccessible> named(
            new NamedAccessible(static_cast<IAccessible*>(system), control, name));
        // LresultFromObject takes a reference of its own for the caller.
        const LRESULT result =
            LresultFromObject(__uuidof(IAccessible), flags, static_cast<IAccessible*>(named.get()));
        return result < 0 ? 0 : result;
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
        if (object == nullptr) {
            return E_POINTER;
        }
        if (id == __uuidof(IUnknown) || id == __uuidof(IDispatch) || id == __uuidof(IAccessible)) {
            *object = static_cast<IAccessible*>(this);
        } else if (id == __uuidof(IOleWindow)) {
            *object = static_cast<IOleWindow*>(this);
        } else {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override {
        return static_cast<ULONG>(InterlockedIncrement(&references_));
    }
    ULONG STDMETHODCALLTYPE Release() override {
        const LONG left = InterlockedDecrement(&references_);
        if (left == 0) {
            delete this;
        }
        return static_cast<ULONG>(left);
    }

    HRESULT STDMETHODCALLTYPE GetWindow(HWND* window) override {
        if (window == nullptr) {
            return E_POINTER;
        }
        *window = control_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }

    HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override {
        if (name == nullptr) {
            return E_POINTER;
        }
        if (child.vt != VT_I4 || child.lVal != CHILDID_SELF) {
            return system_.get()->get_accName(child, name);
        }
        *name = SysAllocStringLen(name_.data(), static_cast<UINT>(name_.size()));
        return *name != nullptr ? S_OK : E_OUTOFMEMORY;
    }

    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        return system_.get()->GetTypeInfoCount(count);
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override {
        return system_.get()->GetTypeInfo(index, locale, info);
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID id, LPOLESTR* names, UINT count, LCID locale,
                                            DISPID* ids) override {
        return system_.get()->GetIDsOfNames(id, names, count, locale, ids);
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID member, REFIID id, LCID locale, WORD flags,
                                     DISPPARAMS* parameters, VARIANT* result, EXCEPINFO* exception,
                                     UINT* argument) override {
        return system_.get()->Invoke(member, id, locale, flags, parameters, result, exception,
                                     argument);
    }
    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override {
        return system_.get()->get_accParent(parent);
    }
    HRESULT STDMETHODCALLTYPE get_accChildCount(long* count) override {
        return system_.get()->get_accChildCount(count);
    }
    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** object) override {
        return system_.get()->get_accChild(child, object);
    }
    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override {
        return system_.get()->get_accValue(child, value);
    }
    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* description) override {
        return system_.get()->get_accDescription(child, description);
    }
    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override {
        return system_.get()->get_accRole(child, role);
    }
    HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override {
        return system_.get()->get_accState(child, state);
    }
    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* help) override {
        return system_.get()->get_accHelp(child, help);
    }
    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT child, long* topic) override {
        return system_.get()->get_accHelpTopic(file, child, topic);
    }
    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) override {
        return system_.get()->get_accKeyboardShortcut(child, shortcut);
    }
    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* child) override {
        return system_.get()->get_accFocus(child);
    }
    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* children) override {
        return system_.get()->get_accSelection(children);
    }
    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override {
        return system_.get()->get_accDefaultAction(child, action);
    }
    HRESULT STDMETHODCALLTYPE accSelect(long flags, VARIANT child) override {
        return system_.get()->accSelect(flags, child);
    }
    HRESULT STDMETHODCALLTYPE accLocation(long* left, long* top, long* width, long* height,
                                          VARIANT child) override {
        return system_.get()->accLocation(left, top, width, height, child);
    }
    HRESULT STDMETHODCALLTYPE accNavigate(long direction, VARIANT start, VARIANT* end) override {
        return system_.get()->accNavigate(direction, start, end);
    }
    HRESULT STDMETHODCALLTYPE accHitTest(long x, long y, VARIANT* child) override {
        return system_.get()->accHitTest(x, y, child);
    }
    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override {
        return system_.get()->accDoDefaultAction(child);
    }
    HRESULT STDMETHODCALLTYPE put_accName(VARIANT child, BSTR name) override {
        return system_.get()->put_accName(child, name);
    }
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT child, BSTR value) override {
        return system_.get()->put_accValue(child, value);
    }

private:
    NamedAccessible(IAccessible* system, HWND control, std::wstring name)
        : system_(system), control_(control), name_(std::move(name)) {}
    ~NamedAccessible() = default;

    UniqueCom<IAccessible> system_;
    HWND control_;
    std::wstring name_;
    LONG references_ = 1;
};
#pragma GCC diagnostic pop

class Form;
class Layer;

// A native window of ours: the handle it owns, and the messages of its class.
class Window {
public:
    Window() = default;
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;
    virtual ~Window() = default;

    HWND Handle() const noexcept { return handle_.get(); }
    static Window* FromHandle(HWND handle) noexcept {
        return reinterpret_cast<Window*>(GetWindowLongPtrW(handle, GWLP_USERDATA));
    }

    // A notification (WM_COMMAND) from this control to its parent.
    virtual void Command(WORD) {}

protected:
    void Attach(HWND handle) { handle_.reset(handle); }
    // From now on the window reports nothing: its listener is going away.
    void Detach() noexcept {
        if (handle_) {
            SetWindowLongPtrW(handle_.get(), GWLP_USERDATA, 0);
        }
    }

private:
    UniqueWindow handle_;
};

HWND CreateChild(const wchar_t* className, DWORD style, DWORD exStyle, HWND parent,
                 const std::string& name, const Rect& b, std::string_view text, HFONT font) {
    HWND handle =
        CreateWindowExW(exStyle, className, Wide(text).c_str(), WS_CHILD | WS_VISIBLE | style,
                        b.left, b.top, b.width, b.height, parent, nullptr, Instance(), nullptr);
    if (handle == nullptr) {
        throw Exception("Das Fenster " + name + " konnte nicht erzeugt werden");
    }
    SendMessageW(handle, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    return handle;
}

void MoveChild(HWND handle, const Rect& bounds) {
    SetWindowPos(handle, nullptr, bounds.left, bounds.top, bounds.width, bounds.height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

// A child control that takes the focus and keys: its messages pass through here first, so
// that the core sees its keys and focus changes.
class FocusWindow : public Window {
public:
    explicit FocusWindow(FocusListener& listener) : listener_(listener) {}
    ~FocusWindow() override {
        if (Handle() != nullptr) {
            RemoveWindowSubclass(Handle(), SubclassProc, 1);
        }
        Detach();
    }

protected:
    void Subclass(HWND handle) {
        Attach(handle);
        SetWindowLongPtrW(handle, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        SetWindowSubclass(handle, SubclassProc, 1, reinterpret_cast<DWORD_PTR>(this));
    }
    // Characters the native control must not type even when the core left their key to it.
    virtual bool Swallows(WPARAM character) const noexcept {
        // The seam's rule: the characters of the core's keys Tab, Enter and Escape are never
        // typed into a field, whatever the native control would make of them.
        return character == L'\t' || character == L'\r' || character == L'\n' || character == 0x1B;
    }
    // An input method composes in the control from CompositionStarted() to
    // CompositionEnded(), which comes once the control has ended the composition.
    bool Composing() const noexcept { return composing_; }
    virtual void CompositionStarted() {}
    virtual void CompositionEnded() {}

private:
    static LRESULT CALLBACK SubclassProc(HWND handle, UINT message, WPARAM wParam, LPARAM lParam,
                                         UINT_PTR, DWORD_PTR data) {
        if (message == WM_NCDESTROY) {
            RemoveWindowSubclass(handle, SubclassProc, 1);
            SetWindowLongPtrW(handle, GWLP_USERDATA, 0);
            return DefSubclassProc(handle, message, wParam, lParam);
        }
        return reinterpret_cast<FocusWindow*>(data)->Message(message, wParam, lParam);
    }

    // The key's scan code with its extended bit, from a key message's lParam.
    static std::size_t ScanCode(LPARAM lParam) noexcept {
        return (static_cast<std::size_t>(lParam) >> 16) & 0x1FF;
    }

    LRESULT Message(UINT message, WPARAM wParam, LPARAM lParam) {
        HWND handle = Handle();
        switch (message) {
        // An input method's keys stay with it: a key it takes goes down as VK_PROCESSKEY
        // (and comes up as itself, maybe after the composition ended), and every key
        // between the start and the end of a composition is the composition's.
        case WM_IME_STARTCOMPOSITION:
            composing_ = true;
            CompositionStarted();
            break;
        case WM_IME_ENDCOMPOSITION: {
            const LRESULT result = DefSubclassProc(handle, message, wParam, lParam);
            EndComposition();
            return result;
        }
        // With Alt held a key comes as a system key (WM_SYSKEYDOWN): offered all the same,
        // and what the core leaves (Alt+F4, the window menu) goes on to the system.
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            if (wParam == VK_PROCESSKEY) {
                heldByInputMethod_.set(ScanCode(lParam));
                break;
            }
            if (const std::optional<Key> key = KeyOf(wParam);
                key && !composing_ && listener_.KeyDown(*key, CurrentShift())) {
                // The loop's TranslateMessage has already queued the key's character (a
                // space, a tab): the core took the key, so the control gets neither.
                const bool system = message == WM_SYSKEYDOWN;
                // The system would take Alt's coming up after a key it never saw for Alt
                // pressed alone, and open the window menu.
                altUpIsTaken_ = altUpIsTaken_ || system;
                MSG character{};
                PeekMessageW(&character, handle, system ? WM_SYSCHAR : WM_CHAR,
                             system ? WM_SYSDEADCHAR : WM_DEADCHAR, PM_REMOVE);
                return 0;
            }
            break;
        case WM_KEYUP:
        case WM_SYSKEYUP: {
            if (wParam == VK_MENU && altUpIsTaken_) {
                altUpIsTaken_ = false;
                return 0;
            }
            const bool inputMethods = composing_ || heldByInputMethod_.test(ScanCode(lParam));
            heldByInputMethod_.reset(ScanCode(lParam));
            if (const std::optional<Key> key = KeyOf(wParam);
                key && !inputMethods && listener_.KeyUp(*key, CurrentShift())) {
                return 0;
            }
            break;
        }
        case WM_CHAR:
            if (Swallows(wParam)) {
                return 0;
            }
            break;
        case WM_SETFOCUS: {
            const LRESULT result = DefSubclassProc(handle, message, wParam, lParam);
            listener_.FocusIn();
            return result;
        }
        case WM_KILLFOCUS: {
            const LRESULT result = DefSubclassProc(handle, message, wParam, lParam);
            EndComposition();
            heldByInputMethod_.reset();
            listener_.FocusOut();
            return result;
        }
        default:
            if (const std::optional<LRESULT> answer = Answer(message, wParam, lParam)) {
                return *answer;
            }
            break;
        }
        return DefSubclassProc(handle, message, wParam, lParam);
    }

    // A message the control of a kind answers itself, instead of the native control.
    virtual std::optional<LRESULT> Answer(UINT, WPARAM, LPARAM) { return std::nullopt; }

    void EndComposition() {
        if (composing_) {
            composing_ = false;
            CompositionEnded();
        }
    }

    FocusListener& listener_;
    bool composing_ = false;
    bool altUpIsTaken_ = false;
    std::bitset<0x200> heldByInputMethod_;
};

// The children take the layer's font (and the edit its accessible names) and their form's
// window; they are made after the layer is known (below it).
class Label final : public NativeLabel, Window {
public:
    Label(Layer& layer, Form& parent, const LabelParams& params);
    void SetBounds(const Rect& bounds) override { MoveChild(Handle(), bounds); }
    void SetCaption(std::string_view caption) override {
        SetWindowTextW(Handle(), Wide(caption).c_str());
    }
    Size PreferredSize() const override {
        const ScreenDc screen;
        const HGDIOBJ previous = SelectObject(screen.dc, font_);
        const int length = GetWindowTextLengthW(Handle());
        std::wstring text(static_cast<std::size_t>(std::max(length, 0)) + 1, L'\0');
        const int copied = GetWindowTextW(Handle(), text.data(), length + 1);
        SIZE size{};
        GetTextExtentPoint32W(screen.dc, text.c_str(), std::max(copied, 0), &size);
        TEXTMETRICW metrics{};
        GetTextMetricsW(screen.dc, &metrics);
        SelectObject(screen.dc, previous);
        return {size.cx, metrics.tmHeight};
    }

private:
    Label(HWND parent, const LabelParams& params, HFONT font) : font_(font) {
        Attach(CreateChild(L"STATIC", SS_LEFT | SS_NOPREFIX, 0, parent, params.name, params.bounds,
                           params.caption, font));
    }

    HFONT font_;
};

class Edit final : public NativeEdit, FocusWindow {
public:
    Edit(Layer& layer, Form& parent, const EditParams& params, EditListener& listener);
    ~Edit() override {
        if (annotated_) {
            names_.Clear(Handle());
        }
    }
    void SetBounds(const Rect& bounds) override { MoveChild(Handle(), bounds); }
    void SetText(std::string_view text) override { SetWindowTextW(Handle(), Wide(text).c_str()); }
    std::string Text() const override {
        const int length = GetWindowTextLengthW(Handle());
        if (length <= 0) {
            return {};
        }
        std::wstring buffer(static_cast<std::size_t>(length) + 1, L'\0');
        const int copied = GetWindowTextW(Handle(), buffer.data(), length + 1);
        buffer.resize(static_cast<std::size_t>(copied > 0 ? copied : 0));
        return Narrow(buffer);
    }
    void SetReadOnly(bool readOnly) override {
        SendMessageW(Handle(), EM_SETREADONLY, readOnly ? TRUE : FALSE, 0);
    }
    void SetMaxLength(int maxLength) override {
        // EM_SETLIMITTEXT counts the characters of the control's text, which in a Unicode
        // window are UTF-16 code units: the seam's unit. 0 lifts the limit of 32,767 a native
        // edit starts with (to the most a single-line edit holds).
        SendMessageW(Handle(), EM_SETLIMITTEXT, static_cast<WPARAM>(maxLength), 0);
    }
    // The system would name an edit by the label created just before it; the core's choice
    // is carried out instead, whatever the order of creation.
    void SetAccessibleName(std::string_view name, const NativeLabel&) override {
        name_ = Wide(name);
        annotated_ = names_.Annotate(Handle(), name_);
        served_ = !annotated_;
    }
    void Focus() override { SetFocus(Handle()); }
    void SelectAll() override { SendMessageW(Handle(), EM_SETSEL, 0, -1); }
    int PreferredHeight() const override {
        const ScreenDc screen;
        const HGDIOBJ previous = SelectObject(screen.dc, font_);
        TEXTMETRICW metrics{};
        GetTextMetricsW(screen.dc, &metrics);
        SelectObject(screen.dc, previous);
        // The text line, two pixels of space above and below it, and the sunken border.
        return metrics.tmHeight + 4 + 2 * GetSystemMetrics(SM_CYEDGE);
    }
    void Command(WORD code) override {
        // What an input method shows while it composes is not yet the text (Wine's edit
        // puts it into its text, a Windows edit into a window of its own): a composition
        // is one change at its end, or none when it leaves the text as it was.
        if (code == EN_CHANGE && !Composing()) {
            listener_.TextChanged();
        }
    }

private:
    Edit(HWND parent, const EditParams& params, HFONT font, AccessibleNames& names,
         EditListener& listener)
        : FocusWindow(listener), listener_(listener), font_(font), names_(names) {
        // No WS_TABSTOP: the core moves the focus, and the loop runs no dialog navigation.
        Subclass(CreateChild(L"EDIT", ES_LEFT | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, parent,
                             params.name, params.bounds, params.text, font));
        SetMaxLength(params.maxLength);
        SetReadOnly(params.readOnly);
    }

    void CompositionStarted() override { beforeComposition_ = Text(); }
    void CompositionEnded() override {
        const bool changed = Text() != beforeComposition_;
        beforeComposition_ = std::string();
        if (changed) {
            listener_.TextChanged();
        }
    }
    // A full field takes no more characters. A Windows edit then tells its parent
    // EN_MAXTEXT alone; Wine's also reports a change of the text it left as it was.
    bool Swallows(WPARAM character) const noexcept override {
        if (FocusWindow::Swallows(character)) {
            return true;
        }
        if (character < 0x20 || character == 0x7F) {
            return false; // Backspace and the control characters of Ctrl+A, Ctrl+V, ...
        }
        DWORD start = 0;
        DWORD end = 0;
        SendMessageW(Handle(), EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                     reinterpret_cast<LPARAM>(&end));
        const auto limit = static_cast<LRESULT>(SendMessageW(Handle(), EM_GETLIMITTEXT, 0, 0));
        return start == end && GetWindowTextLengthW(Handle()) >= limit;
    }

    std::optional<LRESULT> Answer(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_GETOBJECT && served_ && static_cast<LONG>(lParam) == OBJID_CLIENT) {
            if (const LRESULT object = NamedAccessible::Serve(Handle(), wParam, name_);
                object != 0) {
                return object;
            }
        }
        return std::nullopt;
    }

    EditListener& listener_;
    HFONT font_;
    AccessibleNames& names_;
    std::wstring name_;
    std::string beforeComposition_;
    // Annotated on the system's object, or served by Answer().
    bool annotated_ = false;
    bool served_ = false;
};

class Button final : public NativeButton, FocusWindow {
public:
    Button(Layer& layer, Form& parent, const ButtonParams& params, ButtonListener& listener);
    void SetBounds(const Rect& bounds) override { MoveChild(Handle(), bounds); }
    void SetCaption(std::string_view caption) override {
        SetWindowTextW(Handle(), Wide(caption).c_str());
    }
    void Focus() override { SetFocus(Handle()); }
    void SetDefaultLook(bool on) override {
        const bool current = (GetWindowLongPtrW(Handle(), GWL_STYLE) & BS_DEFPUSHBUTTON) != 0;
        if (current != on) {
            SendMessageW(Handle(), BM_SETSTYLE, on ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
        }
    }
    void SetPressedLook(bool on) override {
        SendMessageW(Handle(), BM_SETSTATE, on ? TRUE : FALSE, 0);
    }
    void Command(WORD code) override {
        if (code == BN_CLICKED) {
            listener_.Clicked();
        }
    }

private:
    Button(HWND parent, const ButtonParams& params, HFONT font, ButtonListener& listener)
        : FocusWindow(listener), listener_(listener) {
        Subclass(CreateChild(L"BUTTON", BS_PUSHBUTTON, 0, parent, params.name, params.bounds,
                             params.caption, font));
    }

    // A button takes Space only as a key.
    bool Swallows(WPARAM character) const noexcept override {
        return character == L' ' || FocusWindow::Swallows(character);
    }

    ButtonListener& listener_;
};

class Form final : public NativeForm, Window {
public:
    Form(Layer& layer, const FormParams& params, FormListener& listener);
    ~Form() override;

    void SetCaption(std::string_view caption) override {
        SetWindowTextW(Handle(), Wide(caption).c_str());
    }
    void SetGeometry(const FormGeometry& geometry) override {
        const RECT outer = OuterRect(geometry);
        SetWindowPos(Handle(), nullptr, outer.left, outer.top, outer.right - outer.left,
                     outer.bottom - outer.top, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    void Show() override;

    using Window::Handle;
    FormListener& Listener() const noexcept { return listener_; }

    static LRESULT CALLBACK Proc(HWND handle, UINT message, WPARAM wParam, LPARAM lParam);

private:
    // The window's rectangle on the screen for a client area of the asked size; the frame is
    // the system's for our window style.
    static RECT OuterRect(const FormGeometry& geometry) {
        RECT rect{0, 0, geometry.client.width, geometry.client.height};
        AdjustWindowRectEx(&rect, FormStyle, FALSE, FormExStyle);
        const LONG width = rect.right - rect.left;
        const LONG height = rect.bottom - rect.top;
        POINT origin{geometry.origin.x, geometry.origin.y};
        if (geometry.placement == Placement::ScreenCenter) {
            RECT area{};
            SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
            origin = {area.left + (area.right - area.left - width) / 2,
                      area.top + (area.bottom - area.top - height) / 2};
        }
        return {origin.x, origin.y, origin.x + width, origin.y + height};
    }
    LRESULT Message(UINT message, WPARAM wParam, LPARAM lParam);

    Layer& layer_;
    FormListener& listener_;
};

class Layer final : public WidgetFactory<Layer, Form, Label, Edit, Button> {
public:
    Layer() {
        NONCLIENTMETRICSW metrics{};
        metrics.cbSize = sizeof(metrics);
        if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0)) {
            font_.reset(CreateFontIndirectW(&metrics.lfMessageFont));
        }
    }

    ~Layer() override {
        applicationWindow_.reset();
        names_.Release();
        if (formClass_ != 0) {
            UnregisterClassW(FormClassName, Instance());
        }
        if (applicationClass_ != 0) {
            UnregisterClassW(ApplicationClassName, Instance());
        }
        if (oleInitialized_) {
            OleUninitialize();
        }
    }

    void Initialize() {
        if (applicationWindow_) {
            return;
        }
        oleInitialized_ = SUCCEEDED(OleInitialize(nullptr));
        INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
        InitCommonControlsEx(&controls);

        bigIcon_ = static_cast<HICON>(LoadImageW(Instance(), L"MAINICON", IMAGE_ICON,
                                                 GetSystemMetrics(SM_CXICON),
                                                 GetSystemMetrics(SM_CYICON), LR_SHARED));
        smallIcon_ = static_cast<HICON>(LoadImageW(Instance(), L"MAINICON", IMAGE_ICON,
                                                   GetSystemMetrics(SM_CXSMICON),
                                                   GetSystemMetrics(SM_CYSMICON), LR_SHARED));

        WNDCLASSEXW form{};
        form.cbSize = sizeof(form);
        form.style = CS_DBLCLKS;
        form.lpfnWndProc = Form::Proc;
        form.hInstance = Instance();
        form.hIcon = bigIcon_;
        form.hIconSm = smallIcon_;
        form.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        form.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
        form.lpszClassName = FormClassName;
        formClass_ = RegisterClassExW(&form);

        WNDCLASSEXW application = form;
        application.lpfnWndProc = ApplicationProc;
        application.lpszClassName = ApplicationClassName;
        applicationClass_ = RegisterClassExW(&application);
        if (formClass_ == 0 || applicationClass_ == 0) {
            throw Exception("Fensterklassen konnten nicht angemeldet werden");
        }

        // The application window carries the taskbar entry; the forms are owned by it. It
        // stays without size, so it is never seen itself. Its caption is the title.
        applicationWindow_.reset(
            CreateWindowExW(0, ApplicationClassName, L"",
                            WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_SYSMENU | WS_MINIMIZEBOX,
                            0, 0, 0, 0, nullptr, nullptr, Instance(), this));
        if (!applicationWindow_) {
            throw Exception("Das Anwendungsfenster konnte nicht erzeugt werden");
        }
        SetWindowLongPtrW(applicationWindow_.get(), GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(this));
        SendMessageW(applicationWindow_.get(), WM_SETICON, ICON_BIG,
                     reinterpret_cast<LPARAM>(bigIcon_));
        SendMessageW(applicationWindow_.get(), WM_SETICON, ICON_SMALL,
                     reinterpret_cast<LPARAM>(smallIcon_));
    }

    void SetTitle(std::string_view title) {
        if (applicationWindow_) {
            SetWindowTextW(applicationWindow_.get(), Wide(title).c_str());
        }
    }

    void RunLoop(const std::function<bool()>& stillRunning) override {
        MSG message{};
        while (stillRunning()) {
            const BOOL result = GetMessageW(&message, nullptr, 0, 0);
            if (result == 0 || result == -1) {
                break;
            }
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }

    void Wake() override {
        if (applicationWindow_) {
            PostMessageW(applicationWindow_.get(), WakeMessage, 0, 0);
        }
    }

    void ShowErrorPrompt(std::string_view title, std::string_view message,
                         PromptDone done) override {
        done(Prompt(title, message));
    }

    HFONT Font() const noexcept {
        return font_ ? font_.get() : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    }
    AccessibleNames& Names() noexcept { return names_; }
    HWND ApplicationWindow() const noexcept { return applicationWindow_.get(); }
    void FormShown(Form& form) {
        if (mainForm_ == nullptr) {
            mainForm_ = &form;
        }
        if (applicationWindow_ && !IsWindowVisible(applicationWindow_.get())) {
            ShowWindow(applicationWindow_.get(), SW_SHOWNOACTIVATE);
        }
    }
    bool IsMainForm(const Form& form) const noexcept { return mainForm_ == &form; }
    void FormGone(const Form& form) noexcept {
        if (mainForm_ == &form) {
            mainForm_ = nullptr;
        }
    }

private:
    // A message box: it blocks until the user answers.
    PromptAnswer Prompt(std::string_view title, std::string_view message);

    static LRESULT CALLBACK ApplicationProc(HWND handle, UINT message, WPARAM wParam,
                                            LPARAM lParam) {
        auto* layer = reinterpret_cast<Layer*>(GetWindowLongPtrW(handle, GWLP_USERDATA));
        if (layer != nullptr && layer->mainForm_ != nullptr) {
            switch (message) {
            case WM_CLOSE:
                // Closing the taskbar entry closes the main form.
                layer->mainForm_->Listener().CloseRequested();
                return 0;
            case WM_SYSCOMMAND:
                if ((wParam & 0xFFF0) == SC_RESTORE && IsIconic(handle)) {
                    DefWindowProcW(handle, message, wParam, lParam);
                    ShowWindow(layer->mainForm_->Handle(), SW_SHOW);
                    SetActiveWindow(layer->mainForm_->Handle());
                    return 0;
                }
                break;
            case WM_ACTIVATE:
                if (LOWORD(wParam) != WA_INACTIVE && HIWORD(wParam) == 0) {
                    SetActiveWindow(layer->mainForm_->Handle());
                    return 0;
                }
                break;
            default:
                break;
            }
        }
        if (message == WakeMessage) {
            return 0;
        }
        return DefWindowProcW(handle, message, wParam, lParam);
    }

    UniqueFont font_;
    bool oleInitialized_ = false;
    AccessibleNames names_;
    ATOM formClass_ = 0;
    ATOM applicationClass_ = 0;
    HICON bigIcon_ = nullptr;
    HICON smallIcon_ = nullptr;
    UniqueWindow applicationWindow_;
    Form* mainForm_ = nullptr;
};

Label::Label(Layer& layer, Form& parent, const LabelParams& params)
    : Label(parent.Handle(), params, layer.Font()) {}

Edit::Edit(Layer& layer, Form& parent, const EditParams& params, EditListener& listener)
    : Edit(parent.Handle(), params, layer.Font(), layer.Names(), listener) {}

Button::Button(Layer& layer, Form& parent, const ButtonParams& params, ButtonListener& listener)
    : Button(parent.Handle(), params, layer.Font(), listener) {}

Form::Form(Layer& layer, const FormParams& params, FormListener& listener)
    : layer_(layer), listener_(listener) {
    const RECT outer = OuterRect(params.geometry);
    const bool systemPlaces = params.geometry.placement == Placement::SystemDefault;
    HWND handle =
        CreateWindowExW(FormExStyle, FormClassName, Wide(params.caption).c_str(), FormStyle,
                        systemPlaces ? CW_USEDEFAULT : outer.left, systemPlaces ? 0 : outer.top,
                        outer.right - outer.left, outer.bottom - outer.top,
                        layer.ApplicationWindow(), nullptr, Instance(), this);
    if (handle == nullptr) {
        throw Exception("Das Fenster " + params.name + " konnte nicht erzeugt werden");
    }
    Attach(handle);
}

Form::~Form() {
    // The listener is going away with this object: the window reports nothing more while
    // it is destroyed.
    layer_.FormGone(*this);
    Detach();
}

LRESULT CALLBACK Form::Proc(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(handle, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(
                              static_cast<Window*>(static_cast<Form*>(create->lpCreateParams))));
    }
    auto* form = static_cast<Form*>(Window::FromHandle(handle));
    if (form == nullptr || form->Handle() == nullptr) {
        return DefWindowProcW(handle, message, wParam, lParam);
    }
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrW(handle, GWLP_USERDATA, 0);
        return DefWindowProcW(handle, message, wParam, lParam);
    }
    return form->Message(message, wParam, lParam);
}

void Form::Show() {
    layer_.FormShown(*this);
    ShowWindow(Handle(), SW_SHOWNORMAL);
    UpdateWindow(Handle());
    SetForegroundWindow(Handle());
}

LRESULT Form::Message(UINT message, WPARAM wParam, LPARAM lParam) {
    HWND handle = Handle();
    switch (message) {
    case WM_COMMAND:
        if (lParam != 0) {
            if (Window* control = FromHandle(reinterpret_cast<HWND>(lParam))) {
                control->Command(HIWORD(wParam));
            }
            return 0;
        }
        break;
    case WM_ACTIVATE:
        if (LOWORD(wParam) != WA_INACTIVE && HIWORD(wParam) == 0) {
            listener_.Activated();
            return 0;
        }
        break;
    case WM_SETFOCUS:
        // The form itself takes no focus: it goes on to the form's active control.
        listener_.Activated();
        return 0;
    case WM_CLOSE:
        listener_.CloseRequested();
        return 0;
    case WM_SYSCOMMAND:
        // The taskbar entry is the application window's: minimising the main form hides it
        // and minimises the entry; restoring the entry shows the form again.
        if ((wParam & 0xFFF0) == SC_MINIMIZE && layer_.IsMainForm(*this)) {
            ShowWindow(handle, SW_HIDE);
            ShowWindow(layer_.ApplicationWindow(), SW_MINIMIZE);
            return 0;
        }
        break;
    default:
        break;
    }
    return DefWindowProcW(handle, message, wParam, lParam);
}

// The process side: the platform's libraries, the taskbar entry and the program's resources.
class Platform final : public ui::Platform {
public:
    void Initialize() override { widgets_.Initialize(); }
    void SetTitle(std::string_view title) override { widgets_.SetTitle(title); }

    std::string DefaultTitle() const override {
        std::wstring path(MAX_PATH, L'\0');
        for (;;) {
            const DWORD length =
                GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
            if (length < path.size()) {
                path.resize(length);
                break;
            }
            path.resize(path.size() * 2);
        }
        const std::size_t slash = path.find_last_of(L"\\/");
        std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
        const std::size_t dot = name.find_last_of(L'.');
        if (dot != std::wstring::npos && dot > 0) {
            name.resize(dot);
        }
        return Narrow(name);
    }

    std::optional<std::string> LoadDataResource(std::string_view name) const override {
        // Windows compares resource names without regard to case.
        HRSRC info =
            FindResourceW(nullptr, Wide(name).c_str(), MAKEINTRESOURCEW(10) /* RT_RCDATA */);
        if (info == nullptr) {
            return std::nullopt;
        }
        HGLOBAL data = LoadResource(nullptr, info);
        const void* bytes = data != nullptr ? LockResource(data) : nullptr;
        if (bytes == nullptr) {
            return std::nullopt;
        }
        return std::string(static_cast<const char*>(bytes), SizeofResource(nullptr, info));
    }

    WidgetLayer& Widgets() override { return widgets_; }

private:
    Layer widgets_;
};

// Writes UTF-8 text to the process's standard error handle, if it has one (a GUI program
// started from a console or with its streams redirected).
void WriteToStandardError(std::string_view text) {
    HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    if (error == nullptr || error == INVALID_HANDLE_VALUE) {
        return;
    }
    DWORD written = 0;
    WriteFile(error, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

// The error prompt: a message box whose buttons say what they do.
thread_local HHOOK promptHook = nullptr;

LRESULT CALLBACK PromptHookProc(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_ACTIVATE) {
        const auto box = reinterpret_cast<HWND>(wParam);
        SetDlgItemTextW(box, IDOK, L"Fortfahren");
        SetDlgItemTextW(box, IDCANCEL, L"Abbrechen");
    }
    return CallNextHookEx(promptHook, code, wParam, lParam);
}

PromptAnswer Layer::Prompt(std::string_view title, std::string_view message) {
    const std::wstring text = Wide(message);
    const std::wstring caption = Wide(title);
    HWND owner = mainForm_ != nullptr && IsWindowVisible(mainForm_->Handle()) ? mainForm_->Handle()
                                                                              : nullptr;
    const UniqueHook hook(SetWindowsHookExW(WH_CBT, PromptHookProc, nullptr, GetCurrentThreadId()));
    promptHook = hook.get();
    const int answer = MessageBoxW(owner, text.c_str(), caption.c_str(),
                                   MB_OKCANCEL | MB_ICONERROR | MB_DEFBUTTON1 | MB_SETFOREGROUND |
                                       (owner == nullptr ? MB_TASKMODAL : MB_APPLMODAL));
    promptHook = nullptr;
    if (answer != IDOK && answer != IDCANCEL) {
        // The box could not be shown (no display, no desktop): MessageBoxW answers 0, and
        // Wine -1. The message goes to the standard error stream, and the answer is the one
        // that reports the failure.
        WriteToStandardError(std::string(title) + ": " + std::string(message) + "\n");
        return PromptAnswer::Continue;
    }
    return answer == IDOK ? PromptAnswer::Continue : PromptAnswer::Abort;
}

} // namespace
} // namespace ui::win32

namespace ui {

std::unique_ptr<Platform> CreatePlatform(CommandLine) {
    return std::make_unique<win32::Platform>();
}

} // namespace ui
