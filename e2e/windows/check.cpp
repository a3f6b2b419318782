/*
 * Runs the registered cases one after another and turns each check result into text on stdout.
 * Cases are collected in the suite first, may then be reordered, and are listed or run in that
 * order. While a case runs, a file-level pointer names it, so that a failed check deep inside
 * helper code can print the case name and raise its failure count without being handed the case.
 * The count decides the verdict once the body returns or throws.
 */
#include "check.hpp"

#include "utf.hpp"

#include <algorithm>
#include <cstdio>
#include <exception>

#include <windows.h>

namespace e2e {

namespace {

struct Running {
    std::string name;
    int failures = 0;
};

// Points at a local of Suite::run() while a case body runs and is null otherwise, so it must be
// cleared before that local goes away.
Running* g_running = nullptr;

std::string escape(std::string_view utf8) {
    std::string r = "\"";
    for (char ch : utf8) {
        // Without the cast, bytes of multi-byte UTF-8 characters could be negative where char is
        // signed and would pass for control characters. A tab becomes \x09; bytes from 0x80 up are
        // copied unchanged.
        const auto c = static_cast<unsigned char>(ch);
        if (c == '\\' || c == '"') {
            r += '\\';
            r += ch;
        } else if (c < 0x20 || c == 0x7F) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            r += buf;
        } else {
            r += ch;
        }
    }
    return r + "\"";
}

} // namespace

void out(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

void outln(std::string_view text) {
    out(std::string(text) + "\n");
}

std::string describe(std::wstring_view s) {
    constexpr size_t kShown = 200;
    if (s.size() > kShown) {
        return escape(to_utf8(s.substr(0, kShown))) + "... (" + std::to_string(s.size()) +
               " UTF-16 units)";
    }
    return escape(to_utf8(s));
}
std::string describe(const std::wstring& s) {
    return describe(std::wstring_view(s));
}
std::string describe(const std::string& s) {
    return escape(s);
}
// This overload is needed: without it a C string would convert to const void* and be reported as
// an address.
std::string describe(const char* s) {
    return escape(s);
}
std::string describe(const wchar_t* s) {
    return describe(std::wstring_view(s));
}
std::string describe(bool b) {
    return b ? "true" : "false";
}
std::string describe(std::nullptr_t) {
    return "null";
}
std::string describe(const void* p) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%p", p);
    return buf;
}

void fail(const char* file, int line, const std::string& what) {
    std::string where = file;
    if (const auto slash = where.find_last_of("/\\"); slash != std::string::npos) {
        where.erase(0, slash + 1);
    }
    // Outside a case the failure is still printed, but no count records it.
    const std::string name = g_running ? g_running->name : std::string("<no case>");
    outln("    FAIL " + name + ": " + where + ":" + std::to_string(line) + ": " + what);
    if (g_running) {
        ++g_running->failures;
    }
}

double now_ms() {
    static const LARGE_INTEGER freq = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return static_cast<double>(t.QuadPart) * 1000.0 / static_cast<double>(freq.QuadPart);
}

// The condition is tested before the clock, so it runs at least once even with a timeout of 0. A
// slow condition can overrun the timeout, as it is never interrupted.
bool poll_until(const std::function<bool()>& f, int timeout_ms) {
    const double end = now_ms() + timeout_ms;
    for (;;) {
        if (f()) {
            return true;
        }
        if (now_ms() >= end) {
            return false;
        }
        Sleep(10);
    }
}

void Suite::add(std::string name, std::function<void()> body) {
    cases_.push_back({std::move(name), std::move(body), {}});
}

void Suite::skip(std::string name, std::string reason) {
    // The reason must not be empty: run() tells skipped cases by it and would otherwise call the
    // empty body.
    cases_.push_back({std::move(name), {}, std::move(reason)});
}

void Suite::order_by(const std::function<size_t(const std::string&)>& rank) {
    std::stable_sort(cases_.begin(), cases_.end(),
                     [&](const Case& a, const Case& b) { return rank(a.name) < rank(b.name); });
}

void Suite::list() const {
    for (const auto& c : cases_) {
        outln(c.skip_reason.empty() ? c.name : c.name + " (skipped: " + c.skip_reason + ")");
    }
}

int Suite::run(const std::vector<std::string>& filters) {
    int passed = 0;
    int failed = 0;
    int skipped = 0;
    for (const auto& c : cases_) {
        if (!filters.empty()) {
            bool match = false;
            for (const auto& f : filters) {
                match = match || c.name.find(f) != std::string::npos;
            }
            if (!match) {
                continue;
            }
        }
        if (!c.skip_reason.empty()) {
            ++skipped;
            outln("[ SKIP ] " + c.name + ": " + c.skip_reason);
            continue;
        }
        Running running{c.name, 0};
        g_running = &running;
        outln("[ RUN  ] " + c.name);
        const double start = now_ms();
        try {
            c.body();
        } catch (const CaseAbort&) {
            // The failure that aborted the case has been recorded.
        } catch (const std::exception& e) {
            // The case is still current here, so the exception counts as its failure. The reported
            // position is this handler, not the place of the throw.
            fail(__FILE__, __LINE__, std::string("exception: ") + e.what());
        }
        const auto ms = static_cast<long long>(now_ms() - start);
        g_running = nullptr;
        if (running.failures == 0) {
            ++passed;
            outln("[  OK  ] " + c.name + " (" + std::to_string(ms) + " ms)");
        } else {
            ++failed;
            outln("[ FAIL ] " + c.name + " (" + std::to_string(ms) + " ms)");
        }
    }
    // Also reached when the filters match only skipped cases.
    if (passed + failed == 0) {
        outln("no case matched the filter");
    }
    if (skipped > 0) {
        outln(std::to_string(skipped) + " skipped");
    }
    outln(std::to_string(passed) + " passed, " + std::to_string(failed) + " failed");
    return passed + failed == 0 ? 1 : failed;
}

Suite& suite() {
    static Suite s;
    return s;
}

} // namespace e2e
