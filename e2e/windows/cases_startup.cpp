// The start: the window comes up active with the focus in the string field, without any
// help from the driver (the other start cases are steps of the table).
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
}

} // namespace e2e
