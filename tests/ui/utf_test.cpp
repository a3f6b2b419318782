// Conversion between the UTF-16 of native controls and the UTF-8 of field text.

#include "tests/support/utf8_encode.hpp"
#include "ui/utf.hpp"

#include <gtest/gtest.h>
#include <random>
#include <string>
#include <string_view>

namespace {

using namespace std::string_literals;

// The UTF-16 of one code point, written out by hand for the test.
void EncodeUtf16(std::u16string& out, char32_t cp) {
    if (cp < 0x10000) {
        out += static_cast<char16_t>(cp);
    } else {
        out += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
        out += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
    }
}

std::string Hex(std::string_view bytes) {
    std::string out;
    for (const char c : bytes) {
        constexpr char digits[] = "0123456789ABCDEF";
        const auto b = static_cast<unsigned char>(c);
        out += digits[b >> 4];
        out += digits[b & 0xF];
        out += ' ';
    }
    return out;
}

std::string Hex(std::u16string_view units) {
    std::string out;
    for (const char16_t u : units) {
        constexpr char digits[] = "0123456789ABCDEF";
        for (int shift = 12; shift >= 0; shift -= 4) {
            out += digits[(u >> shift) & 0xF];
        }
        out += ' ';
    }
    return out;
}

const std::string kReplacement = "\xEF\xBF\xBD";

TEST(Utf, ValidTextConvertsExactlyBothWays) {
    struct Case {
        std::string_view what;
        std::u16string utf16;
        std::string utf8;
    };
    const Case cases[] = {
        {"empty", u"", ""},
        {"ASCII", u"Wortsuche im String", "Wortsuche im String"},
        {"NUL inside", u"a\0b"s, "a\0b"s},
        {"only NUL", u"\0"s, "\0"s},
        {"last one-byte", u"\x7F", "\x7F"},
        {"first two-byte", u"\x80", "\xC2\x80"},
        {"two-byte", u"Stra\u00DFe",
         "Stra\xC3\x9F"
         "e"},
        {"last two-byte", u"\u07FF", "\xDF\xBF"},
        {"first three-byte", u"\u0800", "\xE0\xA0\x80"},
        {"three-byte", u"\u20AC", "\xE2\x82\xAC"},
        {"last before the surrogates", u"\uD7FF", "\xED\x9F\xBF"},
        {"first after the surrogates", u"\uE000", "\xEE\x80\x80"},
        {"the replacement character itself", u"\uFFFD", kReplacement},
        {"last three-byte", u"\uFFFF", "\xEF\xBF\xBF"},
        {"first four-byte", u"\U00010000", "\xF0\x90\x80\x80"},
        {"four-byte", u"\U0001F600", "\xF0\x9F\x98\x80"},
        {"last code point", u"\U0010FFFF", "\xF4\x8F\xBF\xBF"},
        {"mixed", u"a\u00E4\u20AC\U0001F600z", "a\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80z"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Hex(ui::Utf16ToUtf8(c.utf16)), Hex(c.utf8));
        EXPECT_EQ(Hex(ui::Utf8ToUtf16(c.utf8)), Hex(c.utf16));
    }
}

TEST(Utf, LoneSurrogateHalvesBecomeTheReplacementCharacter) {
    struct Case {
        std::string_view what;
        std::u16string utf16;
        std::string utf8;
    };
    const char16_t high = 0xD83D;
    const char16_t low = 0xDE00;
    const Case cases[] = {
        {"lone high", {high}, kReplacement},
        {"lone low", {low}, kReplacement},
        {"lowest high", {0xD800}, kReplacement},
        {"highest low", {0xDFFF}, kReplacement},
        {"high at the end", {u'a', high}, "a" + kReplacement},
        {"high before a letter", {high, u'a'}, kReplacement + "a"},
        {"low in the middle", {u'a', low, u'b'}, "a" + kReplacement + "b"},
        {"reversed pair", {low, high}, kReplacement + kReplacement},
        {"two highs, then a low", {high, high, low}, kReplacement + "\xF0\x9F\x98\x80"},
        {"pair, then a low", {high, low, low}, "\xF0\x9F\x98\x80" + kReplacement},
        {"high before NUL", {high, 0}, kReplacement + "\0"s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Hex(ui::Utf16ToUtf8(c.utf16)), Hex(c.utf8));
    }
}

TEST(Utf, EachMaximalIllFormedSubsequenceBecomesOneReplacementCharacter) {
    struct Case {
        std::string_view what;
        std::string utf8;
        std::u16string utf16;
    };
    const char16_t r = 0xFFFD;
    const Case cases[] = {
        {"stray continuation byte",
         "a\x80"
         "b",
         {u'a', r, u'b'}},
        {"two stray continuation bytes", "\x80\xBF", {r, r}},
        {"lead byte at the end", "a\xC3", {u'a', r}},
        {"three-byte sequence cut after two", "\xE2\x82", {r}},
        {"three-byte sequence cut before a letter",
         "\xE2\x82"
         "a",
         {r, u'a'}},
        {"four-byte sequence cut after three", "\xF0\x9F\x98", {r}},
        {"four-byte sequence cut before a letter",
         "\xF0\x9F\x98"
         "a",
         {r, u'a'}},
        {"lead byte followed by a lead byte", "\xC3\xC3\xA4", {r, 0x00E4}},
        {"overlong two-byte NUL", "\xC0\x80", {r, r}},
        {"overlong two-byte", "\xC1\xBF", {r, r}},
        {"overlong three-byte", "\xE0\x80\x80", {r, r, r}},
        {"overlong three-byte, highest", "\xE0\x9F\xBF", {r, r, r}},
        {"overlong four-byte", "\xF0\x80\x80\x80", {r, r, r, r}},
        {"overlong four-byte, highest", "\xF0\x8F\xBF\xBF", {r, r, r, r}},
        {"encoded high surrogate", "\xED\xA0\x80", {r, r, r}},
        {"encoded low surrogate", "\xED\xBF\xBF", {r, r, r}},
        {"encoded surrogate pair", "\xED\xA0\xBD\xED\xB8\x80", {r, r, r, r, r, r}},
        {"above U+10FFFF", "\xF4\x90\x80\x80", {r, r, r, r}},
        {"lead byte F5", "\xF5\x80\x80\x80", {r, r, r, r}},
        {"lead byte FF", "\xFF", {r}},
        {"lead byte FE before a letter",
         "\xFE"
         "a",
         {r, u'a'}},
        // The Unicode Standard's own example of how many U+FFFD an ill-formed sequence gives.
        {"standard example",
         "\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64",
         {u'a', r, r, r, u'b', r, u'c', r, r, u'd'}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Hex(ui::Utf8ToUtf16(c.utf8)), Hex(c.utf16));
    }
}

// Random code points of every encoded length, never a surrogate.
char32_t RandomCodePoint(std::mt19937& random) {
    std::uniform_int_distribution<int> length(0, 3);
    const char32_t ranges[4][2] = {{0, 0x7F}, {0x80, 0x7FF}, {0x800, 0xFFFF}, {0x10000, 0x10FFFF}};
    const auto& range = ranges[length(random)];
    std::uniform_int_distribution<std::uint32_t> value(range[0], range[1]);
    for (;;) {
        const char32_t cp = value(random);
        if (cp < 0xD800 || cp > 0xDFFF) {
            return cp;
        }
    }
}

TEST(Utf, RandomValidTextConvertsBothWaysAndRoundTrips) {
    std::mt19937 random(20240611);
    std::uniform_int_distribution<int> size(0, 40);
    for (int round = 0; round < 5000; ++round) {
        std::string utf8;
        std::u16string utf16;
        const int count = size(random);
        for (int i = 0; i < count; ++i) {
            const char32_t cp = RandomCodePoint(random);
            test_support::AppendUtf8(utf8, cp);
            EncodeUtf16(utf16, cp);
        }
        SCOPED_TRACE(Hex(utf8));
        const std::u16string converted16 = ui::Utf8ToUtf16(utf8);
        const std::string converted8 = ui::Utf16ToUtf8(utf16);
        ASSERT_EQ(Hex(converted16), Hex(utf16));
        ASSERT_EQ(Hex(converted8), Hex(utf8));
        ASSERT_EQ(ui::Utf16ToUtf8(converted16), utf8);
        ASSERT_EQ(ui::Utf8ToUtf16(converted8), utf16);
    }
}

TEST(Utf, RandomBytesBecomeTextThatRoundTrips) {
    // Whatever the input, the output is valid: converting it on and back changes nothing.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> size(0, 24);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<int> unit(0, 0xFFFF);
    for (int round = 0; round < 5000; ++round) {
        std::string bytes;
        std::u16string units;
        const int count = size(random);
        for (int i = 0; i < count; ++i) {
            bytes += static_cast<char>(byte(random));
            // Mostly surrogates, so that pairs and lone halves both occur.
            units +=
                static_cast<char16_t>(i % 2 == 0 ? 0xD800 + unit(random) % 0x800 : unit(random));
        }
        SCOPED_TRACE(Hex(bytes));
        SCOPED_TRACE(Hex(units));
        const std::u16string fromBytes = ui::Utf8ToUtf16(bytes);
        ASSERT_EQ(ui::Utf8ToUtf16(ui::Utf16ToUtf8(fromBytes)), fromBytes);
        const std::string fromUnits = ui::Utf16ToUtf8(units);
        ASSERT_EQ(ui::Utf16ToUtf8(ui::Utf8ToUtf16(fromUnits)), fromUnits);
    }
}

} // namespace
