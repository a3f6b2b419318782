// A small test framework: named cases, checks that report expected and actual values
// with the case name, and checks that poll the real window until a value shows up.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <windows.h>

namespace e2e {

// Writes UTF-8 to stdout and flushes (a Wine console would turn wide output into '?').
void out(std::string_view text);
void outln(std::string_view text);

// Quoted, escaped text for reports.
std::string describe(std::wstring_view s);
std::string describe(const std::wstring& s);
std::string describe(const std::string& s);
std::string describe(const char* s);
std::string describe(const wchar_t* s);
std::string describe(bool b);
std::string describe(std::nullptr_t);
std::string describe(const void* p);
template <class T>
requires std::is_arithmetic_v<T> std::string describe(T v) {
    return std::to_string(v);
}
template <class A, class B> std::string describe(const std::pair<A, B>& p) {
    std::string r = "(";
    r += describe(p.first);
    r += ", ";
    r += describe(p.second);
    r += ")";
    return r;
}
template <class T> std::string describe(const std::optional<T>& o) {
    return o ? describe(*o) : std::string("<none>");
}

// Thrown by REQUIRE_* to abandon the current case after its failure was recorded.
struct CaseAbort {};

// Records a failed check of the running case.
void fail(const char* file, int line, const std::string& what);

// Milliseconds since some fixed point; for durations only.
double now_ms();

// Polls `f` every 10 ms until it returns true or `timeout_ms` passed; true if it did.
bool poll_until(const std::function<bool()>& f, int timeout_ms = 5000);

inline constexpr int kWaitMs = 5000;

class Suite {
public:
    void add(std::string name, std::function<void()> body);
    // A case that does not run here; run() reports it with the reason and counts it
    // neither as passed nor as failed.
    void skip(std::string name, std::string reason);
    // Runs the cases whose names contain one of `filters` (all if empty); prints a
    // line per case (a skipped one with its reason) and the summary line last.
    // Returns the number of failed cases, or 1 if no case ran at all.
    int run(const std::vector<std::string>& filters);
    void list() const;
    // Puts the cases in the order of `rank` of their names, keeping the order of equals.
    void order_by(const std::function<size_t(const std::string&)>& rank);

private:
    struct Case {
        std::string name;
        std::function<void()> body;
        std::string skip_reason; // empty: the case runs
    };
    std::vector<Case> cases_;
};

Suite& suite();

template <class A, class E>
bool check_eq(const A& actual, const E& expected, const char* expr, const char* file, int line) {
    if (actual == expected) {
        return true;
    }
    fail(file, line,
         std::string(expr) + ": expected " + describe(expected) + ", actual " + describe(actual));
    return false;
}

// Polls `get` until it equals `expected`; reports the last value seen on timeout.
template <class G, class E>
bool check_eventually(G&& get, const E& expected, const char* expr, const char* file, int line,
                      int timeout_ms = kWaitMs) {
    auto last = get();
    const bool ok = poll_until(
        [&] {
            last = get();
            return last == expected;
        },
        timeout_ms);
    if (ok) {
        return true;
    }
    fail(file, line,
         std::string(expr) + ": expected " + describe(expected) + " within " +
             std::to_string(timeout_ms) + " ms, actual " + describe(last));
    return false;
}

} // namespace e2e

#define E2E_CHECK(cond)                                                                            \
    ((cond) ? true : (::e2e::fail(__FILE__, __LINE__, std::string("CHECK(") + #cond + ")"), false))
#define E2E_REQUIRE(cond)                                                                          \
    do {                                                                                           \
        if (!E2E_CHECK(cond))                                                                      \
            throw ::e2e::CaseAbort{};                                                              \
    } while (false)
#define CHECK_EQ(actual, expected)                                                                 \
    ::e2e::check_eq((actual), (expected), #actual, __FILE__, __LINE__)
#define REQUIRE_EQ(actual, expected)                                                               \
    do {                                                                                           \
        if (!CHECK_EQ(actual, expected))                                                           \
            throw ::e2e::CaseAbort{};                                                              \
    } while (false)
#define CHECK_EVENTUALLY(actual, expected)                                                         \
    ::e2e::check_eventually([&] { return (actual); }, (expected), #actual, __FILE__, __LINE__)
#define REQUIRE_EVENTUALLY(actual, expected)                                                       \
    do {                                                                                           \
        if (!CHECK_EVENTUALLY(actual, expected))                                                   \
            throw ::e2e::CaseAbort{};                                                              \
    } while (false)
#define CHECK E2E_CHECK
#define REQUIRE E2E_REQUIRE
