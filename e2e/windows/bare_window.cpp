// Baseline for the figures: a plain Win32 window with the same caption, placement,
// client size and native controls as the tool, and nothing else but the per-keystroke
// work of the length field (UTF-16 text to its UTF-8 byte count). It carries the tool's
// own manifest (bare_window.rc), so its edits and button are the same version 6 common
// controls.
#include "ui/win32/handles.hpp"

#include <array>
#include <string>
#include <string_view>

#include <windows.h>

namespace {

// The window and controls of e2e/cases.json, written out so that the baseline does no
// more at startup than create them. The driver finds the controls by these positions,
// so a run of the suite against this program (WORTSUCHE_E2E_APP) checks them.
constexpr std::wstring_view kCaption = L"Wortsuche im String";
// Left and top place the outer window on the screen, while the width and height below are of the
// client area, so wWinMain has to add the frame to them before it creates the window.
constexpr int kLeft = 645;
constexpr int kTop = 546;
constexpr int kClientWidth = 320;
constexpr int kClientHeight = 206;
constexpr int kEditHeight = 23;

// One row of kControls, in client pixels. The class name also decides the style and the height in
// create_controls, where any class but Edit and Button is treated as a label.
struct Control {
    std::wstring_view cls;
    int left;
    int top;
    int width; // 0: a label, sized to its text
    std::wstring_view caption;
};

// The order carries meaning: a row's index is its slot in g_state.controls, the base of its
// control id and its place in the tab order. A row put in or moved must be matched in kStringField
// and kLengthField.
constexpr std::array<Control, 9> kControls{{
    {L"Static", 8, 8, 0, L"String eingeben:"},
    {L"Edit", 8, 24, 304, L""},
    {L"Static", 232, 56, 0, L"String Zeichen:"},
    {L"Edit", 231, 72, 80, L""},
    {L"Static", 8, 56, 0, L"Wortsuche:"},
    {L"Edit", 8, 72, 176, L""},
    {L"Button", 8, 104, 176, L"Wort an Pos X finden!"},
    {L"Static", 11, 144, 0, L"Das Wort befindet sich an Position:"},
    {L"Edit", 11, 168, 184, L""},
}};
constexpr int kButtonHeight = 25;
constexpr size_t kStringField = 1;
constexpr size_t kLengthField = 3;

struct State {
    std::array<HWND, kControls.size()> controls{};
    // The control that gets the focus when the window is next activated. It is replaced on each
    // deactivation by whatever had the focus then.
    HWND focus_on_activate = nullptr;
};

State g_state;

HWND control(size_t i) {
    return g_state.controls[i];
}

// Starting at 100 keeps the ids clear of IDOK (1) and IDCANCEL (2), which the dialog key handling
// sends for Enter and Escape. The string field, index 1, gets 101.
int control_id(size_t i) {
    return 100 + static_cast<int>(i);
}

// Called with no output buffer, the converter only reports the size it would need: "ä€" gives 2 +
// 3 = 5. With flags 0 a lone surrogate half counts as U+FFFD, 3 bytes.
size_t utf8_length(const std::wstring& text) {
    // The converter treats a source length of 0 as an error, so empty text is answered without it.
    if (text.empty()) {
        return 0;
    }
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                      nullptr, 0, nullptr, nullptr);
    return n > 0 ? static_cast<size_t>(n) : 0;
}

// Runs inside the string field's EN_CHANGE. Setting the length field raises an EN_CHANGE of its
// own, but under id 103, which window_proc does not handle, so the update does not call itself
// again.
void update_length_field() {
    HWND source = control(kStringField);
    // One unit more than the text, because GetWindowTextW also writes a terminator. Its return
    // value leaves that out, so the resize below cuts it off again.
    std::wstring text(static_cast<size_t>(GetWindowTextLengthW(source)) + 1, L'\0');
    const int got = GetWindowTextW(source, text.data(), static_cast<int>(text.size()));
    text.resize(got > 0 ? static_cast<size_t>(got) : 0);
    SetWindowTextW(control(kLengthField), std::to_wstring(utf8_length(text)).c_str());
}

SIZE text_extent(HFONT font, std::wstring_view text) {
    SIZE size{};
    HDC dc = GetDC(nullptr);
    // The measurement uses the font selected into the DC, so it must be the one the labels later
    // get. The old font goes back before the DC is released.
    HGDIOBJ old = SelectObject(dc, font);
    GetTextExtentPoint32W(dc, text.data(), static_cast<int>(text.size()), &size);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return size;
}

void create_controls(HWND parent, HINSTANCE instance, HFONT font) {
    for (size_t i = 0; i < kControls.size(); ++i) {
        const Control& c = kControls[i];
        DWORD style = WS_CHILD | WS_VISIBLE;
        DWORD ex_style = 0;
        int width = c.width;
        int height = 0;
        if (c.cls == L"Edit") {
            // Without ES_AUTOHSCROLL an edit accepts no more text than fits its visible width.
            style |= WS_TABSTOP | ES_AUTOHSCROLL | ES_LEFT;
            ex_style |= WS_EX_CLIENTEDGE;
            height = kEditHeight;
        } else if (c.cls == L"Button") {
            style |= WS_TABSTOP | BS_PUSHBUTTON;
            height = kButtonHeight;
        } else {
            style |= SS_LEFT | SS_NOPREFIX;
            const SIZE s = text_extent(font, c.caption);
            width = s.cx;
            height = s.cy;
        }
        // The views in the table promise no terminating null, so each is copied into a temporary
        // string, which lives until the call returns.
        HWND h = CreateWindowExW(
            ex_style, std::wstring(c.cls).c_str(), std::wstring(c.caption).c_str(), style, c.left,
            c.top, width, height, parent,
            reinterpret_cast<HMENU>(static_cast<INT_PTR>(control_id(i))), instance, nullptr);
        // The control does not take ownership of the font, so the caller must keep it alive as
        // long as the controls use it.
        SendMessageW(h, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        if (c.cls == L"Edit") {
            // A limit of 0 means the largest the control allows, in place of the default of 32,767
            // characters.
            SendMessageW(h, EM_SETLIMITTEXT, 0, 0);
        }
        g_state.controls[i] = h;
    }
}

LRESULT CALLBACK window_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    switch (msg) {
    case WM_COMMAND:
        if (LOWORD(wparam) == control_id(kStringField) && HIWORD(wparam) == EN_CHANGE) {
            update_length_field();
            return 0;
        }
        break;
    case WM_ACTIVATE:
        if (LOWORD(wparam) == WA_INACTIVE) {
            // The focus is still on the child control at this point, so it can be remembered for
            // the next activation.
            g_state.focus_on_activate = GetFocus();
        } else if (g_state.focus_on_activate != nullptr) {
            SetFocus(g_state.focus_on_activate);
            // Returning here skips DefWindowProcW, which would move the focus to the main window
            // itself.
            return 0;
        }
        break;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        break;
    }
    return DefWindowProcW(hwnd, msg, wparam, lparam);
}

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof(metrics);
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0);
    ui::win32::UniqueFont font(CreateFontIndirectW(&metrics.lfMessageFont));

    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = window_proc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    // A system colour is passed as its index plus one, so that index 0 is not taken for a null
    // brush.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = L"WortsucheBareWindow";
    if (RegisterClassExW(&wc) == 0) {
        return 1;
    }

    const DWORD style = WS_OVERLAPPEDWINDOW;
    RECT frame{0, 0, kClientWidth, kClientHeight};
    // Grows the rectangle outwards from the client area, so left and top turn negative and the
    // outer size is the difference of the edges.
    AdjustWindowRectEx(&frame, style, FALSE, 0);
    HWND main = CreateWindowExW(0, wc.lpszClassName, std::wstring(kCaption).c_str(), style, kLeft,
                                kTop, frame.right - frame.left, frame.bottom - frame.top, nullptr,
                                nullptr, instance, nullptr);
    if (main == nullptr) {
        return 1;
    }
    create_controls(main, instance, static_cast<HFONT>(font.get()));
    // Set before ShowWindow, whose activation message already reads it.
    g_state.focus_on_activate = control(kStringField);
    ShowWindow(main, show);
    SetFocus(control(kStringField));

    MSG msg;
    // Both 0 (WM_QUIT) and -1 (an error) end the loop.
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        // Moves the focus for Tab and the arrow keys. A message it has handled must not be
        // dispatched a second time.
        if (!IsDialogMessageW(main, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    return static_cast<int>(msg.wParam);
}
