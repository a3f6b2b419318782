// The rules of ui/widget_layer.hpp that every backend keeps, checked on the backend this test
// is linked with, through the seam and a user's input to the native widgets (Backend's
// PressKey, TypeText, Paste and PressKeyWhileComposing). The tests follow the rules' order.

#include "tests/backend/recorders.hpp"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace wortsuche_test {
namespace {

const char* NameOf(ui::Key key) {
    switch (key) {
    case ui::Key::Tab:
        return "Tab";
    case ui::Key::Enter:
        return "Enter";
    case ui::Key::Escape:
        return "Escape";
    case ui::Key::Space:
        return "Space";
    case ui::Key::Left:
        return "Left";
    case ui::Key::Up:
        return "Up";
    case ui::Key::Right:
        return "Right";
    case ui::Key::Down:
        return "Down";
    }
    return "?";
}

std::string NameOf(ui::ShiftState shift) {
    std::string name;
    for (const auto& [held, what] :
         {std::pair{shift.shift, "Shift+"}, std::pair{shift.ctrl, "Ctrl+"},
          std::pair{shift.alt, "Alt+"}, std::pair{shift.meta, "Meta+"}}) {
        if (held) {
            name += what;
        }
    }
    return name;
}

bool Same(ui::ShiftState a, ui::ShiftState b) {
    return a.shift == b.shift && a.ctrl == b.ctrl && a.alt == b.alt && a.meta == b.meta;
}

constexpr ui::Key kAllKeys[] = {ui::Key::Tab,  ui::Key::Enter, ui::Key::Escape, ui::Key::Space,
                                ui::Key::Left, ui::Key::Up,    ui::Key::Right,  ui::Key::Down};

// --- Text changes

TEST_F(Backend, SetTextReportsTheChangeOnceBeforeItReturns) {
    RecordingEdit field(*this, "Edit1");
    field.native->SetText("abc");
    EXPECT_EQ(field.listener.changes, 1);
    EXPECT_EQ(field.native->Text(), "abc");
    field.native->SetText("abcd");
    EXPECT_EQ(field.listener.changes, 2);
}

TEST_F(Backend, EachTypedCharacterIsOneChange) {
    struct Case {
        std::string_view typed;
        int characters;
    };
    const Case cases[] = {
        {"a", 1},
        {"Wort", 4},
        // ä€!: two, three and one bytes.
        {"\xC3\xA4\xE2\x82\xAC!", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.typed)));
        RecordingEdit field(*this, "Edit1");
        field.native->Focus();
        Settle();
        TypeText(c.typed);
        EXPECT_EQ(field.native->Text(), c.typed);
        EXPECT_EQ(field.listener.changes, c.characters);
    }
}

TEST_F(Backend, TextComesBackByteForByte) {
    const std::string_view texts[] = {
        "",
        "a",
        "Stra\xC3\x9F"
        "e",                            // ß: two bytes
        "\xE2\x82\xAC",                 // €: three bytes
        "\xF0\x9F\x98\x80",             // U+1F600: four bytes, a surrogate pair in UTF-16
        "e\xCC\x81",                    // e and a combining acute accent
        "\xEF\xBF\xBF\xF4\x8F\xBF\xBF", // U+FFFF and U+10FFFF
        "\xEF\xBB\xBF"
        "BOM", // U+FEFF first: a character of the text, not a byte order mark
        "Wortsuche im String",
    };
    for (const std::string_view text : texts) {
        SCOPED_TRACE(testing::PrintToString(std::string(text)));
        RecordingEdit field(*this, "Edit1", text);
        EXPECT_EQ(field.native->Text(), text);
        field.native->SetText(std::string(text) + "x");
        EXPECT_EQ(field.native->Text(), std::string(text) + "x");
    }
}

TEST_F(Backend, ControlCharactersComeBackByteForByte) {
    using namespace std::string_view_literals;
    struct Case {
        std::string_view text;
        // What a page's field holds of it. Exception on the web: an <input> holds one line,
        // and HTML's value sanitization removes every CR and LF it is given (the browser does
        // the same to what the user pastes); the rest of the text stays as given.
        std::string_view onWeb;
        // What a Windows edit holds of it. Exception on Win32: the text of an Edit control
        // ends at its first NUL (WM_SETTEXT and WM_GETTEXT carry C strings).
        std::string_view onWin32;
    };
    const Case cases[] = {
        {"a\nb", "ab", "a\nb"},
        {"a\r\nb", "ab", "a\r\nb"},
        {"\ra\r", "a", "\ra\r"},
        {"a\0b"sv, "a\0b"sv, "a"},
        {"\tx\x7F\x1B", "\tx\x7F\x1B", "\tx\x7F\x1B"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
#if defined(WORTSUCHE_TEST_WEB_BACKEND)
        const std::string expected(c.onWeb);
#elif defined(WORTSUCHE_TEST_WIN32_BACKEND)
        const std::string expected(c.onWin32);
#else
        const std::string expected(c.text);
#endif
        RecordingEdit field(*this, "Edit1", c.text);
        EXPECT_EQ(field.native->Text(), expected);
        field.native->SetText(std::string(c.text) + "x");
#if defined(WORTSUCHE_TEST_WIN32_BACKEND)
        // What follows a NUL is gone with it, the appended x included.
        EXPECT_EQ(field.native->Text(),
                  c.text.find('\0') == std::string_view::npos ? expected + "x" : expected);
#else
        EXPECT_EQ(field.native->Text(), expected + "x");
#endif
    }
}

// --- Length

TEST_F(Backend, MaxLengthCountsUtf16CodeUnits) {
    struct Case {
        int limit;
        std::string_view typed;
        std::string_view kept;
    };
    const Case cases[] = {
        // U+1F600 is two units (four bytes): two of them fill the field after "ab".
        {6, "ab\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80",
         "ab\xF0\x9F\x98\x80\xF0\x9F\x98\x80"},
        // ä is one unit (two bytes).
        {4, "\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4", "\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4"},
        // € is one unit (three bytes).
        {3,
         "a\xE2\x82\xAC"
         "b\xE2\x82\xAC",
         "a\xE2\x82\xAC"
         "b"},
        // Counting bytes would keep "aäbc", counting characters all of "aäb😀c".
        {5,
         "a\xC3\xA4"
         "b\xF0\x9F\x98\x80"
         "c",
         "a\xC3\xA4"
         "b\xF0\x9F\x98\x80"},
    };
    for (const Case& c : cases) {
        for (const bool atCreation : {true, false}) {
            SCOPED_TRACE(testing::PrintToString(std::string(c.typed)) + " limit " +
                         std::to_string(c.limit) + (atCreation ? " at creation" : " set later"));
            RecordingEdit field(*this, "Edit1", "", atCreation ? c.limit : 0);
            if (!atCreation) {
                field.native->SetMaxLength(c.limit);
            }
            field.native->Focus();
            Settle();
            TypeText(c.typed);
            EXPECT_EQ(field.native->Text(), c.kept);
            // Full: a character more changes nothing, and nothing is reported.
            const int changes = field.listener.changes;
            TypeText("x");
            EXPECT_EQ(field.native->Text(), c.kept);
            EXPECT_EQ(field.listener.changes, changes);
        }
    }
}

TEST_F(Backend, WithoutALimitTypingGoesPastNativeDefaults) {
    // Native line edits start with a limit of 32,767 characters, which the user's typing
    // keeps (a program's text does not: that is why this types).
    struct Case {
        const char* what;
        int atCreation;
        int setLater;
    };
    const Case cases[] = {
        {"no limit at creation", 0, 0},
        {"a limit at creation, then none", 10, 0},
        {"a limit set later, then none", 0, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingEdit field(*this, "Edit1", "", c.atCreation);
        if (c.setLater != 0) {
            field.native->SetMaxLength(c.setLater);
        }
        if (c.atCreation != 0 || c.setLater != 0) {
            field.native->SetMaxLength(0);
        }
        field.native->SetText(std::string(32'767, 'x'));
        field.native->Focus();
        Settle();
        TypeText("y");
        const std::string text = field.native->Text();
        EXPECT_EQ(text.size(), 32'768U);
        EXPECT_EQ(std::count(text.begin(), text.end(), 'y'), 1);
    }
}

TEST_F(Backend, AnEditWithoutLimitTakesMoreThanNativeDefaults) {
    // Native line edits start with limits of 32,767 characters.
    const std::string text(100'000, 'x');
    RecordingEdit field(*this, "Edit1");
    field.native->SetText(text);
    EXPECT_EQ(field.native->Text().size(), text.size());
}

// An insert that would pass the limit keeps its leading part that fits, in whole characters.
TEST_F(Backend, AnInsertPastTheLimitKeepsTheWholeCharactersThatFit) {
    enum class Input { Typed, Pasted };
    struct Case {
        const char* what;
        int limit;
        // Typed first (within the limit); with selected, then selected whole.
        std::string_view before;
        bool selected;
        Input input;
        std::string_view inserted;
        std::string_view kept;
        // The changes the insert reports.
        int changes;
    };
    const Case cases[] = {
        // U+1F600 is two units: with one unit left it does not fit, the c after it does.
        {"typed, a pair at the edge", 3, "ab", false, Input::Typed,
         "\xF0\x9F\x98\x80"
         "c",
         "abc", 1},
        {"pasted, the leading part that fits", 5, "ab", false, Input::Pasted, "cdefg", "abcde", 1},
        // ä, € and ö are one unit each, two or three bytes.
        {"pasted, counted in units", 4, "a", false, Input::Pasted,
         "\xC3\xA4\xE2\x82\xAC\xC3\xB6\xC3\xBC", "a\xC3\xA4\xE2\x82\xAC\xC3\xB6", 1},
        // The pair is left out whole, and what follows it with it: the part kept leads.
        {"pasted, a pair at the edge", 4, "ab", false, Input::Pasted,
         "c\xF0\x9F\x98\x80"
         "d",
         "abc", 1},
        {"pasted, a pair that fits and one that does not", 5, "ab", false, Input::Pasted,
         "\xF0\x9F\x98\x80\xF0\x9F\x98\x80", "ab\xF0\x9F\x98\x80", 1},
        {"pasted over a selection, a pair at the edge", 3, "abc", true, Input::Pasted,
         "xy\xF0\x9F\x98\x80"
         "z",
         "xy", 1},
        {"pasted into a full field", 3, "abc", false, Input::Pasted, "d", "abc", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingEdit field(*this, "Edit1", "", c.limit);
        field.native->Focus();
        Settle();
        TypeText(c.before);
        ASSERT_EQ(field.native->Text(), c.before);
        if (c.selected) {
            field.native->SelectAll();
        }
        const int changes = field.listener.changes;
        if (c.input == Input::Typed) {
            TypeText(c.inserted);
        } else {
            Paste(c.inserted);
        }
        EXPECT_EQ(field.native->Text(), c.kept);
        EXPECT_EQ(field.listener.changes - changes, c.changes);
    }
}

// The limit binds what the user inserts: a text already longer (typed before the limit came,
// or the program's) stays whole, and takes nothing more until the limit goes.
TEST_F(Backend, ALimitBelowTheTextKeepsTheTextAndTakesNoMore) {
    enum class Made { TypedThenLimited, SetThenLimited, LimitedThenSet, AtCreation };
    struct Case {
        const char* what;
        Made made;
    };
    const Case cases[] = {
        {"typed, then a lower limit", Made::TypedThenLimited},
        {"set by the program, then a lower limit", Made::SetThenLimited},
        {"set by the program under a lower limit", Made::LimitedThenSet},
        {"given at creation with a lower limit", Made::AtCreation},
    };
    const std::string_view text = "abcdef";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const bool atCreation = c.made == Made::AtCreation;
        RecordingEdit field(*this, "Edit1", atCreation ? text : "", atCreation ? 3 : 0);
        field.native->Focus();
        Settle();
        switch (c.made) {
        case Made::TypedThenLimited:
            TypeText(text);
            field.native->SetMaxLength(3);
            break;
        case Made::SetThenLimited:
            field.native->SetText(text);
            field.native->SetMaxLength(3);
            break;
        case Made::LimitedThenSet:
            field.native->SetMaxLength(3);
            field.native->SetText(text);
            break;
        case Made::AtCreation:
            break;
        }
        Settle();
        EXPECT_EQ(field.native->Text(), text);
        const int changes = field.listener.changes;
        TypeText("x");
        Paste("y");
        EXPECT_EQ(field.native->Text(), text);
        EXPECT_EQ(field.listener.changes, changes);
        // 0: no limit, and the field takes more again.
        field.native->SetMaxLength(0);
        TypeText("x");
        const std::string now = field.native->Text();
        EXPECT_EQ(now.size(), text.size() + 1);
        EXPECT_EQ(std::count(now.begin(), now.end(), 'x'), 1);
        EXPECT_EQ(field.listener.changes, changes + 1);
    }
}

// --- Keys

TEST_F(Backend, OffersTheCoresKeysDownAndUpWithTheShiftStateHeld) {
    RecordingEdit field(*this, "Edit1");
    RecordingButton button(*this, "Button1");
    const ui::ShiftState states[] = {
        {},
        {.shift = true},
        {.ctrl = true},
        {.alt = true},
        // Command, the Windows key, Super: reported, and the core decides what it means.
        {.meta = true},
        {.shift = true, .meta = true},
    };
    struct Widget {
        const char* name;
        ui::NativeFocusable& native;
        FocusRecord& listener;
    };
    const Widget widgets[] = {{"edit", *field.native, field.listener},
                              {"button", *button.native, button.listener}};
    for (const Widget& widget : widgets) {
        // Taken, so that no key acts natively (Space would click the button).
        widget.listener.takesKeys = true;
        widget.native.Focus();
        Settle();
        for (const ui::Key key : kAllKeys) {
            for (const ui::ShiftState shift : states) {
                SCOPED_TRACE(std::string(widget.name) + " " + NameOf(shift) + NameOf(key));
                widget.listener.keys.clear();
                PressKey(key, shift);
                ASSERT_EQ(widget.listener.keys.size(), 2U);
                EXPECT_TRUE(widget.listener.keys[0].down);
                EXPECT_FALSE(widget.listener.keys[1].down);
                for (const FocusRecord::KeyEvent& event : widget.listener.keys) {
                    EXPECT_EQ(event.key, key);
                    EXPECT_TRUE(Same(event.shift, shift)) << NameOf(event.shift);
                }
            }
        }
    }
    EXPECT_EQ(field.native->Text(), "");
    EXPECT_EQ(button.listener.clicks, 0);
}

TEST_F(Backend, TypedCharactersOfferNoKeys) {
    RecordingEdit field(*this, "Edit1");
    field.native->Focus();
    Settle();
    const std::string_view typed = "aZ9.,-_\xC3\xA4\xE2\x82\xAC";
    TypeText(typed);
    EXPECT_TRUE(field.listener.keys.empty());
    EXPECT_EQ(field.native->Text(), typed);
}

TEST_F(Backend, AKeyTheCoreTakesDoesNothingInTheField) {
    struct Case {
        ui::Key key;
        bool taken;
        // After "ab", the key, and "c".
        std::string_view text;
    };
    const Case cases[] = {
        {ui::Key::Space, true, "abc"},
        {ui::Key::Space, false, "ab c"},
        {ui::Key::Left, true, "abc"},
        {ui::Key::Left, false, "acb"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(NameOf(c.key)) + (c.taken ? " taken" : " left"));
        RecordingEdit field(*this, "Edit1");
        field.native->Focus();
        Settle();
        TypeText("ab");
        field.listener.takesKeys = c.taken;
        PressKey(c.key);
        EXPECT_EQ(field.listener.keys.size(), 2U);
        TypeText("c");
        EXPECT_EQ(field.native->Text(), c.text);
    }
}

TEST_F(Backend, AnEditNeverTypesTheCharactersOfTheCoresKeys) {
    for (const ui::Key key : {ui::Key::Tab, ui::Key::Enter, ui::Key::Escape}) {
        for (const bool taken : {true, false}) {
            for (const ui::ShiftState shift : {ui::ShiftState{}, ui::ShiftState{.shift = true}}) {
                SCOPED_TRACE(NameOf(shift) + NameOf(key) + (taken ? " taken" : " left"));
                RecordingEdit field(*this, "Edit1");
                field.native->Focus();
                Settle();
                TypeText("ab");
                const int changes = field.listener.changes;
                field.listener.takesKeys = taken;
                PressKey(key, shift);
                EXPECT_EQ(field.listener.keys.size(), 2U);
                EXPECT_EQ(field.native->Text(), "ab");
                EXPECT_EQ(field.listener.changes, changes);
            }
        }
    }
}

TEST_F(Backend, KeysAnInputMethodComposesAreNotOffered) {
    const std::string_view preedit = "\xE3\x81\xAB\xE3\x81\xBB"; // にほ
    for (const ui::Key key : kAllKeys) {
        SCOPED_TRACE(NameOf(key));
        RecordingEdit field(*this, "Edit1");
        field.native->Focus();
        Settle();
        TypeText("ab");
        field.listener.takesKeys = true;
        PressKeyWhileComposing(preedit, key);
        EXPECT_TRUE(field.listener.keys.empty());
        // The composition was cancelled: nothing of it is in the text.
        EXPECT_EQ(field.native->Text().find(preedit), std::string::npos);
        // Once it is over, the key is the core's again.
        PressKey(key);
        EXPECT_EQ(field.listener.keys.size(), 2U);
    }
}

TEST_F(Backend, ACancelledCompositionChangesNothing) {
    RecordingEdit field(*this, "Edit1");
    field.native->Focus();
    Settle();
    TypeText("ab");
    const int changes = field.listener.changes;
    field.listener.takesKeys = true;
    PressKeyWhileComposing("\xE3\x81\xAB", ui::Key::Escape);
    EXPECT_EQ(field.native->Text(), "ab");
    EXPECT_EQ(field.listener.changes, changes);
}

// --- Focus

TEST_F(Backend, ReportsEveryFocusChangeAndNoneForTheFocusAWidgetHas) {
    RecordingEdit first(*this, "Edit1");
    RecordingEdit second(*this, "Edit2");
    RecordingButton button(*this, "Button1");
    for (ui::NativeFocusable* next : std::vector<ui::NativeFocusable*>{
             first.native.get(), second.native.get(), button.native.get(), first.native.get()}) {
        next->Focus();
        Settle();
    }
    EXPECT_EQ(first.listener.focusIns, 2);
    EXPECT_EQ(first.listener.focusOuts, 1);
    EXPECT_EQ(second.listener.focusIns, 1);
    EXPECT_EQ(second.listener.focusOuts, 1);
    EXPECT_EQ(button.listener.focusIns, 1);
    EXPECT_EQ(button.listener.focusOuts, 1);
    first.native->Focus();
    Settle();
    EXPECT_EQ(first.listener.focusIns, 2);
    EXPECT_EQ(first.listener.focusOuts, 1);
    // The keys go where the focus is.
    first.listener.takesKeys = true;
    PressKey(ui::Key::Tab);
    EXPECT_EQ(first.listener.keys.size(), 2U);
    EXPECT_TRUE(second.listener.keys.empty());
    EXPECT_TRUE(button.listener.keys.empty());
}

// --- Forms

TEST_F(Backend, AFormKeepsItsClientSizeWhereverItIsAskedToGo) {
    struct Case {
        const char* what;
        ui::FormGeometry geometry;
    };
    const Case cases[] = {
        {"at an origin", {{645, 546}, {320, 206}, ui::Placement::AtOrigin}},
        {"far off every screen", {{-30'000, 30'000}, {300, 180}, ui::Placement::AtOrigin}},
        {"where the system likes", {{0, 0}, {400, 250}, ui::Placement::SystemDefault}},
        {"centred", {{10, 10}, {250, 150}, ui::Placement::ScreenCenter}},
    };
    RecordingEdit field(*this, "Edit1");
    field.native->Focus();
    Settle();
    const int activations = formListener.activations;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        form->SetGeometry(c.geometry);
        Settle();
        EXPECT_EQ(FormClientSize(), c.geometry.client);
        EXPECT_EQ(formListener.activations, activations);
        EXPECT_EQ(formListener.closeRequests, 0);
    }
    // The form's widgets go on working where it went. A host may take the keyboard from a
    // window that went off every screen (an X server's does), so the field asks for it again.
    field.native->Focus();
    Settle();
    TypeText("ok");
    EXPECT_EQ(field.native->Text(), "ok");
}

TEST_F(Backend, PreferredSizesFollowTheText) {
    const auto shortLabel = Widgets().CreateLabel(*form, {"Label1", {8, 8, 10, 10}, "abc"});
    const auto longLabel = Widgets().CreateLabel(*form, {"Label2", {8, 30, 10, 10}, "abcabcabc"});
    const ui::Size small = shortLabel->PreferredSize();
    const ui::Size large = longLabel->PreferredSize();
    EXPECT_GT(small.width, 0);
    EXPECT_GT(small.height, 0);
    EXPECT_GT(large.width, small.width);
    EXPECT_EQ(large.height, small.height);

    // A new caption is measured anew.
    shortLabel->SetCaption("abcabcabc");
    EXPECT_EQ(shortLabel->PreferredSize(), large);

    RecordingEdit field(*this, "Edit1");
    EXPECT_GT(field.native->PreferredHeight(), small.height);
}

// --- Destruction

TEST_F(Backend, ADestroyedWidgetReportsNothing) {
    RecordingEdit first(*this, "Edit1", "one");
    RecordingEdit second(*this, "Edit2", "two");
    RecordingButton button(*this, "Button1");
    first.native->Focus();
    Settle();
    ASSERT_EQ(first.listener.focusIns, 1);
    // Whatever the platform does with the focus of a widget that goes away, the widget's own
    // listener hears nothing from the moment its destructor starts.
    first.listener.closed = true;
    first.native.reset();
    button.listener.closed = true;
    button.native.reset();
    Settle();
    // Nor from the input that follows, wherever the platform put the focus.
    PressKey(ui::Key::Tab);
    TypeText("x");
    EXPECT_EQ(first.listener.afterClose, 0);
    EXPECT_EQ(button.listener.afterClose, 0);
    EXPECT_EQ(second.native->Text().substr(0, 3), "two");
}

// --- Threads

TEST_F(Backend, EveryReportComesOnTheThreadThatMadeTheWidget) {
    RecordingEdit field(*this, "Edit1");
    RecordingButton button(*this, "Button1");
    field.native->Focus();
    Settle();
    TypeText("ab");
    field.listener.takesKeys = true;
    PressKey(ui::Key::Enter);
    field.native->SetText("neu");
    button.native->Focus();
    Settle();
    button.listener.takesKeys = true;
    PressKey(ui::Key::Space);
    EXPECT_GE(field.listener.heard, 6); // focus in and out, two characters, Enter, SetText
    EXPECT_GE(button.listener.heard, 3);
    EXPECT_EQ(field.listener.offThread, 0);
    EXPECT_EQ(button.listener.offThread, 0);
}

} // namespace
} // namespace wortsuche_test
