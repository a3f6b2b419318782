// Keys that are no text: Enter and Escape in the edits, arrow keys on the button, and no
// control character ending up in an edit.
#include "cases.hpp"
#include "check.hpp"
#include "driver.hpp"
#include "table.hpp"

#include <string>

namespace e2e {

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

} // namespace e2e
