// The measurement mode: the program against the bare baseline window.
#pragma once

#include <string>

namespace e2e {

// Prints the per-run figures and a table of medians with the ratio program/baseline.
// Returns 0 when every run completed.
int run_measurement(const std::wstring& program, const std::wstring& baseline, int runs);

} // namespace e2e
