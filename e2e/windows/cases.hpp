// The cases of the table e2e/cases.json and the driver's implementations of them, by group:
// each cases_<group>.cpp registers its group's cases.
#pragma once

#include "layout.hpp"

#include <functional>
#include <map>
#include <string>

namespace e2e {

struct ScenarioEntry;

// Registers every case of the table; a table that was not read is one failing case.
void register_cases();

// A case that fails at once with `why`: for a table and a driver that do not agree.
std::function<void()> failing(std::string why);

// A case of a table row: run, or reported as skipped with the table's reason.
void add_row_case(std::string case_name, const std::string& not_on_wine,
                  std::function<void()> body);

// The table's scenarios against the driver's implementations. A scenario the table lists
// that the driver does not implement, and one the driver implements that the table does
// not list, are failing cases of their own.
class Scenarios {
public:
    Scenarios();

    void add(const std::string& scenario, std::function<void()> body);
    // One case of a scenario run for each edit: <scenario>/<edit>.
    void add_for(const std::string& scenario, Ctl edit, std::function<void()> body);
    // One more case of a scenario, on another build of the program: <scenario>/<variant>.
    void add_variant(const std::string& scenario, const std::string& variant,
                     std::function<void()> body);
    // The scenarios of the table that no implementation claimed.
    void finish();

private:
    struct Entry {
        const ScenarioEntry* entry;
        bool implemented;
    };

    void place(const std::string& scenario, bool each_edit, std::string case_name,
               std::function<void()> body);

    std::map<std::string, Entry> entries_;
};

// The groups.
void layout_cases(Scenarios& scenarios);  // placement/, layout/, accessibility/
void startup_cases(Scenarios& scenarios); // startup/
// The rows of the length, search and arrow groups (their scenarios are the table's steps).
void length_cases();                     // length/unicode/
void search_cases();                     // search/click/, search/space/, search/enter/
void key_cases();                        // keys/arrow_on_button/
void window_cases(Scenarios& scenarios); // window/, close/
void noform_cases(Scenarios& scenarios); // noform/
void soak_cases(Scenarios& scenarios);   // soak/

} // namespace e2e
