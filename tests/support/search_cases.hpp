#pragma once

// The search rows of the end-to-end case table, e2e/cases.json: the text measures, the main form
// and both end-to-end drivers are held to the same rows. The tests read the file when they run;
// the build passes its place as WORTSUCHE_CASES_JSON.

#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#ifndef WORTSUCHE_CASES_JSON
#error "WORTSUCHE_CASES_JSON must name e2e/cases.json (link wortsuche_search_cases)"
#endif

namespace test_support {

struct SearchRow {
    std::string label;
    std::string string;    // typed into the string field
    std::string word;      // typed into the word field
    std::string expected;  // what the result field shows after the search
    bool keyboard = false; // the end-to-end drivers also search by Space and Enter on the button
};

// Every search row of the table, in its order. Throws std::runtime_error, saying what is wrong,
// when the file cannot be read, is no JSON or holds no search rows.
inline std::vector<SearchRow> SearchRows() {
    const std::string path = WORTSUCHE_CASES_JSON;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read the case table " + path);
    }
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::vector<SearchRow> rows;
    try {
        const nlohmann::json table = nlohmann::json::parse(text);
        for (const nlohmann::json& row : table.at("search")) {
            SearchRow r;
            r.label = row.at("label").get<std::string>();
            r.string = row.at("string").get<std::string>();
            r.word = row.at("word").get<std::string>();
            r.expected = row.at("expected").get<std::string>();
            r.keyboard = row.value("keyboard", false);
            rows.push_back(std::move(r));
        }
    } catch (const nlohmann::json::exception& e) {
        throw std::runtime_error(path + ": " + e.what());
    }
    if (rows.empty()) {
        throw std::runtime_error(path + " holds no search rows");
    }
    return rows;
}

} // namespace test_support
