// The Windows backend: native Edit, Button and Static controls on a top-level window, a
// hidden application window for the taskbar entry, the message loop and the error prompt.

#include "ui/exceptions.hpp"
#include "ui/utf.hpp"
#include "ui/widget_layer.hpp"

#include <memory>
#include <string>

#include <windows.h>

#include <commctrl.h>
#include <ole2.h>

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

struct WindowDeleter {
    void operator()(HWND window) const noexcept { DestroyWindow(window); }
};
using UniqueWindow = std::unique_ptr<std::remove_pointer_t<HWND>, WindowDeleter>;

struct FontDeleter {
    void operator()(HFONT font) const noexcept { DeleteObject(font); }
};
using UniqueFont = std::unique_ptr<std::remove_pointer_t<HFONT>, FontDeleter>;

struct HookDeleter {
    void operator()(HHOOK hook) const noexcept { UnhookWindowsHookEx(hook); }
};
using UniqueHook = std::unique_ptr<std::remove_pointer_t<HHOOK>, HookDeleter>;

struct ScreenDc {
    HDC dc = GetDC(nullptr);
    ScreenDc() = default;
    ScreenDc(const ScreenDc&) = delete;
    ScreenDc& operator=(const ScreenDc&) = delete;
    ~ScreenDc() { ReleaseDC(nullptr, dc); }
};

Key KeyOf(WPARAM virtualKey) {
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
        return Key::Other;
    }
}

ShiftState CurrentShift() {
    return {GetKeyState(VK_SHIFT) < 0, GetKeyState(VK_CONTROL) < 0, GetKeyState(VK_MENU) < 0};
}

class Layer;

// A native control or form window and the listener it reports to.
class Window final : public NativeControl {
public:
    Window(Layer& layer, ControlKind kind, NativeListener& listener)
        : layer_(layer), kind_(kind), listener_(listener) {}
    ~Window() override;

    void Attach(HWND handle);
    HWND Handle() const noexcept { return handle_.get(); }
    ControlKind Kind() const noexcept { return kind_; }
    NativeListener& Listener() const noexcept { return listener_; }

    void SetBounds(const Rect& bounds) override {
        SetWindowPos(Handle(), nullptr, bounds.left, bounds.top, bounds.width, bounds.height,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }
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
        if (kind_ == ControlKind::Edit) {
            SendMessageW(Handle(), EM_SETREADONLY, readOnly ? TRUE : FALSE, 0);
        }
    }
    void SetMaxLength(int maxLength) override {
        if (kind_ == ControlKind::Edit) {
            // 0 lifts the limit of 32,767 characters a native edit starts with.
            SendMessageW(Handle(), EM_SETLIMITTEXT, static_cast<WPARAM>(maxLength), 0);
        }
    }
    void Show() override;
    void Focus() override { SetFocus(Handle()); }
    void SelectAll() override { SendMessageW(Handle(), EM_SETSEL, 0, -1); }
    void SetDefaultLook(bool on) override {
        if (kind_ != ControlKind::Button) {
            return;
        }
        const bool current = (GetWindowLongPtrW(Handle(), GWL_STYLE) & BS_DEFPUSHBUTTON) != 0;
        if (current != on) {
            SendMessageW(Handle(), BM_SETSTYLE, on ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
        }
    }
    void SetPressedLook(bool on) override {
        if (kind_ == ControlKind::Button) {
            SendMessageW(Handle(), BM_SETSTATE, on ? TRUE : FALSE, 0);
        }
    }

    static Window* FromHandle(HWND handle) noexcept {
        return reinterpret_cast<Window*>(GetWindowLongPtrW(handle, GWLP_USERDATA));
    }

    LRESULT ControlMessage(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT FormMessage(UINT message, WPARAM wParam, LPARAM lParam);

private:
    Layer& layer_;
    ControlKind kind_;
    NativeListener& listener_;
    UniqueWindow handle_;
};

LRESULT CALLBACK ControlProc(HWND handle, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                             DWORD_PTR data) {
    auto* window = reinterpret_cast<Window*>(data);
    if (message == WM_NCDESTROY) {
        RemoveWindowSubclass(handle, ControlProc, 1);
        SetWindowLongPtrW(handle, GWLP_USERDATA, 0);
        return DefSubclassProc(handle, message, wParam, lParam);
    }
    return window->ControlMessage(message, wParam, lParam);
}

LRESULT CALLBACK FormProc(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(handle, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    Window* window = Window::FromHandle(handle);
    if (window == nullptr || window->Handle() == nullptr) {
        return DefWindowProcW(handle, message, wParam, lParam);
    }
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrW(handle, GWLP_USERDATA, 0);
        return DefWindowProcW(handle, message, wParam, lParam);
    }
    return window->FormMessage(message, wParam, lParam);
}

class Layer final : public WidgetLayer {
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

    void Initialize() override {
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
        form.lpfnWndProc = FormProc;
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
        // stays without size, so it is never seen itself.
        applicationWindow_.reset(CreateWindowExW(
            0, ApplicationClassName, Wide(title_.empty() ? DefaultTitle() : title_).c_str(),
            WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_SYSMENU | WS_MINIMIZEBOX, 0, 0, 0, 0,
            nullptr, nullptr, Instance(), this));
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

    void SetTitle(std::string_view title) override {
        title_ = title;
        if (applicationWindow_) {
            SetWindowTextW(applicationWindow_.get(), Wide(title_).c_str());
        }
    }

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

    std::unique_ptr<NativeControl> CreateControl(const ControlParams& params, NativeControl* parent,
                                                 NativeListener& listener) override {
        auto window = std::make_unique<Window>(*this, params.kind, listener);
        const Rect& b = params.bounds;
        const std::wstring text = Wide(params.text);
        HWND handle = nullptr;
        if (params.kind == ControlKind::Form) {
            const bool systemPlaces = params.placement == Placement::SystemDefault;
            handle = CreateWindowExW(FormExStyle, FormClassName, text.c_str(), FormStyle,
                                     systemPlaces ? CW_USEDEFAULT : b.left,
                                     systemPlaces ? 0 : b.top, b.width, b.height,
                                     applicationWindow_.get(), nullptr, Instance(), window.get());
        } else {
            const auto* parentWindow = static_cast<const Window*>(parent);
            const wchar_t* className = L"STATIC";
            DWORD style = WS_CHILD | WS_VISIBLE;
            DWORD exStyle = 0;
            switch (params.kind) {
            case ControlKind::Edit:
                className = L"EDIT";
                style |= WS_TABSTOP | ES_LEFT | ES_AUTOHSCROLL;
                exStyle = WS_EX_CLIENTEDGE;
                break;
            case ControlKind::Button:
                className = L"BUTTON";
                style |= WS_TABSTOP | BS_PUSHBUTTON;
                break;
            default:
                style |= SS_LEFT | SS_NOPREFIX;
                break;
            }
            handle =
                CreateWindowExW(exStyle, className, text.c_str(), style, b.left, b.top, b.width,
                                b.height, parentWindow->Handle(), nullptr, Instance(), nullptr);
        }
        if (handle == nullptr) {
            throw Exception("Das Fenster " + params.name + " konnte nicht erzeugt werden");
        }
        window->Attach(handle);
        if (params.kind != ControlKind::Form) {
            SendMessageW(handle, WM_SETFONT, reinterpret_cast<WPARAM>(Font()), FALSE);
        }
        if (params.kind == ControlKind::Edit) {
            window->SetMaxLength(params.maxLength);
            window->SetReadOnly(params.readOnly);
        }
        return window;
    }

    Frame FormFrame() const override {
        RECT rect{0, 0, 0, 0};
        AdjustWindowRectEx(&rect, FormStyle, FALSE, FormExStyle);
        return {-rect.left, -rect.top, rect.right, rect.bottom};
    }

    Rect WorkArea() const override {
        RECT rect{};
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &rect, 0);
        return {rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
    }

    Size MeasureLabel(std::string_view caption) const override {
        const ScreenDc screen;
        const HGDIOBJ previous = SelectObject(screen.dc, Font());
        const std::wstring text = Wide(caption);
        SIZE size{};
        GetTextExtentPoint32W(screen.dc, text.c_str(), static_cast<int>(text.size()), &size);
        TEXTMETRICW metrics{};
        GetTextMetricsW(screen.dc, &metrics);
        SelectObject(screen.dc, previous);
        return {size.cx, metrics.tmHeight};
    }

    int EditHeight() const override {
        const ScreenDc screen;
        const HGDIOBJ previous = SelectObject(screen.dc, Font());
        TEXTMETRICW metrics{};
        GetTextMetricsW(screen.dc, &metrics);
        SelectObject(screen.dc, previous);
        // The text line, two pixels of space above and below it, and the sunken border.
        return metrics.tmHeight + 4 + 2 * GetSystemMetrics(SM_CYEDGE);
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

    PromptAnswer ShowErrorPrompt(std::string_view message) override;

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

    HFONT Font() const noexcept {
        return font_ ? font_.get() : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    }
    HWND ApplicationWindow() const noexcept { return applicationWindow_.get(); }
    void FormShown(Window& form) {
        if (mainForm_ == nullptr) {
            mainForm_ = &form;
        }
        if (applicationWindow_ && !IsWindowVisible(applicationWindow_.get())) {
            ShowWindow(applicationWindow_.get(), SW_SHOWNOACTIVATE);
        }
    }
    bool IsMainForm(const Window& form) const noexcept { return mainForm_ == &form; }
    void FormGone(const Window& form) noexcept {
        if (mainForm_ == &form) {
            mainForm_ = nullptr;
        }
    }

private:
    static LRESULT CALLBACK ApplicationProc(HWND handle, UINT message, WPARAM wParam,
                                            LPARAM lParam) {
        auto* layer = reinterpret_cast<Layer*>(GetWindowLongPtrW(handle, GWLP_USERDATA));
        if (layer != nullptr && layer->mainForm_ != nullptr) {
            switch (message) {
            case WM_CLOSE:
                // Closing the taskbar entry closes the main form.
                layer->mainForm_->Listener().NativeCloseRequested();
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
    ATOM formClass_ = 0;
    ATOM applicationClass_ = 0;
    HICON bigIcon_ = nullptr;
    HICON smallIcon_ = nullptr;
    std::string title_;
    UniqueWindow applicationWindow_;
    Window* mainForm_ = nullptr;
};

Window::~Window() {
    // The listener is going away with this object: the native window reports nothing more
    // while it is destroyed.
    if (kind_ == ControlKind::Form) {
        layer_.FormGone(*this);
    } else if (handle_) {
        RemoveWindowSubclass(handle_.get(), ControlProc, 1);
    }
    if (handle_) {
        SetWindowLongPtrW(handle_.get(), GWLP_USERDATA, 0);
    }
}

void Window::Attach(HWND handle) {
    handle_.reset(handle);
    if (kind_ == ControlKind::Form) {
        return;
    }
    SetWindowLongPtrW(handle, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SetWindowSubclass(handle, ControlProc, 1, reinterpret_cast<DWORD_PTR>(this));
}

void Window::Show() {
    layer_.FormShown(*this);
    ShowWindow(Handle(), SW_SHOWNORMAL);
    UpdateWindow(Handle());
    SetForegroundWindow(Handle());
}

LRESULT Window::ControlMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    HWND handle = Handle();
    switch (message) {
    case WM_KEYDOWN:
        if (const Key key = KeyOf(wParam);
            key != Key::Other && listener_.NativeKeyDown(key, CurrentShift())) {
            return 0;
        }
        break;
    case WM_KEYUP:
        if (const Key key = KeyOf(wParam);
            key != Key::Other && listener_.NativeKeyUp(key, CurrentShift())) {
            return 0;
        }
        break;
    case WM_CHAR:
        // The characters of Tab, Enter and Escape are never typed into a field, and a button
        // takes Space and Enter only as keys.
        if (wParam == L'\t' || wParam == L'\r' || wParam == L'\n' || wParam == 0x1B) {
            return 0;
        }
        if (kind_ == ControlKind::Button && wParam == L' ') {
            return 0;
        }
        break;
    case WM_SETFOCUS: {
        const LRESULT result = DefSubclassProc(handle, message, wParam, lParam);
        listener_.NativeFocusIn();
        return result;
    }
    case WM_KILLFOCUS: {
        const LRESULT result = DefSubclassProc(handle, message, wParam, lParam);
        listener_.NativeFocusOut();
        return result;
    }
    default:
        break;
    }
    return DefSubclassProc(handle, message, wParam, lParam);
}

LRESULT Window::FormMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    HWND handle = Handle();
    switch (message) {
    case WM_COMMAND:
        if (lParam != 0) {
            if (Window* control = FromHandle(reinterpret_cast<HWND>(lParam))) {
                const WORD code = HIWORD(wParam);
                if (control->Kind() == ControlKind::Edit && code == EN_CHANGE) {
                    control->Listener().NativeTextChanged();
                } else if (control->Kind() == ControlKind::Button && code == BN_CLICKED) {
                    control->Listener().NativeClicked();
                }
            }
            return 0;
        }
        break;
    case WM_ACTIVATE:
        if (LOWORD(wParam) != WA_INACTIVE && HIWORD(wParam) == 0) {
            listener_.NativeActivated();
            return 0;
        }
        break;
    case WM_SETFOCUS:
        // The form itself takes no focus: it goes on to the form's active control.
        listener_.NativeActivated();
        return 0;
    case WM_CLOSE:
        listener_.NativeCloseRequested();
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

PromptAnswer Layer::ShowErrorPrompt(std::string_view message) {
    const std::wstring text = Wide(message);
    const std::wstring caption = Wide(title_.empty() ? DefaultTitle() : title_);
    HWND owner = mainForm_ != nullptr && IsWindowVisible(mainForm_->Handle()) ? mainForm_->Handle()
                                                                              : nullptr;
    const UniqueHook hook(SetWindowsHookExW(WH_CBT, PromptHookProc, nullptr, GetCurrentThreadId()));
    promptHook = hook.get();
    const int answer = MessageBoxW(owner, text.c_str(), caption.c_str(),
                                   MB_OKCANCEL | MB_ICONERROR | MB_DEFBUTTON1 | MB_SETFOREGROUND |
                                       (owner == nullptr ? MB_TASKMODAL : MB_APPLMODAL));
    promptHook = nullptr;
    return answer == IDOK ? PromptAnswer::Continue : PromptAnswer::Abort;
}

} // namespace
} // namespace ui::win32

namespace ui {

std::unique_ptr<WidgetLayer> CreateWidgetLayer() {
    return std::make_unique<win32::Layer>();
}

} // namespace ui
