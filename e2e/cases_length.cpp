// The length field: the UTF-8 byte count of the string field, live on every change.
#include "cases.hpp"
#include "check.hpp"
#include "driver.hpp"
#include "table.hpp"

#include <string>

namespace e2e {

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
            // Of 1- to 4-byte characters, so that neither a count of UTF-16 units nor one
            // of characters comes to the byte count expected here.
            const std::wstring big = mixed_text_of_utf8_size(kBytes);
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

} // namespace e2e
