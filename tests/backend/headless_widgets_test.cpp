// What only the headless backend has: its edit is the line-editing model with the plain rule
// of characters and words, driven here by the screen's keys, typing and pastes, so that the
// model's rules of undo groups, length and deletion are checked through a backend's own input
// on the same rules the Linux field keeps (tests/backend/line_field_test.cpp holds the field's).

#include "tests/backend/recorders.hpp"
#include "ui/headless/headless.hpp"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace wortsuche_test {
namespace {

using ui::headless::NativeKey;
using ui::headless::Screen;
using ui::headless::Selection;

// One step of a case. `kind` decides which members the test reads: `text` for Type and Paste,
// `key` and `shift` for Key, `limit` for Limit; the rest keep their defaults.
struct Input {
    enum class Kind { Type, Paste, Key, Limit } kind;
    std::string text = {};
    NativeKey key = NativeKey::Letter;
    ui::ShiftState shift = {};
    int limit = 0;
};

Input Type(std::string text) {
    return {Input::Kind::Type, std::move(text)};
}
Input Paste(std::string text) {
    return {Input::Kind::Paste, std::move(text)};
}
// Input is filled by position, so the empty braces hold the place of `text`; a member added or
// moved in Input has to be followed here and in Limit().
Input Key(NativeKey key, ui::ShiftState shift = {}) {
    return {Input::Kind::Key, {}, key, shift};
}
Input Limit(int limit) {
    return {Input::Kind::Limit, {}, NativeKey::Letter, {}, limit};
}

// Keys pressed without modifiers; the cases build presses with Shift or Ctrl through Key()
// themselves.
const Input kBackspace = Key(NativeKey::Backspace);
const Input kDelete = Key(NativeKey::Delete);
const Input kUndo = Key(NativeKey::Undo);
const Input kRedo = Key(NativeKey::Redo);
const Input kLeft = Key(NativeKey::Left);
const Input kRight = Key(NativeKey::Right);
const Input kHome = Key(NativeKey::Home);

struct Case {
    const char* name;
    std::string text;
    // In UTF-16 units, while `selection` counts bytes; the cases with 0 run without a limit.
    int maxLength;
    std::vector<Input> inputs;
    std::string want;
    // The lower edge comes first whichever way the selection was made: Ctrl+Shift+Left from the
    // end of "eins zwei" gives {5, 9} with the caret at 5. Equal numbers are a bare caret.
    Selection selection; // in bytes
    // Typing counts once per character and an undo once as a whole, so "abc def" and one undo make
    // 7 + 1 = 8. Moves and input that the limit turns away count nothing.
    int changes;         // reported after the start
};

const std::string kSmile = "\xF0\x9F\x98\x80"; // U+1F600: two units, four bytes

// Worked limits: "abcd" under a limit of 5 has one unit left, and the smile needs two, so neither
// pasting nor typing it changes anything. "abc" takes the "x" of "x" plus smile and stops at 4
// units. With "abcdef" and a limit lowered to 3, "x" is refused, Backspace leaves 5 units, and "y"
// is still refused because 5 is above 3.
std::vector<Case> Cases() {
    const ui::ShiftState shift{.shift = true};
    const ui::ShiftState ctrl{.ctrl = true};
    const ui::ShiftState ctrlShift{.shift = true, .ctrl = true};
    return {
        {"TypingIsUndoneAtOnce", "", 0, {Type("abc def"), kUndo}, "", {0, 0}, 8},
        {"TypingAfterAMoveIsUndoneOnItsOwn",
         "",
         0,
         {Type("abc"), kLeft, Type("xy"), kUndo},
         "abc",
         {2, 2},
         6},
        {"TypingAfterAMoveAndBackIsUndoneOnItsOwn",
         "",
         0,
         {Type("ab"), kLeft, kRight, Type("c"), kUndo},
         "ab",
         {2, 2},
         4},
        {"ARunOfBackspacesIsUndoneAtOnce",
         "abcdef",
         0,
         {kBackspace, kBackspace, kBackspace, kUndo},
         "abcdef",
         {6, 6},
         4},
        {"ARunOfDeletesIsUndoneAtOnce",
         "abcdef",
         0,
         {kHome, kDelete, kDelete, kUndo},
         "abcdef",
         {0, 0},
         3},
        {"TypingAndBackspaceAreUndoneApart",
         "",
         0,
         {Type("xy"), kBackspace, kUndo},
         "xy",
         {2, 2},
         4},
        {"RedoPutsBackWhatUndoTook", "Wort", 0, {Type("xyz"), kUndo, kRedo}, "Wortxyz", {7, 7}, 5},
        {"TypingOverASelectionIsUndoneWithIt",
         "Hallo Welt",
         0,
         {Key(NativeKey::Home, shift), Type("neu"), kUndo},
         "Hallo Welt",
         {0, 10},
         4},
        {"BackspaceTakesACodePoint",
         "a" + kSmile + "e\xCC\x81",
         0,
         {kBackspace, kBackspace, kBackspace},
         "a",
         {1, 1},
         3},
        {"DeleteTakesACodePointOnThePlainRule",
         "e\xCC\x81x",
         0,
         {kHome, kDelete},
         "\xCC\x81x",
         {0, 0},
         1},
        {"APastePastTheLimitKeepsWhatFits", "abc", 5, {Paste("defgh")}, "abcde", {5, 5}, 1},
        {"APairThatDoesNotFitIsLeftOutWhole",
         "abcd",
         5,
         {Paste(kSmile), Type(kSmile)},
         "abcd",
         {4, 4},
         0},
        {"WhatFitsBeforeAPairIsKept", "abc", 5, {Paste("x" + kSmile)}, "abcx", {4, 4}, 1},
        {"ALowerLimitKeepsTheText",
         "abcdef",
         0,
         {Limit(3), Type("x"), kBackspace, Type("y")},
         "abcde",
         {5, 5},
         1},
        {"WordMovesWithCtrl",
         "eins zwei drei",
         0,
         {kHome, Key(NativeKey::Right, ctrl), Key(NativeKey::Right, ctrlShift)},
         "eins zwei drei",
         {5, 10},
         0},
        {"WordMovesBackWithCtrl",
         "eins zwei",
         0,
         {Key(NativeKey::Left, ctrlShift)},
         "eins zwei",
         {5, 9},
         0},
        {"AnArrowEndsASelectionAtItsEdge",
         "Hallo",
         0,
         {Key(NativeKey::Left, shift), Key(NativeKey::Left, shift), kLeft},
         "Hallo",
         {3, 3},
         0},
        {"ShiftArrowsCrossAPairWhole",
         "a" + kSmile + "b",
         0,
         {kHome, kRight, Key(NativeKey::Right, shift)},
         "a" + kSmile + "b",
         {1, 5},
         0},
    };
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Case;
// without it a failure would dump the struct's raw bytes.
void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

// WithParamInterface only supplies GetParam(); the test base that TEST_P requires comes in through
// Backend.
class HeadlessEditing : public Backend, public ::testing::WithParamInterface<Case> {};

TEST_P(HeadlessEditing, EndsAsTheLinuxFieldDoes) {
    const Case& c = GetParam();
    // SelectionOf() below looks the field up by this same name.
    RecordingEdit field(*this, "Edit1", c.text, c.maxLength);
    // The screen sends keys and text to the focused control, so the focus has to be set before the
    // first input.
    field.native->Focus();
    Screen& screen = Screen::Get();
    for (const Input& input : c.inputs) {
        switch (input.kind) {
        case Input::Kind::Type:
            screen.Type(input.text);
            break;
        case Input::Kind::Paste:
            screen.Paste(input.text);
            break;
        case Input::Kind::Key:
            screen.Press(input.key, input.shift);
            break;
        // The limit is the one step that goes to the field directly, as a program would set it,
        // and not through the screen.
        case Input::Kind::Limit:
            field.native->SetMaxLength(input.limit);
            break;
        }
    }
    // Only the end state is compared; a wrong step in between shows up only if it alters the text,
    // the selection or the number of changes.
    EXPECT_EQ(field.native->Text(), c.want);
    EXPECT_EQ(screen.SelectionOf("Edit1"), c.selection);
    EXPECT_EQ(field.listener.changes, c.changes);
}

INSTANTIATE_TEST_SUITE_P(Headless, HeadlessEditing, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<Case>& param) {
                             // The name becomes part of the test's name, so each case needs a
                             // unique one of letters, digits and underscores.
                             return std::string(param.param.name);
                         });

} // namespace
} // namespace wortsuche_test
