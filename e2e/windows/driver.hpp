// What the cases share: the programs under test, running one of them for a case, and the
// steps every case takes on its window.
#pragma once

#include "win.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace e2e {

struct Config {
    std::wstring exe;        // the program under test
    std::wstring noform_exe; // its build without the form description
    // The same program with each label created after its edit.
    std::wstring labels_after_edits_exe;
    // The seed of the soak's random actions (--seed N or WORTSUCHE_E2E_SEED); none: a new
    // one for each run, printed.
    std::optional<std::uint64_t> seed;
};

Config& config();

// --- running the program for a case -------------------------------------------------

// Records a failure and abandons the case if `app` could not be started.
void require_started(const App& app, const std::wstring& exe);

// Starts the program under test, waits for its main window with all nine controls,
// brings it to the front and requires the focus in the string field; runs `body`;
// then closes the window (unless the body ended the program) and checks exit code 0.
void with_app(const std::function<void(App&)>& body);
// The same with another build of the program.
void with_app(const std::wstring& exe, const std::function<void(App&)>& body);

// Lists the windows of a process (for a failed wait).
void dump_windows(DWORD pid);

// The string of `bytes` UTF-8 bytes made of 1-, 2-, 3- and 4-byte characters.
std::wstring mixed_text_of_utf8_size(size_t bytes);

// --- steps --------------------------------------------------------------------------

// The control's name in the table.
std::string name(Ctl c);
// The control `step` places further along the tab order (backwards if negative), wrapping.
Ctl next_in_tab_order(Ctl c, int step);
// What the control shows.
std::wstring text(const App& app, Ctl c);
std::wstring decimal(size_t n);

// A click near the right end of an edit (past any short text, so the caret goes to the
// end), or at the middle of anything else.
void click_on(App& app, Ctl c);
// The same; then the focus must be there.
void click_into(App& app, Ctl c);
void click_button(App& app);
// Types into the focused string field (whose caret is at the end) and waits for the
// text and its length.
void type_string(App& app, std::wstring_view typed);
// From the start state: the string typed into the string field, the word into the
// word field (clicked into); the focus is left in the word field.
void enter_inputs(App& app, std::wstring_view str, std::wstring_view word);
// Fills every field: string, word, and the result by a click (focus ends on Button1).
void fill_all(App& app);
// Tab (or Shift+Tab), and the focus must then be on `c`.
void tab_to(App& app, Ctl c, bool backwards = false);

// Selections as EM_GETSEL gives them.
std::pair<int, int> whole(const std::wstring& s);
std::pair<int, int> caret_at_end(const std::wstring& s);
bool has_control_char(const std::wstring& s);

} // namespace e2e
