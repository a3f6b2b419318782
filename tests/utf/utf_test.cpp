// Conversion between the UTF-16 of native controls and the UTF-8 of field text.

#include "tests/support/utf16_reference.hpp"
#include "ui/utf/utf.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <iconv.h>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

using test_support::Hex;

using namespace std::string_literals;

// Code points encoded by the C library's iconv, not by the conversions under test: the expected
// values of the random cases. The literal tables below hold the edges, written out by hand.
class LibraryEncoder {
public:
    // `to` is an iconv name, "UTF-8" or "UTF-16LE".
    explicit LibraryEncoder(const char* to) : cd_(iconv_open(to, "UTF-32LE")) {
        if (cd_ == Failed()) {
            throw std::runtime_error(std::string("iconv cannot convert to ") + to);
        }
    }
    LibraryEncoder(const LibraryEncoder&) = delete;
    LibraryEncoder& operator=(const LibraryEncoder&) = delete;
    ~LibraryEncoder() { iconv_close(cd_); }

    // The bytes of `text`; none of its code points may be a surrogate.
    std::string Bytes(std::u32string_view text) const {
        std::string in;
        for (const char32_t cp : text) {
            for (int shift = 0; shift < 32; shift += 8) {
                in += static_cast<char>(static_cast<unsigned char>(cp >> shift));
            }
        }
        std::string out(in.size(), '\0'); // never more than four bytes a code point
        char* from = in.data();
        std::size_t fromLeft = in.size();
        char* to = out.data();
        std::size_t toLeft = out.size();
        if (iconv(cd_, &from, &fromLeft, &to, &toLeft) == static_cast<std::size_t>(-1)) {
            throw std::runtime_error("iconv failed, errno " + std::to_string(errno));
        }
        out.resize(out.size() - toLeft);
        return out;
    }

    // The UTF-16 of `text`, for an encoder made with "UTF-16LE".
    std::u16string Units(std::u32string_view text) const {
        const std::string bytes = Bytes(text);
        std::u16string units;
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

const std::string kReplacement = "\xEF\xBF\xBD";

struct Conversion {
    std::string_view what;
    std::u16string utf16;
    std::string utf8;
};

// Hand-written conversions of valid text.
std::vector<Conversion> ValidCases() {
    return {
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
}

TEST(Utf, ValidTextConvertsExactlyBothWays) {
    for (const Conversion& c : ValidCases()) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Hex(ui::Utf16ToUtf8(c.utf16)), Hex(c.utf8));
        EXPECT_EQ(Hex(ui::Utf8ToUtf16(c.utf8)), Hex(c.utf16));
    }
}

// Hand-written conversions of text with lone surrogate halves.
std::vector<Conversion> LoneHalfCases() {
    const char16_t high = 0xD83D;
    const char16_t low = 0xDE00;
    return {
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
}

TEST(Utf, LoneSurrogateHalvesBecomeTheReplacementCharacter) {
    for (const Conversion& c : LoneHalfCases()) {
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
    const LibraryEncoder toUtf8("UTF-8");
    const LibraryEncoder toUtf16("UTF-16LE");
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
                shown += U'\uFFFD';
                ++lone;
            }
            afterHigh = k == 1;
        }
        SCOPED_TRACE(Hex(utf16));
        ASSERT_EQ(Hex(ui::Utf16ToUtf8(utf16)), Hex(toUtf8.Bytes(shown)));
    }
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

// ---- UTF-16 to UTF-8 on each of its code paths ----
//
// ui::detail (ui/utf/utf.hpp) lets a caller pick the path, so the AVX2, SSE2 and portable paths all
// run here on one machine, each held to the same bytes. The vector paths work in blocks of 16
// and 32 units, so the cases below put every kind of unit and every surrogate pattern at every
// position around those blocks' edges.

using ui::detail::Utf16Path;

const char* PathName(Utf16Path path) {
    switch (path) {
    case Utf16Path::Portable:
        return "portable";
    case Utf16Path::Sse2:
        return "SSE2";
    case Utf16Path::Avx2:
        return "AVX2";
    }
    return "?";
}

std::vector<Utf16Path> SupportedPaths() {
    std::vector<Utf16Path> paths;
    for (const Utf16Path path : {Utf16Path::Portable, Utf16Path::Sse2, Utf16Path::Avx2}) {
        if (ui::detail::PathSupported(path)) {
            paths.push_back(path);
        }
    }
    return paths;
}

// Where two byte strings first differ, with the bytes around that place.
testing::AssertionResult SameBytes(std::string_view got, std::string_view expected) {
    if (got == expected) {
        return testing::AssertionSuccess();
    }
    const auto [g, e] = std::mismatch(got.begin(), got.end(), expected.begin(), expected.end());
    const auto at = static_cast<std::size_t>(g - got.begin());
    const std::size_t from = at < 8 ? 0 : at - 8;
    return testing::AssertionFailure()
           << got.size() << " bytes, expected " << expected.size() << "; first difference at " << at
           << ": got " << Hex(got.substr(from, 24)) << "| expected "
           << Hex(expected.substr(from, 24)) << "(both from " << from << ")";
}

// `units` converted by every supported path and by the public functions, against `expected`.
// Each path reads an exact heap copy of the units (the sanitizer build sees a read past their end)
// and writes into a buffer with guard bytes behind the length it counted (a write past that
// length shows on any build).
testing::AssertionResult EveryPathGives(std::u16string_view units, std::string_view expected) {
    const auto copy = std::make_unique<char16_t[]>(units.size());
    std::copy(units.begin(), units.end(), copy.get());
    const std::u16string_view text(copy.get(), units.size());
    constexpr std::size_t kGuard = 64;
    constexpr char kGuardByte = '\x5A';
    for (const Utf16Path path : SupportedPaths()) {
        const std::size_t length = ui::detail::Utf8Length(text, path);
        if (length != expected.size()) {
            return testing::AssertionFailure() << PathName(path) << " counts " << length
                                               << " bytes, expected " << expected.size();
        }
        std::string buffer(length + kGuard, kGuardByte);
        const char* end = ui::detail::WriteUtf8(text, buffer.data(), length, path);
        if (end != buffer.data() + length) {
            return testing::AssertionFailure() << PathName(path) << " wrote "
                                               << (end - buffer.data()) << " bytes of " << length;
        }
        if (buffer.find_first_not_of(kGuardByte, length) != std::string::npos) {
            return testing::AssertionFailure() << PathName(path) << " wrote past the end";
        }
        if (auto same = SameBytes(std::string_view(buffer).substr(0, length), expected); !same) {
            return same << " on the " << PathName(path) << " path";
        }
    }
    if (ui::Utf8Length(text) != expected.size()) {
        return testing::AssertionFailure() << "Utf8Length gives " << ui::Utf8Length(text);
    }
    if (auto same = SameBytes(ui::Utf16ToUtf8(text), expected); !same) {
        return same << " from Utf16ToUtf8";
    }
    return testing::AssertionSuccess();
}

#if defined(__x86_64__)
// The path checked by other means than the code under test: the kernel lists "avx2" among a
// processor's flags when the processor has it and the OS keeps its registers.
bool ProcessorListsAvx2() {
    std::ifstream cpuinfo("/proc/cpuinfo");
    std::string line;
    while (std::getline(cpuinfo, line)) {
        if (line.rfind("flags", 0) == 0) {
            return (line + " ").find(" avx2 ") != std::string::npos;
        }
    }
    return false;
}
#endif

TEST(Utf16Paths, TheBestPathIsTheWidestThisMachineRuns) {
    EXPECT_TRUE(ui::detail::PathSupported(Utf16Path::Portable));
#if defined(__x86_64__)
    const bool avx2 = ProcessorListsAvx2();
    EXPECT_TRUE(ui::detail::PathSupported(Utf16Path::Sse2));
    EXPECT_EQ(ui::detail::PathSupported(Utf16Path::Avx2), avx2);
    EXPECT_EQ(ui::detail::BestPath(), avx2 ? Utf16Path::Avx2 : Utf16Path::Sse2);
#else
    EXPECT_EQ(ui::detail::BestPath(), Utf16Path::Portable);
#endif
    std::string names;
    for (const Utf16Path path : SupportedPaths()) {
        names += std::string(PathName(path)) + " ";
    }
    RecordProperty("paths", names);
    std::printf("paths tested: %s\n", names.c_str());
}

TEST(Utf16Paths, TheReferenceGivesTheHandWrittenBytes) {
    for (const auto& cases : {ValidCases(), LoneHalfCases()}) {
        for (const Conversion& c : cases) {
            SCOPED_TRACE(c.what);
            EXPECT_EQ(Hex(test_support::ReferenceUtf8(c.utf16)), Hex(c.utf8));
        }
    }
}

// Units of one kind that fill the text around a case, with their hand-written bytes.
struct Filler {
    std::string_view what;
    char16_t unit;
    std::string utf8;
};

const Filler kFillers[] = {
    {"ASCII", u'x', "x"},
    {"two-byte", u'\u00E4', "\xC3\xA4"},
    {"three-byte", u'\u20AC', "\xE2\x82\xAC"},
};

// `before` fillers, the case's units, then fillers up to `size` units in all.
struct Framed {
    std::u16string units;
    std::string utf8;
};

Framed Frame(const Filler& filler, std::size_t before, const Conversion& c, std::size_t size) {
    const std::size_t after = size - before - c.utf16.size();
    Framed f;
    f.units = std::u16string(before, filler.unit) + c.utf16 + std::u16string(after, filler.unit);
    for (std::size_t i = 0; i < before; ++i) {
        f.utf8 += filler.utf8;
    }
    f.utf8 += c.utf8;
    for (std::size_t i = 0; i < after; ++i) {
        f.utf8 += filler.utf8;
    }
    return f;
}

// Each case at each position of texts of `sizes` units, in each filler.
void ExpectAtEveryPosition(const std::vector<Conversion>& cases,
                           std::initializer_list<std::size_t> sizes) {
    for (const Filler& filler : kFillers) {
        for (const Conversion& c : cases) {
            for (const std::size_t size : sizes) {
                for (std::size_t before = 0; before + c.utf16.size() <= size; ++before) {
                    const Framed f = Frame(filler, before, c, size);
                    ASSERT_TRUE(EveryPathGives(f.units, f.utf8))
                        << c.what << " after " << before << " units of " << filler.what << " in "
                        << size;
                }
            }
        }
    }
}

TEST(Utf16Paths, HandWrittenCasesConvertTheSameAtEveryOffset) {
    std::vector<Conversion> cases = ValidCases();
    const std::vector<Conversion> lone = LoneHalfCases();
    cases.insert(cases.end(), lone.begin(), lone.end());
    ExpectAtEveryPosition(cases, {70});
}

TEST(Utf16Paths, SurrogatesStraddlingEveryBlockBoundary) {
    const char16_t high = 0xD83D;
    const char16_t low = 0xDE00;
    const std::string pair = "\xF0\x9F\x98\x80";
    const std::string r = kReplacement;
    ExpectAtEveryPosition(
        {
            {"pair", {high, low}, pair},
            {"lowest pair", {0xD800, 0xDC00}, "\xF0\x90\x80\x80"},
            {"highest pair", {0xDBFF, 0xDFFF}, "\xF4\x8F\xBF\xBF"},
            {"lone high", {high}, r},
            {"lone low", {low}, r},
            {"reversed pair", {low, high}, r + r},
            {"high, then a pair", {high, high, low}, r + pair},
            {"pair, then a low", {high, low, low}, pair + r},
            {"two pairs", {high, low, high, low}, pair + pair},
            {"high before NUL", {high, 0}, r + "\0"s},
        },
        {33, 64, 100});
}

TEST(Utf16Paths, ANonAsciiUnitAtEachPositionOfABlock) {
    // The units at the edges of the one-, two- and three-byte ranges and of the ASCII test (a
    // unit whose only bits are above the low seven), each among fillers of every kind.
    ExpectAtEveryPosition(
        {
            {"NUL", u"\0"s, "\0"s},
            {"U+007F", u"\x7F", "\x7F"},
            {"U+0080", u"\x80", "\xC2\x80"},
            {"U+00FF", u"\xFF", "\xC3\xBF"},
            {"U+0100", u"\u0100", "\xC4\x80"},
            {"U+07FF", u"\u07FF", "\xDF\xBF"},
            {"U+0800", u"\u0800", "\xE0\xA0\x80"},
            {"U+7FFF", u"\u7FFF", "\xE7\xBF\xBF"},
            {"U+8000", u"\u8000", "\xE8\x80\x80"},
            {"U+D7FF", u"\uD7FF", "\xED\x9F\xBF"},
            {"U+E000", u"\uE000", "\xEE\x80\x80"},
            {"U+FF80", u"\uFF80", "\xEF\xBE\x80"},
            {"U+FFFF", u"\uFFFF", "\xEF\xBF\xBF"},
        },
        {64, 100});
}

TEST(Utf16Paths, ShortCodePointsRightBeforeTheEndOfTheOutput) {
    // The vector paths store more bytes than a block's last code point needs and rely on the
    // output after it to hold them. Here a block with a surrogate ends in short code points and
    // only a byte or two of output follow; a store past the end hits the guard bytes.
    const Conversion tails[] = {
        {"a", u"a", "a"},
        {"ab", u"ab", "ab"},
        {"abc", u"abc", "abc"},
        {"two-byte, a", u"\u00E4a",
         "\xC3\xA4"
         "a"},
        {"a, NUL", u"a\0"s, "a\0"s},
    };
    const char16_t high = 0xD83D;
    for (const Filler& filler : kFillers) {
        for (const Conversion& tail : tails) {
            for (const int size : {17, 18, 19, 20, 33, 34, 35, 36, 49, 65, 66, 67}) {
                const auto units = static_cast<std::size_t>(size);
                for (std::size_t at = 0; at + 1 + tail.utf16.size() <= units; ++at) {
                    const Conversion lone{"lone high", {high}, kReplacement};
                    Framed f = Frame(filler, at, lone, units - tail.utf16.size());
                    f.units += tail.utf16;
                    f.utf8 += tail.utf8;
                    ASSERT_TRUE(EveryPathGives(f.units, f.utf8))
                        << "lone high after " << at << " units of " << filler.what << ", then "
                        << tail.what << ", " << size << " units";
                }
            }
        }
    }
}

// A text built from code points and lone surrogate halves, with what its UTF-8 holds: the code
// points, and U+FFFD for each lone half.
struct Text {
    std::u16string units;
    std::u32string shown;

    void Add(char32_t cp) {
        if (cp < 0x10000) {
            units += static_cast<char16_t>(cp);
        } else {
            units += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
            units += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
        }
        shown += cp;
    }
    // A high half before a low half would make a pair; the callers never put one there.
    void AddLone(char16_t half) {
        units += half;
        shown += U'\uFFFD';
    }
    bool EndsWithHigh() const {
        return !units.empty() && units.back() >= 0xD800 && units.back() < 0xDC00;
    }
};

// `units` against iconv's UTF-8 of the code points it stands for and against the reference.
testing::AssertionResult ConvertsLikeTheOracles(const Text& text, const LibraryEncoder& toUtf8) {
    const std::string oracle = toUtf8.Bytes(text.shown);
    if (auto same = SameBytes(test_support::ReferenceUtf8(text.units), oracle); !same) {
        return same << " (the reference against iconv)";
    }
    return EveryPathGives(text.units, oracle);
}

// A code point or unit value from [low, high].
char32_t Uniform(std::uint32_t low, std::uint32_t high, std::mt19937& random) {
    return std::uniform_int_distribution<std::uint32_t>(low, high)(random);
}

// The kinds of text, each as a function that appends one piece.
struct Kind {
    std::string_view what;
    void (*add)(Text& text, std::mt19937& random);
};

const Kind kKinds[] = {
    {"ASCII with NUL",
     [](Text& t, std::mt19937& random) {
         t.Add(Uniform(0, 0x7F, random));
     }},
    {"ASCII with a few umlauts",
     [](Text& t, std::mt19937& random) {
         const auto roll = std::uniform_int_distribution<int>(0, 19)(random);
         t.Add(roll == 0 ? U'\u00FC' : Uniform(0x20, 0x7E, random));
     }},
    {"two-byte",
     [](Text& t, std::mt19937& random) {
         t.Add(Uniform(0x80, 0x7FF, random));
     }},
    {"mixed 1 to 4 bytes",
     [](Text& t, std::mt19937& random) {
         t.Add(RandomCodePoint(random));
     }},
    {"code points and lone halves",
     [](Text& t, std::mt19937& random) {
         const int kind = std::uniform_int_distribution<int>(0, 3)(random);
         const char32_t half = Uniform(0, 0x3FF, random);
         if (kind == 1) {
             t.AddLone(static_cast<char16_t>(0xD800 + half));
         } else if (kind == 2 && !t.EndsWithHigh()) {
             t.AddLone(static_cast<char16_t>(0xDC00 + half));
         } else {
             t.Add(RandomCodePoint(random));
         }
     }},
};

TEST(Utf16Paths, EveryLengthUpTo100OfEachKind) {
    const LibraryEncoder toUtf8("UTF-8");
    std::mt19937 random(11);
    for (const Kind& kind : kKinds) {
        for (std::size_t units = 0; units <= 100; ++units) {
            for (int round = 0; round < 20; ++round) {
                Text text;
                while (text.units.size() < units) {
                    kind.add(text, random);
                }
                ASSERT_TRUE(ConvertsLikeTheOracles(text, toUtf8))
                    << kind.what << ", " << text.units.size() << " units: " << Hex(text.units);
            }
        }
    }
}

TEST(Utf16Paths, LongRandomTextsOfEachKind) {
    const LibraryEncoder toUtf8("UTF-8");
    std::mt19937 random(12);
    for (const Kind& kind : kKinds) {
        for (const std::size_t units : {std::size_t{1} << 16, std::size_t{300007}}) {
            Text text;
            while (text.units.size() < units) {
                kind.add(text, random);
            }
            ASSERT_TRUE(ConvertsLikeTheOracles(text, toUtf8))
                << kind.what << ", " << text.units.size() << " units";
        }
    }
}

TEST(Utf16Paths, RandomUnitsAgreeWithTheReference) {
    // Any 16-bit values, mostly from the ranges where the paths decide something: ASCII, the
    // surrogates, and the edges of the byte lengths.
    std::mt19937 random(13);
    const char16_t edges[] = {0x0,    0x7F,   0x80,   0x7FF,  0x800,  0xD7FF,
                              0xD800, 0xDBFF, 0xDC00, 0xDFFF, 0xE000, 0xFFFF};
    std::uniform_int_distribution<int> pick(0, 3);
    std::uniform_int_distribution<std::size_t> edge(0, std::size(edges) - 1);
    std::uniform_int_distribution<int> any(0, 0xFFFF);
    std::uniform_int_distribution<int> surrogate(0xD800, 0xDFFF);
    std::uniform_int_distribution<std::size_t> size(0, 300);
    for (int round = 0; round < 3000; ++round) {
        std::u16string units(size(random), u'\0');
        for (char16_t& u : units) {
            const int p = pick(random);
            u = static_cast<char16_t>(p == 0   ? edges[edge(random)]
                                      : p == 1 ? surrogate(random)
                                      : p == 2 ? any(random) & 0x7F
                                               : any(random));
        }
        ASSERT_TRUE(EveryPathGives(units, test_support::ReferenceUtf8(units))) << Hex(units);
    }
}

} // namespace
