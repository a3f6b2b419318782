// The tool's window on the headless backend, driven the way a user drives it.

#include "form/main_form.hpp"
#include "tests/support/search_cases.hpp"
#include "tests/ui/headless_app.hpp"
#include "tests/ui/test_form.hpp"

#include <functional>
#include <gtest/gtest.h>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace wortsuche_test {
namespace {

using ui::headless::NativeKey;
using ui::headless::Screen;
using ui::headless::Selection;

// The headless screen finds controls by these names, and the focus test compares them with the
// Name() of the active control too.
constexpr std::string_view kString = "EdtStringEingabe";
constexpr std::string_view kLength = "EdtStringZeichenZahl";
constexpr std::string_view kWord = "EdtWortSuche";
constexpr std::string_view kButton = "Button1";
constexpr std::string_view kResult = "EdtErgebnis";
// The edits in tab order, with the button between the last two left out.
constexpr std::string_view kEdits[] = {kString, kLength, kWord, kResult};

// Meant for the names above only: whatever is not the button counts as an edit.
bool IsEdit(std::string_view name) {
    return name != kButton;
}

// Selections are measured in bytes, as size() is, so a field holding "im" is wholly selected by
// {0, 2}.
Selection WholeText(const Screen& screen, std::string_view name) {
    return {0, screen.Text(name).size()};
}

// A caret is a selection whose two ends are equal.
Selection CaretAt(std::size_t pos) {
    return {pos, pos};
}

class MainForm : public MainFormTest {
protected:
    // What a user does to fill a field: click into it, then type.
    void TypeInto(std::string_view name, std::string_view text) {
        // The click puts the caret at the end of the text, so typing appends to what is there:
        // "99" typed into a field that shows "3" gives "399". Tests that need a fresh text clear
        // the field first.
        screen_.Click(name);
        screen_.Type(text);
    }
    // Focus on the button by keyboard, from the field before it.
    void TabToButton() {
        screen_.Click(kWord);
        screen_.Press(NativeKey::Tab);
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_EQ(screen_.Focused(), kButton);
    }
    std::string Text(std::string_view name) const { return screen_.Text(name); }
};

// Start

TEST_F(MainForm, TheTitleIsTheProgramsNameUntilTheProgramSetsOne) {
#if defined(__EMSCRIPTEN__)
    // Under node the process's executable is node itself.
    EXPECT_FALSE(ui::Application->Title().empty());
#else
    // Until SetTitle is called the title is the name of the test executable, so renaming that
    // program means changing this line.
    EXPECT_EQ(ui::Application->Title(), "ui_tests");
#endif
    ui::Application->SetTitle("Suche");
    EXPECT_EQ(ui::Application->Title(), "Suche");
}

TEST_F(MainForm, EveryFieldIsEmptyAtStart) {
    for (const std::string_view name : kEdits) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Text(name), "");
    }
    EXPECT_EQ(screen_.Text("Form1"), "Wortsuche im String");
    EXPECT_TRUE(screen_.Visible("Form1"));
}

TEST_F(MainForm, TypingRightAfterStartGoesIntoTheString) {
    // No click comes first: showing the form has already put the focus into the string field.
    EXPECT_EQ(screen_.Focused(), kString);
    screen_.Type("Wort");
    EXPECT_EQ(Text(kString), "Wort");
    EXPECT_EQ(Text(kLength), "4");
    EXPECT_EQ(Text(kWord), "");
}

// The length field

TEST_F(MainForm, LengthFollowsEveryChangeOfTheString) {
    // One action and the length expected after it. The steps share one form, so each starts from
    // the text the step before has left.
    struct Step {
        std::string_view what;
        std::function<void(Screen&)> act;
        std::string_view length;
    };
    // The inner lambda copies the string_view, not its characters. That holds because the texts
    // passed in are literals.
    const auto type = [](std::string_view text) {
        return [text](Screen& s) {
            s.Type(text);
        };
    };
    const auto backspace = [](Screen& s) {
        s.Press(NativeKey::Backspace);
    };
    // After the three letters are gone, the two-, three- and four-byte characters add up to 2, 5
    // and 9. Backspace takes the last one whole and leaves 5, Delete at the start takes the first
    // one and leaves 3, and the next Delete leaves 0. A deletion by single bytes would show at
    // once.
    const Step steps[] = {
        {"type a", type("a"), "1"},
        {"type b", type("b"), "2"},
        {"type c", type("c"), "3"},
        {"Backspace", backspace, "2"},
        {"Backspace", backspace, "1"},
        {"Backspace deleting the last character", backspace, "0"},
        {"type a two-byte character", type("ä"), "2"},
        {"type a three-byte character", type("€"), "5"},
        {"type a four-byte character", type("\U0001F600"), "9"},
        {"Backspace over the four-byte character", backspace, "5"},
        {"Home, then Delete",
         [](Screen& s) {
             s.Press(NativeKey::Home);
             s.Press(NativeKey::Delete);
         },
         "3"},
        {"Delete", [](Screen& s) { s.Press(NativeKey::Delete); }, "0"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act(screen_);
        EXPECT_EQ(Text(kLength), step.length);
    }
}

TEST_F(MainForm, LengthCountsTheBytesOfEachCharacter) {
    struct Case {
        std::string_view character;
        std::string_view length;
    };
    const Case cases[] = {
        {"a", "1"}, {"ä", "2"}, {"ß", "2"}, {"€", "3"}, {"\U0001F600", "4"}, {"\U0010FFFF", "4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.character);
        // Clearing by SetText leaves the focus where it is, so the next character is typed into
        // this field without a click.
        Form1->EdtStringEingabe->SetText("");
        screen_.Type(c.character);
        EXPECT_EQ(Text(kString), c.character);
        EXPECT_EQ(Text(kLength), c.length);
    }
}

TEST_F(MainForm, PasteGivesTheByteLengthOfTheWholeText) {
    std::string text;
    // Each round adds 20 bytes, 11 for the word and its two blanks and 9 for the three characters,
    // so the loop ends at exactly 100000 bytes. Counted in characters the length would be smaller.
    while (text.size() < 100000) {
        text += "Wortsuche \xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80 ";
    }
    screen_.Paste(text);
    EXPECT_EQ(Text(kString), text);
    EXPECT_EQ(Text(kLength), std::to_string(text.size()));

    // Into the middle of what is there.
    Form1->EdtStringEingabe->SetText("ab");
    // The click puts the caret behind "ab" and Left moves it between the two letters. The pasted
    // text has 2 + 3 bytes, which makes 7 with the letters around it.
    screen_.Click(kString);
    screen_.Press(NativeKey::Left);
    screen_.Paste("ä€");
    EXPECT_EQ(Text(kString), "aä€b");
    EXPECT_EQ(Text(kLength), "7");
}

TEST_F(MainForm, TextTypedIntoTheLengthFieldIsReplacedAtTheNextChange) {
    TypeInto(kString, "abc");
    TypeInto(kLength, "99");
    // The field showed "3" for "abc" and the typed digits went behind it; nothing recounts until
    // the string itself changes.
    EXPECT_EQ(Text(kLength), "399");

    // The string is now "abcd", and its count replaces the whole "399" instead of being added to
    // it.
    TypeInto(kString, "d");
    EXPECT_EQ(Text(kLength), "4");

    // Also when the change shortens the string.
    TypeInto(kLength, "x");
    screen_.Click(kString);
    screen_.Press(NativeKey::Backspace);
    EXPECT_EQ(Text(kLength), "3");
}

// The search

// The search rows of the case table that the text measures and the end-to-end drivers are held to
// too: the string and the word typed, then the button clicked; the rows the end-to-end drivers
// also run by keyboard are run here by Space and Enter on the focused button as well.
TEST_F(MainForm, TheButtonWritesTheBytePositionOfEachRowOfTheCaseTable) {
    // One way to start the search. Those with byKeyboard set are skipped for rows of the table
    // that are not marked for the keyboard.
    struct Trigger {
        std::string_view what;
        std::function<void()> search;
        bool byKeyboard;
    };
    // Builds the action for one key. It moves the focus to the button anew on each call, because
    // filling the fields has taken the focus away.
    const auto onTheButton = [this](NativeKey key) {
        return [this, key] {
            TabToButton();
            screen_.Press(key);
        };
    };
    const Trigger triggers[] = {
        {"click", [this] { screen_.Click(kButton); }, false},
        {"Space", onTheButton(NativeKey::Space), true},
        {"Enter", onTheButton(NativeKey::Enter), true},
    };
    for (const test_support::SearchRow& row : test_support::SearchRows()) {
        for (const Trigger& trigger : triggers) {
            if (trigger.byKeyboard && !row.keyboard) {
                continue;
            }
            // The label and the trigger together identify the failing round, as one row can run up
            // to three times.
            SCOPED_TRACE(row.label + " by " + std::string(trigger.what));
            // An empty result field, so that a search that writes nothing does not pass.
            for (ui::TEdit* edit :
                 {Form1->EdtStringEingabe, Form1->EdtWortSuche, Form1->EdtErgebnis}) {
                edit->SetText("");
            }
            TypeInto(kString, row.string);
            TypeInto(kWord, row.word);
            // Makes sure that the typing arrived, so that a wrong result below is due to the
            // search and not to its input.
            ASSERT_EQ(Text(kString), row.string);
            ASSERT_EQ(Text(kWord), row.word);

            trigger.search();
            EXPECT_EQ(Text(kResult), row.expected);
            // The search must leave both of its inputs as they were.
            EXPECT_EQ(Text(kString), row.string);
            EXPECT_EQ(Text(kWord), row.word);
        }
    }
}

TEST_F(MainForm, TheResultStandsUntilTheNextClick) {
    TypeInto(kString, "banana");
    TypeInto(kWord, "na");
    screen_.Click(kButton);
    // Positions count from 1 and the first match wins: in "banana" the word "na" starts at byte 3
    // and again at byte 5.
    EXPECT_EQ(Text(kResult), "3");

    screen_.Click(kButton);
    EXPECT_EQ(Text(kResult), "3");

    // A change of the string alone does not search again.
    screen_.Click(kString);
    // Typing at the start makes the text "nabanana", where "na" is found at 1. The old 3 therefore
    // shows that no search has run.
    screen_.Press(NativeKey::Home);
    screen_.Type("na");
    ASSERT_EQ(Text(kString), "nabanana");
    EXPECT_EQ(Text(kResult), "3");
    // Nor does one of the word.
    TypeInto(kWord, "x");
    EXPECT_EQ(Text(kResult), "3");

    // Backspace turns "nax" back into "na", and only the click brings the result up to date.
    screen_.Click(kWord);
    screen_.Press(NativeKey::Backspace);
    screen_.Click(kButton);
    EXPECT_EQ(Text(kResult), "1");
}

// Keys

TEST_F(MainForm, EnterInTheWordFieldDoesNotSearchAndSelectsTheWord) {
    TypeInto(kString, "Wortsuche im String");
    TypeInto(kWord, "im");
    ASSERT_EQ(screen_.SelectionOf(kWord), CaretAt(2));

    // The key is sent as separate down and up events so that the result can be checked after each.
    // Once the key is released the whole word is selected, where before there was just a caret
    // behind it.
    screen_.KeyDown(NativeKey::Enter);
    EXPECT_EQ(Text(kResult), "");
    EXPECT_EQ(Text(kWord), "im");

    screen_.KeyUp(NativeKey::Enter);
    EXPECT_EQ(Text(kResult), "");
    EXPECT_EQ(Text(kWord), "im");
    EXPECT_EQ(screen_.Focused(), kWord);
    EXPECT_EQ(screen_.SelectionOf(kWord), (Selection{0, 2}));
}

// The form leaves Default and Cancel off; set, they make Enter and Escape in a field press
// the button.
TEST_F(MainForm, DefaultAndCancelButtonsTakeEnterAndEscapeFromTheFields) {
    // The flags set on the button, the key pressed in the word field, and whether that has to
    // start a search.
    struct Case {
        std::string_view what;
        bool isDefault;
        bool isCancel;
        NativeKey key;
        bool searches;
    };
    const Case cases[] = {
        {"Enter with Default", true, false, NativeKey::Enter, true},
        {"Escape with Cancel", false, true, NativeKey::Escape, true},
        {"Enter with only Cancel", false, true, NativeKey::Enter, false},
        {"Escape with only Default", true, false, NativeKey::Escape, false},
    };
    TypeInto(kString, "Wortsuche im String");
    TypeInto(kWord, "im");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Form1->EdtErgebnis->SetText("");
        // Both flags are set in every round, so that neither is left over from the round before.
        Form1->Button1->SetDefault(c.isDefault);
        Form1->Button1->SetCancel(c.isCancel);
        screen_.Click(kWord);
        screen_.Press(c.key);
        // "Wortsuche" and the blank take up bytes 1 to 10, so "im" is found at 11.
        EXPECT_EQ(Text(kResult), c.searches ? "11" : "");
        EXPECT_EQ(Text(kWord), "im");
        // The button is pressed without receiving the focus.
        EXPECT_EQ(screen_.Focused(), kWord);
    }
}

TEST_F(MainForm, EscapeInAnEditDoesNothing) {
    TypeInto(kString, "Wort");
    TypeInto(kWord, "or");
    // Gives the result field a text too, so that a key which cleared it would be noticed.
    Form1->EdtErgebnis->SetText("2");
    for (const std::string_view name : kEdits) {
        SCOPED_TRACE(name);
        screen_.Click(name);
        // Moves the caret off the end, so that a jump to the end or a selection of the whole text
        // would show in the comparison below.
        screen_.Press(NativeKey::Left);
        // All four edits are recorded, not just the focused one, since a change in another field
        // would be wrong as well.
        std::vector<std::string> before;
        for (const std::string_view edit : kEdits) {
            before.push_back(Text(edit));
        }
        const Selection selection = screen_.SelectionOf(name);

        screen_.Press(NativeKey::Escape);

        for (std::size_t i = 0; i < std::size(kEdits); ++i) {
            EXPECT_EQ(Text(kEdits[i]), before[i]) << kEdits[i];
        }
        EXPECT_EQ(screen_.SelectionOf(name), selection);
        EXPECT_EQ(screen_.Focused(), name);
        EXPECT_FALSE(app_->Terminated());
    }
    // Checked once after all the fields: Escape must not have raised a prompt in any of them.
    EXPECT_TRUE(screen_.Prompts().empty());
}

TEST_F(MainForm, KeysOnTheButtonSearchOnTheirRelease) {
    struct Case {
        std::string_view what;
        NativeKey key;
        bool pressedLookWhileDown;
    };
    // Space draws the button as pressed while it is held, Enter does not; both search only when
    // the key comes up.
    const Case cases[] = {{"Space", NativeKey::Space, true}, {"Enter", NativeKey::Enter, false}};
    TypeInto(kString, "banana");
    TypeInto(kWord, "an");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared for each key, as the first round would otherwise leave its "2" behind and hide a
        // second search that did nothing.
        Form1->EdtErgebnis->SetText("");
        TabToButton();

        screen_.KeyDown(c.key);
        EXPECT_EQ(Text(kResult), "");
        EXPECT_EQ(screen_.PressedLook(kButton), c.pressedLookWhileDown);

        screen_.KeyUp(c.key);
        EXPECT_EQ(Text(kResult), "2");
        EXPECT_FALSE(screen_.PressedLook(kButton));
        EXPECT_EQ(screen_.Focused(), kButton);
    }
}

TEST_F(MainForm, AKeyThatWentDownElsewhereDoesNotPressTheButton) {
    TypeInto(kString, "banana");
    for (const NativeKey key : {NativeKey::Enter, NativeKey::Space}) {
        SCOPED_TRACE(key == NativeKey::Enter ? "Enter" : "Space");
        // Sets the word anew, so that both rounds start from the same text whatever the held key
        // did to the field.
        Form1->EdtWortSuche->SetText("an");
        screen_.Click(kWord);
        screen_.KeyDown(key);
        // Tab moves the focus while the first key is still down, so the button sees only that
        // key's release. "an" does occur in "banana", so a search started by mistake would fill
        // the result field.
        screen_.Press(NativeKey::Tab);
        ASSERT_EQ(screen_.Focused(), kButton);
        screen_.KeyUp(key);
        EXPECT_EQ(Text(kResult), "");
        EXPECT_FALSE(screen_.PressedLook(kButton));
    }
}

TEST_F(MainForm, AKeyThatWentDownOnTheButtonAndComesUpElsewherePressesNothing) {
    TypeInto(kString, "banana");
    TypeInto(kWord, "an");
    for (const NativeKey key : {NativeKey::Enter, NativeKey::Space}) {
        SCOPED_TRACE(key == NativeKey::Enter ? "Enter" : "Space");
        TabToButton();
        screen_.KeyDown(key);
        // The focus leaves the button with the key still held, which must end the pressed look at
        // once and not only at the release.
        screen_.Press(NativeKey::Tab);
        ASSERT_EQ(screen_.Focused(), kResult);
        EXPECT_FALSE(screen_.PressedLook(kButton));
        screen_.KeyUp(key);
        // Back on the button, the old key does not count either.
        screen_.Press(NativeKey::Tab, {.shift = true});
        ASSERT_EQ(screen_.Focused(), kButton);
        // A second release with no new press before it: the button must have forgotten the earlier
        // one when it lost the focus.
        screen_.KeyUp(key);
        EXPECT_EQ(Text(kResult), "");
    }
}

// Focus

TEST_F(MainForm, TabVisitsTheControlsInTabOrderAndWraps) {
    // The controls expected one after the other, starting from where the focus is. Tab begins at
    // the string field. Shift+Tab begins at the length field, where the first round ends, so its
    // first stop is the string field. Both lists go past the wrap.
    struct Direction {
        std::string_view what;
        bool shift;
        std::vector<std::string_view> order;
    };
    const Direction directions[] = {
        {"Tab", false, {kLength, kWord, kButton, kResult, kString, kLength}},
        {"Shift+Tab", true, {kString, kResult, kButton, kWord, kLength, kString, kResult}},
    };
    for (const Direction& direction : directions) {
        SCOPED_TRACE(direction.what);
        // Fresh texts, so that every selection below comes from entering the field (a new
        // text has the caret at its end).
        Form1->EdtStringEingabe->SetText(direction.shift ? "Wortsuche" : "Wort");
        // This text can be the same in both rounds, because the change of the string just above
        // has already replaced it with a count. The other fields need different texts per round:
        // setting an equal text would leave the old selection in place.
        Form1->EdtStringZeichenZahl->SetText("Zahl");
        Form1->EdtWortSuche->SetText(direction.shift ? "such" : "or");
        Form1->EdtErgebnis->SetText(direction.shift ? "5" : "2");
        for (const std::string_view name : kEdits) {
            // Confirms that nothing is selected beforehand, so that a full selection below can
            // only come from Tab.
            ASSERT_EQ(screen_.SelectionOf(name), CaretAt(Text(name).size()));
        }
        for (const std::string_view expected : direction.order) {
            SCOPED_TRACE(expected);
            screen_.Press(NativeKey::Tab, {.shift = direction.shift});
            EXPECT_EQ(screen_.Focused(), expected);
            // Fatal, because the next line dereferences the active control.
            ASSERT_NE(Form1->ActiveControl(), nullptr);
            EXPECT_EQ(Form1->ActiveControl()->Name(), expected);
            // The button has no text selection to check.
            if (IsEdit(expected)) {
                EXPECT_EQ(screen_.SelectionOf(expected), WholeText(screen_, expected));
            }
        }
    }
}

TEST_F(MainForm, LabelsNeverTakeTheFocus) {
    for (const std::string_view label : {"Label1", "Label2", "Label3", "LBLErgebnis"}) {
        SCOPED_TRACE(label);
        // The focus is put into the word field again for each label, so that every click starts
        // from a known place.
        screen_.Click(kWord);
        screen_.Click(label);
        EXPECT_EQ(screen_.Focused(), kWord);
    }
}

TEST_F(MainForm, ClickingIntoAnEditPutsTheCaretWithoutSelecting) {
    Form1->EdtStringEingabe->SetText("Wortsuche");
    // Set after the string, since a change of the string writes its length into this field.
    Form1->EdtStringZeichenZahl->SetText("123");
    Form1->EdtWortSuche->SetText("such");
    Form1->EdtErgebnis->SetText("5");
    for (const std::string_view name : kEdits) {
        SCOPED_TRACE(name);
        // The caret at the start, and the focus elsewhere.
        screen_.Click(name);
        // With the caret at 0, finding it at the end later shows that the second click moved it
        // there.
        screen_.Press(NativeKey::Home);
        ASSERT_EQ(screen_.SelectionOf(name), CaretAt(0));
        // Takes the focus away, so that the next click really enters the field. Entering by Tab
        // would select the whole text; a click must not.
        screen_.Click(kButton);
        screen_.Click(name);
        EXPECT_EQ(screen_.Focused(), name);
        EXPECT_EQ(screen_.SelectionOf(name), CaretAt(Text(name).size()));
    }
}

TEST_F(MainForm, ReturningToTheWindowRestoresTheFocusWithoutSelecting) {
    TypeInto(kWord, "Wort");
    // Position 3 in "Wort" is neither the end nor a full selection, so a return to the window that
    // placed the caret anew would be seen.
    screen_.Press(NativeKey::Left);
    ASSERT_EQ(screen_.SelectionOf(kWord), CaretAt(3));

    screen_.Deactivate();
    // While the window is inactive no control counts as focused, but the form still has to
    // remember which one to return to.
    EXPECT_EQ(screen_.Focused(), "");
    screen_.Activate();
    EXPECT_EQ(screen_.Focused(), kWord);
    EXPECT_EQ(screen_.SelectionOf(kWord), CaretAt(3));
}

TEST_F(MainForm, TheButtonHasTheDefaultLookExactlyWhileFocused) {
    // An action and the control focused after it, with an empty name for none. The steps build on
    // one another and must keep their order.
    struct Step {
        std::string_view what;
        std::function<void(Screen&)> act;
        std::string_view focus;
    };
    const auto press = [](NativeKey key, ui::ShiftState shift = {}) {
        return [key, shift](Screen& s) {
            s.Press(key, shift);
        };
    };
    const auto click = [](std::string_view name) {
        return [name](Screen& s) {
            s.Click(name);
        };
    };
    const Step steps[] = {
        {"start", [](Screen&) {}, kString},
        {"Tab", press(NativeKey::Tab), kLength},
        {"Tab", press(NativeKey::Tab), kWord},
        {"Tab onto the button", press(NativeKey::Tab), kButton},
        {"Tab away", press(NativeKey::Tab), kResult},
        {"Shift+Tab back", press(NativeKey::Tab, {.shift = true}), kButton},
        {"Shift+Tab away", press(NativeKey::Tab, {.shift = true}), kWord},
        {"mouse click on the button", click(kButton), kButton},
        {"click into an edit", click(kString), kString},
        {"mouse click on the button again", click(kButton), kButton},
        {"Right on the button", press(NativeKey::Right), kResult},
        {"Shift+Tab back", press(NativeKey::Tab, {.shift = true}), kButton},
        {"window deactivated", [](Screen& s) { s.Deactivate(); }, ""},
        {"window activated", [](Screen& s) { s.Activate(); }, kButton},
        {"Up on the button", press(NativeKey::Up), kWord},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act(screen_);
        EXPECT_EQ(screen_.Focused(), step.focus);
        // The expected look is derived from the focus, so each step checks both directions: the
        // look is there on the button and gone everywhere else, also while the window is inactive.
        EXPECT_EQ(screen_.DefaultLook(kButton), step.focus == kButton);
    }
}

TEST_F(MainForm, ArrowsOnTheButtonMoveTheFocusWithoutSearching) {
    struct Case {
        std::string_view what;
        NativeKey key;
        std::string_view focus;
    };
    // Left and Up go to the control before the button in tab order, Right and Down to the one
    // after it.
    const Case cases[] = {
        {"Left", NativeKey::Left, kWord},
        {"Up", NativeKey::Up, kWord},
        {"Right", NativeKey::Right, kResult},
        {"Down", NativeKey::Down, kResult},
    };
    TypeInto(kString, "banana");
    TypeInto(kWord, "an");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each arrow has moved the focus away, so every case has to return to the button first.
        TabToButton();
        screen_.Press(c.key);
        EXPECT_EQ(screen_.Focused(), c.focus);
        // "an" is found in "banana", so a search would have left a number here.
        EXPECT_EQ(Text(kResult), "");
    }
}

TEST_F(MainForm, ArrowsInAnEditMoveTheCaret) {
    struct Step {
        NativeKey key;
        std::string_view what;
        Selection selection;
    };
    // The click leaves the caret at 4, behind "Wort". Left takes it to 3, Up to the start, Right
    // to 1 and Down to the end, so in a single line Up and Down work like Home and End.
    const Step steps[] = {
        {NativeKey::Left, "Left", CaretAt(3)},
        {NativeKey::Up, "Up", CaretAt(0)},
        {NativeKey::Right, "Right", CaretAt(1)},
        {NativeKey::Down, "Down", CaretAt(4)},
    };
    Form1->EdtStringEingabe->SetText("Wort");
    Form1->EdtWortSuche->SetText("Wort");
    for (const std::string_view name : {kString, kWord}) {
        SCOPED_TRACE(name);
        screen_.Click(name);
        for (const Step& step : steps) {
            SCOPED_TRACE(step.what);
            screen_.Press(step.key);
            // Unlike on the button, the arrows stay inside the field, even at either end of its
            // text.
            EXPECT_EQ(screen_.Focused(), name);
            EXPECT_EQ(screen_.SelectionOf(name), step.selection);
            EXPECT_EQ(Text(name), "Wort");
        }
    }
}

// Setting the text of an edit

struct ChangeCounter {
    int count = 0;
    // The sender is ignored, as only the number of calls matters.
    void Changed(ui::TObject*) { ++count; }
};

TEST_F(MainForm, SettingAnEqualTextChangesNothing) {
    ChangeCounter counter;
    Form1->EdtWortSuche->OnChange = ui::TNotifyEvent::Bind<&ChangeCounter::Changed>(counter);

    // The field is empty at the start, so this sets the text it already has and must raise no
    // event.
    Form1->EdtWortSuche->SetText("");
    EXPECT_EQ(counter.count, 0);

    Form1->EdtWortSuche->SetText("Wort");
    EXPECT_EQ(counter.count, 1);

    screen_.Click(kWord);
    screen_.Press(NativeKey::Left);
    ASSERT_EQ(screen_.SelectionOf(kWord), CaretAt(3));
    // The same text again: no event, and the caret stays at 3, where a new text would have put it
    // at the end.
    Form1->EdtWortSuche->SetText("Wort");
    EXPECT_EQ(counter.count, 1);
    EXPECT_EQ(screen_.SelectionOf(kWord), CaretAt(3));

    Form1->EdtWortSuche->SetText("Worte");
    EXPECT_EQ(counter.count, 2);
    EXPECT_EQ(Text(kWord), "Worte");

    // Typing raises the event too, once for the one character.
    screen_.Type("n");
    EXPECT_EQ(counter.count, 3);
}

TEST_F(MainForm, SettingTheStringToItsOwnTextDoesNotRecount) {
    TypeInto(kString, "abc");
    // The letters serve as a marker: "3zz" stays only as long as nothing writes the count again.
    TypeInto(kLength, "zz");
    ASSERT_EQ(Text(kLength), "3zz");

    Form1->EdtStringEingabe->SetText("abc");
    EXPECT_EQ(Text(kLength), "3zz");

    // A text that really differs is counted and wipes out the marker.
    Form1->EdtStringEingabe->SetText("abcd");
    EXPECT_EQ(Text(kLength), "4");
}

// Closing

TEST_F(MainForm, CloseOnTheMainFormEndsTheApplication) {
    EXPECT_FALSE(app_->Terminated());
    Form1->Close();
    EXPECT_TRUE(app_->Terminated());
}

TEST_F(MainForm, ClosingTheWindowEndsTheApplication) {
    // The window is closed from the screen's side here, not by a call on the form, and must end
    // the application just the same.
    screen_.Close();
    EXPECT_TRUE(app_->Terminated());
}

TEST_F(MainForm, RunDeliversEventsUntilTheMainFormCloses) {
    bool ranAfterClose = false;
    // The three actions are queued in this order before Run starts. The first shows that events
    // are delivered, the second closes the form, and the third must no longer run.
    screen_.Later([this] { screen_.Type("abc"); });
    screen_.Later([] { Form1->Close(); });
    screen_.Later([&] { ranAfterClose = true; });
    app_->Run();
    EXPECT_TRUE(app_->Terminated());
    EXPECT_EQ(Text(kLength), "3");
    EXPECT_FALSE(ranAfterClose);
}

TEST_F(MainForm, ClosingAnotherFormLeavesTheApplicationRunning) {
    TTestForm* second = nullptr;
    app_->CreateForm(second);
    ASSERT_NE(second, nullptr);
    // The form created first, in SetUp, stays the main form; creating another does not replace it.
    EXPECT_EQ(app_->MainForm(), Form1);
    second->Close();
    EXPECT_FALSE(app_->Terminated());
}

TEST_F(MainForm, DestroyingTheApplicationFreesTheFormsAndTheirControls) {
    TTestForm* second = nullptr;
    app_->CreateForm(second);
    ASSERT_EQ(TTestForm::Live(), 1);
    // Makes the later check for an empty list meaningful, as there are controls to free at this
    // point.
    ASSERT_FALSE(screen_.Names().empty());

    // TearDown calls Destroy again, which then finds nothing left to free. Form1 must not be used
    // from here on, since the form it points to is gone; the screen is a separate object and can
    // still be asked.
    app_.Destroy();
    EXPECT_EQ(TTestForm::Live(), 0);
    EXPECT_TRUE(screen_.Names().empty());
    EXPECT_EQ(screen_.Focused(), "");
}

} // namespace
} // namespace wortsuche_test
