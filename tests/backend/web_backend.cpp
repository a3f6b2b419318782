#include "tests/backend/recorders.hpp"

#include <cstdlib>
#include <emscripten.h>
#include <memory>
#include <string>
#include <vector>

// The page's arguments: its query's `arg` values, in order (e2e/web/run_test_page.mjs puts
// the command line there).
EM_JS(int, wortsuche_test_page_argument_count, (),
      { return new URLSearchParams(location.search).getAll('arg').length; });
EM_JS(char*, wortsuche_test_page_argument, (int index), {
    const arg = new URLSearchParams(location.search).getAll('arg')[index];
    const size = lengthBytesUTF8(arg) + 1;
    const buffer = _malloc(size);
    stringToUTF8(arg, buffer, size);
    return buffer;
});

// The user's input, from tests/backend/web_input.js.
extern "C" {
void wortsuche_test_dom_press(int key, int shift, int ctrl, int alt, int meta);
void wortsuche_test_dom_type(const char* utf8);
void wortsuche_test_dom_paste(const char* utf8);
void wortsuche_test_dom_compose_and_press(const char* preedit, int key);
void wortsuche_test_dom_client_size(const char* id, int* size);
}

namespace wortsuche_test {

// The page's main() gets no command line (its argc is 0, and GoogleTest took none), so the
// page's arguments are GoogleTest's: --gtest_list_tests and --gtest_filter for ctest.
void Backend::Prepare() {
    static std::vector<std::string> arguments;
    static std::vector<char*> argv;
    arguments.emplace_back("backend_contract_web");
    const int count = wortsuche_test_page_argument_count();
    for (int i = 0; i < count; ++i) {
        const std::unique_ptr<char, decltype(&std::free)> arg(wortsuche_test_page_argument(i),
                                                              &std::free);
        arguments.emplace_back(arg.get());
    }
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    int argc = static_cast<int>(arguments.size());
    testing::InitGoogleTest(&argc, argv.data());
}

// The browser delivers what it has queued (timers, input, the focus events of a page that is
// not the focused one) only once the program gives its loop a turn: Asyncify unwinds the test
// down to the browser and resumes it from a timer, about 4 ms later in Chromium.
void Backend::Settle() {
    emscripten_sleep(0);
}

// The keys' numbers are those of ui::Key.
void Backend::PressKey(ui::Key key, ui::ShiftState shift) {
    wortsuche_test_dom_press(static_cast<int>(key), shift.shift ? 1 : 0, shift.ctrl ? 1 : 0,
                             shift.alt ? 1 : 0, shift.meta ? 1 : 0);
    Settle();
}

void Backend::TypeText(std::string_view utf8) {
    wortsuche_test_dom_type(std::string(utf8).c_str());
    Settle();
}

void Backend::Paste(std::string_view utf8) {
    wortsuche_test_dom_paste(std::string(utf8).c_str());
    Settle();
}

void Backend::PressKeyWhileComposing(std::string_view preedit, ui::Key key) {
    wortsuche_test_dom_compose_and_press(std::string(preedit).c_str(), static_cast<int>(key));
    Settle();
}

// The form's block of the page, by its id: the form's name.
ui::Size Backend::FormClientSize() {
    int size[2] = {0, 0};
    wortsuche_test_dom_client_size("Form1", size);
    return {size[0], size[1]};
}

} // namespace wortsuche_test
