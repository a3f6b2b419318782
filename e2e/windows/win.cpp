/*
 * Starts a program in a process of its own, finds its main window and controls, feeds it input and
 * reads its state back. App's constructor launches the process; wait_main_window must then succeed
 * before ctl, focus and bring_to_front have handles to work with. Text and selection are read by
 * messages with a time limit, so a hung program gives a failure value and does not block the
 * driver. Keyboard and mouse events go through SendInput to whichever window has the focus or lies
 * under the pointer, so the program must be in front first.
 */
#include "win.hpp"

#include "check.hpp"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <stdexcept>

namespace e2e {

namespace {

// Limit for a single message. window_text sends two, so it may take up to 10 seconds.
constexpr UINT kMessageTimeoutMs = 5000;

// Borrowed from the running App, which owns the handle; null when there is none.
std::atomic<HANDLE> g_current_process{nullptr};

// Windows treats class names as case-insensitive, so "Edit" and "EDIT" must match. The sizes are
// compared first because std::equal gets no end for the second range.
bool same_class(std::wstring_view a, std::wstring_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](wchar_t x, wchar_t y) {
               return std::towlower(static_cast<wint_t>(x)) ==
                      std::towlower(static_cast<wint_t>(y));
           });
}

// These keys share their scan codes with other keys, and only the extended flag tells them apart:
// without it VK_LEFT looks like the 4 of the numeric keypad and VK_RCONTROL like the left Ctrl
// key.
bool is_extended(WORD vk) {
    switch (vk) {
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN:
    case VK_HOME:
    case VK_END:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_INSERT:
    case VK_DELETE:
    case VK_RCONTROL:
    case VK_RMENU:
        return true;
    default:
        return false;
    }
}

INPUT key_input(WORD vk, bool up) {
    INPUT in{};
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = vk;
    in.ki.wScan = static_cast<WORD>(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC));
    in.ki.dwFlags = (up ? KEYEVENTF_KEYUP : 0u) | (is_extended(vk) ? KEYEVENTF_EXTENDEDKEY : 0u);
    return in;
}

// With KEYEVENTF_UNICODE the virtual key must be 0 and the UTF-16 unit travels in wScan. The text
// therefore does not depend on the keyboard layout.
INPUT unicode_input(wchar_t unit, bool up) {
    INPUT in{};
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = 0;
    in.ki.wScan = static_cast<WORD>(unit);
    in.ki.dwFlags = KEYEVENTF_UNICODE | (up ? KEYEVENTF_KEYUP : 0u);
    return in;
}

// Passes the whole list in one SendInput call, which keeps other input from falling between its
// events. An empty list, as from typing an empty text, is no error; a short count throws, since
// the steps after it would rest on input that never arrived.
void send(std::vector<INPUT>& inputs) {
    if (inputs.empty()) {
        return;
    }
    const UINT sent = SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
    if (sent != inputs.size()) {
        throw std::runtime_error("SendInput sent " + std::to_string(sent) + " of " +
                                 std::to_string(inputs.size()) + " events");
    }
}

// The clipboard needs an owner window of this process: a message-only window.
HWND clipboard_owner() {
    // Made on the first call and kept for the rest of the run. If the clipboard were opened with a
    // null owner, EmptyClipboard would leave it without one and SetClipboardData would fail.
    static HWND owner = [] {
        WNDCLASSW wc{};
        wc.lpfnWndProc = DefWindowProcW;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"WortsucheE2eClipboardOwner";
        RegisterClassW(&wc);
        return CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                               wc.hInstance, nullptr);
    }();
    return owner;
}

} // namespace

// --- reading ------------------------------------------------------------------------

std::optional<std::wstring> window_text(HWND hwnd) {
    DWORD_PTR length = 0;
    if (SendMessageTimeoutW(hwnd, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, kMessageTimeoutMs,
                            &length) == 0) {
        return std::nullopt;
    }
    // WM_GETTEXT counts the terminator in the buffer size, hence one unit more than the length.
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    DWORD_PTR copied = 0;
    if (SendMessageTimeoutW(hwnd, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()),
                            SMTO_ABORTIFHUNG, kMessageTimeoutMs, &copied) == 0) {
        return std::nullopt;
    }
    // The reported length may be larger than the text, and the text may change between the two
    // messages, so the copied count decides. For "abc" the buffer has 4 units, 3 are copied and
    // the result is cut to 3.
    text.resize(std::min(static_cast<size_t>(copied), text.size() - 1));
    return text;
}

std::wstring text_of(HWND hwnd) {
    return window_text(hwnd).value_or(L"<no answer to WM_GETTEXT>");
}

std::wstring class_name(HWND hwnd) {
    wchar_t buf[256];
    const int n = GetClassNameW(hwnd, buf, 256);
    return std::wstring(buf, n > 0 ? static_cast<size_t>(n) : 0);
}

// Start and end come packed in the low and high 16 bits of the result: 0x00050002 gives (2, 5).
// Unpacked halves are never negative, so (-1, -1) can only mean that the window did not answer.
std::pair<int, int> selection(HWND edit) {
    DWORD_PTR packed = 0;
    if (SendMessageTimeoutW(edit, EM_GETSEL, 0, 0, SMTO_ABORTIFHUNG, kMessageTimeoutMs, &packed) ==
        0) {
        return {-1, -1};
    }
    return {static_cast<int>(packed & 0xFFFF), static_cast<int>((packed >> 16) & 0xFFFF)};
}

HWND focus_of(DWORD thread_id) {
    GUITHREADINFO info{};
    // GetGUIThreadInfo fails unless the size is filled in.
    info.cbSize = sizeof(info);
    if (!GetGUIThreadInfo(thread_id, &info)) {
        return nullptr;
    }
    return info.hwndFocus;
}

LONG_PTR style_of(HWND hwnd) {
    return GetWindowLongPtrW(hwnd, GWL_STYLE);
}

bool has_default_look(HWND button) {
    // The type bits hold one number, not separate flags, so they are masked and compared as a
    // whole. Testing the bit of BS_DEFPUSHBUTTON (1) would also accept BS_AUTOCHECKBOX (3).
    return (static_cast<unsigned long long>(style_of(button)) & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
}

RECT rect_in(HWND hwnd, HWND parent) {
    RECT r{};
    GetWindowRect(hwnd, &r);
    // Maps from the screen (null) to the parent's client area, taking the RECT as its two corner
    // points. With the client origin at (100, 200), a window at (110, 230) gets left 10 and top
    // 30.
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

POINT client_origin_on_screen(HWND hwnd) {
    POINT p{0, 0};
    ClientToScreen(hwnd, &p);
    return p;
}

std::vector<HWND> top_level_windows(DWORD pid) {
    struct Search {
        DWORD pid;
        std::vector<HWND> found;
    } search{pid, {}};
    // The callback can capture nothing, so the process id and the result list reach it through the
    // LPARAM. Returning TRUE keeps the enumeration going.
    EnumWindows(
        [](HWND hwnd, LPARAM lp) -> BOOL {
            auto* s = reinterpret_cast<Search*>(lp);
            DWORD owner = 0;
            GetWindowThreadProcessId(hwnd, &owner);
            if (owner == s->pid) {
                s->found.push_back(hwnd);
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

std::vector<HWND> descendants(HWND parent) {
    std::vector<HWND> found;
    // EnumChildWindows goes down into nested children by itself, so no recursion is needed here.
    EnumChildWindows(
        parent,
        [](HWND hwnd, LPARAM lp) -> BOOL {
            reinterpret_cast<std::vector<HWND>*>(lp)->push_back(hwnd);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

// --- input --------------------------------------------------------------------------

void type_text(std::wstring_view text) {
    std::vector<INPUT> inputs;
    inputs.reserve(text.size() * 2);
    for (wchar_t unit : text) {
        inputs.push_back(unicode_input(unit, false));
        inputs.push_back(unicode_input(unit, true));
    }
    send(inputs);
}

void press(WORD vk) {
    std::vector<INPUT> inputs{key_input(vk, false), key_input(vk, true)};
    send(inputs);
}

// The key stays down for the whole system until key_up is called with the same key.
void key_down(WORD vk) {
    std::vector<INPUT> inputs{key_input(vk, false)};
    send(inputs);
}

void key_up(WORD vk) {
    std::vector<INPUT> inputs{key_input(vk, true)};
    send(inputs);
}

void chord(std::initializer_list<WORD> modifiers, WORD vk) {
    chord(std::span<const WORD>(modifiers.begin(), modifiers.size()), vk);
}

// Ctrl and Shift with VK_HOME gives Ctrl down, Shift down, Home down, Home up, Shift up, Ctrl up,
// all in one send.
void chord(std::span<const WORD> modifiers, WORD vk) {
    std::vector<INPUT> inputs;
    for (WORD m : modifiers) {
        inputs.push_back(key_input(m, false));
    }
    inputs.push_back(key_input(vk, false));
    inputs.push_back(key_input(vk, true));
    for (auto it = std::rbegin(modifiers); it != std::rend(modifiers); ++it) {
        inputs.push_back(key_input(*it, true));
    }
    send(inputs);
}

bool click_at(POINT screen) {
    // Two clicks close in time and place would make a double click (which selects a word
    // in an edit): a click right after one at the same spot goes a little further left.
    static POINT last_point{-1000, -1000};
    // Start values far away in place and time, so that the first click is not taken for a repeat.
    static double last_time = -1e9;
    const int near_x = GetSystemMetrics(SM_CXDOUBLECLK);
    const int near_y = GetSystemMetrics(SM_CYDOUBLECLK);
    if (now_ms() - last_time < GetDoubleClickTime() + 100.0 &&
        std::abs(screen.x - last_point.x) <= near_x &&
        std::abs(screen.y - last_point.y) <= near_y) {
        // With a double-click width of 4 the click moves 10 pixels left. The moved point is the
        // one remembered, so a third quick click on the same spot is far enough from it and lands
        // on the original point again.
        screen.x -= 2 * near_x + 2;
    }
    const int w = GetSystemMetrics(SM_CXSCREEN);
    const int h = GetSystemMetrics(SM_CYSCREEN);
    // Checked after the shift, so a repeated click close to the left edge can fail here. No event
    // has been sent yet.
    if (w <= 0 || h <= 0 || screen.x < 0 || screen.y < 0 || screen.x >= w || screen.y >= h) {
        return false;
    }
    // Rounded up, so that the scaling back to pixels (which truncates) lands on the pixel.
    const LONG dx = static_cast<LONG>((static_cast<long long>(screen.x) * 65536 + w - 1) / w);
    // With a height of 768, y = 100 gives 8534, which scales back to 100; rounded down to 8533 it
    // would scale back to 99 and the poll below would never see the pointer arrive.
    const LONG dy = static_cast<LONG>((static_cast<long long>(screen.y) * 65536 + h - 1) / h);
    auto mouse = [&](DWORD flags) {
        INPUT in{};
        in.type = INPUT_MOUSE;
        in.mi.dx = dx;
        in.mi.dy = dy;
        in.mi.dwFlags = MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_MOVE | flags;
        return in;
    };
    std::vector<INPUT> move{mouse(0)};
    send(move);
    const bool there = poll_until([&] {
        POINT p{};
        GetCursorPos(&p);
        return p.x == screen.x && p.y == screen.y;
    });
    if (!there) {
        return false;
    }
    std::vector<INPUT> click{mouse(MOUSEEVENTF_LEFTDOWN), mouse(MOUSEEVENTF_LEFTUP)};
    send(click);
    last_point = screen;
    last_time = now_ms();
    return true;
}

POINT center_on_screen(HWND hwnd) {
    RECT r{};
    GetWindowRect(hwnd, &r);
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// --- clipboard ----------------------------------------------------------------------

bool set_clipboard_text(std::wstring_view text) {
    const size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    // The clipboard takes only movable memory, and CF_UNICODETEXT must end in a null, which the
    // extra unit above makes room for.
    UniqueGlobal memory(GlobalAlloc(GMEM_MOVEABLE, bytes));
    if (!memory) {
        return false;
    }
    void* p = GlobalLock(memory.get());
    if (p == nullptr) {
        return false;
    }
    std::memcpy(p, text.data(), text.size() * sizeof(wchar_t));
    static_cast<wchar_t*>(p)[text.size()] = L'\0';
    GlobalUnlock(memory.get());

    HWND owner = clipboard_owner();
    // Opening fails while another window has the clipboard open, so it is tried repeatedly.
    if (!poll_until([&] { return OpenClipboard(owner) != FALSE; })) {
        return false;
    }
    bool ok = false;
    // Emptying must come first: it makes the window that opened the clipboard its owner. If either
    // call fails, the memory still belongs to UniqueGlobal and is freed on return.
    if (EmptyClipboard() && SetClipboardData(CF_UNICODETEXT, memory.get()) != nullptr) {
        memory.release(); // the system owns it now
        ok = true;
    }
    CloseClipboard();
    return ok;
}

// --- the program under test ---------------------------------------------------------

HANDLE current_process_for_watchdog() {
    return g_current_process.load();
}

App::App(const std::wstring& exe) {
    // The quotes keep a path with spaces together as one argument. The string is not const because
    // CreateProcessW may write to its command line buffer.
    std::wstring command_line = L"\"" + exe + L"\"";
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi{};
    // Wine now and then fails a start with ERROR_INTERNAL_ERROR while the last program's
    // process is still being torn down; a start a moment later succeeds. Any other error is
    // the program's own and is reported at once.
    constexpr int kStartAttempts = 5;
    for (int attempt = 1;; ++attempt) {
        if (CreateProcessW(exe.c_str(), command_line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                           nullptr, &si, &pi)) {
            break;
        }
        start_error_ = GetLastError();
        // Giving up leaves process_ unset, so started() is false and start_error_ holds the
        // reason.
        if (start_error_ != ERROR_INTERNAL_ERROR || attempt == kStartAttempts) {
            return;
        }
        outln("    start failed with ERROR_INTERNAL_ERROR, attempt " + std::to_string(attempt) +
              " of " + std::to_string(kStartAttempts) + "; again in 200 ms");
        Sleep(200);
    }
    // An earlier attempt may have left its error here.
    start_error_ = 0;
    process_.reset(pi.hProcess);
    // The thread handle is not needed, but it must be closed as well; this happens at the end of
    // the constructor.
    UniqueKernelHandle thread(pi.hThread);
    pid_ = pi.dwProcessId;
    g_current_process.store(process_.get());
}

App::~App() {
    if (running()) {
        if (main_ != nullptr && IsWindow(main_)) {
            PostMessageW(main_, WM_CLOSE, 0, 0);
        }
        if (!wait_exit(kWaitMs)) {
            kill();
        }
    }
    // Cleared in the destructor's body, before process_ is destroyed as a member and its handle
    // closed.
    g_current_process.store(nullptr);
}

// Takes a window with the right caption and matches its descendants to the layout by class and top
// left corner. The members are set only once every control is found and the window is visible, so
// a window still being built leaves them unchanged and the caller can try again.
bool App::find_main_window() {
    for (HWND top : top_level_windows(pid_)) {
        const auto caption = window_text(top);
        if (!caption || *caption != window_layout().caption) {
            continue;
        }
        std::array<HWND, kControlCount> found{};
        for (HWND child : descendants(top)) {
            const std::wstring cls = class_name(child);
            const RECT r = rect_in(child, top);
            for (const auto& s : control_layouts()) {
                auto& slot = found[static_cast<size_t>(s.id)];
                // The first match keeps the slot; later windows with the same corner and class are
                // passed over.
                if (slot == nullptr && r.left == s.left && r.top == s.top &&
                    same_class(cls, s.cls)) {
                    slot = child;
                }
            }
        }
        if (std::all_of(found.begin(), found.end(), [](HWND h) { return h != nullptr; }) &&
            IsWindowVisible(top)) {
            main_ = top;
            controls_ = found;
            thread_ = GetWindowThreadProcessId(top, nullptr);
            return true;
        }
    }
    return false;
}

bool App::wait_main_window(int timeout_ms) {
    if (!started()) {
        return false;
    }
    // The result is not needed, since the poll below decides. Both waits get the full timeout, so
    // together they can take twice as long.
    WaitForInputIdle(process_.get(), static_cast<DWORD>(timeout_ms));
    // Stops early when the program ends, so a crash at start does not use up the time. The check
    // of main_ then tells a found window from an ended process.
    return poll_until([&] { return find_main_window() || !running(); }, timeout_ms) &&
           main_ != nullptr;
}

std::string App::name_of(HWND hwnd) const {
    // Must come before the loop: until the window is found the control handles are null too, and a
    // null handle would get the first control's name.
    if (hwnd == nullptr) {
        return "<none>";
    }
    for (const auto& s : control_layouts()) {
        if (ctl(s.id) == hwnd) {
            return std::string(s.name);
        }
    }
    if (hwnd == main_) {
        return "<main window>";
    }
    return "<other window>";
}

std::string App::focus_name() const {
    return name_of(focus());
}

bool App::bring_to_front(int timeout_ms) {
    return poll_until(
        [&] {
            if (GetForegroundWindow() == main_) {
                return true;
            }
            // Windows may refuse the request, so it is repeated with each poll and judged by the
            // window actually in front.
            SetForegroundWindow(main_);
            return GetForegroundWindow() == main_;
        },
        timeout_ms);
}

std::optional<DWORD> App::wait_exit(int timeout_ms) {
    if (!started() ||
        WaitForSingleObject(process_.get(), static_cast<DWORD>(timeout_ms)) != WAIT_OBJECT_0) {
        return std::nullopt;
    }
    // Read only after the wait has succeeded; a process still running would report STILL_ACTIVE
    // (259) as its code.
    DWORD code = 0;
    if (!GetExitCodeProcess(process_.get(), &code)) {
        return std::nullopt;
    }
    return code;
}

std::optional<DWORD> App::close(int timeout_ms) {
    if (main_ != nullptr) {
        // Posted, not sent, so a program that answers with a dialog cannot block the driver.
        // Without a main window this only waits.
        PostMessageW(main_, WM_CLOSE, 0, 0);
    }
    return wait_exit(timeout_ms);
}

void App::kill() {
    if (running()) {
        TerminateProcess(process_.get(), 99);
        // TerminateProcess returns before the process is gone. A process that had already ended is
        // not touched and keeps its own exit code instead of 99.
        WaitForSingleObject(process_.get(), kWaitMs);
    }
}

bool App::running() const {
    // A zero timeout only looks at the state: the handle is signalled once the process has ended.
    return started() && WaitForSingleObject(process_.get(), 0) == WAIT_TIMEOUT;
}

} // namespace e2e
