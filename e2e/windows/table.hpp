// The data of the end-to-end cases, read from e2e/cases.json, which is built into the
// driver. The Linux driver reads the same file, so both platforms are held to the same rows.
//
// A row or scenario with "not_on": {"wine": reason} is not run here; the driver reports
// it as skipped with the table's reason. The other platforms' keys ("linux", "wayland", "web",
// and "web:chromium", "web:firefox" and "web:webkit" for one browser engine) are read and
// checked, and do not matter here.
#pragma once

#include "layout.hpp"

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include <windows.h>

namespace e2e {

// The text of e2e/cases.json as it was when the driver was built.
std::string_view cases_json_text();

// Every row and scenario carries the reason the table gives for leaving it out on Wine,
// empty when it runs here.
struct LengthRow {
    std::string label;
    std::wstring typed;
    std::size_t bytes = 0;
    std::string not_on_wine;
};

struct SearchRow {
    std::string label;
    std::wstring str;
    std::wstring word;
    std::wstring expected;
    bool keyboard = false; // also run with Space and Enter on the focused button
    std::string not_on_wine;
};

struct ArrowRow {
    std::string label;
    WORD vk = 0;
    Ctl to{};
    std::string not_on_wine;
};

struct ScenarioEntry {
    std::string name;
    bool each_edit = false; // one case per edit, named <name>/<edit>
    std::string not_on_wine;
    // The scenario's steps in the table's vocabulary (e2e/README.md), carried out by
    // vocabulary.cpp; null where the driver's code implements it.
    nlohmann::json steps;
};

struct Table {
    WindowLayout window;
    std::vector<ControlLayout> controls;
    std::vector<LengthRow> length;
    std::vector<SearchRow> search;
    std::vector<ArrowRow> arrows;
    std::vector<ScenarioEntry> scenarios;
    // The named lists of steps that a step {"do": name} runs.
    nlohmann::json routines = nlohmann::json::object();
    // What is wrong with the text, one problem a line; empty when it was read. A table
    // with a problem is not used at all.
    std::string error;
};

// Reads a table from JSON text.
Table parse_table(std::string_view json);

// The driver's table, read once from cases_json_text().
const Table& table();

} // namespace e2e
