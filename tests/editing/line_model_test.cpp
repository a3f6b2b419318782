// The line-editing model's rules, case by case: a start text with its caret and anchor, a
// sequence of commands, and what the model must end with (text, caret, anchor, whether undo
// and redo are there, and what one more undo gives back). Every change the model reports is
// replayed on a copy of the start text, which must end equal to the model's text.

#include "ui/editing/line_model.hpp"
#include "ui/editing/text_boundaries.hpp"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace {

using ui::editing::EditKind;
using ui::editing::LineModel;
using ui::editing::TextChange;

// Characters of several code points, as a platform's rule has them: a base with the combining
// marks after it (U+0300..U+036F) is one, and so is a sequence joined by ZWJ (U+200D).
class ClusterBoundaries final : public ui::editing::TextBoundaries {
public:
    // Steps over one code point, then keeps taking what belongs to it: marks one by one, and a
    // joiner together with the code point after it. For kCoder at 0 the first pair leads to 2, the
    // joiner there and the pair at 3 lead to 5, so the five units are one character. Marks at the
    // very start of the text count as a base, since the first code point is taken without a test.
    std::size_t NextGrapheme(std::u16string_view text, std::size_t at) const override {
        // The end is returned again for a position at or past it, so stepping forward can never
        // leave the text.
        if (at >= text.size()) {
            return text.size();
        }
        at = ui::editing::NextCodePoint(text, at);
        while (at < text.size()) {
            if (IsMark(text[at])) {
                ++at;
            } else if (text[at] == 0x200D && at + 1 < text.size()) {
                // The search goes on from after the joiner, and the code point there is taken
                // whatever it is; the loop then accepts further marks or joiners behind it. A
                // joiner that ends the text fails the test above and stays a character of its own.
                at = ui::editing::NextCodePoint(text, at + 1);
            } else {
                break;
            }
        }
        return at;
    }
    // Whether a unit begins a character depends on what stands before it, so the boundaries are
    // found by walking forward from 0 and keeping the last one before `at`. For "a", "e", U+0301
    // and `at` 3 the walk visits 0 and 1 and returns 1. An `at` inside a character gives that
    // character's start, and 0 gives 0. `at` must not exceed the text's size: NextGrapheme stays
    // at the end, and the loop would not finish.
    std::size_t PreviousGrapheme(std::u16string_view text, std::size_t at) const override {
        std::size_t start = 0;
        for (std::size_t next = 0; next < at; next = NextGrapheme(text, next)) {
            start = next;
        }
        return start;
    }
    // Word steps are handed to the plain rule in both directions, so a row's Rule changes only the
    // steps by character.
    std::size_t NextWord(std::u16string_view text, std::size_t at) const override {
        return plain_.NextWord(text, at);
    }
    std::size_t PreviousWord(std::u16string_view text, std::size_t at) const override {
        return plain_.PreviousWord(text, at);
    }

private:
    // One unit is enough to test, because the whole range lies below the surrogates.
    static bool IsMark(char16_t unit) { return unit >= 0x0300 && unit <= 0x036F; }
    ui::editing::PlainBoundaries plain_;
};

// Carry gives these values their meaning and decides which fields of Command are read for them. A
// new value needs a case there, as the switch has no default and would pass over it silently.
enum class Op {
    Type,    // each code point of `text` typed
    Paste,   // `text` inserted at once
    Replace, // [a, b) replaced with `text` (an input method); `join`: in the last group
    Backspace,
    Delete,
    Cut, // the selection removed
    Undo,
    Redo,
    Move, // by `a` characters, forward when `forward`
    Word, // a word forward or back
    Home,
    End,
    MoveTo, // to `a`
    Select, // anchor `a`, caret `b`
    SelectAll,
    SetText,
    SetMaxLength, // to `a`
    SetReadOnly,  // `join`: on or off
};

// The helpers below fill this struct by position. Two neighbouring sizes and three neighbouring
// bools mean that a changed field order would still compile and quietly give the commands another
// meaning.
struct Command {
    Op op;
    std::u16string text = {};
    std::size_t a = 0;
    std::size_t b = 0;
    bool forward = true;
    bool extend = false;
    bool join = false;
};

// Holds the whole text in one command; Carry is what splits it into single keystrokes.
Command Type(std::u16string text) {
    return {Op::Type, std::move(text)};
}
Command Paste(std::u16string text) {
    return {Op::Paste, std::move(text)};
}
// `true, false` only fill the places of `forward` and `extend`, which a replacement does not read,
// to reach `join`.
Command ImeReplace(std::size_t from, std::size_t to, std::u16string text, bool join = false) {
    return {Op::Replace, std::move(text), from, to, true, false, join};
}
const Command Backspace{Op::Backspace};
const Command Delete{Op::Delete};
const Command Cut{Op::Cut};
const Command Undo{Op::Undo};
const Command Redo{Op::Redo};
// The 1 is the number of characters to move. The direction is in `forward`, as `a` is unsigned and
// cannot be negative.
const Command Left{Op::Move, {}, 1, 0, false};
const Command Right{Op::Move, {}, 1, 0, true};
const Command ShiftLeft{Op::Move, {}, 1, 0, false, true};
const Command ShiftRight{Op::Move, {}, 1, 0, true, true};
// Carry moves by exactly one word and does not read `a`, so the zeros here are only placeholders.
const Command WordLeft{Op::Word, {}, 0, 0, false};
const Command WordRight{Op::Word, {}, 0, 0, true};
const Command ShiftWordLeft{Op::Word, {}, 0, 0, false, true};
const Command ShiftWordRight{Op::Word, {}, 0, 0, true, true};
const Command Home{Op::Home};
const Command End{Op::End};
// `true` for `forward` is a filler that Home and End ignore; the last value, `extend`, is what
// keeps the anchor in place.
const Command ShiftHome{Op::Home, {}, 0, 0, true, true};
const Command ShiftEnd{Op::End, {}, 0, 0, true, true};
const Command SelectAll{Op::SelectAll};
Command MoveTo(std::size_t at) {
    return {Op::MoveTo, {}, at};
}
// The anchor comes first here, as in the model's Select, while State lists the caret first.
// Select(1, 99) on "abc" therefore ends as the state {"abc", 3, 1}.
Command Select(std::size_t anchor, std::size_t caret) {
    return {Op::Select, {}, anchor, caret};
}
Command SetText(std::u16string text) {
    return {Op::SetText, std::move(text)};
}
Command SetMaxLength(std::size_t limit) {
    return {Op::SetMaxLength, {}, limit};
}
// `join` carries the on or off value, so that no separate field is needed.
Command SetReadOnly(bool on) {
    return {Op::SetReadOnly, {}, 0, 0, true, false, on};
}

enum class Rule { Plain, Clusters };

// A text with its caret and anchor.
struct State {
    std::u16string text;
    // Both positions count UTF-16 units: after "x" and a surrogate pair the caret is at 3. Equal
    // values mean that nothing is selected, and the caret may lie before the anchor, as in {"Hallo
    // Welt", 6, 10}, where "Welt" is selected backwards.
    std::size_t caret;
    std::size_t anchor;
};

struct Row {
    const char* name;
    State start;
    std::vector<Command> commands;
    State want;
    // These two describe the history right after the commands, before the further undo that
    // `afterUndo` asks for.
    bool canUndo;
    bool canRedo;
    // What the text is after one more undo; none: no undo is there to check.
    std::optional<std::u16string> afterUndo = std::nullopt;
    Rule rule = Rule::Plain;
    // Set once the start text is in place. A SetMaxLength command can still change it in the
    // middle of a row.
    std::size_t maxLength = ui::editing::NoLimit;
};

// Passes on a value for each field of Row, so the defaults that count for the table are the ones
// in this signature; the two sets have to be changed together. A row that wants a limit must also
// write out `afterUndo` and `rule`. Without `afterUndo` the further undo is not tried, even where
// `canUndo` is true.
Row Case(const char* name, State start, std::vector<Command> commands, State want, bool canUndo,
         bool canRedo, std::optional<std::u16string> afterUndo = std::nullopt,
         Rule rule = Rule::Plain, std::size_t maxLength = ui::editing::NoLimit) {
    return {name,     std::move(start), std::move(commands),  std::move(want),
            canUndo,  canRedo,          std::move(afterUndo), rule,
            maxLength};
}

// Turns one command into calls on the model. What those calls return is dropped, so a refused
// command shows only in the final text, caret, anchor and history.
void Carry(LineModel& model, const Command& c) {
    switch (c.op) {
    case Op::Type:
        // "abc" becomes three inserts marked as typing, which leaves it to the model to join them
        // into one undo group. Cutting at code points keeps a surrogate pair in a single insert,
        // as one typed character.
        for (std::size_t i = 0; i < c.text.size();) {
            const std::size_t next = ui::editing::NextCodePoint(c.text, i);
            model.Insert(std::u16string_view(c.text).substr(i, next - i), EditKind::Typing);
            i = next;
        }
        break;
    case Op::Paste:
        // No kind is given, which sets this apart from typing: the rows expect typing after a
        // paste to begin a new undo group.
        model.Insert(c.text);
        break;
    case Op::Replace:
        model.Replace(c.a, c.b, c.text, c.join);
        break;
    case Op::Backspace:
        model.Backspace();
        break;
    case Op::Delete:
        model.Delete();
        break;
    case Op::Cut:
        model.RemoveSelection();
        break;
    case Op::Undo:
        model.Undo();
        break;
    case Op::Redo:
        model.Redo();
        break;
    case Op::Move:
        // The cast comes before the minus sign, because negating the unsigned 1 would wrap to a
        // huge count instead of giving -1.
        model.MoveByGraphemes(c.forward ? static_cast<long>(c.a) : -static_cast<long>(c.a),
                              c.extend);
        break;
    case Op::Word:
        model.MoveByWord(c.forward, c.extend);
        break;
    case Op::Home:
        model.Home(c.extend);
        break;
    case Op::End:
        model.End(c.extend);
        break;
    case Op::MoveTo:
        model.MoveTo(c.a);
        break;
    case Op::Select:
        model.Select(c.a, c.b);
        break;
    case Op::SelectAll:
        model.SelectAll();
        break;
    case Op::SetText:
        model.SetText(c.text);
        break;
    case Op::SetMaxLength:
        model.SetMaxLength(c.a);
        break;
    case Op::SetReadOnly:
        model.SetReadOnly(c.join);
        break;
    }
}

const std::u16string kSmile = u"\U0001F600";                 // a surrogate pair
const std::u16string kAcute = u"e\u0301";                    // e and a combining acute
const std::u16string kCoder = u"\U0001F469\u200D\U0001F4BB"; // 5 units, one character

// Start and wanted states read as text, caret, anchor. In TypingAfterAMoveStartsAGroup, "abc" is
// typed, Left puts the caret at 2, and "xy" gives "abxyc" with the caret at 4; one more undo takes
// back only "xy" and leaves "abc". The first argument also becomes the name of the test, so it has
// to be unique and made of letters, digits or underscores.
std::vector<Row> Rows() {
    const Rule clusters = Rule::Clusters;
    // The limit rows count UTF-16 units and never expect half a pair. With "a" and a limit of 6
    // there is room for 5 units; of three pasted pairs two fit, the text ends 5 units long, and
    // the sixth place stays empty. A selection that is typed over gives its room back first: 5
    // units less 2 selected leave 3, so "xyz" fits a limit of 6.
    return {
        // --- Typing and its undo groups
        Case("TypingIsOneGroup", {u"", 0, 0}, {Type(u"abc"), Type(u" def")}, {u"abc def", 7, 7},
             true, false, u""),
        Case("TypingAfterAMoveStartsAGroup", {u"", 0, 0}, {Type(u"abc"), Left, Type(u"xy")},
             {u"abxyc", 4, 4}, true, false, u"abc"),
        Case("TypingAfterAMoveBackToTheSamePlaceStillStartsAGroup", {u"", 0, 0},
             {Type(u"ab"), Left, Right, Type(u"c")}, {u"abc", 3, 3}, true, false, u"ab"),
        Case("TypingAfterAClickElsewhereStartsAGroup", {u"", 0, 0},
             {Type(u"ab"), MoveTo(0), Type(u"x")}, {u"xab", 1, 1}, true, false, u"ab"),
        Case("UndoTakesBackTheWholeGroupAndRestoresTheCaret", {u"Wort", 2, 2}, {Type(u"xyz"), Undo},
             {u"Wort", 2, 2}, false, true),
        Case("RedoPutsBackTheGroup", {u"Wort", 2, 2}, {Type(u"xyz"), Undo, Redo},
             {u"Woxyzrt", 5, 5}, true, false, u"Wort"),
        Case("UndoThenRedoOfTwoGroups", {u"", 0, 0},
             {Type(u"abc"), Left, Type(u"xy"), Undo, Undo, Redo, Redo}, {u"abxyc", 4, 4}, true,
             false, u"abc"),
        Case("AChangeAfterUndoDropsTheRedo", {u"Wort", 4, 4}, {Paste(u"Ablage"), Undo, Type(u"y")},
             {u"Worty", 5, 5}, true, false, u"Wort"),
        Case("TypingOverASelectionIsOneGroupWithIt", {u"Hallo Welt", 6, 10}, {Type(u"Mond")},
             {u"Hallo Mond", 10, 10}, true, false, u"Hallo Welt"),
        Case("UndoOfTypingOverASelectionRestoresIt", {u"Hallo Welt", 10, 6},
             {Type(u"Mond"), Undo, Undo}, {u"Hallo Welt", 10, 6}, false, true),
        Case("PasteIsAGroupAndTypingAfterItAnother", {u"Wort", 4, 4},
             {Paste(u"Ablage"), Type(u"x")}, {u"WortAblagex", 11, 11}, true, false, u"WortAblage"),
        Case("TypingAfterASelectionIsMadeAndUndoneStartsAGroup", {u"ab", 2, 2},
             {Type(u"c"), Select(0, 1), Select(3, 3), Type(u"d")}, {u"abcd", 4, 4}, true, false,
             u"abc"),
        // --- Backspace and Delete
        Case("ARunOfBackspacesIsOneGroup", {u"abcdef", 6, 6}, {Backspace, Backspace, Backspace},
             {u"abc", 3, 3}, true, false, u"abcdef"),
        Case("ARunOfDeletesIsOneGroup", {u"abcdef", 0, 0}, {Delete, Delete}, {u"cdef", 0, 0}, true,
             false, u"abcdef"),
        Case("RedoOfABackspaceRunPutsItBackAtOnce", {u"abcdef", 6, 6},
             {Backspace, Backspace, Undo, Redo}, {u"abcd", 4, 4}, true, false, u"abcdef"),
        Case("RedoOfADeleteRunOfClustersPutsItBackAtOnce", {u"a" + kAcute + kAcute + u"b", 1, 1},
             {Delete, Delete, Undo, Redo}, {u"ab", 1, 1}, true, false,
             u"a" + kAcute + kAcute + u"b", clusters),
        Case("BackspaceAfterDeleteIsANewGroup", {u"abcdef", 3, 3}, {Delete, Backspace},
             {u"abef", 2, 2}, true, false, u"abcef"),
        Case("TypingThenBackspaceAreTwoGroups", {u"abc", 0, 0}, {Type(u"xy"), Backspace},
             {u"xabc", 1, 1}, true, false, u"xyabc"),
        Case("BackspaceAfterAMoveStartsAGroup", {u"abcdef", 6, 6}, {Backspace, Left, Backspace},
             {u"abce", 3, 3}, true, false, u"abcde"),
        Case("BackspaceTakesASurrogatePairWhole", {u"x" + kSmile + u"y", 3, 3}, {Backspace},
             {u"xy", 1, 1}, true, false),
        Case("BackspaceTakesOneMarkOfACluster", {u"a" + kAcute, 3, 3}, {Backspace}, {u"ae", 2, 2},
             true, false, u"a" + kAcute, clusters),
        Case("DeleteTakesTheWholeCluster", {u"a" + kAcute + u"b", 1, 1}, {Delete}, {u"ab", 1, 1},
             true, false, u"a" + kAcute + u"b", clusters),
        Case("DeleteTakesAZwjSequenceWhole", {u"a" + kCoder + u"b", 1, 1}, {Delete}, {u"ab", 1, 1},
             true, false, std::nullopt, clusters),
        Case("BackspaceTakesTheLastCodePointOfAZwjSequence", {u"a" + kCoder, 6, 6}, {Backspace},
             {u"a\U0001F469\u200D", 4, 4}, true, false, std::nullopt, clusters),
        Case("BackspaceAtTheStartAndDeleteAtTheEndDoNothing", {u"ab", 0, 0},
             {Backspace, End, Delete}, {u"ab", 2, 2}, false, false),
        Case("BackspaceTakesASelectionWhole", {u"Hallo Welt", 0, 10}, {Backspace}, {u"", 0, 0},
             true, false, u"Hallo Welt"),
        Case("UndoOfADeletedSelectionRestoresTheSelection", {u"Hallo Welt", 10, 0}, {Delete, Undo},
             {u"Hallo Welt", 10, 0}, false, true),
        Case("CutIsAGroupOfItsOwn", {u"abcdef", 2, 4}, {Cut, Backspace}, {u"aef", 1, 1}, true,
             false, u"abef"),
        // --- Moves and selections
        Case("MovesByCodePointOnThePlainRule", {u"a" + kSmile + u"b", 0, 0}, {Right, Right},
             {u"a" + kSmile + u"b", 3, 3}, false, false),
        Case("MovesByClusterOnTheClusterRule", {u"a" + kAcute + u"b", 0, 0}, {Right, Right},
             {u"a" + kAcute + u"b", 3, 3}, false, false, std::nullopt, clusters),
        Case("MovesStopAtTheEnds", {u"ab", 1, 1}, {Left, Left, Left}, {u"ab", 0, 0}, false, false),
        Case("ShiftArrowsGrowAndShrinkTheSelection", {u"a" + kSmile + u"b", 1, 1},
             {ShiftRight, ShiftRight, ShiftLeft}, {u"a" + kSmile + u"b", 3, 1}, false, false),
        Case("ShiftArrowsCrossTheAnchor", {u"abc", 1, 1}, {ShiftRight, ShiftLeft, ShiftLeft},
             {u"abc", 0, 1}, false, false),
        Case("WordMovesForward", {u"Das Wort, hier", 0, 0}, {WordRight, WordRight},
             {u"Das Wort, hier", 8, 8}, false, false),
        Case("WordMovesToTheEnd", {u"eins zwei", 5, 5}, {WordRight, WordRight},
             {u"eins zwei", 9, 9}, false, false),
        Case("WordMovesBack", {u"eins  zwei drei", 15, 15}, {WordLeft, WordLeft},
             {u"eins  zwei drei", 6, 6}, false, false),
        Case("WordSelectionKeepsTheAnchor", {u"eins zwei drei", 5, 5},
             {ShiftWordRight, ShiftWordRight}, {u"eins zwei drei", 14, 5}, false, false),
        Case("WordSelectionBackFromTheEnd", {u"eins zwei", 9, 9}, {ShiftWordLeft},
             {u"eins zwei", 5, 9}, false, false),
        Case("WordsOfLettersBeyondAscii", {u"Grüße aus Köln", 0, 0}, {WordRight, WordRight},
             {u"Grüße aus Köln", 10, 10}, false, false),
        Case("HomeAndEndWithShift", {u"Hallo", 2, 2}, {ShiftHome, ShiftEnd}, {u"Hallo", 5, 2},
             false, false),
        Case("SelectAllThenTypeReplacesTheText", {u"Hallo Welt", 3, 3}, {SelectAll, Type(u"neu")},
             {u"neu", 3, 3}, true, false, u"Hallo Welt"),
        Case("SelectionsAreClampedToTheText", {u"abc", 0, 0}, {Select(1, 99)}, {u"abc", 3, 1},
             false, false),
        // --- The length limit
        Case("AnInsertPastTheLimitKeepsWhatFits", {u"abc", 3, 3}, {Paste(u"defgh")},
             {u"abcde", 5, 5}, true, false, u"abc", Rule::Plain, 5),
        Case("TypingIntoAFullTextChangesNothing", {u"abcde", 5, 5}, {Type(u"x")}, {u"abcde", 5, 5},
             false, false, std::nullopt, Rule::Plain, 5),
        Case("APairThatDoesNotFitIsLeftOutWhole", {u"abcd", 4, 4}, {Paste(kSmile)}, {u"abcd", 4, 4},
             false, false, std::nullopt, Rule::Plain, 5),
        Case("TheLeadingPairsThatFitAreKept", {u"a", 1, 1}, {Paste(kSmile + kSmile + kSmile)},
             {u"a" + kSmile + kSmile, 5, 5}, true, false, u"a", Rule::Plain, 6),
        Case("APairInTheMiddleIsKeptOrLeftOutWhole", {u"", 0, 0}, {Paste(u"ab" + kSmile + u"c")},
             {u"ab", 2, 2}, true, false, u"", Rule::Plain, 3),
        Case("TypingOverASelectionCountsTheRoomItFrees", {u"abcde", 1, 3}, {Paste(u"xyz")},
             {u"axyzde", 4, 4}, true, false, u"abcde", Rule::Plain, 6),
        Case("ALowerLimitKeepsTheLongerText", {u"abcdef", 6, 6}, {SetMaxLength(3)},
             {u"abcdef", 6, 6}, false, false, std::nullopt, Rule::Plain),
        Case("AfterALowerLimitInsertsAreRefusedAndDeletionsWork", {u"abcdef", 6, 6},
             {SetMaxLength(3), Type(u"x"), Backspace, Type(u"y")}, {u"abcde", 5, 5}, true, false,
             u"abcdef"),
        Case("AfterALowerLimitTypingOverASelectionOnlyRemoves", {u"abcdef", 0, 2},
             {SetMaxLength(3), Type(u"x")}, {u"cdef", 0, 0}, true, false, u"abcdef"),
        // The limit binds what the user inserts; a program's text stays whole.
        Case("SetTextPastTheLimitKeepsTheTextWhole", {u"", 0, 0},
             {SetText(u"abcd" + kSmile), Type(u"x")}, {u"abcd" + kSmile, 6, 6}, false, false,
             std::nullopt, Rule::Plain, 5),
        // --- The program's text, read-only, input methods
        Case("SetTextClearsTheHistory", {u"", 0, 0}, {Type(u"abc"), SetText(u"neu")},
             {u"neu", 3, 3}, false, false),
        Case("ReadOnlyRefusesEveryChange", {u"fest", 2, 2},
             {SetReadOnly(true), Type(u"x"), Backspace, Delete, Paste(u"y"), Undo, ShiftEnd},
             {u"fest", 4, 2}, false, false),
        Case("ReadOnlyKeepsTheHistoryForLater", {u"ab", 2, 2},
             {Type(u"c"), SetReadOnly(true), Undo, SetReadOnly(false), Undo}, {u"ab", 2, 2}, false,
             true),
        Case("AnInputMethodsReplacementIsUndoneAsASelection", {u"abc", 3, 3},
             {ImeReplace(2, 3, u"é")}, {u"abé", 3, 3}, true, false, u"abc"),
        Case("ACommitJoinedToTheSelectionItReplacedIsOneUndo", {u"Hallo Welt", 6, 10},
             {Cut, ImeReplace(6, 6, u"Mond", true), Undo}, {u"Hallo Welt", 6, 10}, false, true),
        Case("ACommitAfterTypingIsAGroupOfItsOwn", {u"", 0, 0},
             {Type(u"ab"), ImeReplace(2, 2, u"漢")}, {u"ab漢", 3, 3}, true, false, u"ab"),
    };
}

// GoogleTest finds this through the namespace of Row and uses it to show the parameter; without it
// a failing row would be printed as raw bytes.
void PrintTo(const Row& row, std::ostream* out) {
    *out << row.name;
}

// Has no state of its own: a row is the whole input of one test, and the model is built anew in
// the test body.
class Editing : public ::testing::TestWithParam<Row> {};

TEST_P(Editing, EndsAsTheRowSays) {
    const Row& row = GetParam();
    // Both rules are declared before the model, so they are destroyed after it.
    const ui::editing::PlainBoundaries plain;
    const ClusterBoundaries clusters;
    // The two rules are different types with a common base. Naming the base on one side gives the
    // conditional a single type, without which it would not compile.
    LineModel model(row.rule == Rule::Plain ? static_cast<const ui::editing::TextBoundaries&>(plain)
                                            : clusters);
    // The text goes in before the selection, because positions are clamped to the text the model
    // holds. Setting it also clears the history, so a row begins with nothing to undo.
    model.SetText(row.start.text);
    // Anchor first, the reverse of the order in State.
    model.Select(row.start.anchor, row.start.caret);
    model.SetMaxLength(row.maxLength);
    // Every reported change, replayed on a copy of the text.
    std::u16string replayed = row.start.text;
    // Registered only after the setup. Otherwise the start text would be reported as well and
    // inserted a second time into a copy that already holds it.
    model.OnChange([&](const TextChange& change) {
        // Keeps the lines below inside the copy. A failure leaves only this handler, not the test,
        // so the commands still run and the final comparisons still report.
        ASSERT_LE(change.from + change.removed.size(), replayed.size());
        // Looks at the copy before it is changed, so a report with the right length but the wrong
        // place or text is caught here.
        EXPECT_EQ(replayed.substr(change.from, change.removed.size()), change.removed);
        replayed.replace(change.from, change.removed.size(), change.inserted);
        // Requires the model to have finished a change by the time it reports it, and one report
        // to cover the whole difference since the last.
        EXPECT_EQ(replayed, model.Text());
    });
    for (const Command& c : row.commands) {
        Carry(model, c);
    }
    EXPECT_EQ(std::u16string(model.Text()), row.want.text);
    // Catches a change that was never reported: the handler would not have run, and the copy would
    // have stayed behind the model's text.
    EXPECT_EQ(replayed, row.want.text);
    EXPECT_EQ(model.Caret(), row.want.caret);
    EXPECT_EQ(model.Anchor(), row.want.anchor);
    // Must be read before the undo below, which moves a group from one side of the history to the
    // other.
    EXPECT_EQ(model.CanUndo(), row.canUndo);
    EXPECT_EQ(model.CanRedo(), row.canRedo);
    if (row.afterUndo) {
        // A read-only model refuses to undo, so a row that ends read-only could not be checked
        // without this.
        model.SetReadOnly(false);
        EXPECT_TRUE(model.Undo());
        EXPECT_EQ(std::u16string(model.Text()), *row.afterUndo) << "after one more undo";
        // The undo went through the handler too, so its report has to turn the copy into the same
        // text.
        EXPECT_EQ(replayed, *row.afterUndo);
    }
}

INSTANTIATE_TEST_SUITE_P(LineModel, Editing, ::testing::ValuesIn(Rows()),
                         [](const ::testing::TestParamInfo<Row>& param) {
                             // The row's name ends the test's full name, as in
                             // LineModel/Editing.EndsAsTheRowSays/TypingIsOneGroup, so a single
                             // row can be picked with a filter.
                             return std::string(param.param.name);
                         });

// A change reports the text it took out and the text it put in, and a command that changes
// nothing reports nothing.
TEST(LineModelChanges, ReportOnceWhatWasRemovedAndInserted) {
    const ui::editing::PlainBoundaries plain;
    LineModel model(plain);
    model.SetText(u"Hallo Welt");
    // Holds strings of its own, so an entry stays valid after the handler has returned, whatever
    // the reported change refers to.
    struct Seen {
        std::size_t from;
        std::u16string removed;
        std::u16string inserted;
    };
    std::vector<Seen> seen;
    // Set after the first SetText, which therefore does not count among the reports.
    model.OnChange([&](const TextChange& c) {
        seen.push_back({c.from, std::u16string(c.removed), std::u16string(c.inserted)});
    });
    model.Select(6, 10);
    EXPECT_TRUE(model.Insert(u"Mond"));
    // The insert left the caret at 10, the end of "Hallo Mond", with nothing selected, so there is
    // nothing to delete. Backspace after Home is the same case at the other end.
    EXPECT_FALSE(model.Delete());
    model.Home();
    EXPECT_FALSE(model.Backspace());
    // Three typed steps of one group come back in one report.
    model.End();
    model.Insert(u"x", EditKind::Typing);
    model.Insert(u"y", EditKind::Typing);
    model.Insert(u"z", EditKind::Typing);
    EXPECT_TRUE(model.Undo());
    // One report for "Mond", none for the two refused deletions, three for the typed letters and
    // one for the undo make five. The assertion stops the test here if the count is off, because
    // seen[4] is read below.
    ASSERT_EQ(seen.size(), 5U);
    EXPECT_EQ(seen[0].from, 6U);
    EXPECT_EQ(seen[0].removed, u"Welt");
    EXPECT_EQ(seen[0].inserted, u"Mond");
    // The place where "x" went in, right behind the ten units of "Hallo Mond". The undo reports
    // the group as one piece of text from there.
    EXPECT_EQ(seen[4].from, 10U);
    EXPECT_EQ(seen[4].removed, u"xyz");
    EXPECT_EQ(seen[4].inserted, u"");
    // The undo has already brought back exactly this text, so the call must return false and add
    // no report.
    EXPECT_FALSE(model.SetText(u"Hallo Mond"));
    EXPECT_EQ(seen.size(), 5U) << "the same text again is no change";
}

// The plain rule on its own: code points, and words of letters and digits.
TEST(PlainBoundaries, CodePointsAndWords) {
    const ui::editing::PlainBoundaries plain;
    // The units are a at 0, b at 1, the pair at 2 and 3, a lone low surrogate at 4 and c at 5. The
    // last letter has its own literal because a hex escape takes in as many hex digits as follow,
    // and c is one.
    const std::u16string text = u"ab" + kSmile + u"\xDC00" + u"c";
    EXPECT_EQ(plain.NextGrapheme(text, 2), 4U);
    EXPECT_EQ(plain.PreviousGrapheme(text, 4), 2U);
    EXPECT_EQ(plain.NextGrapheme(text, 4), 5U) << "a lone half is one";
    EXPECT_EQ(plain.PreviousGrapheme(text, 5), 4U);
    const std::u16string words = u"Das Wort, hier-da  ende.";
    std::vector<std::size_t> stops;
    // Records where a word begins and ends once the size, 24, is reached, so the end itself is not
    // in the list. It relies on NextWord moving forward from any position before the end.
    for (std::size_t at = 0; at < words.size(); at = plain.NextWord(words, at)) {
        stops.push_back(at);
    }
    // Spaces go with what stands before them: "Das " leads from 0 to 4, and the two spaces after
    // "da" lead from 15 to 19. Punctuation is a stop of its own, as the comma at 8, the hyphen at
    // 14 and the full stop at 23 show.
    EXPECT_EQ(stops, (std::vector<std::size_t>{0, 4, 8, 10, 14, 15, 19, 23}));
    EXPECT_EQ(plain.PreviousWord(words, words.size()), 23U);
    // Going back from "ende" crosses both spaces and the whole of "da" in one step. From 0 there
    // is nowhere to go, and the position stays.
    EXPECT_EQ(plain.PreviousWord(words, 19), 15U);
    EXPECT_EQ(plain.PreviousWord(words, 0), 0U);
}

} // namespace
