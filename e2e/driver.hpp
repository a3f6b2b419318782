// What the cases share: the programs under test and the steps every case takes.
#pragma once

#include "win.hpp"

#include <functional>
#include <string>

namespace e2e {

struct Config {
    std::wstring exe;        // the program under test
    std::wstring noform_exe; // its build without the form description
};

Config& config();

// Records a failure and abandons the case if `app` could not be started.
void require_started(const App& app, const std::wstring& exe);

// Starts the program under test, waits for its main window with all nine controls,
// brings it to the front and requires the focus in the string field; runs `body`;
// then closes the window (unless the body ended the program) and checks exit code 0.
void with_app(const std::function<void(App&)>& body);

// Lists the windows of a process (for a failed wait).
void dump_windows(DWORD pid);

// The string of `bytes` UTF-8 bytes made of 1-, 2-, 3- and 4-byte characters.
std::wstring mixed_text_of_utf8_size(size_t bytes);

void register_cases();

} // namespace e2e
