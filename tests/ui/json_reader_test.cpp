/*
 * Feeds literal texts to ui::ReadJson and checks either the tree it returns or the JsonFault it
 * fills. The second argument is the nesting limit, and the result tests false when the text is
 * refused. Numbers, strings and faults each have a case struct, a parameterized fixture and one
 * test body, so a further case is just a row in the matching list. The remaining tests check
 * member order, lookup by key, the key named in a fault and the exact edge of the depth limit.
 */
#include "ui/json_reader.hpp"

#include <cstdint>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <string_view>

namespace {

using Kind = ui::JsonValue::Kind;

// The keys come as b, a, e, so a reader that sorted its members would fail here.
TEST(JsonReader, ReadsATreeInTheOrderOfTheText) {
    ui::JsonFault fault;
    const auto value = ui::ReadJson(
        " {\"b\": [1, -2, true, false, null, \"x\"],\r\n\t\"a\": {\"c\": {}}, \"e\": []} ", 4,
        fault);
    // A fatal check, because the lines below dereference the value.
    ASSERT_TRUE(value) << fault.reason;
    ASSERT_EQ(value->kind, Kind::Object);
    ASSERT_EQ(value->members.size(), 3u);
    EXPECT_EQ(value->members[0].key, "b");
    EXPECT_EQ(value->members[1].key, "a");
    EXPECT_EQ(value->members[2].key, "e");
    const ui::JsonValue* b = value->Find("b");
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(b->items.size(), 6u);
    EXPECT_EQ(b->items[0].integer, 1);
    EXPECT_EQ(b->items[1].integer, -2);
    // The kind is checked along with the flag, since a flag that is false does not by itself show
    // that the element is a boolean.
    EXPECT_TRUE(b->items[2].IsBoolean() && b->items[2].boolean);
    EXPECT_TRUE(b->items[3].IsBoolean() && !b->items[3].boolean);
    EXPECT_EQ(b->items[4].kind, Kind::Null);
    EXPECT_EQ(b->items[5].text, "x");
    const ui::JsonValue* a = value->Find("a");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(a->Find("c"), nullptr);
    EXPECT_TRUE(a->Find("c")->IsObject());
    EXPECT_TRUE(value->Find("e")->IsArray());
    EXPECT_EQ(value->Find("E"), nullptr) << "keys compare exactly";
}

// A row's integer and overflows are compared only when its kind is Integer; in the Number rows
// they are fillers.
struct NumberCase {
    std::string_view text;
    Kind kind;
    std::int64_t integer;
    bool overflows;
    // GoogleTest prints a parameter through this operator, so a failing case shows its JSON text
    // instead of the raw bytes of the struct.
    friend std::ostream& operator<<(std::ostream& out, const NumberCase& c) {
        return out << c.text;
    }
};

class JsonNumbers : public ::testing::TestWithParam<NumberCase> {};

TEST_P(JsonNumbers, ReadAsIntegersOnlyWithoutFractionOrExponent) {
    const NumberCase& c = GetParam();
    ui::JsonFault fault;
    const auto value = ui::ReadJson(c.text, 4, fault);
    ASSERT_TRUE(value) << fault.reason;
    EXPECT_EQ(value->kind, c.kind);
    if (c.kind == Kind::Integer) {
        EXPECT_EQ(value->integerOverflows, c.overflows);
        EXPECT_EQ(value->integer, c.integer);
    }
}

// The rows sit on both sides of the 64-bit limits: 9223372036854775807 is kept as INT64_MAX, while
// one more stays an Integer with the overflow flag set and the value 0. 1e2 is a whole number, yet
// its exponent makes it a Number.
INSTANTIATE_TEST_SUITE_P(
    Numbers, JsonNumbers,
    ::testing::Values(NumberCase{"0", Kind::Integer, 0, false},
                      NumberCase{"-0", Kind::Integer, 0, false},
                      NumberCase{"645", Kind::Integer, 645, false},
                      NumberCase{"9223372036854775807", Kind::Integer, INT64_MAX, false},
                      NumberCase{"-9223372036854775808", Kind::Integer, INT64_MIN, false},
                      NumberCase{"9223372036854775808", Kind::Integer, 0, true},
                      NumberCase{"-9223372036854775809", Kind::Integer, 0, true},
                      NumberCase{"99999999999999999999", Kind::Integer, 0, true},
                      NumberCase{"8.5", Kind::Number, 0, false},
                      NumberCase{"1e2", Kind::Number, 0, false},
                      NumberCase{"-1.0E-2", Kind::Number, 0, false}));

// The field json holds the source with its quotes and escapes, text the bytes expected after
// decoding.
struct TextCase {
    std::string_view json;
    std::string_view text;
    friend std::ostream& operator<<(std::ostream& out, const TextCase& c) { return out << c.json; }
};

class JsonTexts : public ::testing::TestWithParam<TextCase> {};

TEST_P(JsonTexts, ReadAsUtf8WithTheEscapesResolved) {
    const TextCase& c = GetParam();
    ui::JsonFault fault;
    const auto value = ui::ReadJson(c.json, 4, fault);
    ASSERT_TRUE(value) << fault.reason;
    ASSERT_TRUE(value->IsString());
    EXPECT_EQ(value->text, c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, JsonTexts,
    ::testing::Values(TextCase{R"("")", ""},
                      TextCase{R"("Wortsuche im String")", "Wortsuche im String"},
                      TextCase{"\"\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80\"",
                               "\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80"},
                      TextCase{R"("\"\\\/\b\f\n\r\t")", "\"\\/\b\f\n\r\t"},
                      TextCase{R"("\u0041\u00e4\u20AC")", "A\xC3\xA4\xE2\x82\xAC"},
                      TextCase{R"("\ud83d\ude00")", "\xF0\x9F\x98\x80"},
                      TextCase{R"("a\u0000b")", std::string_view("a\0b", 3)}));

// Line and column count from 1; the field what only labels the case in the test output.
struct FaultCase {
    std::string_view what;
    std::string_view json;
    ui::JsonFault::Kind kind;
    std::size_t line;
    std::size_t column;
    friend std::ostream& operator<<(std::ostream& out, const FaultCase& c) { return out << c.what; }
};

class JsonFaults : public ::testing::TestWithParam<FaultCase> {};

TEST_P(JsonFaults, NameTheirKindAndPlace) {
    const FaultCase& c = GetParam();
    ui::JsonFault fault;
    // The limit of 2 is what makes the nesting rows fail; the other rows stay within it.
    EXPECT_FALSE(ui::ReadJson(c.json, 2, fault));
    EXPECT_EQ(fault.kind, c.kind) << fault.reason;
    EXPECT_EQ(fault.line, c.line) << fault.reason;
    EXPECT_EQ(fault.column, c.column) << fault.reason;
    EXPECT_FALSE(fault.reason.empty());
}

using FaultKind = ui::JsonFault::Kind;

INSTANTIATE_TEST_SUITE_P(
    Faults, JsonFaults,
    ::testing::Values(
        FaultCase{"empty", "", FaultKind::Malformed, 1, 1},
        FaultCase{"blanks only", "  \n ", FaultKind::Malformed, 2, 2},
        FaultCase{"unclosed object", "{\"a\":1", FaultKind::Malformed, 1, 7},
        FaultCase{"trailing comma", "[1,]", FaultKind::Malformed, 1, 4},
        FaultCase{"key not in quotes", "{a:1}", FaultKind::Malformed, 1, 2},
        FaultCase{"no colon", "{\"a\" 1}", FaultKind::Malformed, 1, 6},
        FaultCase{"garbage after the value", "{}\n}", FaultKind::Malformed, 2, 1},
        FaultCase{"two values", "1 2", FaultKind::Malformed, 1, 3},
        FaultCase{"bad literal", "[tru]", FaultKind::Malformed, 1, 2},
        FaultCase{"leading zero", "[012]", FaultKind::Malformed, 1, 2},
        FaultCase{"plus sign", "[+1]", FaultKind::Malformed, 1, 2},
        FaultCase{"bare point", "[1.]", FaultKind::Malformed, 1, 4},
        FaultCase{"empty exponent", "[1e]", FaultKind::Malformed, 1, 4},
        FaultCase{"unclosed string", "\"abc", FaultKind::Malformed, 1, 5},
        FaultCase{"line break in a string", "\"a\nb\"", FaultKind::Malformed, 1, 3},
        FaultCase{"unknown escape", R"("a\x")", FaultKind::Malformed, 1, 3},
        FaultCase{"short \\u", R"("\u12")", FaultKind::Malformed, 1, 2},
        FaultCase{"lone high surrogate", R"("\ud83d")", FaultKind::Malformed, 1, 2},
        FaultCase{"lone low surrogate", R"("\ude00")", FaultKind::Malformed, 1, 2},
        FaultCase{"invalid UTF-8", "\"\xC3\x28\"", FaultKind::Malformed, 1, 2},
        FaultCase{"overlong UTF-8", "\"\xC0\xAF\"", FaultKind::Malformed, 1, 2},
        FaultCase{"UTF-8 of a surrogate half", "\"\xED\xA0\x80\"", FaultKind::Malformed, 1, 2},
        FaultCase{"UTF-8 above U+10FFFF", "\"\xF4\x90\x80\x80\"", FaultKind::Malformed, 1, 2},
        FaultCase{"cut UTF-8", "\"\xE2\x82\"", FaultKind::Malformed, 1, 2},
        // maxDepth 2: a value inside three containers is too deep.
        FaultCase{"nested too deeply", "[[[1]]]", FaultKind::TooDeep, 1, 4},
        FaultCase{"nested too deeply in objects", "{\"a\":{\"b\":{\"c\":1}}}", FaultKind::TooDeep,
                  1, 16},
        FaultCase{"the same key twice", "{\"a\":1,\n \"a\":2}", FaultKind::DuplicateKey, 2, 2}));

TEST(JsonReader, NamesTheDuplicateKey) {
    ui::JsonFault fault;
    EXPECT_FALSE(ui::ReadJson(R"({"Left":1,"Top":2,"Left":3})", 4, fault));
    EXPECT_EQ(fault.kind, ui::JsonFault::Kind::DuplicateKey);
    EXPECT_EQ(fault.key, "Left");
}

// With a limit of 2 the number in [[1]] lies inside two containers and passes. In [[[]]] the
// innermost array is itself the value inside two, and being empty it holds nothing deeper. The 1
// in [[[1]]] lies inside three and is refused.
TEST(JsonReader, TakesValuesUpToTheDepthLimit) {
    ui::JsonFault fault;
    EXPECT_TRUE(ui::ReadJson("[[1]]", 2, fault)) << fault.reason;
    EXPECT_TRUE(ui::ReadJson("[[[]]]", 2, fault)) << fault.reason;
    EXPECT_FALSE(ui::ReadJson("[[[1]]]", 2, fault));
}

} // namespace
