// Conversion between the UTF-16 of native controls and the UTF-8 of field text.

#include "ui/utf.hpp"

#include <cerrno>
#include <cstdint>
#include <gtest/gtest.h>
#include <iconv.h>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>

namespace {

using namespace std::string_literals;

// Code points encoded by the C library's iconv, not by the conversions under test: the expected
// values of the random cases. The literal tables below hold the edges, written out by hand.
class LibraryEncoder {
public:
    // `to` is an iconv name, "UTF-8" or "UTF-16LE".
    explicit LibraryEncoder(const char* to) : cd_(iconv_open(to, "UTF-32LE")) {
        // iconv_open signals failure with the value -1 cast to its handle type, not with null.
        // Throwing here leaves the object unconstructed, so the destructor doesn't run and
        // iconv_close never gets the failed handle.
        if (cd_ == Failed()) {
            throw std::runtime_error(std::string("iconv cannot convert to ") + to);
        }
    }
    // The object owns its descriptor; a copy would close the same one a second time.
    LibraryEncoder(const LibraryEncoder&) = delete;
    LibraryEncoder& operator=(const LibraryEncoder&) = delete;
    ~LibraryEncoder() { iconv_close(cd_); }

    // The bytes of `text`; none of its code points may be a surrogate.
    std::string Bytes(std::u32string_view text) const {
        // Lays each code point out as UTF-32LE, lowest byte first, whatever the byte order of the
        // machine: U+20AC becomes AC 20 00 00. This must match the source encoding named in the
        // constructor.
        std::string in;
        for (const char32_t cp : text) {
            for (int shift = 0; shift < 32; shift += 8) {
                in += static_cast<char>(static_cast<unsigned char>(cp >> shift));
            }
        }
        std::string out(in.size(), '\0'); // never more than four bytes a code point
        // iconv moves both pointers and counts both sizes down as it works, so it gets local
        // variables and the strings stay reachable through their own members.
        char* from = in.data();
        std::size_t fromLeft = in.size();
        char* to = out.data();
        std::size_t toLeft = out.size();
        if (iconv(cd_, &from, &fromLeft, &to, &toLeft) == static_cast<std::size_t>(-1)) {
            throw std::runtime_error("iconv failed, errno " + std::to_string(errno));
        }
        // toLeft is the part of the buffer that was not written. For U+00E4 as UTF-8 the buffer
        // has 4 bytes, 2 stay unused, and the result shrinks to C3 A4.
        out.resize(out.size() - toLeft);
        return out;
    }

    // The UTF-16 of `text`, for an encoder made with "UTF-16LE".
    std::u16string Units(std::u32string_view text) const {
        const std::string bytes = Bytes(text);
        std::u16string units;
        // Joins two bytes to a unit, low byte first: AC 20 gives 0x20AC. The casts to unsigned
        // char keep a byte such as AC from being sign-extended and setting the upper bits. Writing
        // the bound as i + 1 avoids the wraparound that size() - 1 would have on an empty string.
        for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
            units += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                           static_cast<unsigned char>(bytes[i + 1]) << 8);
        }
        return units;
    }

private:
    static iconv_t Failed() { return reinterpret_cast<iconv_t>(static_cast<std::intptr_t>(-1)); }
    iconv_t cd_;
};

// Two digits and a space for each byte, so E2 82 AC reads "E2 82 AC ". Comparing texts in this
// form keeps NULs and ill-formed bytes readable in a failure message.
std::string Hex(std::string_view bytes) {
    std::string out;
    for (const char c : bytes) {
        constexpr char digits[] = "0123456789ABCDEF";
        // Where char is signed, a byte of 80 or above would be negative, and the shift below would
        // give a negative index into digits.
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
        // Takes the four hex digits from the highest down, so 0x00E4 prints as "00E4".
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
    // Literals with a NUL inside carry the s suffix, which keeps their length; built from a plain
    // pointer, the string would end at the NUL. "Stra\xC3\x9F" is split before its "e" because a
    // hex escape takes every hex digit that follows and would swallow the letter.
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

// Checked in one direction only, since the replacement loses the half: EF BF BD converts back to
// U+FFFD, not to the surrogate that stood there.
TEST(Utf, LoneSurrogateHalvesBecomeTheReplacementCharacter) {
    struct Case {
        std::string_view what;
        std::u16string utf16;
        std::string utf8;
    };
    // Together the two halves make U+1F600: 0x10000 + (0x3D << 10) + 0x200, in UTF-8 F0 9F 98 80.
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
    // A sequence that is cut short gives one U+FFFD for the whole valid beginning, so E2 82 gives
    // one. Where the second byte already can't follow the lead, the lead stands alone and each
    // later continuation byte is stray: E0 80 80 gives three, as E0 must be followed by A0 to BF.
    // The same rule makes ED A0 80 three and F4 90 80 80 four.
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
    // The encoded length is drawn first, so each of the four is equally likely. Drawn evenly from
    // all code points, about 94 percent would take four bytes.
    std::uniform_int_distribution<int> length(0, 3);
    const char32_t ranges[4][2] = {{0, 0x7F}, {0x80, 0x7FF}, {0x800, 0xFFFF}, {0x10000, 0x10FFFF}};
    const auto& range = ranges[length(random)];
    std::uniform_int_distribution<std::uint32_t> value(range[0], range[1]);
    // Draws again on a surrogate. Only the three-byte range contains them, 2048 of its 63488
    // values, so the loop seldom repeats.
    for (;;) {
        const char32_t cp = value(random);
        if (cp < 0xD800 || cp > 0xDFFF) {
            return cp;
        }
    }
}

TEST(Utf, RandomValidTextConvertsBothWaysAndRoundTrips) {
    const LibraryEncoder toUtf8("UTF-8");
    // The LE in the name fixes the byte order that Units expects and keeps iconv from putting a
    // byte order mark in front, which plain "UTF-16" may do.
    const LibraryEncoder toUtf16("UTF-16LE");
    // A fixed seed gives the same texts on each run, so a failing round can be reproduced.
    std::mt19937 random(20240611);
    std::uniform_int_distribution<int> size(0, 40);
    for (int round = 0; round < 5000; ++round) {
        std::u32string codePoints;
        const int count = size(random);
        for (int i = 0; i < count; ++i) {
            codePoints += RandomCodePoint(random);
        }
        const std::string utf8 = toUtf8.Bytes(codePoints);
        const std::u16string utf16 = toUtf16.Units(codePoints);
        SCOPED_TRACE(Hex(utf8));
        const std::u16string converted16 = ui::Utf8ToUtf16(utf8);
        const std::string converted8 = ui::Utf16ToUtf8(utf16);
        // The first two checks hold each direction to iconv's result; the two after them feed each
        // conversion's own output to the other.
        ASSERT_EQ(Hex(converted16), Hex(utf16));
        ASSERT_EQ(Hex(converted8), Hex(utf8));
        ASSERT_EQ(ui::Utf16ToUtf8(converted16), utf8);
        ASSERT_EQ(ui::Utf8ToUtf16(converted8), utf16);
    }
}

TEST(Utf, RandomTextWithLoneSurrogateHalvesGivesOneReplacementCharacterForEach) {
    // Code points and lone halves at random. A high half is lone when no low half follows it, a
    // low half when no high half comes before it; each then stands for U+FFFD.
    const LibraryEncoder toUtf8("UTF-8");
    const LibraryEncoder toUtf16("UTF-16LE");
    std::mt19937 random(5);
    std::uniform_int_distribution<int> size(1, 30);
    std::uniform_int_distribution<int> kind(0, 2); // a code point, a lone high or a lone low half
    // Ten bits of offset reach exactly the ends of both blocks: 0xD800 + 0x3FF is 0xDBFF, and
    // 0xDC00 + 0x3FF is 0xDFFF.
    std::uniform_int_distribution<int> half(0, 0x3FF);
    std::size_t lone = 0;
    for (int round = 0; round < 5000; ++round) {
        std::u16string utf16;
        std::u32string shown; // what the UTF-8 holds: the code points, U+FFFD for each lone half
        bool afterHigh = false;
        const int count = size(random);
        for (int i = 0; i < count; ++i) {
            int k = kind(random);
            if (k == 2 && afterHigh) {
                k = 0; // a low half here would complete the pair
            }
            if (k == 0) {
                const char32_t cp = RandomCodePoint(random);
                utf16 += toUtf16.Units(std::u32string(1, cp));
                shown += cp;
            } else {
                utf16 += static_cast<char16_t>((k == 1 ? 0xD800 : 0xDC00) + half(random));
                // Recorded as U+FFFD because the encoder accepts no surrogates; its bytes for
                // `shown` are then the expected output.
                shown += U'\uFFFD';
                ++lone;
            }
            // Uses k after the change above. A code point never leaves an open high half, since a
            // pair ends in its low half. A pair right after a lone high half is fine too: the
            // first high is followed by another high and stays lone.
            afterHigh = k == 1;
        }
        SCOPED_TRACE(Hex(utf16));
        ASSERT_EQ(Hex(ui::Utf16ToUtf8(utf16)), Hex(toUtf8.Bytes(shown)));
    }
    // Guards against a generator that hardly makes the case under test. About 77,500 pieces are
    // drawn, and roughly five in nine should be lone halves, far above this limit.
    EXPECT_GT(lone, 10000u);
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
        // Both inputs grow in the same loop but are unrelated: `bytes` tests one direction,
        // `units` the other.
        for (int i = 0; i < count; ++i) {
            bytes += static_cast<char>(byte(random));
            // Mostly surrogates, so that pairs and lone halves both occur.
            units +=
                static_cast<char16_t>(i % 2 == 0 ? 0xD800 + unit(random) % 0x800 : unit(random));
        }
        SCOPED_TRACE(Hex(bytes));
        SCOPED_TRACE(Hex(units));
        // The raw input can't serve as the expected value, because its ill-formed parts are
        // replaced. The first result can: if it still held a lone half, the way through UTF-8
        // would turn that into U+FFFD and the comparison would fail.
        const std::u16string fromBytes = ui::Utf8ToUtf16(bytes);
        ASSERT_EQ(ui::Utf8ToUtf16(ui::Utf16ToUtf8(fromBytes)), fromBytes);
        // The same check from the other side: ill-formed UTF-8 in fromUnits would come back with
        // EF BF BD in its place.
        const std::string fromUnits = ui::Utf16ToUtf8(units);
        ASSERT_EQ(ui::Utf16ToUtf8(ui::Utf8ToUtf16(fromUnits)), fromUnits);
    }
}

} // namespace
