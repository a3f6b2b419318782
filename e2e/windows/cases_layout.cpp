// The window as it comes up: its placement, size and caption, the controls' sizes,
// captions and states, and the names an assistive tool reads.
#include "accessible.hpp"
#include "cases.hpp"
#include "check.hpp"
#include "driver.hpp"

#include <optional>
#include <string>

namespace e2e {

namespace {

void check_edit_names(App& app) {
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
}

} // namespace

void layout_cases(Scenarios& scenarios) {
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
            // The client area the window really has (the table's own positions and sizes
            // are held to the table's client size when the table is read).
            RECT client{};
            REQUIRE(GetClientRect(app.main(), &client) != FALSE);
            const auto extent = [](const RECT& r) {
                return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + ")-(" +
                       std::to_string(r.right) + "," + std::to_string(r.bottom) + ")";
            };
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
                // Nothing sticks out of the client area: neither what the table sizes nor
                // what the platform does (a label to its caption, an edit to its font).
                const bool inside = r.left >= client.left && r.top >= client.top &&
                                    r.right <= client.right && r.bottom <= client.bottom;
                CHECK_EQ(n + " " + extent(r) + (inside ? " inside " : " outside ") + extent(client),
                         n + " " + extent(r) + " inside " + extent(client));
            }
        });
    });

    // What an assistive tool reads: an edit is named by its label, the button by its caption;
    // also when each label is created after its edit, where the system's guess (the label
    // created just before) would name the first edit by nothing and the others wrongly.
    scenarios.add("accessibility/edit_names", [] { with_app(check_edit_names); });
    scenarios.add_variant("accessibility/edit_names", "labels_after_their_edits",
                          [] { with_app(config().labels_after_edits_exe, check_edit_names); });
}

} // namespace e2e
