#include "tests/support/plain_scan.hpp"
#include "tests/support/search_cases.hpp"
#include "text/text_measures.hpp"

#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace std::string_view_literals;

struct LengthCase {
    std::string_view name;
    std::string_view text;
    std::int64_t bytes;
};

TEST(StringLength, CountsUtf8Bytes) {
    const LengthCase cases[] = {
        {"empty", ""sv, 0},
        {"ascii", "Wortsuche"sv, 9},
        {"sharp s takes two bytes", "Straße"sv, 7},
        {"euro sign takes three bytes", "\xE2\x82\xAC"sv, 3},
        {"emoji outside the BMP takes four bytes", "\xF0\x9F\x98\x80"sv, 4},
        {"NUL bytes count", "a\0b\0"sv, 4},
        {"combining diaeresis", "a\xCC\x88"sv, 3},
    };
    for (const LengthCase& c : cases) {
        EXPECT_EQ(text::StringLength(c.text), c.bytes) << c.name;
    }
}

// The search rows of the case table that the main form and the end-to-end drivers are held to
// too. Each row's value is written by hand; the plain scan is asked as well, so that a wrong row
// shows as one.
TEST(WordPosition, SearchRowsOfTheCaseTable) {
    for (const test_support::SearchRow& row : test_support::SearchRows()) {
        SCOPED_TRACE(row.label);
        EXPECT_EQ(std::to_string(text::WordPosition(row.word, row.string)), row.expected);
        const std::size_t offset = test_support::PlainScan(row.word, row.string);
        EXPECT_EQ(offset == std::string_view::npos ? "0" : std::to_string(offset + 1), row.expected)
            << "the plain scan disagrees with the table";
    }
}

struct PositionCase {
    std::string_view name;
    std::string_view word;
    std::string_view text;
    std::int64_t position;
};

// Bytes that are no UTF-8 text, so no field of the window and no row of the case table holds
// them: the search still takes them as bytes.
TEST(WordPosition, BytesThatAreNoUtf8) {
    const PositionCase cases[] = {
        {"continuation byte on its own", "\xA4"sv, "M\xC3\xA4"sv, 3},
        {"byte 0xFF", "\xFF\xFE"sv, "\xFE\xFF\xFF\xFE"sv, 3},
    };
    for (const PositionCase& c : cases) {
        EXPECT_EQ(text::WordPosition(c.word, c.text), c.position) << c.name;
    }
}

struct IntegerCase {
    std::int64_t value;
    std::string_view digits;
};

TEST(IntegerToText, KnownValues) {
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
    const IntegerCase cases[] = {
        {0, "0"},
        {1, "1"},
        {-1, "-1"},
        {9, "9"},
        {10, "10"},
        {-10, "-10"},
        {305, "305"},
        {1000, "1000"},
        {-4096, "-4096"},
        {67108864, "67108864"},
        {1234567890123456789, "1234567890123456789"},
        {-999999999999999999, "-999999999999999999"},
        {kMax, "9223372036854775807"},
        {kMax - 1, "9223372036854775806"},
        {kMin, "-9223372036854775808"},
        {kMin + 1, "-9223372036854775807"},
    };
    for (const IntegerCase& c : cases) {
        EXPECT_EQ(text::IntegerToText(c.value), c.digits) << c.digits;
    }
}

// Values around every power of ten, the extremes and a deterministic random sample.
std::vector<std::int64_t> SampleValues() {
    std::vector<std::int64_t> values;
    std::int64_t power = 1;
    for (int exponent = 0; exponent <= 18; ++exponent) {
        for (const std::int64_t delta : {-1, 0, 1}) {
            values.push_back(power + delta);
            values.push_back(-(power + delta));
        }
        if (exponent < 18) {
            power *= 10;
        }
    }
    values.push_back(std::numeric_limits<std::int64_t>::max());
    values.push_back(std::numeric_limits<std::int64_t>::min());
    std::mt19937_64 random(20240611);
    for (int i = 0; i < 20000; ++i) {
        // Vary the magnitude so short and long numbers are equally represented.
        const auto bits = static_cast<unsigned>(random() % 63) + 1;
        values.push_back(static_cast<std::int64_t>(random() >> bits));
        values.push_back(-static_cast<std::int64_t>(random() >> bits));
    }
    return values;
}

TEST(IntegerToText, AgreesWithToString) {
    for (const std::int64_t value : SampleValues()) {
        ASSERT_EQ(text::IntegerToText(value), std::to_string(value));
    }
}

} // namespace
