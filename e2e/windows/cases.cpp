// The end-to-end cases: each starts the real program and works its real window with
// keyboard and mouse input, then reads back what the controls show. Their data is the
// table e2e/cases.json: the window and its controls, the rows of the length, search and
// arrow cases, and the names of all other cases, which the cases_<group>.cpp files
// implement. Here the table and the implementations are put together.
#include "cases.hpp"

#include "check.hpp"
#include "driver.hpp"
#include "table.hpp"
#include "vocabulary.hpp"

#include <string>
#include <utility>

namespace e2e {

std::function<void()> failing(std::string why) {
    return [why] {
        fail(__FILE__, __LINE__, why);
    };
}

void add_row_case(std::string case_name, const std::string& not_on_wine,
                  std::function<void()> body) {
    if (not_on_wine.empty()) {
        suite().add(std::move(case_name), std::move(body));
    } else {
        suite().skip(std::move(case_name), "not on Wine: " + not_on_wine);
    }
}

Scenarios::Scenarios() {
    for (const ScenarioEntry& s : table().scenarios) {
        entries_.emplace(s.name, Entry{&s, false});
    }
}

void Scenarios::add(const std::string& scenario, std::function<void()> body) {
    place(scenario, false, scenario, std::move(body));
}

void Scenarios::add_for(const std::string& scenario, Ctl edit, std::function<void()> body) {
    place(scenario, true, scenario + "/" + name(edit), std::move(body));
}

void Scenarios::add_variant(const std::string& scenario, const std::string& variant,
                            std::function<void()> body) {
    place(scenario, false, scenario + "/" + variant, std::move(body));
}

void Scenarios::finish() {
    for (const ScenarioEntry& s : table().scenarios) {
        if (entries_.at(s.name).implemented) {
            continue;
        }
        if (!s.steps.is_null()) {
            // The table's steps, carried out by the vocabulary.
            if (!s.each_edit) {
                add_row_case(s.name, s.not_on_wine, [&s] { run_scenario(s, std::nullopt); });
                continue;
            }
            for (Ctl edit : edits()) {
                add_row_case(s.name + "/" + name(edit), s.not_on_wine,
                             [&s, edit] { run_scenario(s, edit); });
            }
            continue;
        }
        // A scenario that cannot run on Wine needs no implementation here.
        if (!s.not_on_wine.empty()) {
            suite().skip(s.name, "not on Wine: " + s.not_on_wine);
        } else {
            suite().add(s.name, failing("e2e/cases.json lists this scenario, but the driver "
                                        "has no implementation of it"));
        }
    }
}

void Scenarios::place(const std::string& scenario, bool each_edit, std::string case_name,
                      std::function<void()> body) {
    const auto it = entries_.find(scenario);
    if (it == entries_.end()) {
        suite().add(std::move(case_name),
                    failing("the driver implements this scenario, but e2e/cases.json does "
                            "not list it in \"scenarios\""));
        return;
    }
    it->second.implemented = true;
    const ScenarioEntry& entry = *it->second.entry;
    if (!entry.steps.is_null()) {
        suite().add(std::move(case_name), failing("e2e/cases.json has steps for this scenario, "
                                                  "and the driver code"));
        return;
    }
    if (entry.each_edit != each_edit) {
        suite().add(std::move(case_name),
                    failing(entry.each_edit ? "e2e/cases.json runs this scenario for each "
                                              "edit, the driver implements it once"
                                            : "e2e/cases.json runs this scenario once, the "
                                              "driver implements it for each edit"));
        return;
    }
    add_row_case(std::move(case_name), entry.not_on_wine, std::move(body));
}

namespace {

// Where a case stands in the table's order: a scenario's cases at their scenario, the rows
// of a group (length/unicode/...) just before its first scenario, as the other drivers run
// them.
size_t table_rank(const std::string& case_name) {
    const auto& scenarios = table().scenarios;
    for (size_t i = 0; i < scenarios.size(); ++i) {
        const std::string& s = scenarios[i].name;
        if (case_name == s || case_name.rfind(s + "/", 0) == 0) {
            return 2 * i + 1;
        }
    }
    const std::string group = case_name.substr(0, case_name.find('/') + 1);
    for (size_t i = 0; i < scenarios.size(); ++i) {
        if (scenarios[i].name.rfind(group, 0) == 0) {
            return 2 * i;
        }
    }
    return 2 * scenarios.size();
}

} // namespace

void register_cases() {
    if (!table().error.empty()) {
        // Nothing can run on a table that was not read.
        suite().add("e2e/cases.json", failing("the case table has problems:\n" + table().error));
        return;
    }
    Scenarios scenarios;
    layout_cases(scenarios);
    startup_cases(scenarios);
    length_cases();
    search_cases();
    key_cases();
    window_cases(scenarios);
    noform_cases(scenarios);
    soak_cases(scenarios);
    scenarios.finish();
    suite().order_by(table_rank);
}

} // namespace e2e
