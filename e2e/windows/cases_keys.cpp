// Keys that are no text: the arrow keys on the button, one case per row of the table's
// arrow group (its scenarios are steps of the table).
#include "cases.hpp"
#include "check.hpp"
#include "driver.hpp"
#include "table.hpp"

#include <string>

namespace e2e {

void key_cases() {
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
}

} // namespace e2e
