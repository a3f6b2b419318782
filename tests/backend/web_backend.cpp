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

} // namespace wortsuche_test
