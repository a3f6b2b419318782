// Driving another process's window: starting it, finding its window and controls,
// real keyboard and mouse input, and reading back what the controls show.
#pragma once

#include "layout.hpp"
#include "ui/win32/handles.hpp"

#include <array>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <windows.h>

namespace e2e {

// The handles the driver owns, in the backend's idiom.
using ui::win32::UniqueGlobal;
using ui::win32::UniqueKernelHandle;

// --- reading another process's windows --------------------------------------------

// The control's text via cross-process WM_GETTEXT; nullopt if the window does not answer.
std::optional<std::wstring> window_text(HWND hwnd);
// The text, or a marker string that no test expects when the window does not answer.
std::wstring text_of(HWND hwnd);
std::wstring class_name(HWND hwnd);
// EM_GETSEL: (start, end).
std::pair<int, int> selection(HWND edit);
// The focus window of a GUI thread (GetGUIThreadInfo), or null.
HWND focus_of(DWORD thread_id);
LONG_PTR style_of(HWND hwnd);
bool has_default_look(HWND button);
// Rectangle of `hwnd` in the client coordinates of `parent`.
RECT rect_in(HWND hwnd, HWND parent);
POINT client_origin_on_screen(HWND hwnd);

// Top-level windows of a process.
std::vector<HWND> top_level_windows(DWORD pid);
// Every descendant of `parent`.
std::vector<HWND> descendants(HWND parent);

// --- input --------------------------------------------------------------------------

// Characters as KEYEVENTF_UNICODE events, one down/up per UTF-16 unit (so a character
// outside the BMP goes as its surrogate pair).
void type_text(std::wstring_view text);
void press(WORD vk);
void key_down(WORD vk);
void key_up(WORD vk);
// Holds the modifiers, presses `vk`, releases them in reverse order.
void chord(std::span<const WORD> modifiers, WORD vk);
void chord(std::initializer_list<WORD> modifiers, WORD vk);
// Moves the pointer to `screen` (absolute SendInput), waits until it is there, clicks.
bool click_at(POINT screen);
POINT center_on_screen(HWND hwnd);

// --- the clipboard ------------------------------------------------------------------

bool set_clipboard_text(std::wstring_view text);

// --- the program under test ---------------------------------------------------------

// The process currently driven, for the watchdog.
HANDLE current_process_for_watchdog();

class App {
public:
    // Starts `exe` (nothing more); check started() before use.
    explicit App(const std::wstring& exe);
    App(const App&) = delete;
    App& operator=(const App&) = delete;
    App(App&&) = delete;
    App& operator=(App&&) = delete;
    // Closes the program if it still runs, and kills it if it does not end in time.
    ~App();

    [[nodiscard]] bool started() const { return process_.valid(); }
    // GetLastError of a failed start.
    [[nodiscard]] DWORD start_error() const { return start_error_; }
    [[nodiscard]] DWORD pid() const { return pid_; }
    [[nodiscard]] HANDLE process() const { return process_.get(); }

    // Polls until the main window (caption and all nine controls) is there and visible.
    bool wait_main_window(int timeout_ms);
    // Finds the main window once; true when it is complete and visible.
    bool find_main_window();
    [[nodiscard]] HWND main() const { return main_; }
    [[nodiscard]] HWND ctl(Ctl c) const { return controls_[static_cast<size_t>(c)]; }
    [[nodiscard]] DWORD gui_thread() const { return thread_; }
    [[nodiscard]] HWND focus() const { return focus_of(thread_); }
    // Which control has the focus, by name ("<none>" or "<other>" otherwise).
    [[nodiscard]] std::string focus_name() const;
    [[nodiscard]] std::string name_of(HWND hwnd) const;

    // SetForegroundWindow and a poll for it.
    bool bring_to_front(int timeout_ms);

    // Waits for the process to end; its exit code, or nullopt on timeout.
    std::optional<DWORD> wait_exit(int timeout_ms);
    // Posts WM_CLOSE to the main window and waits for the exit code.
    std::optional<DWORD> close(int timeout_ms);
    void kill();
    [[nodiscard]] bool running() const;

private:
    UniqueKernelHandle process_;
    DWORD pid_ = 0;
    DWORD start_error_ = 0;
    HWND main_ = nullptr;
    DWORD thread_ = 0;
    std::array<HWND, kControlCount> controls_{};
};

} // namespace e2e
