// The focus: the tab order in both directions, what entering an edit by Tab or by a click
// selects, clicks on labels, and the button's default look following the focus.
#include "cases.hpp"
#include "check.hpp"
#include "driver.hpp"

#include <string>

namespace e2e {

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

} // namespace e2e
