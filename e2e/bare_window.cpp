// Baseline for the figures: a plain Win32 window with the same caption, placement,
// client size and native controls as the tool, and nothing else but the per-keystroke
// work of the length field (UTF-16 text to its UTF-8 byte count).
#include "layout.hpp"
#include "unique_handle.hpp"

#include <array>
#include <string>

#include <windows.h>

namespace {

using e2e::Ctl;

// The window procedure is a plain callback, so what it shares with setup sits in one global.
// create_controls fills the handles, and the activation code reads and updates the focus handle.
struct State {
    std::array<HWND, e2e::kControlCount> controls{};
    HWND focus_on_activate = nullptr;
};

State g_state;

HWND control(Ctl c) {
    return g_state.controls[static_cast<size_t>(c)];
}

// Ids start at 100, which keeps them apart from IDOK (1) and IDCANCEL (2), the ids
// IsDialogMessageW sends for Enter and Escape.
int control_id(Ctl c) {
    return 100 + static_cast<int>(c);
}

size_t utf8_length(const std::wstring& text) {
    // WideCharToMultiByte rejects a source length of zero, so empty text is answered here.
    if (text.empty()) {
        return 0;
    }
    // With no output buffer the call only returns the size needed. The explicit length leaves the
    // terminator out: "aä" gives 1 + 2 = 3.
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                      nullptr, 0, nullptr, nullptr);
    return n > 0 ? static_cast<size_t>(n) : 0;
}

void update_length_field() {
    HWND source = control(Ctl::EdtStringEingabe);
    // One extra unit, because GetWindowTextW counts the terminator in the buffer size and would
    // otherwise cut the last character.
    std::wstring text(static_cast<size_t>(GetWindowTextLengthW(source)) + 1, L'\0');
    const int got = GetWindowTextW(source, text.data(), static_cast<int>(text.size()));
    // Drops the terminator's slot, which would count as one more byte: "abc" has a buffer of 4 and
    // shrinks to 3.
    text.resize(got > 0 ? static_cast<size_t>(got) : 0);
    SetWindowTextW(control(Ctl::EdtStringZeichenZahl), std::to_wstring(utf8_length(text)).c_str());
}

SIZE text_extent(HFONT font, std::wstring_view text) {
    SIZE size{};
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    GetTextExtentPoint32W(dc, text.data(), static_cast<int>(text.size()), &size);
    // The old font goes back in before the release, so the caller's font is not left selected in
    // the DC.
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return size;
}

void create_controls(HWND parent, HINSTANCE instance, HFONT font) {
    for (const auto& c : e2e::kControls) {
        DWORD style = WS_CHILD | WS_VISIBLE;
        DWORD ex_style = 0;
        int width = c.width;
        int height = c.height;
        if (c.cls == L"Edit") {
            style |= WS_TABSTOP | ES_AUTOHSCROLL | ES_LEFT;
            ex_style |= WS_EX_CLIENTEDGE;
        } else if (c.cls == L"Button") {
            style |= WS_TABSTOP | BS_PUSHBUTTON;
        } else {
            style |= SS_LEFT | SS_NOPREFIX;
            // A label takes its size from its caption in the given font; the width and height from
            // the table are overridden.
            const SIZE s = text_extent(font, c.caption);
            width = s.cx;
            height = s.cy;
        }
        HWND h = CreateWindowExW(
            ex_style, std::wstring(c.cls).c_str(), std::wstring(c.caption).c_str(), style, c.left,
            c.top, width, height, parent,
            reinterpret_cast<HMENU>(static_cast<INT_PTR>(control_id(c.id))), instance, nullptr);
        // The control only borrows the font, so the caller must keep it alive as long as the
        // window.
        SendMessageW(h, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        if (c.cls == L"Edit") {
            // Zero lifts the edit control's default limit on typed and pasted text to its maximum.
            SendMessageW(h, EM_SETLIMITTEXT, 0, 0);
        }
        g_state.controls[static_cast<size_t>(c.id)] = h;
    }
}

LRESULT CALLBACK window_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    switch (msg) {
    case WM_COMMAND:
        // The id test also stops a loop: writing the length field raises its own EN_CHANGE, which
        // falls through here.
        if (LOWORD(wparam) == control_id(Ctl::EdtStringEingabe) && HIWORD(wparam) == EN_CHANGE) {
            update_length_field();
            return 0;
        }
        break;
    case WM_ACTIVATE:
        if (LOWORD(wparam) == WA_INACTIVE) {
            g_state.focus_on_activate = GetFocus();
        } else if (g_state.focus_on_activate != nullptr) {
            // Returning here skips DefWindowProcW, which would move the focus to the frame itself.
            SetFocus(g_state.focus_on_activate);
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
    e2e::UniqueGdiObject font(CreateFontIndirectW(&metrics.lfMessageFont));

    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = window_proc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = L"WortsucheBareWindow";
    if (RegisterClassExW(&wc) == 0) {
        return 1;
    }

    const DWORD style = WS_OVERLAPPEDWINDOW;
    // The rectangle grows outwards from the client area, so left and top turn negative. With
    // 8-pixel borders, a client width of 400 becomes -8 to 408, hence 416 by subtraction.
    RECT frame{0, 0, e2e::kClientWidth, e2e::kClientHeight};
    AdjustWindowRectEx(&frame, style, FALSE, 0);
    HWND main = CreateWindowExW(0, wc.lpszClassName, std::wstring(e2e::kMainCaption).c_str(), style,
                                e2e::kWindowLeft, e2e::kWindowTop, frame.right - frame.left,
                                frame.bottom - frame.top, nullptr, nullptr, instance, nullptr);
    if (main == nullptr) {
        return 1;
    }
    create_controls(main, instance, static_cast<HFONT>(font.get()));
    // Set before ShowWindow, whose activation message already reads it.
    g_state.focus_on_activate = control(Ctl::EdtStringEingabe);
    ShowWindow(main, show);
    SetFocus(control(Ctl::EdtStringEingabe));

    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        // Handles Tab and other dialog keys; a message it has consumed must not be dispatched
        // again.
        if (!IsDialogMessageW(main, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    return static_cast<int>(msg.wParam);
}
