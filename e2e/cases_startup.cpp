// The start state: the window comes up active with the focus in the string field, the
// edits empty, and typing goes to the string field.
#include "cases.hpp"
#include "check.hpp"
#include "driver.hpp"

namespace e2e {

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

} // namespace e2e
