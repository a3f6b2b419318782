// The build without its form description: the prompt it shows instead of the window, and
// the exit codes of its buttons.
#include "cases.hpp"
#include "check.hpp"
#include "driver.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace e2e {

namespace {

// Window handles that belong to the program under test; a null box means that no prompt was found.
struct Prompt {
    HWND box = nullptr;
    HWND ok = nullptr;
    HWND cancel = nullptr;
};

// Gives nothing both when the wait runs out and when the program ends without a prompt.
std::optional<Prompt> wait_prompt(App& app) {
    Prompt p;
    const bool found = poll_until([&] {
        for (HWND top : top_level_windows(app.pid())) {
            // #32770 is the system's class for dialog boxes. Asking for the text and both buttons
            // as well keeps other dialogs out, and a box that is still being built.
            if (class_name(top) == L"#32770" && IsWindowVisible(top) &&
                GetDlgItem(top, 0xFFFF) != nullptr && GetDlgItem(top, IDOK) != nullptr &&
                GetDlgItem(top, IDCANCEL) != nullptr) {
                p = {top, GetDlgItem(top, IDOK), GetDlgItem(top, IDCANCEL)};
                return true;
            }
        }
        // Ends the wait early once the program is gone. The poll then counts as successful, which
        // is why the box is tested for null below.
        return !app.running();
    });
    if (!found || p.box == nullptr) {
        return std::nullopt;
    }
    return p;
}

// Button captions mark their access key with an ampersand: "&Abbrechen" becomes "Abbrechen".
std::wstring without_mnemonic(std::wstring s) {
    std::erase(s, L'&');
    return s;
}

constexpr std::wstring_view kNoFormMessage =
    L"Form resource TForm1 not found. For resourceless forms CreateNew constructor must be "
    L"used. See the global variable RequireDerivedFormResource.";

} // namespace

void noform_cases(Scenarios& scenarios) {
    scenarios.add("noform/prompt_text_and_buttons", [] {
        App app(config().noform_exe);
        require_started(app, config().noform_exe);
        const auto prompt = wait_prompt(app);
        // The windows are listed before the REQUIRE, since the lines after it need a prompt to
        // work on.
        if (!prompt) {
            dump_windows(app.pid());
        }
        REQUIRE(prompt.has_value());
        const std::wstring message = text_of(GetDlgItem(prompt->box, 0xFFFF));
        // The message stands on both sides of the comparison, so a failure shows the text that was
        // really there.
        CHECK_EQ(describe(message) + (message.find(kNoFormMessage) != std::wstring::npos
                                          ? " contains the message"
                                          : " lacks the message"),
                 describe(message) + " contains the message");
        CHECK_EQ(without_mnemonic(text_of(prompt->ok)), L"Fortfahren");
        CHECK_EQ(without_mnemonic(text_of(prompt->cancel)), L"Abbrechen");
        CHECK(IsWindowVisible(prompt->ok) != FALSE);
        CHECK(IsWindowVisible(prompt->cancel) != FALSE);
        // No main window, anywhere.
        CHECK_EQ(FindWindowW(nullptr, window_layout().caption.c_str()), static_cast<HWND>(nullptr));
        // FindWindowW matches the caption across the whole desktop; this loop goes through the
        // program's own top-level windows one by one.
        for (HWND top : top_level_windows(app.pid())) {
            CHECK(text_of(top) != window_layout().caption);
        }
        // No button was pressed, so the prompt is still open and the program has to be ended from
        // here.
        app.kill();
    });

    struct PressRow {
        const char* label;
        int button;                     // IDOK or IDCANCEL; 0: the focused one, by Space
        std::optional<DWORD> exit_code; // for the focused one: looked up by its id
    };
    for (const PressRow row : {PressRow{"click_fortfahren_exit_217", IDOK, 217},
                               PressRow{"click_abbrechen_exit_0", IDCANCEL, 0},
                               PressRow{"space_on_focused_button", 0, std::nullopt}}) {
        // The row is captured by value, because the body runs after this loop and its list are
        // gone.
        scenarios.add(std::string("noform/") + row.label, [row] {
            App app(config().noform_exe);
            require_started(app, config().noform_exe);
            const auto prompt = wait_prompt(app);
            REQUIRE(prompt.has_value());
            std::optional<DWORD> expected = row.exit_code;
            if (row.button != 0) {
                REQUIRE(click_at(center_on_screen(GetDlgItem(prompt->box, row.button))));
            } else {
                // Keyboard input goes to the foreground window, so the prompt must be in front
                // before Space is sent.
                SetForegroundWindow(prompt->box);
                const DWORD thread = GetWindowThreadProcessId(prompt->box, nullptr);
                HWND focused = nullptr;
                // Waits until one of the two buttons has the focus; a Space sent earlier could be
                // lost.
                REQUIRE(poll_until([&] {
                    focused = focus_of(thread);
                    return focused == prompt->ok || focused == prompt->cancel;
                }));
                // The expected code follows the button found: 217 for the OK button, 0 for the
                // cancel button.
                expected = focused == prompt->ok ? 217 : 0;
                press(VK_SPACE);
            }
            CHECK_EQ(app.wait_exit(kWaitMs), expected);
            CHECK_EQ(FindWindowW(nullptr, window_layout().caption.c_str()),
                     static_cast<HWND>(nullptr));
        });
    }
}

} // namespace e2e
