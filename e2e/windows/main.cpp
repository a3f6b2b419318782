// wortsuche_e2e: drives the real program on its real window.
//
//   wortsuche_e2e.exe <wortsuche.exe> [--noform <exe>] [--labels-after-edits <exe>]
//                     [--filter TEXT]... [--watchdog SEC] [--seed N]
//   wortsuche_e2e.exe <wortsuche.exe> --list
//   wortsuche_e2e.exe --measure <wortsuche.exe> <bare_window.exe> [--runs N]
//   wortsuche_e2e.exe --screenshot-hold <wortsuche.exe> <ready-file> <release-file>
#include "cases.hpp"
#include "check.hpp"
#include "driver.hpp"
#include "measure.hpp"
#include "table.hpp"
#include "utf.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <io.h>
#include <optional>
#include <string>
#include <vector>

#include <windows.h>

namespace {

using namespace e2e;

// In milliseconds; the default is 20 minutes. The watchdog thread reads it without a lock, so it
// must have its final value before start_watchdog is called.
DWORD g_watchdog_ms = 1200 * 1000;

// This runs on its own thread, so it can end a run whose main thread is stuck in a wait or a call
// that does not return.
DWORD WINAPI watchdog(LPVOID) {
    // An event nobody sets: the wait is the time budget of the whole run.
    UniqueKernelHandle never(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (WaitForSingleObject(never.get(), g_watchdog_ms) == WAIT_TIMEOUT) {
        outln("watchdog: the run took longer than " + std::to_string(g_watchdog_ms / 1000) +
              " s; stopping");
        // The program under test goes first: ExitProcess ends the driver at once, and Windows does
        // not end a child process along with its parent. Exit code 3 sets a timeout apart from
        // failed cases (1) and wrong usage (2).
        if (HANDLE p = current_process_for_watchdog()) {
            TerminateProcess(p, 98);
        }
        ExitProcess(3);
    }
    return 0;
}

void start_watchdog() {
    // Nobody waits for the thread, so its handle is not kept. A thread runs on after its handle is
    // closed, and it ends with the process.
    UniqueKernelHandle thread(CreateThread(nullptr, 0, watchdog, nullptr, 0, nullptr));
}

// Both kinds of slash count, and the result has no slash at its end: C:\out\a.exe gives C:\out. A
// bare file name gives the current directory.
std::wstring directory_of(const std::wstring& path) {
    const auto slash = path.find_last_of(L"/\\");
    return slash == std::wstring::npos ? std::wstring(L".") : path.substr(0, slash);
}

// A seed as decimal digits (all of them, within 64 bits).
std::optional<std::uint64_t> parse_seed(const std::wstring& text) {
    // The largest 64-bit value, 18446744073709551615, has 20 digits, so longer texts are turned
    // away before the loop, even those that merely have leading zeros.
    if (text.empty() || text.size() > 20 ||
        !std::all_of(text.begin(), text.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; })) {
        return std::nullopt;
    }
    std::uint64_t v = 0;
    for (wchar_t c : text) {
        const auto digit = static_cast<std::uint64_t>(c - L'0');
        // The test comes before the multiplication, because unsigned arithmetic would wrap
        // silently. With v = 1844674407370955161 the digit 5 still fits and gives the maximum; for
        // the digit 6 the limit drops to 1844674407370955160 and the text is refused.
        if (v > (UINT64_MAX - digit) / 10) {
            return std::nullopt;
        }
        v = v * 10 + digit;
    }
    return v;
}

// Attributes exist for directories too, so a directory of that name also counts as present.
bool file_exists(const std::wstring& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// CREATE_ALWAYS empties a file left from an earlier run. The size is reduced by one so that the
// terminating zero of the literal is not written.
bool touch(const std::wstring& path) {
    UniqueKernelHandle file;
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    // CreateFileW reports failure with INVALID_HANDLE_VALUE and not with null, so the result is
    // tested before the owner takes it.
    if (h == INVALID_HANDLE_VALUE) {
        return false;
    }
    file.reset(h);
    const char text[] = "ready\n";
    DWORD written = 0;
    return WriteFile(file.get(), text, sizeof text - 1, &written, nullptr) != FALSE;
}

// Shows the program with a search done and holds it until the release file appears,
// so that a screenshot can be taken from outside. A step that does not show its result
// is reported, and the window is held all the same, to be seen as it is.
int screenshot_hold(const std::wstring& exe, const std::wstring& ready,
                    const std::wstring& release) {
    App app(exe);
    if (!app.started() || !app.wait_main_window(kWaitMs) || !app.bring_to_front(kWaitMs)) {
        outln("screenshot: the main window did not show");
        return 1;
    }
    bool all_shown = true;
    // A step that times out clears `all_shown` and lets the sequence go on; the flag affects the
    // exit code at the end.
    auto step = [&](const char* what, const std::function<bool()>& done) {
        if (!poll_until(done)) {
            outln(std::string("screenshot: not seen: ") + what);
            all_shown = false;
        }
    };
    // Each input waits for the effect of the one before it. Without the focus check the first
    // characters could go to another control, and the later results would be wrong for a reason
    // that has nothing to do with the search.
    step("focus in the string field",
         [&] { return app.focus() == app.ctl(Ctl::EdtStringEingabe); });
    type_text(L"Wortsuche im String");
    // "Wortsuche im String" is 9+1+2+1+6 = 19 characters, one byte each in UTF-8.
    step("length 19", [&] { return text_of(app.ctl(Ctl::EdtStringZeichenZahl)) == L"19"; });
    RECT r{};
    GetWindowRect(app.ctl(Ctl::EdtWortSuche), &r);
    // Five pixels inside the right edge and halfway down, the same spot click_on uses for an edit.
    click_at({r.right - 5, (r.top + r.bottom) / 2});
    step("focus in the word field", [&] { return app.focus() == app.ctl(Ctl::EdtWortSuche); });
    type_text(L"im");
    step("word \"im\"", [&] { return text_of(app.ctl(Ctl::EdtWortSuche)) == L"im"; });
    click_at(center_on_screen(app.ctl(Ctl::Button1)));
    step("result 11", [&] { return text_of(app.ctl(Ctl::EdtErgebnis)) == L"11"; });
    // The ready file is the signal to the outside, so it is written after the last step has shown
    // its result or timed out. Without it nobody would know when to take the picture, so a failed
    // write ends the mode.
    if (!touch(ready)) {
        outln("screenshot: cannot write the ready file");
        return 1;
    }
    outln("screenshot: window ready");
    // The wait is limited to 60 seconds, so a caller that died does not leave the window open for
    // good. The program is closed properly afterwards in either case.
    if (!poll_until([&] { return file_exists(release); }, 60000)) {
        outln("screenshot: no release file within 60 s");
        all_shown = false;
    }
    const auto code = app.close(kWaitMs);
    return all_shown && code == std::optional<DWORD>(0) ? 0 : 1;
}

int usage() {
    outln("usage: wortsuche_e2e.exe <wortsuche.exe> [--noform <exe>] "
          "[--labels-after-edits <exe>] [--filter TEXT]... "
          "[--watchdog SEC] [--seed N] [--list]");
    outln("       (the soak's seed may also come from WORTSUCHE_E2E_SEED)");
    outln("       wortsuche_e2e.exe --measure <wortsuche.exe> <bare_window.exe> [--runs N]");
    outln("       wortsuche_e2e.exe --screenshot-hold <wortsuche.exe> <ready-file> "
          "<release-file>");
    return 2;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    // Plain "\n" line ends: the summary line must stand alone on its line.
    _setmode(_fileno(stdout), _O_BINARY);
    // The driver's own name is dropped, so args[0] is either a mode or the path of the program
    // under test.
    std::vector<std::wstring> args(argv + 1, argv + argc);
    if (args.empty()) {
        return usage();
    }
    // The suite reports a broken table as a failing case; the other modes stop here.
    const bool suite_run = args[0] != L"--measure" && args[0] != L"--screenshot-hold";
    if (!suite_run && !table().error.empty()) {
        outln("e2e/cases.json has problems:\n" + table().error);
        return 2;
    }
    if (args[0] == L"--measure") {
        if (args.size() < 3) {
            return usage();
        }
        int runs = 10;
        if (args.size() >= 5 && args[3] == L"--runs") {
            // _wtoi gives 0 for text that is no number, and max turns that into a single run.
            runs = std::max(1, _wtoi(args[4].c_str()));
        }
        start_watchdog();
        return run_measurement(args[1], args[2], runs);
    }
    if (args[0] == L"--screenshot-hold") {
        if (args.size() != 4) {
            return usage();
        }
        start_watchdog();
        return screenshot_hold(args[1], args[2], args[3]);
    }

    Config& cfg = config();
    cfg.exe = args[0];
    // Defaults are filled in before the options are read, so an option simply overwrites its
    // default.
    cfg.noform_exe = directory_of(cfg.exe) + L"\\wortsuche_noform.exe";
    // Built beside the driver.
    std::wstring driver_path(MAX_PATH, L'\0');
    // The call returns the number of characters without the terminating zero, and the resize cuts
    // the buffer to that. If it returns 0 the path is empty, and directory_of then gives the
    // current directory.
    driver_path.resize(GetModuleFileNameW(nullptr, driver_path.data(), MAX_PATH));
    cfg.labels_after_edits_exe = directory_of(driver_path) + L"\\wortsuche_labels_after_edits.exe";
    std::vector<std::string> filters;
    bool list = false;
    for (size_t i = 1; i < args.size(); ++i) {
        // An option that needs a value matches only when another argument follows. As the last
        // argument it falls through to the usage text instead of reading past the end.
        if (args[i] == L"--noform" && i + 1 < args.size()) {
            cfg.noform_exe = args[++i];
        } else if (args[i] == L"--labels-after-edits" && i + 1 < args.size()) {
            cfg.labels_after_edits_exe = args[++i];
        } else if (args[i] == L"--filter" && i + 1 < args.size()) {
            filters.push_back(to_utf8(args[++i]));
        } else if (args[i] == L"--watchdog" && i + 1 < args.size()) {
            g_watchdog_ms = static_cast<DWORD>(std::max(1, _wtoi(args[++i].c_str()))) * 1000;
        } else if (args[i] == L"--seed" && i + 1 < args.size()) {
            cfg.seed = parse_seed(args[++i]);
            if (!cfg.seed) {
                outln("--seed wants a decimal number, not " + to_utf8(args[i]));
                return usage();
            }
        } else if (args[i] == L"--list") {
            list = true;
        } else {
            return usage();
        }
    }
    // The command line wins: the environment is looked at only when no --seed was given.
    if (!cfg.seed) {
        wchar_t value[64] = {};
        const DWORD n = GetEnvironmentVariableW(L"WORTSUCHE_E2E_SEED", value, 64);
        // The result is 0 for a variable that is missing or empty. When the value does not fit the
        // buffer, it is the size needed, 64 or more here, and `value` does not hold the text.
        if (n > 0 && n < 64) {
            cfg.seed = parse_seed(value);
            if (!cfg.seed) {
                outln("WORTSUCHE_E2E_SEED wants a decimal number, not " + to_utf8(value));
                return usage();
            }
        }
    }
    register_cases();
    if (list) {
        suite().list();
        return 0;
    }
    // Started after the options are read, so that --watchdog takes effect, and after --list, which
    // drives no window.
    start_watchdog();
    outln("program: " + to_utf8(cfg.exe));
    outln("without form: " + to_utf8(cfg.noform_exe) +
          (file_exists(cfg.noform_exe) ? "" : " (missing)"));
    outln("labels after their edits: " + to_utf8(cfg.labels_after_edits_exe) +
          (file_exists(cfg.labels_after_edits_exe) ? "" : " (missing)"));
    return suite().run(filters) == 0 ? 0 : 1;
}
