#include "text/text_measures.hpp"

#include <array>
#include <charconv>
#include <limits>

namespace text {

std::int64_t StringLength(std::string_view text) {
    return static_cast<std::int64_t>(text.size());
}

// WordPosition lives with the search kernels in word_search.cpp.

std::string IntegerToText(std::int64_t value) {
    // 19 digits for the largest magnitude plus the sign.
    std::array<char, std::numeric_limits<std::int64_t>::digits10 + 2> digits{};
    const auto [end, error] = std::to_chars(digits.data(), digits.data() + digits.size(), value);
    static_cast<void>(error); // cannot fail: the buffer holds every std::int64_t
    return std::string(digits.data(), end);
}

} // namespace text
