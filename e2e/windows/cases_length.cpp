// The length field: the UTF-8 byte count of the string field, live on every change; one
// case per row of the table's length group (its scenarios are steps of the table).
#include "cases.hpp"
#include "check.hpp"
#include "driver.hpp"
#include "table.hpp"

#include <string>

namespace e2e {

void length_cases() {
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
}

} // namespace e2e
