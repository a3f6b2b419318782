#pragma once

// The plain left-to-right scan the word search is held to: at every position from the left,
// compare the first byte, then the rest of the word. The tests, the fuzzer and the benchmark all
// measure the search against this one copy.

#include <cstddef>
#include <string_view>

namespace test_support {

// 0-based offset of the leftmost occurrence of `word` in `text`, or std::string_view::npos. An
// empty word never occurs.
inline std::size_t PlainScan(std::string_view word, std::string_view text) {
    if (word.empty() || word.size() > text.size()) {
        return std::string_view::npos;
    }
    const std::size_t last = text.size() - word.size();
    for (std::size_t i = 0; i <= last; ++i) {
        if (text[i] != word[0]) {
            continue;
        }
        std::size_t k = 1;
        while (k < word.size() && text[i + k] == word[k]) {
            ++k;
        }
        if (k == word.size()) {
            return i;
        }
    }
    return std::string_view::npos;
}

} // namespace test_support
