// The soak: the real window worked by a long seeded random sequence of what a user does
// (typing text of 1- to 4-byte characters and lone surrogate halves, Backspace, Delete,
// undo, cut, paste over a selection, selecting, moving the caret, Tab and Shift+Tab,
// clicks into the fields and on the button, Space and Enter), with the window read back
// after every step: the length field must be the UTF-8 length of the string field's text,
// and after every press of the button the result field the word's true byte position in
// it. And 16 MiB pasted at once, then the window closed.
//
// The expected values come from what the controls show, encoded here by the UTF-8 rule
// itself: a code point below U+0080 is 1 byte, below U+0800 2, below U+10000 3, a
// surrogate pair 4, and a lone surrogate half becomes U+FFFD, 3 bytes.
#include "cases.hpp"
#include "check.hpp"
#include "driver.hpp"
#include "utf.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace e2e {

namespace {

// --- UTF-8 of what the window shows, by the driver's oracles (e2e/utf.hpp): lengths by the
// encoding's rule, text by Windows' own converter -----------------------------------------

// The 1-based byte position of the first `word` in the UTF-8 of `text`; 0 when the word is
// empty or not there.
size_t byte_position(std::wstring_view text, std::wstring_view word) {
    if (word.empty()) {
        return 0;
    }
    const size_t at = to_utf8(text).find(to_utf8(word));
    return at == std::string::npos ? 0 : at + 1;
}

// Quoted text for a report, with each lone surrogate half written as \uXXXX (in UTF-8 it
// would show as U+FFFD, like U+FFFD itself).
std::string shown(std::wstring_view s) {
    std::string out = "\"";
    for (size_t i = 0; i < s.size(); ++i) {
        const auto u = static_cast<unsigned>(s[i]);
        const bool high = u >= 0xD800 && u <= 0xDBFF;
        const bool low = u >= 0xDC00 && u <= 0xDFFF;
        if (high && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            out += to_utf8(s.substr(i, 2));
            ++i;
        } else if (high || low || u < 0x20 || u == 0x7F) {
            char buf[16];
            std::snprintf(buf, sizeof buf, "\\u%04X", u);
            out += buf;
        } else {
            if (u == '"' || u == '\\') {
                out += '\\';
            }
            out += to_utf8(s.substr(i, 1));
        }
    }
    return out + "\"";
}

// --- the seeded sequence --------------------------------------------------------------

// splitmix64: the same numbers from the same seed, on any build.
class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed) {}

    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // 0 <= result < n.
    size_t below(size_t n) { return static_cast<size_t>(next() % n); }
    // lo <= result <= hi.
    size_t between(size_t lo, size_t hi) { return lo + below(hi - lo + 1); }
    bool percent(size_t p) { return below(100) < p; }

private:
    std::uint64_t state_;
};

std::uint64_t soak_seed() {
    if (config().seed) {
        return *config().seed;
    }
    LARGE_INTEGER t{};
    QueryPerformanceCounter(&t);
    Random mix(static_cast<std::uint64_t>(t.QuadPart) ^
               (static_cast<std::uint64_t>(GetCurrentProcessId()) << 32));
    return mix.next() % 1000000000000ull; // short enough to type again
}

// What is typed: few enough distinct pieces that words are often found, of every UTF-8
// length, with a combining mark, U+FFFD itself and both surrogate halves on their own.
constexpr std::array<std::wstring_view, 20> kPieces{
    L"a",          L"b",          L"n",          L" ",
    L"W",          L"x",                                    // 1 byte
    L"\u00E4",     L"\u00DF",     L"\u0416",                // 2 bytes
    L"\u20AC",     L"\u65E5",     L"\u0301",     L"\uFFFD", // 3 bytes
    L"\U0001F600", L"\U0001D11E", L"\U00010348",            // 4 bytes
    L"\xD83D",     L"\xDE00",     L"an",         L"\u00E4\u20AC",
};

std::wstring random_text(Random& rng, size_t pieces) {
    std::wstring s;
    for (size_t i = 0; i < pieces; ++i) {
        s += kPieces[rng.below(kPieces.size())];
    }
    return s;
}

// --- the window as it is read back ----------------------------------------------------

// Handles what was sent to this thread's windows. A cut in the program empties the
// clipboard, which tells its last owner, the driver's own window when the driver set it;
// the program waits for that answer.
void answer_messages() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        DispatchMessageW(&msg);
    }
}

// Waits until the program has handled all the input sent so far. In a thread's queue,
// input comes before painting: once a repaint of the main window asked for now is done,
// every key and click sent before it has been handled, and with it what the program did
// about them.
bool settle(const App& app) {
    InvalidateRect(app.main(), nullptr, FALSE);
    const double end = now_ms() + kWaitMs;
    for (;;) {
        answer_messages();
        if (GetUpdateRect(app.main(), nullptr, FALSE) == FALSE) {
            return true;
        }
        if (now_ms() > end || !app.running()) {
            return false;
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 1, QS_ALLINPUT);
    }
}

struct Seen {
    std::string focus;
    std::wstring string;
    std::wstring length;
    std::wstring word;
    std::wstring result;
};

Seen read_back(const App& app) {
    return {app.focus_name(), text(app, Ctl::EdtStringEingabe),
            text(app, Ctl::EdtStringZeichenZahl), text(app, Ctl::EdtWortSuche),
            text(app, Ctl::EdtErgebnis)};
}

// --- the actions ----------------------------------------------------------------------

enum class Act {
    Type,
    Backspace,
    Delete,
    Undo,
    Cut,
    PasteOverSelection,
    CopyToWord,
    Select,
    MoveCaret,
    Tab,
    ShiftTab,
    ClickField,
    ClickButton,
    Space,
    Enter,
};

struct Weighted {
    Act act;
    size_t weight;
};

constexpr std::array<Weighted, 15> kActs{{
    {Act::Type, 22},
    {Act::Backspace, 8},
    {Act::Delete, 5},
    {Act::Undo, 4},
    {Act::Cut, 4},
    {Act::PasteOverSelection, 7},
    {Act::CopyToWord, 4},
    {Act::Select, 5},
    {Act::MoveCaret, 5},
    {Act::Tab, 6},
    {Act::ShiftTab, 4},
    {Act::ClickField, 8},
    {Act::ClickButton, 6},
    {Act::Space, 4},
    {Act::Enter, 4},
}};

Act pick(Random& rng) {
    size_t total = 0;
    for (const auto& w : kActs) {
        total += w.weight;
    }
    size_t r = rng.below(total);
    for (const auto& w : kActs) {
        if (r < w.weight) {
            return w.act;
        }
        r -= w.weight;
    }
    return Act::Type;
}

// Changes the text of the focused edit (if one has the focus).
bool edits_text(Act a) {
    switch (a) {
    case Act::Type:
    case Act::Backspace:
    case Act::Delete:
    case Act::Undo:
    case Act::Cut:
    case Act::PasteOverSelection:
    case Act::CopyToWord:
    case Act::Space:
        return true;
    default:
        return false;
    }
}

void repeat(size_t times, WORD vk, bool shift = false) {
    for (size_t i = 0; i < times; ++i) {
        if (shift) {
            chord({VK_SHIFT}, vk);
        } else {
            press(vk);
        }
    }
}

// Shift with Left, Right, Home or End: a selection from the caret.
std::string select_some(Random& rng) {
    static constexpr std::array<std::pair<WORD, const char*>, 4> kKeys{
        {{VK_LEFT, "Left"}, {VK_RIGHT, "Right"}, {VK_HOME, "Home"}, {VK_END, "End"}}};
    const auto& [vk, key] = kKeys[rng.below(kKeys.size())];
    const size_t times = vk == VK_LEFT || vk == VK_RIGHT ? rng.between(1, 4) : 1;
    repeat(times, vk, true);
    return std::string("Shift+") + key + " x" + std::to_string(times);
}

// A click anywhere along an edit, so that the caret lands inside its text as well as after
// it; clear of the left edge, where a click right after one at the same spot goes.
std::string click_along(App& app, Random& rng, Ctl target) {
    RECT r{};
    GetWindowRect(app.ctl(target), &r);
    const auto span = static_cast<size_t>(std::max<LONG>(1, r.right - r.left - 20));
    const LONG x = r.left + 16 + static_cast<LONG>(rng.below(span));
    REQUIRE(click_at({x, (r.top + r.bottom) / 2}));
    return "click into " + name(target) + " at +" + std::to_string(x - r.left);
}

constexpr size_t kLongField = 60; // UTF-16 units; a longer focused field is cleared

// One step: sends the input for `a` with the window as `seen`; says what it did. Sets
// `pressed` when the step pressed the button.
std::string act(App& app, Random& rng, Act a, const Seen& seen, bool& pressed) {
    pressed = false;
    const std::string at = " in " + seen.focus;
    const auto focused_text = [&]() -> const std::wstring* {
        if (seen.focus == "EdtStringEingabe") {
            return &seen.string;
        }
        if (seen.focus == "EdtStringZeichenZahl") {
            return &seen.length;
        }
        if (seen.focus == "EdtWortSuche") {
            return &seen.word;
        }
        if (seen.focus == "EdtErgebnis") {
            return &seen.result;
        }
        return nullptr;
    }();
    // Keeps the fields short: a long one is cleared, as a user would, by selecting it to
    // its start and deleting that.
    if ((a == Act::Type || a == Act::PasteOverSelection) && focused_text != nullptr &&
        focused_text->size() > kLongField) {
        press(VK_END);
        chord({VK_SHIFT}, VK_HOME);
        press(VK_DELETE);
        return "End, Shift+Home, Delete" + at;
    }
    switch (a) {
    case Act::Type: {
        const std::wstring typed = random_text(rng, rng.between(1, 4));
        type_text(typed);
        return "type " + shown(typed) + at;
    }
    case Act::Backspace: {
        const size_t n = rng.between(1, 3);
        repeat(n, VK_BACK);
        return "Backspace x" + std::to_string(n) + at;
    }
    case Act::Delete: {
        const size_t n = rng.between(1, 3);
        repeat(n, VK_DELETE);
        return "Delete x" + std::to_string(n) + at;
    }
    case Act::Undo:
        chord({VK_CONTROL}, 'Z');
        return "Ctrl+Z" + at;
    case Act::Cut: {
        std::string what = "Ctrl+X" + at;
        if (rng.percent(70)) {
            what = select_some(rng) + ", " + what;
        }
        chord({VK_CONTROL}, 'X');
        return what;
    }
    case Act::PasteOverSelection: {
        // The clipboard: a piece of the string field (so that words are found, the more
        // often in the word field), new text, or what the last cut left there.
        std::string what;
        const size_t choice = rng.below(10);
        const size_t pieces = seen.focus == "EdtWortSuche" ? 8 : 5;
        if (choice < pieces && !seen.string.empty()) {
            const size_t from = rng.below(seen.string.size());
            const size_t n = rng.between(1, std::min<size_t>(6, seen.string.size() - from));
            const std::wstring piece = seen.string.substr(from, n);
            REQUIRE(set_clipboard_text(piece));
            what = "clipboard " + shown(piece) + ", ";
        } else if (choice < pieces + 3) {
            const std::wstring piece = random_text(rng, rng.between(1, 5));
            REQUIRE(set_clipboard_text(piece));
            what = "clipboard " + shown(piece) + ", ";
        }
        // Over a part of the field, or over all of it (a new word, say).
        if (rng.percent(40)) {
            press(VK_END);
            chord({VK_SHIFT}, VK_HOME);
            what += "End, Shift+Home";
        } else {
            what += select_some(rng);
        }
        chord({VK_CONTROL}, 'V');
        return what + ", Ctrl+V" + at;
    }
    case Act::CopyToWord: {
        // A part of the string copied over the whole word, by the keyboard and the mouse.
        const std::string first = click_along(app, rng, Ctl::EdtStringEingabe);
        const std::string selected = select_some(rng);
        chord({VK_CONTROL}, 'C');
        const std::string second = click_along(app, rng, Ctl::EdtWortSuche);
        press(VK_END);
        chord({VK_SHIFT}, VK_HOME);
        chord({VK_CONTROL}, 'V');
        return first + ", " + selected + ", Ctrl+C, " + second + ", End, Shift+Home, Ctrl+V";
    }
    case Act::Select:
        return select_some(rng) + at;
    case Act::MoveCaret: {
        static constexpr std::array<std::pair<WORD, const char*>, 4> kKeys{
            {{VK_LEFT, "Left"}, {VK_RIGHT, "Right"}, {VK_HOME, "Home"}, {VK_END, "End"}}};
        const auto& [vk, key] = kKeys[rng.below(kKeys.size())];
        press(vk);
        return std::string(key) + at;
    }
    case Act::Tab:
        press(VK_TAB);
        return "Tab" + at;
    case Act::ShiftTab:
        chord({VK_SHIFT}, VK_TAB);
        return "Shift+Tab" + at;
    case Act::ClickField:
        return click_along(app, rng, edits()[rng.below(edits().size())]);
    case Act::ClickButton:
        click_button(app);
        pressed = true;
        return "click on Button1";
    case Act::Space:
        press(VK_SPACE);
        pressed = seen.focus == "Button1";
        return "Space" + at;
    case Act::Enter:
        press(VK_RETURN);
        pressed = seen.focus == "Button1";
        return "Enter" + at;
    }
    return "nothing";
}

// --- the cases ------------------------------------------------------------------------

// Steps of the soak: about a minute here under Wine.
constexpr int kSoakSteps = 6000;
// The last steps shown with a failure.
constexpr size_t kStepsShown = 12;

void soak(App& app, std::uint64_t seed) {
    Random rng(seed);
    std::deque<std::string> recent;
    const auto give_up = [&](int step, const std::string& why) {
        fail(__FILE__, __LINE__,
             "step " + std::to_string(step) + " of the soak with seed " + std::to_string(seed) +
                 ": " + why);
        outln("    the last steps:");
        for (const auto& s : recent) {
            outln("      " + s);
        }
        throw CaseAbort{};
    };

    REQUIRE(settle(app));
    Seen seen = read_back(app);
    // The length field shows the program's count from the string field's first change on
    // (it comes up empty, as every edit does), and after it was typed into, again from the
    // string field's next change.
    bool length_stale = true;
    size_t presses = 0;
    size_t found = 0;
    const double start = now_ms();
    for (int step = 1; step <= kSoakSteps; ++step) {
        const Act a = pick(rng);
        bool pressed = false;
        const std::string what = act(app, rng, a, seen, pressed);
        recent.push_back(std::to_string(step) + ": " + what);
        if (recent.size() > kStepsShown) {
            recent.pop_front();
        }
        if (!settle(app)) {
            give_up(step, app.running() ? "the program did not get through its input within " +
                                              std::to_string(kWaitMs) + " ms"
                                        : "the program ended");
        }
        const Seen now = read_back(app);

        // The focus stays on the controls that take it.
        const auto& order = tab_order();
        if (std::none_of(order.begin(), order.end(), [&](Ctl c) { return name(c) == now.focus; })) {
            give_up(step, "the focus is on " + now.focus);
        }
        // A step changes the text of the focused field only (and the program the length
        // and result fields). An arrow key on the button moves the focus to a field, which
        // the rest of the step then works in.
        const bool edited = edits_text(a);
        const auto worked_in = [&](const char* field) {
            return edited && (seen.focus == field || now.focus == field);
        };
        const auto only_focused = [&](const char* field, const std::wstring& before,
                                      const std::wstring& after) {
            if (after != before && !worked_in(field)) {
                give_up(step, std::string(field) + " changed from " + shown(before) + " to " +
                                  shown(after) + ", with the focus on " + seen.focus + ", then " +
                                  now.focus);
            }
        };
        only_focused("EdtStringEingabe", seen.string, now.string);
        only_focused("EdtWortSuche", seen.word, now.word);
        if (!pressed) {
            only_focused("EdtErgebnis", seen.result, now.result);
        }
        if (has_control_char(now.string) || has_control_char(now.word)) {
            give_up(step, "a control character in " + shown(now.string) + " or " + shown(now.word));
        }

        if (now.string != seen.string) {
            length_stale = false;
        }
        if (worked_in("EdtStringZeichenZahl")) {
            length_stale = true;
        }
        if (!length_stale) {
            const std::wstring want = decimal(utf8_length(now.string));
            if (now.length != want) {
                give_up(step, "the length field shows " + shown(now.length) + " for " +
                                  shown(now.string) + ", whose UTF-8 length is " + shown(want));
            }
        }
        if (pressed) {
            ++presses;
            const size_t position = byte_position(now.string, now.word);
            found += position != 0 ? 1 : 0;
            if (now.result != decimal(position)) {
                give_up(step, "the result field shows " + shown(now.result) + " for " +
                                  shown(now.word) + " in " + shown(now.string) +
                                  ", where it is at byte " + std::to_string(position));
            }
        }
        seen = now;
    }
    outln("    soak: " + std::to_string(kSoakSteps) + " steps in " +
          std::to_string(static_cast<long long>(now_ms() - start)) + " ms, " +
          std::to_string(presses) + " presses of the button, " + std::to_string(found) +
          " of them with the word found");
}

// `bytes` UTF-8 bytes of random characters of every length: printable ASCII, and code
// points of 2, 3 and 4 bytes from all over their ranges (no controls, no surrogates).
std::wstring mixed_random_text(Random& rng, size_t bytes) {
    std::wstring s;
    s.reserve(bytes / 2);
    for (size_t left = bytes; left > 0;) {
        const size_t n = rng.between(1, std::min<size_t>(left, 4));
        std::uint32_t cp = 0;
        switch (n) {
        case 1:
            cp = static_cast<std::uint32_t>(rng.between(0x20, 0x7E));
            break;
        case 2:
            cp = static_cast<std::uint32_t>(rng.between(0xA0, 0x7FF)); // no C1 controls
            break;
        case 3:
            cp = static_cast<std::uint32_t>(rng.between(0x800, 0xFFFD - 0x800));
            if (cp >= 0xD800) {
                cp += 0x800; // past the surrogates
            }
            break;
        default:
            cp = static_cast<std::uint32_t>(rng.between(0x10000, 0x10FFFF));
            break;
        }
        if (cp >= 0x10000) {
            s += static_cast<wchar_t>(0xD800 + ((cp - 0x10000) >> 10));
            s += static_cast<wchar_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            s += static_cast<wchar_t>(cp);
        }
        left -= n;
    }
    return s;
}

// The text of a control, asked for with a short timeout, so that a program busy with a
// long paste is polled often and the time it took is known to about that much.
std::optional<std::wstring> text_soon(HWND hwnd) {
    constexpr UINT kAskMs = 100;
    DWORD_PTR length = 0;
    if (SendMessageTimeoutW(hwnd, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, kAskMs, &length) == 0 ||
        length > 64) {
        return std::nullopt;
    }
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    DWORD_PTR copied = 0;
    if (SendMessageTimeoutW(hwnd, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()),
                            SMTO_ABORTIFHUNG, kAskMs, &copied) == 0) {
        return std::nullopt;
    }
    text.resize(std::min(static_cast<size_t>(copied), text.size() - 1));
    return text;
}

} // namespace

void soak_cases(Scenarios& scenarios) {
    scenarios.add("soak/random_actions", [] {
        const std::uint64_t seed = soak_seed();
        outln("    soak: seed " + std::to_string(seed) + " (again with --seed " +
              std::to_string(seed) + " or WORTSUCHE_E2E_SEED=" + std::to_string(seed) + ")");
        with_app([&](App& app) { soak(app, seed); });
    });

    scenarios.add("soak/paste_16mib_then_close", [] {
        with_app([](App& app) {
            constexpr size_t kBytes = 16u << 20;
            const std::uint64_t seed = soak_seed();
            Random rng(seed);
            const std::wstring big = mixed_random_text(rng, kBytes);
            REQUIRE(set_clipboard_text(big));
            const double start = now_ms();
            chord({VK_CONTROL}, 'V');
            // Wine's own edit takes many seconds over so much text.
            constexpr int kPasteWaitMs = 180000;
            const std::wstring want = decimal(kBytes);
            std::optional<std::wstring> last;
            const bool shown = poll_until(
                [&] {
                    last = text_soon(app.ctl(Ctl::EdtStringZeichenZahl));
                    return last == want;
                },
                kPasteWaitMs);
            const auto took = static_cast<long long>(now_ms() - start);
            outln("    paste: seed " + std::to_string(seed) + ", " + std::to_string(kBytes) +
                  " UTF-8 bytes in " + std::to_string(big.size()) +
                  " UTF-16 units, length shown after " + std::to_string(took) + " ms");
            if (!shown) {
                fail(__FILE__, __LINE__,
                     "the length field: expected " + describe(want) + " within " +
                         std::to_string(kPasteWaitMs) + " ms, actual " + describe(last));
                throw CaseAbort{};
            }
            // The edit may still be busy with so much text once the count is shown, and
            // not answer within the usual time.
            std::optional<std::wstring> pasted;
            poll_until(
                [&] {
                    pasted = window_text(app.ctl(Ctl::EdtStringEingabe));
                    return pasted.has_value();
                },
                kPasteWaitMs);
            REQUIRE(pasted.has_value());
            CHECK_EQ(pasted->size(), big.size());
            CHECK(*pasted == big);
            const double closing = now_ms();
            const auto code = app.close(60000);
            outln("    close: exit after " +
                  std::to_string(static_cast<long long>(now_ms() - closing)) + " ms");
            CHECK_EQ(code, std::optional<DWORD>(0));
        });
    });
}

} // namespace e2e
