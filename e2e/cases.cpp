// The end-to-end cases: each starts the real program and works its real window with
// keyboard and mouse input, then reads back what the controls show. Their data is the
// table e2e/cases.json: the window and its controls, the rows of the length, search and
// arrow cases, and the names of all other cases, which are implemented here.
#include "accessible.hpp"
#include "check.hpp"
#include "driver.hpp"
#include "table.hpp"
#include "utf.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace e2e {

Config& config() {
    static Config c;
    return c;
}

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

void require_started(const App& app, const std::wstring& exe) {
    if (!app.started()) {
        fail(__FILE__, __LINE__,
             "CreateProcessW failed for " + describe(exe) + ", error " +
                 std::to_string(app.start_error()));
        throw CaseAbort{};
    }
}

void with_app(const std::function<void(App&)>& body) {
    App app(config().exe);
    require_started(app, config().exe);
    if (!app.wait_main_window(kWaitMs)) {
        fail(__FILE__, __LINE__,
             "no visible window " + describe(window_layout().caption) +
                 " with all nine controls within " + std::to_string(kWaitMs) + " ms");
        dump_windows(app.pid());
        throw CaseAbort{};
    }
    REQUIRE(app.bring_to_front(kWaitMs));
    REQUIRE_EVENTUALLY(app.focus_name(), "EdtStringEingabe");
    body(app);
    std::optional<DWORD> code = app.running() ? app.close(kWaitMs) : app.wait_exit(0);
    CHECK_EQ(code, std::optional<DWORD>(0));
}

std::wstring mixed_text_of_utf8_size(size_t bytes) {
    // One character of each UTF-8 length: a, ä, €, U+1F600.
    static constexpr std::array<std::wstring_view, 4> kByLength{L"a", L"\u00E4", L"\u20AC",
                                                                L"\U0001F600"};
    std::wstring text;
    text.reserve(bytes / 2);
    size_t left = bytes;
    while (left >= 10) {
        for (auto c : kByLength) {
            text += c;
        }
        left -= 10;
    }
    while (left > 0) {
        const size_t n = std::min<size_t>(left, 4);
        text += kByLength[n - 1];
        left -= n;
    }
    return text;
}

namespace {

// --- the table's cases --------------------------------------------------------------

// A case that fails at once with `why`: for a table and a driver that do not agree.
std::function<void()> failing(std::string why) {
    return [why] {
        fail(__FILE__, __LINE__, why);
    };
}

// A case of a table row: run, or reported as skipped with the table's reason.
void add_row_case(std::string case_name, const std::string& not_on_wine,
                  std::function<void()> body) {
    if (not_on_wine.empty()) {
        suite().add(std::move(case_name), std::move(body));
    } else {
        suite().skip(std::move(case_name), "not on Wine: " + not_on_wine);
    }
}

std::string name(Ctl c) {
    return std::string(layout_of(c).name);
}

// The table's scenarios against the driver's implementations. A scenario the table lists
// that the driver does not implement, and one the driver implements that the table does
// not list, are failing cases of their own.
class Scenarios {
public:
    Scenarios() {
        for (const ScenarioEntry& s : table().scenarios) {
            entries_.emplace(s.name, Entry{&s, false});
        }
    }

    void add(const std::string& scenario, std::function<void()> body) {
        place(scenario, false, scenario, std::move(body));
    }

    // One case of a scenario run for each edit: <scenario>/<edit>.
    void add_for(const std::string& scenario, Ctl edit, std::function<void()> body) {
        place(scenario, true, scenario + "/" + name(edit), std::move(body));
    }

    // The scenarios of the table that no implementation claimed.
    void finish() {
        for (const ScenarioEntry& s : table().scenarios) {
            if (!entries_.at(s.name).implemented) {
                suite().add(s.name, failing("e2e/cases.json lists this scenario, but the driver "
                                            "has no implementation of it"));
            }
        }
    }

private:
    struct Entry {
        const ScenarioEntry* entry;
        bool implemented;
    };

    void place(const std::string& scenario, bool each_edit, std::string case_name,
               std::function<void()> body) {
        const auto it = entries_.find(scenario);
        if (it == entries_.end()) {
            suite().add(std::move(case_name),
                        failing("the driver implements this scenario, but e2e/cases.json does "
                                "not list it in \"scenarios\""));
            return;
        }
        it->second.implemented = true;
        const ScenarioEntry& entry = *it->second.entry;
        if (entry.each_edit != each_edit) {
            suite().add(std::move(case_name),
                        failing(entry.each_edit ? "e2e/cases.json runs this scenario for each "
                                                  "edit, the driver implements it once"
                                                : "e2e/cases.json runs this scenario once, the "
                                                  "driver implements it for each edit"));
            return;
        }
        add_row_case(std::move(case_name), entry.not_on_wine, std::move(body));
    }

    std::map<std::string, Entry> entries_;
};

// --- steps --------------------------------------------------------------------------

Ctl next_in_tab_order(Ctl c, int step) {
    const auto& order = tab_order();
    const auto it = std::find(order.begin(), order.end(), c);
    const auto i = static_cast<int>(it - order.begin());
    const int n = static_cast<int>(order.size());
    return order[static_cast<size_t>(((i + step) % n + n) % n)];
}

std::wstring text(const App& app, Ctl c) {
    return text_of(app.ctl(c));
}

std::wstring decimal(size_t n) {
    return std::to_wstring(n);
}

// A click near the right end of an edit (past any short text, so the caret goes to the
// end), or at the middle of anything else; then the focus must be there.
void click_into(App& app, Ctl c) {
    RECT r{};
    GetWindowRect(app.ctl(c), &r);
    POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    if (layout_of(c).kind == Kind::Edit) {
        p.x = r.right - 5;
    }
    REQUIRE(click_at(p));
    REQUIRE_EVENTUALLY(app.focus_name(), name(c));
}

void click_button(App& app) {
    REQUIRE(click_at(center_on_screen(app.ctl(Ctl::Button1))));
}

// Types into the focused string field (whose caret is at the end) and waits for the
// text and its length.
void type_string(App& app, std::wstring_view typed) {
    const std::wstring expected = text(app, Ctl::EdtStringEingabe) + std::wstring(typed);
    type_text(typed);
    REQUIRE_EVENTUALLY(text(app, Ctl::EdtStringEingabe), expected);
    REQUIRE_EVENTUALLY(text(app, Ctl::EdtStringZeichenZahl), decimal(utf8_length(expected)));
}

// From the start state: the string typed into the string field, the word into the
// word field (clicked into); the focus is left in the word field.
void enter_inputs(App& app, std::wstring_view str, std::wstring_view word) {
    if (!str.empty()) {
        type_string(app, str);
    }
    click_into(app, Ctl::EdtWortSuche);
    if (!word.empty()) {
        type_text(word);
        REQUIRE_EVENTUALLY(text(app, Ctl::EdtWortSuche), std::wstring(word));
    }
}

void tab_to(App& app, Ctl c, bool backwards = false) {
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
    return std::any_of(s.begin(), s.end(), [](wchar_t c) { return c < 0x20 || c == 0x7F; });
}

// --- placement and layout -----------------------------------------------------------

void placement_cases(Scenarios& scenarios) {
    scenarios.add("placement/window", [] {
        with_app([](App& app) {
            const WindowLayout& w = window_layout();
            RECT outer{};
            GetWindowRect(app.main(), &outer);
            CHECK_EQ(outer.left, w.left);
            CHECK_EQ(outer.top, w.top);
            RECT client{};
            GetClientRect(app.main(), &client);
            CHECK_EQ(client.right - client.left, w.client_width);
            CHECK_EQ(client.bottom - client.top, w.client_height);
            CHECK((static_cast<unsigned long long>(style_of(app.main())) & WS_THICKFRAME) != 0);
            CHECK_EQ(text_of(app.main()), w.caption);
            CHECK(IsWindowVisible(app.main()) != FALSE);
            // Exactly one visible window carries the caption.
            int shown = 0;
            for (HWND top : top_level_windows(app.pid())) {
                if (IsWindowVisible(top) && text_of(top) == w.caption) {
                    ++shown;
                }
            }
            CHECK_EQ(shown, 1);
        });
    });

    scenarios.add("layout/controls", [] {
        with_app([](App& app) {
            const WindowLayout& w = window_layout();
            for (const auto& s : control_layouts()) {
                HWND h = app.ctl(s.id);
                const RECT r = rect_in(h, app.main());
                const std::string n(s.name);
                // A size the table leaves open is the platform's, but never empty.
                if (s.width) {
                    CHECK_EQ(n + " width " + std::to_string(r.right - r.left),
                             n + " width " + std::to_string(*s.width));
                } else {
                    CHECK(r.right - r.left > 0);
                }
                if (s.height) {
                    CHECK_EQ(n + " height " + std::to_string(r.bottom - r.top),
                             n + " height " + std::to_string(*s.height));
                } else {
                    CHECK(r.bottom - r.top > 0);
                }
                CHECK_EQ(n + " " + describe(text_of(h)), n + " " + describe(s.caption));
                CHECK(IsWindowVisible(h) != FALSE);
                CHECK(IsWindowEnabled(h) != FALSE);
                // Nothing sticks out of the client area.
                CHECK(r.right <= w.client_width && r.bottom <= w.client_height);
            }
        });
    });

    // What an assistive tool reads: an edit is named by its label, the button by its caption.
    scenarios.add("accessibility/edit_names", [] {
        with_app([](App& app) {
            for (const auto& s : control_layouts()) {
                std::optional<std::wstring> want;
                if (s.kind == Kind::Edit) {
                    want = layout_of(s.label.value()).caption; // the table gives every edit one
                } else if (s.kind == Kind::Button) {
                    want = s.caption;
                } else {
                    continue;
                }
                CHECK_EQ(s.name + " named " + describe(accessible_name(app.ctl(s.id))),
                         s.name + " named " + describe(want));
            }
        });
    });
}

// --- start state --------------------------------------------------------------------

void startup_cases(Scenarios& scenarios) {
    // Without any help from the driver: the window comes up active, focus in the string field.
    scenarios.add("startup/comes_up_active_with_focus_in_string_field", [] {
        App app(config().exe);
        require_started(app, config().exe);
        REQUIRE(app.wait_main_window(kWaitMs));
        CHECK_EVENTUALLY(GetForegroundWindow() == app.main(), true);
        CHECK_EVENTUALLY(app.focus_name(), "EdtStringEingabe");
        type_text(L"ok");
        CHECK_EVENTUALLY(text(app, Ctl::EdtStringEingabe), L"ok");
        CHECK_EQ(app.close(kWaitMs), std::optional<DWORD>(0));
    });

    scenarios.add("startup/edits_empty", [] {
        with_app([](App& app) {
            for (Ctl c : edits()) {
                CHECK_EQ(name(c) + "=" + describe(text(app, c)), name(c) + "=\"\"");
            }
        });
    });

    scenarios.add("startup/typing_goes_to_string_field_without_click", [] {
        with_app([](App& app) {
            type_text(L"Hallo");
            CHECK_EVENTUALLY(text(app, Ctl::EdtStringEingabe), L"Hallo");
            CHECK_EVENTUALLY(text(app, Ctl::EdtStringZeichenZahl), L"5");
            CHECK_EQ(text(app, Ctl::EdtWortSuche), L"");
            CHECK_EQ(text(app, Ctl::EdtErgebnis), L"");
        });
    });
}

// --- the length field ---------------------------------------------------------------

void length_cases(Scenarios& scenarios) {
    scenarios.add("length/typing_and_backspace_step_by_step", [] {
        with_app([](App& app) {
            const std::wstring word = L"abc";
            for (size_t i = 0; i < word.size(); ++i) {
                type_text(word.substr(i, 1));
                CHECK_EVENTUALLY(text(app, Ctl::EdtStringEingabe), word.substr(0, i + 1));
                CHECK_EVENTUALLY(text(app, Ctl::EdtStringZeichenZahl), decimal(i + 1));
            }
            for (size_t left = word.size(); left-- > 0;) {
                press(VK_BACK);
                CHECK_EVENTUALLY(text(app, Ctl::EdtStringEingabe), word.substr(0, left));
                CHECK_EVENTUALLY(text(app, Ctl::EdtStringZeichenZahl), decimal(left));
            }
        });
    });

    // A lone surrogate half (a "typed_utf16" row) reaches the handler as U+FFFD, three bytes.
    for (const LengthRow& row : table().length) {
        add_row_case("length/unicode/" + row.label, row.not_on_wine, [row] {
            with_app([&](App& app) {
                type_text(row.typed);
                CHECK_EVENTUALLY(text(app, Ctl::EdtStringEingabe), row.typed);
                CHECK_EVENTUALLY(text(app, Ctl::EdtStringZeichenZahl), decimal(row.bytes));
            });
        });
    }

    scenarios.add("length/typed_length_field_is_replaced_on_next_change", [] {
        with_app([](App& app) {
            type_string(app, L"abc");
            click_into(app, Ctl::EdtStringZeichenZahl);
            type_text(L"99");
            REQUIRE_EVENTUALLY(text(app, Ctl::EdtStringZeichenZahl), L"399");
            click_into(app, Ctl::EdtStringEingabe);
            type_text(L"\u00E4");
            CHECK_EVENTUALLY(text(app, Ctl::EdtStringEingabe), L"abc\u00E4");
            CHECK_EVENTUALLY(text(app, Ctl::EdtStringZeichenZahl), L"5");
        });
    });

    scenarios.add("length/paste_1mib", [] {
        with_app([](App& app) {
            constexpr size_t kBytes = 1u << 20;
            const std::wstring big = mixed_text_of_utf8_size(kBytes);
            REQUIRE_EQ(utf8_length(big), kBytes);
            REQUIRE(big.size() < kBytes); // bytes and UTF-16 units differ
            REQUIRE(set_clipboard_text(big));
            chord({VK_CONTROL}, 'V');
            CHECK_EVENTUALLY(text(app, Ctl::EdtStringZeichenZahl), decimal(kBytes));
            const std::wstring shown = text(app, Ctl::EdtStringEingabe);
            CHECK_EQ(shown.size(), big.size());
            CHECK(shown == big);
            // One more character after the paste.
            type_text(L"\u20AC");
            CHECK_EVENTUALLY(text(app, Ctl::EdtStringZeichenZahl), decimal(kBytes + 3));
        });
    });
}

// --- the search ---------------------------------------------------------------------

void search_cases(Scenarios& scenarios) {
    for (const SearchRow& row : table().search) {
        add_row_case("search/click/" + row.label, row.not_on_wine, [row] {
            with_app([&](App& app) {
                enter_inputs(app, row.str, row.word);
                click_button(app);
                CHECK_EVENTUALLY(text(app, Ctl::EdtErgebnis), row.expected);
                // The inputs stay as they were.
                CHECK_EQ(text(app, Ctl::EdtStringEingabe), row.str);
                CHECK_EQ(text(app, Ctl::EdtWortSuche), row.word);
            });
        });
    }

    // Keyboard triggers on the focused button, for the rows marked "keyboard".
    struct Trigger {
        const char* label;
        std::function<void()> press_it;
    };
    const std::vector<Trigger> triggers{
        {"space",
         [] {
             press(VK_SPACE);
         }},
        {"enter",
         [] {
             press(VK_RETURN);
         }},
    };
    for (const auto& trigger : triggers) {
        for (const SearchRow& row : table().search) {
            if (!row.keyboard) {
                continue;
            }
            const std::string case_name = std::string("search/") + trigger.label + "/" + row.label;
            add_row_case(case_name, row.not_on_wine, [row, trigger] {
                with_app([&](App& app) {
                    enter_inputs(app, row.str, row.word);
                    tab_to(app, Ctl::Button1);
                    trigger.press_it();
                    CHECK_EVENTUALLY(text(app, Ctl::EdtErgebnis), row.expected);
                    CHECK_EQ(app.focus_name(), "Button1");
                });
            });
        }
    }

    scenarios.add("search/second_click_shows_the_same", [] {
        with_app([](App& app) {
            enter_inputs(app, L"Wortsuche im String", L"im");
            click_button(app);
            CHECK_EVENTUALLY(text(app, Ctl::EdtErgebnis), L"11");
            click_button(app);
            // The second click must neither clear, append to, nor change the result;
            // the Tab after it proves the click was handled before the read.
            press(VK_TAB);
            REQUIRE_EVENTUALLY(app.focus_name(), "EdtErgebnis");
            CHECK_EQ(text(app, Ctl::EdtErgebnis), L"11");
        });
    });

    scenarios.add("search/result_unchanged_until_next_click", [] {
        with_app([](App& app) {
            enter_inputs(app, L"Wortsuche im String", L"im");
            click_button(app);
            REQUIRE_EVENTUALLY(text(app, Ctl::EdtErgebnis), L"11");
            click_into(app, Ctl::EdtStringEingabe);
            press(VK_HOME);
            type_text(L"ab");
            REQUIRE_EVENTUALLY(text(app, Ctl::EdtStringEingabe), L"abWortsuche im String");
            REQUIRE_EVENTUALLY(text(app, Ctl::EdtStringZeichenZahl), L"21");
            CHECK_EQ(text(app, Ctl::EdtErgebnis), L"11");
            // The word changes too: still the old result.
            click_into(app, Ctl::EdtWortSuche);
            type_text(L"x");
            REQUIRE_EVENTUALLY(text(app, Ctl::EdtWortSuche), L"imx");
            CHECK_EQ(text(app, Ctl::EdtErgebnis), L"11");
            click_button(app);
            CHECK_EVENTUALLY(text(app, Ctl::EdtErgebnis), L"0");
        });
    });

    scenarios.add("search/enter_on_button_does_not_search_on_press", [] {
        with_app([](App& app) {
            enter_inputs(app, L"banana", L"an");
            tab_to(app, Ctl::Button1);
            key_down(VK_RETURN);
            // Tab moves on while Enter is held: by then the press was handled.
            press(VK_TAB);
            REQUIRE_EVENTUALLY(app.focus_name(), "EdtErgebnis");
            CHECK_EQ(text(app, Ctl::EdtErgebnis), L"");
            key_up(VK_RETURN);
            // A whole Enter on the button does search.
            tab_to(app, Ctl::Button1, true);
            press(VK_RETURN);
            CHECK_EVENTUALLY(text(app, Ctl::EdtErgebnis), L"2");
        });
    });

    scenarios.add("search/enter_pressed_in_edit_released_on_button_does_not_count", [] {
        with_app([](App& app) {
            enter_inputs(app, L"banana", L"an");
            key_down(VK_RETURN);
            press(VK_TAB);
            REQUIRE_EVENTUALLY(app.focus_name(), "Button1");
            key_up(VK_RETURN);
            // Right moves on to the result field: by then the release was handled.
            press(VK_RIGHT);
            REQUIRE_EVENTUALLY(app.focus_name(), "EdtErgebnis");
            CHECK_EQ(text(app, Ctl::EdtErgebnis), L"");
            // The same inputs do give a result.
            click_button(app);
            CHECK_EVENTUALLY(text(app, Ctl::EdtErgebnis), L"2");
        });
    });
}

// --- focus and keys -----------------------------------------------------------------

// Fills every field: string, word, and the result by a click (focus ends on Button1).
void fill_all(App& app) {
    enter_inputs(app, L"Wortsuche im String", L"im");
    click_button(app);
    REQUIRE_EVENTUALLY(text(app, Ctl::EdtErgebnis), L"11");
    REQUIRE_EVENTUALLY(app.focus_name(), "Button1");
}

void focus_cases(Scenarios& scenarios) {
    struct CycleRow {
        const char* label;
        bool backwards;
    };
    for (const CycleRow row : {CycleRow{"tab", false}, CycleRow{"shift_tab", true}}) {
        scenarios.add(std::string("focus/cycle/") + row.label, [row] {
            with_app([&](App& app) {
                Ctl at = Ctl::EdtStringEingabe;
                // Twice round, so the wrap is crossed in both directions.
                for (int i = 0; i < 2 * static_cast<int>(tab_order().size()); ++i) {
                    at = next_in_tab_order(at, row.backwards ? -1 : 1);
                    tab_to(app, at, row.backwards);
                }
                // No Tab character ended up anywhere.
                for (Ctl c : edits()) {
                    CHECK_EQ(name(c) + "=" + describe(text(app, c)), name(c) + "=\"\"");
                }
            });
        });
    }

    // Entering an edit by Tab or Shift+Tab selects its whole text.
    for (Ctl target : edits()) {
        for (bool backwards : {false, true}) {
            const std::string scenario =
                std::string("focus/") + (backwards ? "shift_tab" : "tab") + "_selects_all";
            scenarios.add_for(scenario, target, [target, backwards] {
                with_app([&](App& app) {
                    fill_all(app);
                    const std::wstring t = text(app, target);
                    REQUIRE(!t.empty());
                    click_into(app, target);
                    REQUIRE_EVENTUALLY(selection(app.ctl(target)), caret_at_end(t));
                    // Step out the other way, then back in.
                    const Ctl from = next_in_tab_order(target, backwards ? 1 : -1);
                    tab_to(app, from, !backwards);
                    tab_to(app, target, backwards);
                    CHECK_EVENTUALLY(selection(app.ctl(target)), whole(t));
                    CHECK_EQ(text(app, target), t);
                });
            });
        }
    }

    // A click into an edit puts the caret there and selects nothing.
    for (Ctl target : edits()) {
        scenarios.add_for("focus/click_does_not_select_all", target, [target] {
            with_app([&](App& app) {
                fill_all(app);
                const std::wstring t = text(app, target);
                REQUIRE(!t.empty());
                // Come in by Tab first (which selects), leave, then click back in.
                for (Ctl at = Ctl::Button1; at != target;) {
                    at = next_in_tab_order(at, 1);
                    tab_to(app, at);
                }
                tab_to(app, next_in_tab_order(target, 1));
                click_into(app, target);
                CHECK_EQ(selection(app.ctl(target)), caret_at_end(t));
                // Whatever the click started is done once the Tab after it moved on.
                tab_to(app, next_in_tab_order(target, 1));
                CHECK_EQ(selection(app.ctl(target)), caret_at_end(t));
                CHECK_EQ(text(app, target), t);
            });
        });
    }

    scenarios.add("focus/label_click_keeps_focus", [] {
        with_app([](App& app) {
            for (const auto& label : control_layouts()) {
                if (label.kind != Kind::Label) {
                    continue;
                }
                REQUIRE(click_at(center_on_screen(app.ctl(label.id))));
                // The Tab after the click starts from wherever the focus is.
                press(VK_TAB);
                CHECK_EVENTUALLY(app.focus_name(), "EdtStringZeichenZahl");
                chord({VK_SHIFT}, VK_TAB);
                REQUIRE_EVENTUALLY(app.focus_name(), "EdtStringEingabe");
            }
        });
    });

    scenarios.add("focus/button_default_look_follows_focus", [] {
        with_app([](App& app) {
            HWND button = app.ctl(Ctl::Button1);
            CHECK_EQ(has_default_look(button), false);
            type_string(app, L"abc");
            tab_to(app, Ctl::EdtStringZeichenZahl);
            CHECK_EVENTUALLY(has_default_look(button), false);
            tab_to(app, Ctl::EdtWortSuche);
            CHECK_EVENTUALLY(has_default_look(button), false);
            tab_to(app, Ctl::Button1);
            CHECK_EVENTUALLY(has_default_look(button), true);
            tab_to(app, Ctl::EdtErgebnis);
            CHECK_EVENTUALLY(has_default_look(button), false);
            tab_to(app, Ctl::Button1, true);
            CHECK_EVENTUALLY(has_default_look(button), true);
            click_into(app, Ctl::EdtWortSuche);
            CHECK_EVENTUALLY(has_default_look(button), false);
            click_button(app);
            REQUIRE_EVENTUALLY(app.focus_name(), "Button1");
            CHECK_EVENTUALLY(has_default_look(button), true);
            click_into(app, Ctl::EdtStringEingabe);
            CHECK_EVENTUALLY(has_default_look(button), false);
        });
    });
}

void key_cases(Scenarios& scenarios) {
    // Enter in an edit: no character, no search, and the whole text selected after it.
    for (Ctl target : edits()) {
        scenarios.add_for("keys/enter_in_edit", target, [target] {
            with_app([&](App& app) {
                enter_inputs(app, L"banana", L"an");
                std::wstring want_result;
                if (target == Ctl::EdtErgebnis) {
                    // A result that a new search would change.
                    click_button(app);
                    REQUIRE_EVENTUALLY(text(app, Ctl::EdtErgebnis), L"2");
                    click_into(app, Ctl::EdtStringEingabe);
                    press(VK_HOME);
                    type_text(L"x");
                    REQUIRE_EVENTUALLY(text(app, Ctl::EdtStringZeichenZahl), L"7");
                    want_result = L"2";
                }
                if (target == Ctl::EdtStringZeichenZahl) {
                    click_into(app, target);
                    type_text(L"1");
                    REQUIRE_EVENTUALLY(text(app, target), L"61");
                }
                click_into(app, target);
                const std::wstring before = text(app, target);
                REQUIRE(!before.empty());
                REQUIRE_EQ(selection(app.ctl(target)), caret_at_end(before));
                press(VK_RETURN);
                CHECK_EVENTUALLY(selection(app.ctl(target)), whole(before));
                CHECK_EQ(text(app, target), before);
                CHECK_EQ(text(app, Ctl::EdtErgebnis), want_result);
                CHECK_EQ(app.focus_name(), name(target));
                CHECK(app.running());
                if (target != Ctl::EdtErgebnis) {
                    click_button(app);
                    CHECK_EVENTUALLY(text(app, Ctl::EdtErgebnis), L"2");
                }
            });
        });
    }

    // Escape in an edit changes nothing and leaves the window open.
    for (Ctl target : edits()) {
        scenarios.add_for("keys/escape_in_edit", target, [target] {
            with_app([&](App& app) {
                fill_all(app);
                click_into(app, target);
                const std::wstring before = text(app, target);
                const auto sel = selection(app.ctl(target));
                press(VK_ESCAPE);
                // The Tab after Escape proves Escape was handled.
                press(VK_TAB);
                REQUIRE_EVENTUALLY(app.focus_name(), name(next_in_tab_order(target, 1)));
                CHECK(app.running());
                CHECK(IsWindowVisible(app.main()) != FALSE);
                CHECK_EQ(text(app, target), before);
                CHECK_EQ(selection(app.ctl(target)), sel);
                CHECK_EQ(text(app, Ctl::EdtErgebnis), L"11");
            });
        });
    }

    // Arrow keys on the button move the focus along the tab order.
    for (const ArrowRow& row : table().arrows) {
        add_row_case("keys/arrow_on_button/" + row.label, row.not_on_wine, [row] {
            with_app([&](App& app) {
                enter_inputs(app, L"banana", L"an");
                tab_to(app, Ctl::Button1);
                press(row.vk);
                CHECK_EVENTUALLY(app.focus_name(), name(row.to));
                // An arrow is no click.
                CHECK_EQ(text(app, Ctl::EdtErgebnis), L"");
                CHECK_EVENTUALLY(has_default_look(app.ctl(Ctl::Button1)), false);
            });
        });
    }

    scenarios.add("keys/no_control_character_reaches_an_edit", [] {
        with_app([](App& app) {
            type_string(app, L"ab");
            Ctl at = Ctl::EdtStringEingabe;
            for (int i = 0; i < 2 * static_cast<int>(tab_order().size()); ++i) {
                press(VK_RETURN);
                press(VK_ESCAPE);
                at = next_in_tab_order(at, 1);
                tab_to(app, at);
            }
            for (Ctl c : edits()) {
                CHECK_EQ(name(c) + " has control char " + describe(has_control_char(text(app, c))),
                         name(c) + " has control char false");
            }
            CHECK_EQ(text(app, Ctl::EdtStringEingabe), L"ab");
            CHECK_EQ(text(app, Ctl::EdtStringZeichenZahl), L"2");
            CHECK_EQ(text(app, Ctl::EdtWortSuche), L"");
            // Enter on the button searched for the empty word.
            CHECK_EQ(text(app, Ctl::EdtErgebnis), L"0");
        });
    });
}

// --- closing ------------------------------------------------------------------------

// A point of the window's close box, found by asking the window itself.
std::optional<POINT> close_box_point(HWND main) {
    RECT r{};
    GetWindowRect(main, &r);
    for (int y = r.top + 1; y < r.top + 48; y += 2) {
        for (int x = r.right - 2; x > r.right - 80; x -= 2) {
            DWORD_PTR hit = 0;
            const LPARAM at = static_cast<LPARAM>((static_cast<unsigned>(y) & 0xFFFF) << 16 |
                                                  (static_cast<unsigned>(x) & 0xFFFF));
            if (SendMessageTimeoutW(main, WM_NCHITTEST, 0, at, SMTO_ABORTIFHUNG, 1000, &hit) &&
                hit == HTCLOSE) {
                return POINT{x, y};
            }
        }
    }
    return std::nullopt;
}

// Minimising the window hides it behind the taskbar entry; restoring that brings it back
// as it was.
void minimize_cases(Scenarios& scenarios) {
    scenarios.add("window/minimize_and_restore_keeps_the_fields", [] {
        with_app([](App& app) {
            type_string(app, L"abc");
            HWND entry = GetWindow(app.main(), GW_OWNER);
            REQUIRE(entry != nullptr);
            PostMessageW(app.main(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
            CHECK_EVENTUALLY(IsIconic(entry) != FALSE, true);
            CHECK_EVENTUALLY(IsWindowVisible(app.main()) != FALSE, false);
            PostMessageW(entry, WM_SYSCOMMAND, SC_RESTORE, 0);
            CHECK_EVENTUALLY(IsWindowVisible(app.main()) != FALSE, true);
            CHECK_EVENTUALLY(IsIconic(entry) != FALSE, false);
            CHECK_EQ(text(app, Ctl::EdtStringEingabe), std::wstring(L"abc"));
            CHECK_EQ(text(app, Ctl::EdtStringZeichenZahl), std::wstring(L"3"));
            CHECK_EVENTUALLY(app.focus_name(), std::string("EdtStringEingabe"));
        });
    });
}

void close_cases(Scenarios& scenarios) {
    scenarios.add("close/wm_close_exit_code_0", [] {
        with_app([](App& app) {
            type_string(app, L"x");
            CHECK_EQ(app.close(kWaitMs), std::optional<DWORD>(0));
        });
    });
    scenarios.add("close/alt_f4_exit_code_0", [] {
        with_app([](App& app) {
            type_string(app, L"x");
            chord({VK_MENU}, VK_F4);
            CHECK_EQ(app.wait_exit(kWaitMs), std::optional<DWORD>(0));
        });
    });
    scenarios.add("close/close_box_click_exit_code_0", [] {
        with_app([](App& app) {
            const auto p = close_box_point(app.main());
            REQUIRE(p.has_value());
            REQUIRE(click_at(*p));
            CHECK_EQ(app.wait_exit(kWaitMs), std::optional<DWORD>(0));
        });
    });
}

// --- the build without its form description -----------------------------------------

struct Prompt {
    HWND box = nullptr;
    HWND ok = nullptr;
    HWND cancel = nullptr;
};

std::optional<Prompt> wait_prompt(App& app) {
    Prompt p;
    const bool found = poll_until([&] {
        for (HWND top : top_level_windows(app.pid())) {
            if (class_name(top) == L"#32770" && IsWindowVisible(top) &&
                GetDlgItem(top, 0xFFFF) != nullptr && GetDlgItem(top, IDOK) != nullptr &&
                GetDlgItem(top, IDCANCEL) != nullptr) {
                p = {top, GetDlgItem(top, IDOK), GetDlgItem(top, IDCANCEL)};
                return true;
            }
        }
        return !app.running();
    });
    if (!found || p.box == nullptr) {
        return std::nullopt;
    }
    return p;
}

std::wstring without_mnemonic(std::wstring s) {
    std::erase(s, L'&');
    return s;
}

constexpr std::wstring_view kNoFormMessage =
    L"Form resource TForm1 not found. For resourceless forms CreateNew constructor must be "
    L"used. See the global variable RequireDerivedFormResource.";

void noform_cases(Scenarios& scenarios) {
    scenarios.add("noform/prompt_text_and_buttons", [] {
        App app(config().noform_exe);
        require_started(app, config().noform_exe);
        const auto prompt = wait_prompt(app);
        if (!prompt) {
            dump_windows(app.pid());
        }
        REQUIRE(prompt.has_value());
        const std::wstring message = text_of(GetDlgItem(prompt->box, 0xFFFF));
        CHECK_EQ(describe(message) + (message.find(kNoFormMessage) != std::wstring::npos
                                          ? " contains the message"
                                          : " lacks the message"),
                 describe(message) + " contains the message");
        CHECK_EQ(without_mnemonic(text_of(prompt->ok)), L"Fortfahren");
        CHECK_EQ(without_mnemonic(text_of(prompt->cancel)), L"Abbrechen");
        CHECK(IsWindowVisible(prompt->ok) != FALSE);
        CHECK(IsWindowVisible(prompt->cancel) != FALSE);
        // No main window, anywhere.
        CHECK_EQ(FindWindowW(nullptr, window_layout().caption.c_str()), static_cast<HWND>(nullptr));
        for (HWND top : top_level_windows(app.pid())) {
            CHECK(text_of(top) != window_layout().caption);
        }
        app.kill();
    });

    struct PressRow {
        const char* label;
        int button;                     // IDOK or IDCANCEL; 0: the focused one, by Space
        std::optional<DWORD> exit_code; // for the focused one: looked up by its id
    };
    for (const PressRow row : {PressRow{"click_fortfahren_exit_217", IDOK, 217},
                               PressRow{"click_abbrechen_exit_0", IDCANCEL, 0},
                               PressRow{"space_on_focused_button", 0, std::nullopt}}) {
        scenarios.add(std::string("noform/") + row.label, [row] {
            App app(config().noform_exe);
            require_started(app, config().noform_exe);
            const auto prompt = wait_prompt(app);
            REQUIRE(prompt.has_value());
            std::optional<DWORD> expected = row.exit_code;
            if (row.button != 0) {
                REQUIRE(click_at(center_on_screen(GetDlgItem(prompt->box, row.button))));
            } else {
                SetForegroundWindow(prompt->box);
                const DWORD thread = GetWindowThreadProcessId(prompt->box, nullptr);
                HWND focused = nullptr;
                REQUIRE(poll_until([&] {
                    focused = focus_of(thread);
                    return focused == prompt->ok || focused == prompt->cancel;
                }));
                expected = focused == prompt->ok ? 217 : 0;
                press(VK_SPACE);
            }
            CHECK_EQ(app.wait_exit(kWaitMs), expected);
            CHECK_EQ(FindWindowW(nullptr, window_layout().caption.c_str()),
                     static_cast<HWND>(nullptr));
        });
    }
}

} // namespace

void register_cases() {
    if (!table().error.empty()) {
        // Nothing can run on a table that was not read.
        suite().add("e2e/cases.json", failing("the case table has problems:\n" + table().error));
        return;
    }
    Scenarios scenarios;
    placement_cases(scenarios);
    startup_cases(scenarios);
    length_cases(scenarios);
    search_cases(scenarios);
    focus_cases(scenarios);
    key_cases(scenarios);
    minimize_cases(scenarios);
    close_cases(scenarios);
    noform_cases(scenarios);
    scenarios.finish();
}

} // namespace e2e
