// Running the program under test for a case, and the steps the cases take on its window.
#include "driver.hpp"

#include "check.hpp"
#include "utf.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>

namespace e2e {

// The object is built on the first call and lives until the process ends. Callers get a reference
// to that one object, so what main stores in it is what the one-argument with_app later reads.
Config& config() {
    static Config c;
    return c;
}

// The output nests each window's descendants under it. Top-level rectangles are in screen
// coordinates, while child rectangles are taken relative to their top window, so they can be
// compared with the left and top values in the table.
void dump_windows(DWORD pid) {
    auto rect_text = [](const RECT& r) {
        char buf[96];
        std::snprintf(buf, sizeof buf, "(%ld,%ld)-(%ld,%ld)", r.left, r.top, r.right, r.bottom);
        return std::string(buf);
    };
    for (HWND top : top_level_windows(pid)) {
        RECT r{};
        GetWindowRect(top, &r);
        outln("      window " + describe(class_name(top)) + " " + describe(text_of(top)) + " " +
              rect_text(r) + (IsWindowVisible(top) ? " visible" : " hidden"));
        for (HWND child : descendants(top)) {
            outln("        child " + describe(class_name(child)) + " " + describe(text_of(child)) +
                  " client " + rect_text(rect_in(child, top)));
        }
    }
}

// CaseAbort is thrown after the failure is recorded, so code after this call can rely on a running
// start. The error number comes from the App, not from a GetLastError call here, which other calls
// could have changed by now.
void require_started(const App& app, const std::wstring& exe) {
    if (!app.started()) {
        fail(__FILE__, __LINE__,
             "CreateProcessW failed for " + describe(exe) + ", error " +
                 std::to_string(app.start_error()));
        throw CaseAbort{};
    }
}

void with_app(const std::function<void(App&)>& body) {
    with_app(config().exe, body);
}

// The phases depend on each other: a started process, then a complete window, then the foreground,
// then the focus. Input goes to whichever window has the focus, so `body` must not type before the
// last of these holds.
void with_app(const std::wstring& exe, const std::function<void(App&)>& body) {
    App app(exe);
    require_started(app, exe);
    if (!app.wait_main_window(kWaitMs)) {
        fail(__FILE__, __LINE__,
             "no visible window " + describe(window_layout().caption) +
                 " with all nine controls within " + std::to_string(kWaitMs) + " ms");
        // The list is printed while `app` still exists, because it shows what the process has on
        // screen at the moment the wait gave up.
        dump_windows(app.pid());
        throw CaseAbort{};
    }
    REQUIRE(app.bring_to_front(kWaitMs));
    REQUIRE_EVENTUALLY(app.focus_name(), "EdtStringEingabe");
    body(app);
    // A body may have ended the program itself; then its exit code is fetched without waiting. An
    // empty optional differs from 0, so a missing exit code fails the check just as a wrong one
    // does.
    std::optional<DWORD> code = app.running() ? app.close(kWaitMs) : app.wait_exit(0);
    CHECK_EQ(code, std::optional<DWORD>(0));
}

// Whole rounds of 1+2+3+4 = 10 bytes come first, then the remainder is filled with the largest
// characters that fit. For 13 bytes that is one round plus the 3-byte character; for 9 bytes it is
// 4+4+1.
std::wstring mixed_text_of_utf8_size(size_t bytes) {
    // One character of each UTF-8 length: a, ä, €, U+1F600.
    static constexpr std::array<std::wstring_view, 4> kByLength{L"a", L"\u00E4", L"\u20AC",
                                                                L"\U0001F600"};
    std::wstring text;
    // A round of 10 bytes takes 5 UTF-16 units, since the 4-byte character is a surrogate pair.
    // The reservation is just a size hint; the string still grows if the remainder needs more.
    text.reserve(bytes / 2);
    size_t left = bytes;
    while (left >= 10) {
        for (auto c : kByLength) {
            text += c;
        }
        left -= 10;
    }
    while (left > 0) {
        // Entry n - 1 is the character of exactly n bytes, so `left` reaches 0 without
        // overshooting.
        const size_t n = std::min<size_t>(left, 4);
        text += kByLength[n - 1];
        left -= n;
    }
    return text;
}

// --- steps --------------------------------------------------------------------------

std::string name(Ctl c) {
    return std::string(layout_of(c).name);
}

// `c` should be in the tab order and the order must not be empty, as its size is the divisor. A
// control that is not found gets the index n, which wraps to the first place.
Ctl next_in_tab_order(Ctl c, int step) {
    const auto& order = tab_order();
    const auto it = std::find(order.begin(), order.end(), c);
    const auto i = static_cast<int>(it - order.begin());
    const int n = static_cast<int>(order.size());
    // The remainder of a negative number is negative in C++, hence the second step. With 5
    // entries, i = 0 and step = -1: -1 % 5 is -1, plus 5 is 4, the last entry.
    return order[static_cast<size_t>(((i + step) % n + n) % n)];
}

std::wstring text(const App& app, Ctl c) {
    return text_of(app.ctl(c));
}

std::wstring decimal(size_t n) {
    return std::to_wstring(n);
}

// The position is read from the real window at each call, so the click follows a window that has
// moved.
void click_on(App& app, Ctl c) {
    RECT r{};
    GetWindowRect(app.ctl(c), &r);
    POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    if (layout_of(c).kind == Kind::Edit) {
        p.x = r.right - 5;
    }
    REQUIRE(click_at(p));
}

void click_into(App& app, Ctl c) {
    click_on(app, c);
    REQUIRE_EVENTUALLY(app.focus_name(), name(c));
}

void click_button(App& app) {
    REQUIRE(click_at(center_on_screen(app.ctl(Ctl::Button1))));
}

// The expected text is worked out before typing, from what the field already holds, so several
// calls can build up one string. The length is awaited second and counts UTF-8 bytes, not UTF-16
// units.
void type_string(App& app, std::wstring_view typed) {
    const std::wstring expected = text(app, Ctl::EdtStringEingabe) + std::wstring(typed);
    type_text(typed);
    REQUIRE_EVENTUALLY(text(app, Ctl::EdtStringEingabe), expected);
    REQUIRE_EVENTUALLY(text(app, Ctl::EdtStringZeichenZahl), decimal(utf8_length(expected)));
}

void enter_inputs(App& app, std::wstring_view str, std::wstring_view word) {
    if (!str.empty()) {
        type_string(app, str);
    }
    // The click is made even when `word` is empty, so the focus ends in the same field either way.
    // The word field must be empty beforehand, as its text is compared with `word` alone.
    click_into(app, Ctl::EdtWortSuche);
    if (!word.empty()) {
        type_text(word);
        REQUIRE_EVENTUALLY(text(app, Ctl::EdtWortSuche), std::wstring(word));
    }
}

// Waiting for the focus here keeps a following key press from reaching the control that is being
// left.
void tab_to(App& app, Ctl c, bool backwards) {
    if (backwards) {
        chord({VK_SHIFT}, VK_TAB);
    } else {
        press(VK_TAB);
    }
    REQUIRE_EVENTUALLY(app.focus_name(), name(c));
}

std::pair<int, int> whole(const std::wstring& s) {
    const int n = static_cast<int>(s.size());
    return {0, n};
}

std::pair<int, int> caret_at_end(const std::wstring& s) {
    const int n = static_cast<int>(s.size());
    return {n, n};
}

bool has_control_char(const std::wstring& s) {
    // Tab, carriage return and line feed lie below 0x20 and count as well; 0x7F is the delete
    // character.
    return std::any_of(s.begin(), s.end(), [](wchar_t c) { return c < 0x20 || c == 0x7F; });
}

void fill_all(App& app) {
    enter_inputs(app, L"Wortsuche im String", L"im");
    click_button(app);
    // "Wortsuche " takes 10 characters, so "im" begins at the 11th, counted from 1.
    REQUIRE_EVENTUALLY(text(app, Ctl::EdtErgebnis), L"11");
    REQUIRE_EVENTUALLY(app.focus_name(), "Button1");
}

} // namespace e2e
