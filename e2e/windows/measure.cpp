// Figures for the program against the bare baseline window, measured in one run with
// the two programs alternating. A report, not a test: nothing here passes or fails.
#include "measure.hpp"

#include "check.hpp"
#include "driver.hpp"
#include "utf.hpp"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include <psapi.h>

namespace e2e {

namespace {

// 1 MiB, counted in UTF-8 bytes because that is what the length field shows; the same number is
// the text awaited after the paste.
constexpr size_t kPasteBytes = 1u << 20;
constexpr int kKeystrokesPerRun = 5;

// `ok` starts false and is set just before the normal return, so an early return counts as a
// failure and carries its reason in `error`. Figures gathered up to that point stay in the sample
// but are not used.
struct Sample {
    bool ok = false;
    std::string error;
    std::string common_controls; // the comctl32 the process loaded, or none
    double startup_ms = 0;
    std::vector<double> keystroke_ms;
    double peak_working_set_kib = 0;
    double peak_pagefile_kib = 0;
};

// The main window is shown and the focus is in the string field. Only calls that the
// target does not have to answer itself, so that the polling does not slow it down.
bool shown_with_focus_in_string_field(DWORD pid) {
    for (HWND top : top_level_windows(pid)) {
        wchar_t caption[64] = {};
        // For a window of another process GetWindowTextW reads the stored caption without sending
        // a message, so a target still busy starting up is not interrupted.
        GetWindowTextW(top, caption, 64);
        if (window_layout().caption != caption || !IsWindowVisible(top)) {
            continue;
        }
        // The focus belongs to a thread's input state, so it is asked for by the window's thread.
        // The ancestor test makes sure that the focused control lies in this window and not in
        // another one of the same thread.
        HWND focus = focus_of(GetWindowThreadProcessId(top, nullptr));
        if (focus == nullptr || GetAncestor(focus, GA_ROOT) != top) {
            return false;
        }
        // The field is recognised by its position in the client area. The baseline window must
        // therefore have its string field at the same place as the program, or its start would not
        // be seen.
        const RECT r = rect_in(focus, top);
        const ControlLayout& s = layout_of(Ctl::EdtStringEingabe);
        return r.left == s.left && r.top == s.top;
    }
    return false;
}

// Which common controls the program's process has loaded: the file of its comctl32, whose
// path names the version (a manifest that asks for version 6 gets the side-by-side one),
// or none, when its edits and buttons are user32's own older ones. For the report, so that
// the figures say which controls they compare.
std::string common_controls_of(const App& app) {
    // Room for 1024 module handles. `needed` is in bytes and tells how much the whole list would
    // take, which can exceed the buffer; taking the smaller count keeps just the handles that were
    // filled in.
    std::vector<HMODULE> modules(1024);
    DWORD needed = 0;
    if (!EnumProcessModules(app.process(), modules.data(),
                            static_cast<DWORD>(modules.size() * sizeof(HMODULE)), &needed)) {
        return "<modules not readable>";
    }
    modules.resize(std::min<size_t>(modules.size(), needed / sizeof(HMODULE)));
    for (HMODULE m : modules) {
        wchar_t base[MAX_PATH] = {};
        wchar_t file[MAX_PATH] = {};
        // The base name finds the module, without regard to case; the full path is what goes into
        // the report.
        if (GetModuleBaseNameW(app.process(), m, base, MAX_PATH) > 0 &&
            _wcsicmp(base, L"comctl32.dll") == 0 &&
            GetModuleFileNameExW(app.process(), m, file, MAX_PATH) > 0) {
            return to_utf8(file);
        }
    }
    return "none loaded: user32's own edit and button";
}

// Polls without sleeping until `f` holds or `timeout_ms` passed.
template <class F> bool spin_until(F&& f, double timeout_ms) {
    // The condition is tested before the time, so it is tried at least once even with a timeout of
    // 0. No sleep is added here, as its coarse steps would show up in a keystroke time of a few
    // milliseconds.
    const double end = now_ms() + timeout_ms;
    while (!f()) {
        if (now_ms() > end) {
            return false;
        }
    }
    return true;
}

Sample measure_once(const std::wstring& exe, const std::wstring& big) {
    Sample s;
    // The clock starts before the process is created, so the start time includes the process
    // creation and the loading of its modules.
    const double start = now_ms();
    App app(exe);
    if (!app.started()) {
        s.error = "CreateProcessW failed";
        return s;
    }
    bool shown = spin_until(
        [&] {
            // The lambda also returns true once the process has ended, which stops the wait early
            // after a crash at start. `shown` alone therefore proves nothing, and app.running() is
            // asked again below.
            if (shown_with_focus_in_string_field(app.pid())) {
                return true;
            }
            // A short pause between looks leaves the processor to the starting program; the start
            // time is accurate to about the length of that pause.
            Sleep(1);
            return !app.running();
        },
        kWaitMs);
    // Taken directly after the wait, so the checks and the switch to the front that follow do not
    // add to the figure.
    s.startup_ms = now_ms() - start;
    if (!shown || !app.running() || !app.find_main_window()) {
        s.error = "main window with the focus in the string field not seen";
        return s;
    }
    if (!app.bring_to_front(kWaitMs)) {
        s.error = "could not bring the window to the front";
        return s;
    }

    // Read between the timed parts, since walking through the module list takes time of its own.
    s.common_controls = common_controls_of(app);
    HWND length_field = app.ctl(Ctl::EdtStringZeichenZahl);
    if (!set_clipboard_text(big)) {
        s.error = "clipboard";
        return s;
    }
    // Goes to the focused string field, so the window has to be in front by now.
    chord({VK_CONTROL}, 'V');
    const std::wstring pasted = std::to_wstring(kPasteBytes);
    // The paste is not timed, so this wait may sleep between looks; it gets 30 seconds because the
    // text is large.
    if (!poll_until([&] { return text_of(length_field) == pasted; }, 30000)) {
        s.error = "the pasted length did not show";
        return s;
    }
    for (int i = 0; i < kKeystrokesPerRun; ++i) {
        // Each "a" adds one byte, so the first wait is for 1048577 and the next for 1048578. As
        // the number differs each time, the result of an earlier keystroke cannot be taken for the
        // current one.
        const std::wstring want = std::to_wstring(kPasteBytes + static_cast<size_t>(i) + 1);
        // The time covers sending the key, handling it and showing the new length. The text is
        // read by polling, so the polling is part of the figure, in the same way for both
        // programs.
        const double t0 = now_ms();
        type_text(L"a");
        if (!spin_until([&] { return text_of(length_field) == want; }, kWaitMs)) {
            s.error = "the length after a keystroke did not show";
            return s;
        }
        s.keystroke_ms.push_back(now_ms() - t0);
    }

    // Windows keeps these peaks over the life of the process, so one reading after the last
    // keystroke covers start, paste and typing. It must come before the close. If the call fails,
    // both figures stay 0.
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof(counters);
    if (GetProcessMemoryInfo(app.process(), &counters, sizeof(counters))) {
        s.peak_working_set_kib = static_cast<double>(counters.PeakWorkingSetSize) / 1024.0;
        s.peak_pagefile_kib = static_cast<double>(counters.PeakPagefileUsage) / 1024.0;
    }
    const auto code = app.close(kWaitMs);
    if (code != std::optional<DWORD>(0)) {
        s.error = "did not end with exit code 0";
        return s;
    }
    s.ok = true;
    return s;
}

// Sorts its own copy, so the caller's values keep their order. An even count gives the mean of the
// middle two: 1, 4, 2, 3 gives 2.5. No values give 0.
double median(std::vector<double> v) {
    if (v.empty()) {
        return 0;
    }
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

std::string fixed(double v, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

// Text wider than the column is returned whole rather than cut, so a line may become uneven but
// loses no figure.
std::string pad_left(const std::string& s, size_t width) {
    return s.size() >= width ? s : std::string(width - s.size(), ' ') + s;
}

std::string pad_right(const std::string& s, size_t width) {
    return s.size() >= width ? s : s + std::string(width - s.size(), ' ');
}

} // namespace

int run_measurement(const std::wstring& program, const std::wstring& baseline, int runs) {
    // Built once and used for both programs, so they get the same text: 104857 rounds of 10 bytes
    // and a remainder of 6, which makes 524288 UTF-16 units.
    const std::wstring big = mixed_text_of_utf8_size(kPasteBytes);
    outln("measure: " + std::to_string(runs) + " runs of each program, alternating, after one " +
          "warm-up run each; medians");
    outln("  program:  " + to_utf8(program));
    outln("  baseline: " + to_utf8(baseline));
    outln("  paste: " + std::to_string(kPasteBytes) + " UTF-8 bytes in " +
          std::to_string(big.size()) + " UTF-16 units, then " + std::to_string(kKeystrokesPerRun) +
          " keystrokes per run");

    // Index 0 is the program and 1 the baseline. The names, the arrays of figures and the table of
    // medians below all use this numbering.
    const std::wstring* programs[2] = {&program, &baseline};
    const char* names[2] = {"wortsuche", "bare"};
    for (int which = 0; which < 2; ++which) {
        // The first start of a program usually has to read its files from disk, so these figures
        // are dropped. A failed warm-up is printed but does not count as a failed run.
        const Sample warm = measure_once(*programs[which], big);
        if (!warm.ok) {
            outln(std::string("  warm-up of ") + names[which] + " failed: " + warm.error);
        }
        if (!warm.common_controls.empty()) {
            outln("  " + pad_right(names[which], 9) + " common controls: " + warm.common_controls);
        }
    }

    std::vector<double> startup[2], keystroke[2], working_set[2], pagefile[2];
    int failures = 0;
    for (int run = 0; run < runs; ++run) {
        // The programs take turns within a run, so a slow change in the machine's load falls on
        // both and not just on the one measured later.
        for (int which = 0; which < 2; ++which) {
            const Sample s = measure_once(*programs[which], big);
            if (!s.ok) {
                ++failures;
                outln("  run " + std::to_string(run + 1) + " " + names[which] +
                      " failed: " + s.error);
                // A failed sample adds nothing to any of the arrays, so its partial figures do not
                // shift the medians.
                continue;
            }
            startup[which].push_back(s.startup_ms);
            // The keystrokes of all runs go into one pool: 10 runs of 5 give 50 values, and the
            // final median is taken over these, not over the medians printed for each run.
            keystroke[which].insert(keystroke[which].end(), s.keystroke_ms.begin(),
                                    s.keystroke_ms.end());
            working_set[which].push_back(s.peak_working_set_kib);
            pagefile[which].push_back(s.peak_pagefile_kib);
            outln("  run " + std::to_string(run + 1) + " " + pad_right(names[which], 9) +
                  " start " + fixed(s.startup_ms, 1) + " ms, keystroke " +
                  fixed(median(s.keystroke_ms), 2) + " ms, peak working set " +
                  fixed(s.peak_working_set_kib, 0) + " KiB, peak pagefile " +
                  fixed(s.peak_pagefile_kib, 0) + " KiB");
        }
    }

    // `values` points to the first of two vectors, values[0] for the program and values[1] for the
    // baseline.
    struct Line {
        const char* metric;
        std::vector<double>* values;
        int decimals;
    };
    const Line lines[] = {
        {"start to shown, focus in string field [ms]", startup, 1},
        {"keystroke to new length, 1 MiB text [ms]", keystroke, 2},
        {"peak working set [KiB]", working_set, 0},
        {"peak pagefile usage [KiB]", pagefile, 0},
    };
    outln("");
    outln(pad_right("metric (median)", 44) + pad_left("wortsuche", 12) + pad_left("bare", 12) +
          pad_left("ratio", 9));
    for (const auto& line : lines) {
        const double a = median(line.values[0]);
        const double b = median(line.values[1]);
        // The ratio is program over baseline, so a figure above 1 means that the program needs
        // more. If every baseline run failed, its median is 0 and a dash stands in for the
        // division.
        outln(pad_right(line.metric, 44) + pad_left(fixed(a, line.decimals), 12) +
              pad_left(fixed(b, line.decimals), 12) +
              pad_left(b > 0 ? fixed(a / b, 2) : std::string("-"), 9));
    }
    if (failures > 0) {
        outln(std::to_string(failures) + " runs failed and are left out");
    }
    return failures == 0 ? 0 : 1;
}

} // namespace e2e
