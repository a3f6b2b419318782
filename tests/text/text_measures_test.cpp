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

struct PositionCase {
    std::string_view name;
    std::string_view word;
    std::string_view text;
    std::int64_t position;
};

TEST(WordPosition, EdgeCases) {
    const PositionCase cases[] = {
        {"empty word in empty text", ""sv, ""sv, 0},
        {"empty word in text", ""sv, "banana"sv, 0},
        {"empty word in one byte", ""sv, "a"sv, 0},
        {"word in empty text", "a"sv, ""sv, 0},
        {"longer word in empty text", "Wort"sv, ""sv, 0},
        {"word longer than text", "bananas"sv, "banana"sv, 0},
        {"word equal to text", "banana"sv, "banana"sv, 1},
        {"one byte equal to text", "x"sv, "x"sv, 1},
        {"two letters, overlapping occurrences", "an"sv, "banana"sv, 2},
        {"three letters, overlapping occurrences", "ana"sv, "banana"sv, 2},
        {"case matters: lower case word", "wort"sv, "Wortsuche"sv, 0},
        {"case matters: exact case", "Wort"sv, "Wortsuche"sv, 1},
        {"position counts bytes, not characters", "e"sv, "Straße"sv, 7},
        {"space", " "sv, "a b"sv, 2},
        {"second word", "im"sv, "Wortsuche im String"sv, 11},
        {"word at the very end", "String"sv, "Wortsuche im String"sv, 14},
        {"precomposed a-umlaut vs a + combining diaeresis", "\xC3\xA4"sv, "a\xCC\x88"sv, 0},
        {"a + combining diaeresis vs precomposed a-umlaut", "a\xCC\x88"sv, "\xC3\xA4"sv, 0},
        {"umlaut found as bytes", "\xC3\xA4"sv,
         "M\xC3\xA4"
         "dchen"sv,
         2},
        {"continuation byte on its own", "\xA4"sv, "M\xC3\xA4"sv, 3},
        {"NUL byte in word and text", "b\0c"sv, "ab\0cd"sv, 2},
        {"NUL byte does not end the text", "d"sv, "a\0d"sv, 3},
        {"byte 0xFF", "\xFF\xFE"sv, "\xFE\xFF\xFF\xFE"sv, 3},
        {"only near miss", "abd"sv, "abcabcab"sv, 0},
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
