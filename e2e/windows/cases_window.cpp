// The window's life: minimised and restored, and closed by WM_CLOSE, Alt+F4 and its close
// box, each with exit code 0.
#include "cases.hpp"
#include "check.hpp"
#include "driver.hpp"

#include <optional>
#include <string>

namespace e2e {

namespace {

// A point of the window's close box, found by asking the window itself.
std::optional<POINT> close_box_point(HWND main) {
    RECT r{};
    GetWindowRect(main, &r);
    for (int y = r.top + 1; y < r.top + 48; y += 2) {
        for (int x = r.right - 2; x > r.right - 80; x -= 2) {
            DWORD_PTR hit = 0;
            const LPARAM at = static_cast<LPARAM>((static_cast<unsigned>(y) & 0xFFFF) << 16 |
                                                  (static_cast<unsigned>(x) & 0xFFFF));
            if (SendMessageTimeoutW(main, WM_NCHITTEST, 0, at, SMTO_ABORTIFHUNG, 1000, &hit) &&
                hit == HTCLOSE) {
                return POINT{x, y};
            }
        }
    }
    return std::nullopt;
}

} // namespace

void window_cases(Scenarios& scenarios) {
    // Minimising the window hides it behind the taskbar entry; restoring that brings it
    // back as it was.
    scenarios.add("window/minimize_and_restore_keeps_the_fields", [] {
        with_app([](App& app) {
            type_string(app, L"abc");
            HWND entry = GetWindow(app.main(), GW_OWNER);
            REQUIRE(entry != nullptr);
            PostMessageW(app.main(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
            CHECK_EVENTUALLY(IsIconic(entry) != FALSE, true);
            CHECK_EVENTUALLY(IsWindowVisible(app.main()) != FALSE, false);
            PostMessageW(entry, WM_SYSCOMMAND, SC_RESTORE, 0);
            CHECK_EVENTUALLY(IsWindowVisible(app.main()) != FALSE, true);
            CHECK_EVENTUALLY(IsIconic(entry) != FALSE, false);
            CHECK_EQ(text(app, Ctl::EdtStringEingabe), std::wstring(L"abc"));
            CHECK_EQ(text(app, Ctl::EdtStringZeichenZahl), std::wstring(L"3"));
            CHECK_EVENTUALLY(app.focus_name(), std::string("EdtStringEingabe"));
        });
    });

    scenarios.add("close/wm_close_exit_code_0", [] {
        with_app([](App& app) {
            type_string(app, L"x");
            CHECK_EQ(app.close(kWaitMs), std::optional<DWORD>(0));
        });
    });
    scenarios.add("close/alt_f4_exit_code_0", [] {
        with_app([](App& app) {
            type_string(app, L"x");
            chord({VK_MENU}, VK_F4);
            CHECK_EQ(app.wait_exit(kWaitMs), std::optional<DWORD>(0));
        });
    });
    scenarios.add("close/close_box_click_exit_code_0", [] {
        with_app([](App& app) {
            const auto p = close_box_point(app.main());
            REQUIRE(p.has_value());
            REQUIRE(click_at(*p));
            CHECK_EQ(app.wait_exit(kWaitMs), std::optional<DWORD>(0));
        });
    });
}

} // namespace e2e
