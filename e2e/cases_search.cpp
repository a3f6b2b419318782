// The search: the button (by click, Space or Enter) shows the word's 1-based UTF-8 byte
// position in the string, 0 when it is not there.
#include "cases.hpp"
#include "check.hpp"
#include "driver.hpp"
#include "table.hpp"

#include <functional>
#include <string>
#include <vector>

namespace e2e {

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

} // namespace e2e
