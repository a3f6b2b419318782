// The UTF-8 of a text kept up to date change by change (ui::Utf8Mirror): after every change it
// must be what converting the whole text gives.

#include "tests/support/utf16_reference.hpp"
#include "ui/utf/utf.hpp"
#include "ui/utf/utf_mirror.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

using test_support::Hex;

using namespace std::string_literals;

constexpr char16_t kHigh = 0xD83D; // with kLow: U+1F600, F0 9F 98 80
constexpr char16_t kLow = 0xDE00;
const std::string kFace = "\xF0\x9F\x98\x80";
const std::string kReplacement = "\xEF\xBF\xBD";

std::string Times(std::size_t count, std::string_view bytes) {
    std::string out;
    for (std::size_t i = 0; i < count; ++i) {
        out += bytes;
    }
    return out;
}

// `removed` units at `from` replaced by `inserted`.
struct Edit {
    std::size_t from;
    std::size_t removed;
    std::u16string inserted;
};

// How a change is told: with the whole text after it, or with the least part of it that
// ReplacePart takes (the inserted units and one unit on either side), as a page tells it.
enum class Told { Whole, ByPart };

// Applies `edit` to `text` and tells `mirror` about it, as a text control's backend does.
void Apply(std::u16string& text, ui::Utf8Mirror& mirror, const Edit& edit,
           Told told = Told::Whole) {
    text.replace(edit.from, edit.removed, edit.inserted);
    if (told == Told::Whole) {
        mirror.Replace(text, edit.from, edit.removed, edit.inserted.size());
        return;
    }
    const std::size_t partFrom = edit.from > 0 ? edit.from - 1 : 0;
    const std::size_t partEnd = std::min(text.size(), edit.from + edit.inserted.size() + 1);
    const std::u16string_view part = std::u16string_view(text).substr(partFrom, partEnd - partFrom);
    ASSERT_TRUE(mirror.ReplacePart(part, partFrom, text.size(), edit.from, edit.removed,
                                   edit.inserted.size()));
}

TEST(Utf8Mirror, FollowsEditsAtTheEdgesOfPairsAndTexts) {
    struct Case {
        std::string_view what;
        std::u16string start;
        std::vector<Edit> edits;
        std::string utf8; // after the last edit, written by hand
    };
    const std::u16string face = {kHigh, kLow};
    const Case cases[] = {
        {"a low half typed after a lone high one", {u'a', kHigh}, {{2, 0, {kLow}}}, "a" + kFace},
        {"a high half typed before a lone low one", {kLow, u'b'}, {{0, 0, {kHigh}}}, kFace + "b"},
        {"a pair typed half by half at the end",
         u"a",
         {{1, 0, {kHigh}}, {2, 0, {kLow}}},
         "a" + kFace},
        {"a pair split by a letter between its halves",
         face,
         {{1, 0, u"x"}},
         kReplacement + "x" + kReplacement},
        {"a pair split and joined again", face, {{1, 0, u"x"}, {1, 1, u""}}, kFace},
        {"two lone halves joined by deleting what is between",
         {kHigh, u'x', u'y', kLow},
         {{1, 2, u""}},
         kFace},
        {"the high half of a pair deleted",
         {u'a', kHigh, kLow, u'b'},
         {{1, 1, u""}},
         "a" + kReplacement + "b"},
        {"the low half of a pair deleted",
         {u'a', kHigh, kLow, u'b'},
         {{2, 1, u""}},
         "a" + kReplacement + "b"},
        {"the low half of a pair replaced by another low half",
         face,
         {{1, 1, {0xDE01}}},
         "\xF0\x9F\x98\x81"},
        {"the high half of a pair replaced by a letter",
         face,
         {{0, 1, u"\u00E4"}},
         "\xC3\xA4" + kReplacement},
        {"a deletion from inside one pair to inside the next that joins their outer halves",
         {kHigh, kLow, u'a', kHigh, kLow},
         {{1, 3, u""}},
         kFace},
        {"a deletion that leaves a high half before a pair",
         {kHigh, kLow, u'a', kHigh, kLow},
         {{1, 2, u""}},
         kReplacement + kFace},
        {"a deletion across two pairs that leaves one pair",
         {kHigh, kLow, u'a', kHigh, kLow},
         {{1, 3, {kLow}}},
         kFace + kReplacement},
        {"a letter typed before a lone high half at the end",
         {u'a', kHigh},
         {{1, 0, u"b"}},
         "ab" + kReplacement},
        {"a real U+FFFD before a lone low half that gets its high half",
         {0xFFFD, kLow},
         {{1, 0, {kHigh}}},
         kReplacement + kFace},
        {"nothing replaced by nothing between the halves of a pair", face, {{1, 0, u""}}, kFace},
        {"typing at 0", u"bc", {{0, 0, u"a"}, {0, 0, {kHigh}}}, kReplacement + "abc"},
        {"typing at the end, then deleting back",
         u"ab",
         {{2, 0, u"\u20AC"}, {3, 0, u"d"}, {3, 1, u""}, {2, 1, u""}},
         "ab"},
        {"typing into an empty text",
         u"",
         {{0, 0, u"a"}, {1, 0, u"\u00DF"}, {2, 0, face}},
         "a\xC3\x9F" + kFace},
        {"everything deleted", {u'a', kHigh, kLow, u'\u20AC'}, {{0, 4, u""}}, ""},
        {"everything replaced",
         {u'a', kHigh, kLow, u'\u20AC'},
         {{0, 4, u"\u20AC\0"s}},
         "\xE2\x82\xAC\0"s},
        {"an empty text left empty", u"", {{0, 0, u""}}, ""},
        {"NUL units typed and deleted", u"a", {{1, 0, u"\0\0"s}, {0, 1, u""}}, "\0\0"s},
        {"typing back and forth in the middle of a long text",
         std::u16string(100, u'\u00E4'),
         {{50, 0, u"x"}, {51, 0, u"y"}, {51, 1, u""}, {49, 0, {kHigh}}, {51, 0, {kLow}}},
         Times(49, "\xC3\xA4") + kReplacement + "\xC3\xA4" + kReplacement + "x" +
             Times(50, "\xC3\xA4")},
    };
    for (const Told told : {Told::Whole, Told::ByPart}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (told == Told::Whole ? "" : ", told by part"));
            std::u16string text = c.start;
            ui::Utf8Mirror mirror;
            mirror.Reset(text);
            for (const Edit& edit : c.edits) {
                Apply(text, mirror, edit, told);
                ASSERT_EQ(Hex(mirror.Utf8()), Hex(ui::Utf16ToUtf8(text))) << "text " << Hex(text);
            }
            EXPECT_EQ(Hex(mirror.Utf8()), Hex(c.utf8));
        }
    }
}

// A part that lacks a unit the change needs, or that does not lie in the text, or a change
// that does not fit the text held, is refused, and the mirror keeps what it had.
TEST(Utf8Mirror, APartThatCannotTellTheChangeIsRefused) {
    struct Case {
        std::string_view what;
        std::size_t partFrom;
        std::size_t partEnd; // of the text after the change, u"xa\u00E4yz"
        std::size_t from;
        std::size_t removed;
        std::size_t inserted;
        bool taken;
    };
    // The mirror holds "xyz"; the change inserts "a\u00E4" at 1.
    const std::u16string text = u"xa\u00E4yz";
    const Case cases[] = {
        {"the least part", 0, 4, 1, 0, 2, true},
        {"the whole text", 0, 5, 1, 0, 2, true},
        {"no unit before the change", 1, 4, 1, 0, 2, false},
        {"no unit after the change", 0, 3, 1, 0, 2, false},
        {"not all of the inserted units", 0, 2, 1, 0, 2, false},
        {"a part beyond the text", 3, 6, 1, 0, 2, false},
        {"a size that does not add up", 0, 4, 1, 1, 2, false},
        {"a change beyond the text held", 0, 5, 4, 0, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ui::Utf8Mirror mirror;
        mirror.Reset(u"xyz");
        const std::u16string padded = text + u"??";
        const std::u16string_view part =
            std::u16string_view(padded).substr(c.partFrom, c.partEnd - c.partFrom);
        EXPECT_EQ(mirror.ReplacePart(part, c.partFrom, text.size(), c.from, c.removed, c.inserted),
                  c.taken);
        EXPECT_EQ(Hex(mirror.Utf8()), Hex(c.taken ? "xa\xC3\xA4yz" : "xyz"));
    }
    // At the edges of the text there is no unit on that side to hold.
    ui::Utf8Mirror mirror;
    mirror.Reset(u"");
    EXPECT_TRUE(mirror.ReplacePart(u"\u00E4", 0, 1, 0, 0, 1));
    EXPECT_TRUE(mirror.ReplacePart(u"\u00E4b", 0, 2, 1, 0, 1));
    EXPECT_TRUE(mirror.ReplacePart(u"a\u00E4", 0, 3, 0, 0, 1));
    EXPECT_EQ(Hex(mirror.Utf8()), Hex("a\xC3\xA4"
                                      "b"));
}

TEST(Utf8Mirror, ResetTakesAWholeNewText) {
    ui::Utf8Mirror mirror;
    EXPECT_EQ(mirror.Utf8(), "");
    mirror.Reset(std::u16string{u'a', kHigh, kLow});
    EXPECT_EQ(Hex(mirror.Utf8()), Hex("a" + kFace));
    // After a Reset, a change is read against the new text, not the old one.
    mirror.Reset(u"\u00E4\u00E4");
    mirror.Replace(u"\u00E4z\u00E4", 1, 0, 1);
    EXPECT_EQ(Hex(mirror.Utf8()), Hex("\xC3\xA4z\xC3\xA4"));
}

TEST(Utf8Mirror, AChangeThatDoesNotFitTheTextConvertsTheWholeText) {
    struct Case {
        std::string_view what;
        std::size_t from;
        std::size_t removed;
        std::size_t inserted;
    };
    // The mirror holds "abc"; the text passed is always "x\u00E4y\u00E4".
    const Case cases[] = {
        {"start beyond the end", 4, 0, 1},
        {"removal beyond the end", 2, 2, 3},
        {"size that does not add up", 0, 1, 1},
        {"more inserted than the text holds", 0, 3, 5},
    };
    const std::u16string text = u"x\u00E4y\u00E4";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ui::Utf8Mirror mirror;
        mirror.Reset(u"abc");
        mirror.Replace(text, c.from, c.removed, c.inserted);
        EXPECT_EQ(Hex(mirror.Utf8()), Hex("x\xC3\xA4y\xC3\xA4"));
        // And it goes on from there.
        const std::u16string longer = text + u"\u20AC";
        mirror.Replace(longer, 4, 0, 1);
        EXPECT_EQ(Hex(mirror.Utf8()), Hex("x\xC3\xA4y\xC3\xA4\xE2\x82\xAC"));
    }
}

// Every place reached from every other: the byte of a unit is found by walking from the start,
// the end or the last change, eight bytes at a time where it can, so runs of ASCII of every
// length before each kind of code point put every kind at every place of those blocks.
TEST(Utf8Mirror, FindsEveryPlaceFromEveryOther) {
    const std::u16string kinds[] = {{kHigh, kLow}, u"\u00E4", u"\u20AC",
                                    {kHigh},       {kLow},    u"\uFFFD"};
    std::u16string text;
    for (const std::u16string& kind : kinds) {
        for (std::size_t run = 0; run <= 9; ++run) {
            text.append(run, u'a');
            text += kind;
        }
    }
    ui::Utf8Mirror mirror;
    for (std::size_t first = 0; first <= text.size(); ++first) {
        for (std::size_t second = 0; second < text.size(); ++second) {
            std::u16string changed = text;
            mirror.Reset(changed);
            Apply(changed, mirror, {first, 0, u"x"});
            // A unit deleted at `second` of the original text, wherever the x went.
            const std::size_t at = second < first ? second : second + 1;
            Apply(changed, mirror, {at, 1, u""});
            if (mirror.Utf8() != ui::Utf16ToUtf8(changed)) {
                FAIL() << "x typed at " << first << ", unit " << second
                       << " deleted: " << Hex(mirror.Utf8()) << "\ninstead of "
                       << Hex(ui::Utf16ToUtf8(changed));
            }
        }
    }
}

// Random units of every kind that decides something: ASCII, two and three bytes (U+FFFD and the
// edges of the surrogate block among them), pairs, and lone halves.
std::u16string RandomUnits(std::size_t count, std::mt19937_64& random) {
    const auto pick = [&random](std::uint32_t low, std::uint32_t high) {
        return std::uniform_int_distribution<std::uint32_t>(low, high)(random);
    };
    std::u16string units;
    while (units.size() < count) {
        switch (pick(0, 9)) {
        case 0:
        case 1:
        case 2:
            units += static_cast<char16_t>(pick(0, 0x7F));
            break;
        case 3:
            units += static_cast<char16_t>(pick(0x80, 0x7FF));
            break;
        case 4: {
            const char16_t edges[] = {0x0800, 0xD7FF, 0xE000, 0xFFFD, 0xFFFF};
            units +=
                pick(0, 1) == 0 ? edges[pick(0, 4)] : static_cast<char16_t>(pick(0xE000, 0xFFFF));
            break;
        }
        case 5:
        case 6: {
            const std::uint32_t cp = pick(0x10000, 0x10FFFF) - 0x10000;
            units += static_cast<char16_t>(0xD800 + (cp >> 10));
            units += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
            break;
        }
        case 7:
            units += static_cast<char16_t>(pick(0xD800, 0xDBFF));
            break;
        case 8:
            units += static_cast<char16_t>(pick(0xDC00, 0xDFFF));
            break;
        default:
            units += static_cast<char16_t>(pick(0x20, 0x7E));
            break;
        }
    }
    units.resize(count); // may cut a pair: one more lone half
    return units;
}

// One random change of `text`: mostly typing and deleting near the last change, as a user does,
// and now and then a jump, a paste, a large deletion or a change of everything.
Edit RandomEdit(const std::u16string& text, std::size_t& caret, std::mt19937_64& random) {
    const auto pick = [&random](std::size_t low, std::size_t high) {
        return std::uniform_int_distribution<std::size_t>(low, high)(random);
    };
    const std::size_t size = text.size();
    caret = std::min(caret, size);
    switch (pick(0, 9)) {
    case 0: // jump anywhere, change a little
    case 1: {
        const std::size_t from = pick(0, size);
        return {from, pick(0, std::min<std::size_t>(size - from, 4)),
                RandomUnits(pick(0, 4), random)};
    }
    case 2: { // paste a lot anywhere, over a selection
        const std::size_t from = pick(0, size);
        return {from, pick(0, std::min<std::size_t>(size - from, 64)),
                RandomUnits(pick(0, 400), random)};
    }
    case 3: { // delete a lot, or everything now and then
        if (pick(0, 20) == 0) {
            return {0, size, RandomUnits(pick(0, 50), random)};
        }
        const std::size_t from = pick(0, size);
        return {from, pick(0, size - from), {}};
    }
    case 4: // backspace
    case 5:
        if (caret > 0) {
            return {caret - 1, 1, {}};
        }
        return {0, 0, {}};
    default: // type a unit or two at the caret
        return {caret, 0, RandomUnits(pick(1, 2), random)};
    }
}

TEST(Utf8Mirror, EqualsTheWholeConversionAfterEveryRandomEdit) {
    std::vector<std::uint64_t> seeds = {1, 2, 3};
    if (const char* given = std::getenv("WORTSUCHE_MIRROR_SEED")) {
        seeds = {std::strtoull(given, nullptr, 10)};
    } else {
        seeds.push_back(std::random_device{}());
    }
    constexpr int kEdits = 20000;
    for (const std::uint64_t seed : seeds) {
        // Printed, so that a failure can be run again with WORTSUCHE_MIRROR_SEED.
        std::printf("random edits, seed %llu\n", static_cast<unsigned long long>(seed));
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937_64 random(seed);
        std::u16string text =
            RandomUnits(std::uniform_int_distribution<std::size_t>(0, 3000)(random), random);
        ui::Utf8Mirror mirror;
        mirror.Reset(text);
        std::size_t caret = text.size() / 2;
        for (int i = 0; i < kEdits; ++i) {
            const Edit edit = RandomEdit(text, caret, random);
            Apply(text, mirror, edit, i % 2 == 0 ? Told::Whole : Told::ByPart);
            caret = edit.from + edit.inserted.size();
            const std::string expected = ui::Utf16ToUtf8(text);
            if (mirror.Utf8() != expected) {
                ASSERT_EQ(Hex(mirror.Utf8()), Hex(expected))
                    << "edit " << i << ": " << edit.removed << " units at " << edit.from
                    << " replaced by " << Hex(edit.inserted) << "\ntext " << Hex(text);
            }
            // Now and then against the plain reference too, which is not the code under test.
            if (i % 97 == 0) {
                ASSERT_EQ(mirror.Utf8(), test_support::ReferenceUtf8(text)) << "edit " << i;
            }
        }
    }
}

} // namespace
