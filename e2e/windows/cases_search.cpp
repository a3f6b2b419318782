// The search: the button (by click, Space or Enter) shows the word's 1-based UTF-8 byte
// position in the string, 0 when it is not there; one case per row of the table's search
// group (its scenarios are steps of the table).
#include "cases.hpp"
#include "check.hpp"
#include "driver.hpp"
#include "table.hpp"

#include <functional>
#include <string>
#include <vector>

namespace e2e {

void search_cases() {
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
}

} // namespace e2e
