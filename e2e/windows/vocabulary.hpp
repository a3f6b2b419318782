// The steps of the case table's scenarios (the vocabulary of e2e/README.md), carried out on
// the Windows program under Wine.
#pragma once

#include "layout.hpp"
#include "table.hpp"

#include <optional>

namespace e2e {

// Starts the program, carries out the scenario's steps (for `edit` where the scenario runs
// for each edit), closes the program. A step the driver cannot read fails the case.
void run_scenario(const ScenarioEntry& entry, std::optional<Ctl> edit);

} // namespace e2e
