// The Windows backend's side of the contract tests: its message loop, and a user's input the
// way Windows delivers it. Keys and typed characters go in through SendInput, as a keyboard's
// do: to the focus of the foreground window, with the keyboard state (GetKeyState) that the
// backend reads. An input method composes through the focused window's input context (imm32).

#include "tests/backend/win32_backend.hpp"

#include "tests/backend/recorders.hpp"
#include "ui/utf/utf.hpp"

#include <gtest/gtest.h>
#include <imm.h>
#include <string>
#include <string_view>
#include <vector>

#include <windows.h>

namespace wortsuche_test {
namespace {

// Dispatches what the thread's queue holds now; returns how many key-ups came through.
int Pump() {
    int keyUps = 0;
    MSG message{};
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_KEYUP || message.message == WM_SYSKEYUP) {
            ++keyUps;
        }
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return keyUps;
}

WORD VirtualKeyOf(ui::Key key) {
    switch (key) {
    case ui::Key::Tab:
        return VK_TAB;
    case ui::Key::Enter:
        return VK_RETURN;
    case ui::Key::Escape:
        return VK_ESCAPE;
    case ui::Key::Space:
        return VK_SPACE;
    case ui::Key::Left:
        return VK_LEFT;
    case ui::Key::Up:
        return VK_UP;
    case ui::Key::Right:
        return VK_RIGHT;
    case ui::Key::Down:
        return VK_DOWN;
    }
    return 0;
}

bool IsExtended(WORD virtualKey) {
    switch (virtualKey) {
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN:
    case VK_HOME:
    case VK_END:
    case VK_INSERT:
    case VK_DELETE:
    case VK_LWIN:
    case VK_RWIN:
        return true;
    default:
        return false;
    }
}

INPUT KeyInput(WORD virtualKey, bool up) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = virtualKey;
    input.ki.wScan = static_cast<WORD>(MapVirtualKeyW(virtualKey, MAPVK_VK_TO_VSC));
    input.ki.dwFlags =
        (up ? KEYEVENTF_KEYUP : 0U) | (IsExtended(virtualKey) ? KEYEVENTF_EXTENDEDKEY : 0U);
    return input;
}

INPUT CharacterInput(char16_t unit, bool up) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wScan = static_cast<WORD>(unit);
    input.ki.dwFlags = KEYEVENTF_UNICODE | (up ? KEYEVENTF_KEYUP : 0U);
    return input;
}

// The modifiers of `shift` as keys, in the order they go down.
std::vector<WORD> ModifierKeys(ui::ShiftState shift) {
    std::vector<WORD> keys;
    if (shift.shift) {
        keys.push_back(VK_SHIFT);
    }
    if (shift.ctrl) {
        keys.push_back(VK_CONTROL);
    }
    if (shift.alt) {
        keys.push_back(VK_MENU);
    }
    if (shift.meta) {
        keys.push_back(VK_LWIN);
    }
    return keys;
}

// A key message's lParam as a keyboard makes it: one stroke, the scan code, the extended bit,
// and for a release the previous-state and transition bits.
LPARAM KeyMessageParam(WORD virtualKey, bool up) {
    const auto scan = static_cast<unsigned long>(MapVirtualKeyW(virtualKey, MAPVK_VK_TO_VSC));
    unsigned long bits = 1UL | (scan << 16) | (IsExtended(virtualKey) ? 1UL << 24 : 0UL);
    if (up) {
        bits |= (1UL << 30) | (1UL << 31);
    }
    return static_cast<LPARAM>(bits);
}

} // namespace

void SendKeyboardInput(const std::vector<INPUT>& inputs) {
    if (inputs.empty()) {
        return;
    }
    ASSERT_NE(GetFocus(), nullptr) << "no window of the test has the keyboard focus";
    // A keyboard types into the foreground window. A host may have taken that from the test's
    // window (an X server does from a window that went off every screen), as a user would
    // give it back with a click.
    if (HWND top = GetAncestor(GetFocus(), GA_ROOT); top != GetForegroundWindow()) {
        SetForegroundWindow(top);
        Backend::Settle();
    }
    std::vector<INPUT> copy = inputs;
    const UINT sent = SendInput(static_cast<UINT>(copy.size()), copy.data(), sizeof(INPUT));
    ASSERT_EQ(sent, copy.size()) << "SendInput, error " << GetLastError();
    int keyUps = 0;
    for (const INPUT& input : inputs) {
        if ((input.ki.dwFlags & KEYEVENTF_KEYUP) != 0) {
            ++keyUps;
        }
    }
    // The input arrives through the system's queue a little later; a bound only against a
    // hang (input that goes to another window never arrives).
    const ULONGLONG giveUp = GetTickCount64() + 20'000;
    int arrived = Pump();
    while (arrived < keyUps && GetTickCount64() < giveUp) {
        MsgWaitForMultipleObjectsEx(0, nullptr, 50, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        arrived += Pump();
    }
    EXPECT_GE(arrived, keyUps) << "the keyboard's key-ups did not all reach the test's thread "
                                  "(is its window the foreground one?)";
    Backend::Settle();
}

void PressVirtualKey(WORD virtualKey) {
    SendKeyboardInput({KeyInput(virtualKey, false), KeyInput(virtualKey, true)});
}

void Backend::Prepare() {}

// What the platform has queued, and what that brings: pumped until the queue stays empty for a
// moment (Wine hands on what X11 tells it, activation and focus, from inside the wait).
void Backend::Settle() {
    Pump();
    for (int round = 0; round < 100; ++round) {
        if (MsgWaitForMultipleObjectsEx(0, nullptr, 20, QS_ALLINPUT, MWMO_INPUTAVAILABLE) !=
            WAIT_OBJECT_0) {
            break;
        }
        Pump();
    }
}

void Backend::PressKey(ui::Key key, ui::ShiftState shift) {
    const std::vector<WORD> modifiers = ModifierKeys(shift);
    std::vector<INPUT> inputs;
    for (const WORD modifier : modifiers) {
        inputs.push_back(KeyInput(modifier, false));
    }
    inputs.push_back(KeyInput(VirtualKeyOf(key), false));
    inputs.push_back(KeyInput(VirtualKeyOf(key), true));
    for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it) {
        inputs.push_back(KeyInput(*it, true));
    }
    SendKeyboardInput(inputs);
}

// Each UTF-16 unit is one stroke of VK_PACKET: Windows' way of typing a character no key of
// the layout has, and the one whose keys the core never hears.
void Backend::TypeText(std::string_view utf8) {
    const std::u16string units = ui::Utf8ToUtf16(utf8);
    // In portions, so that the system's input queue never holds more than a few thousand.
    constexpr std::size_t Portion = 1000;
    for (std::size_t start = 0; start < units.size(); start += Portion) {
        std::vector<INPUT> inputs;
        for (std::size_t i = start; i < units.size() && i < start + Portion; ++i) {
            inputs.push_back(CharacterInput(units[i], false));
            inputs.push_back(CharacterInput(units[i], true));
        }
        SendKeyboardInput(inputs);
    }
}

// Through the focused window's input context, as an input method does it: the context opens
// and composes `preedit` (Windows' input method manager tells the window, starting the
// composition); the key goes down to the input method, which makes its press VK_PROCESSKEY,
// and comes up through SendInput as itself; the composition is cancelled and the context
// closed. (Wine's own input method composes but takes no key, so the press that an input
// method would make is posted here, as the keyboard's message would come.)
void Backend::PressKeyWhileComposing(std::string_view preedit, ui::Key key) {
    HWND focus = GetFocus();
    ASSERT_NE(focus, nullptr) << "no window of the test has the keyboard focus";
    HIMC context = ImmGetContext(focus);
    ASSERT_NE(context, nullptr) << "the focused window has no input context";
    const std::u16string text = ui::Utf8ToUtf16(preedit);
    const bool wasOpen = ImmGetOpenStatus(context) != FALSE;
    EXPECT_NE(ImmSetOpenStatus(context, TRUE), FALSE);
    EXPECT_NE(ImmSetCompositionStringW(context, SCS_SETSTR, const_cast<char16_t*>(text.data()),
                                       static_cast<DWORD>(text.size() * sizeof(char16_t)), nullptr,
                                       0),
              FALSE);
    Settle();
    const WORD virtualKey = VirtualKeyOf(key);
    PostMessageW(focus, WM_KEYDOWN, VK_PROCESSKEY, KeyMessageParam(virtualKey, false));
    SendKeyboardInput({KeyInput(virtualKey, true)});
    EXPECT_NE(ImmNotifyIME(context, NI_COMPOSITIONSTR, CPS_CANCEL, 0), FALSE);
    ImmSetOpenStatus(context, wasOpen ? TRUE : FALSE);
    ImmReleaseContext(focus, context);
    Settle();
}

// An input method that takes the key turns its press into VK_PROCESSKEY (Wine's own input
// method takes none, so here the messages are the ones Windows sends for such a key).
void PressKeyCommittingComposition(ui::Key key) {
    HWND focus = GetFocus();
    ASSERT_NE(focus, nullptr) << "no window of the test has the keyboard focus";
    const WORD virtualKey = VirtualKeyOf(key);
    SendMessageW(focus, WM_IME_STARTCOMPOSITION, 0, 0);
    PostMessageW(focus, WM_KEYDOWN, VK_PROCESSKEY, KeyMessageParam(virtualKey, false));
    Backend::Settle();
    SendMessageW(focus, WM_IME_COMPOSITION, 0, GCS_COMPSTR);
    SendMessageW(focus, WM_IME_ENDCOMPOSITION, 0, 0);
    PostMessageW(focus, WM_KEYUP, virtualKey, KeyMessageParam(virtualKey, true));
    Backend::Settle();
}

// The backend makes each form a top-level window of its own class on this thread; the
// fixture's is the only one.
ui::Size Backend::FormClientSize() {
    HWND found = nullptr;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM result) -> BOOL {
            wchar_t name[64] = {};
            GetClassNameW(window, name, 64);
            if (std::wstring_view(name) == L"WortsucheForm") {
                *reinterpret_cast<HWND*>(result) = window;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    RECT client{};
    if (found == nullptr || !GetClientRect(found, &client)) {
        ADD_FAILURE() << "no form window";
        return {};
    }
    return {client.right - client.left, client.bottom - client.top};
}

} // namespace wortsuche_test
