// What the web backend does with the page's own elements and events: what a field's <input>
// holds, which keys it offers to the core and which it cancels, a held key, and the error
// prompt's <dialog>. Events are dispatched to the elements from script (the keys a
// user types are the browser's trusted events; e2e/web drives those): dispatchEvent() tells
// whether the backend cancelled an event.

#include "tests/backend/recorders.hpp"
#include "tests/support/utf16_reference.hpp"
#include "ui/utf/utf.hpp"

#include <cstddef>
#include <emscripten.h>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

// The UTF-16 code units of the value of the element with that id, or -1 when there is none.
EM_JS(int, wortsuche_test_value_unit, (const char* id, int index), {
    const element = document.getElementById(UTF8ToString(id));
    return element && index < element.value.length ? element.value.charCodeAt(index) : -1;
});
EM_JS(int, wortsuche_test_value_units, (const char* id), {
    const element = document.getElementById(UTF8ToString(id));
    return element ? element.value.length : -1;
});

// Copies the value of the element with that id into `buffer` as UTF-16 code units, at most
// `capacity` of them; returns how many units the value has (-1: no such element).
EM_JS(int, wortsuche_test_value_copy, (const char* id, char16_t* buffer, int capacity), {
    const element = document.getElementById(UTF8ToString(id));
    if (!element) {
        return -1;
    }
    const value = element.value;
    for (let i = 0; i < Math.min(capacity, value.length); ++i) {
        HEAPU16[(buffer >> 1) + i] = value.charCodeAt(i);
    }
    return value.length;
});

// A change of the focused field with that id, its selection [start, end) first, made as the
// browser makes it: how 0 inserts the units by the browser's own editing (execCommand, which
// fires the input event that typing does, after the beforeinput that a key would bring and a
// script's execCommand does not), 1 deletes backwards and 2 forwards the same way (Backspace,
// Delete), 3 replaces [start, end) by script with an input event and no
// beforeinput (as autofill does), 4 does that after a beforeinput of the same kind at the
// field's end that no input followed, the caret left at the end, 5 is Ctrl+Z and 6 Ctrl+Y,
// 7 an input method that composes at the selection and commits the units.
EM_JS(void, wortsuche_test_change,
      (const char* id, int how, int start, int end, const char16_t* units, int count), {
          const field = document.getElementById(UTF8ToString(id));
          let text = "";
          for (let i = 0; i < count; ++i) {
              text += String.fromCharCode(HEAPU16[(units >> 1) + i]);
          }
          field.focus();
          field.setSelectionRange(start, end);
          const input = function(type, composing) {
              field.dispatchEvent(new InputEvent(
                  "input",
                  {bubbles : true, inputType : type, data : text, isComposing : composing}));
          };
          const compose = function(type, data) {
              field.dispatchEvent(new CompositionEvent(type, {bubbles : true, data : data}));
          };
          const types = [ "insertText", "deleteContentBackward", "deleteContentForward" ];
          const commands = [ "insertText", "delete", "forwardDelete" ];
          if (how <= 2) {
              field.dispatchEvent(new InputEvent(
                  "beforeinput", {bubbles : true, cancelable : true, inputType : types[how]}));
              document.execCommand(commands[how], false, text);
          } else if (how == 3) {
              field.setRangeText(text, start, end, "end");
              input("insertReplacementText", false);
          } else if (how == 4) {
              const length = field.value.length;
              field.setSelectionRange(length, length);
              field.dispatchEvent(new InputEvent(
                  "beforeinput", {bubbles : true, cancelable : true, inputType : "insertText"}));
              field.setRangeText(text, start, end);
              field.setSelectionRange(field.value.length, field.value.length);
              input("insertText", false);
          } else if (how == 5 || how == 6) {
              field.dispatchEvent(new KeyboardEvent(
                  "keydown",
                  {key : how == 5 ? "z" : "y", ctrlKey : true, bubbles : true, cancelable : true}));
          } else {
              compose("compositionstart", "");
              field.setRangeText("\u306B", start, end, "end");
              input("insertCompositionText", true);
              field.setRangeText(text, start, start + 1, "end");
              input("insertCompositionText", true);
              compose("compositionend", text);
          }
      });

// A key event of that type ("keydown", "keyup") and DOM key name at the element with that id;
// flags: 1 Shift, 2 Ctrl, 4 Alt, 8 Meta, 16 repeat, 32 composing. Returns 1 when the backend
// cancelled it, 0 when not, -1 when there is no such element.
EM_JS(int, wortsuche_test_key, (const char* id, const char* type, const char* key, int flags), {
    const element = document.getElementById(UTF8ToString(id));
    if (!element) {
        return -1;
    }
    const event = new KeyboardEvent(UTF8ToString(type), {
        key : UTF8ToString(key),
        bubbles : true,
        cancelable : true,
        shiftKey : (flags & 1) != 0,
        ctrlKey : (flags & 2) != 0,
        altKey : (flags & 4) != 0,
        metaKey : (flags & 8) != 0,
        repeat : (flags & 16) != 0,
        isComposing : (flags & 32) != 0,
    });
    return element.dispatchEvent(event) ? 0 : 1;
});

// The open error prompts, and a click on a button of the first one by its caption.
EM_JS(int, wortsuche_test_open_prompts, (),
      { return document.querySelectorAll('dialog.wortsuche-prompt[open]').length; });
// (No arrow functions here: clang-format would split their "=>".)
EM_JS(int, wortsuche_test_answer_prompt, (const char* caption), {
    const dialog = document.querySelector('dialog.wortsuche-prompt[open]');
    const wanted = UTF8ToString(caption);
    for (const button of dialog ? dialog.querySelectorAll('button') : []) {
        if (button.textContent == wanted) {
            button.click();
            return 1;
        }
    }
    return 0;
});
// Escape in a modal <dialog>: the browser sends it a cancelable "cancel".
EM_JS(int, wortsuche_test_cancel_prompt, (), {
    const dialog = document.querySelector('dialog.wortsuche-prompt[open]');
    if (!dialog) {
        return 0;
    }
    dialog.dispatchEvent(new Event('cancel', {cancelable : true}));
    return 1;
});
namespace wortsuche_test {
namespace {

constexpr int kShift = 1;
constexpr int kCtrl = 2;
constexpr int kAlt = 4;
constexpr int kMeta = 8;
constexpr int kRepeat = 16;
constexpr int kComposing = 32;

// U+FEFF at the start of a text is a character of it (a zero width no-break space), not a
// byte order mark to drop: UTF-16 in memory has no byte order to mark.
TEST_F(Backend, ALeadingZeroWidthNoBreakSpaceStaysInTheField) {
    const std::string text = "\xEF\xBB\xBF"
                             "abc";
    RecordingEdit field(*this, "Edit1", text);
    EXPECT_EQ(wortsuche_test_value_units("Edit1"), 4);
    EXPECT_EQ(wortsuche_test_value_unit("Edit1", 0), 0xFEFF);
    EXPECT_EQ(field.native->Text(), text);

    field.native->SetText(text + text);
    EXPECT_EQ(wortsuche_test_value_units("Edit1"), 8);
    EXPECT_EQ(wortsuche_test_value_unit("Edit1", 0), 0xFEFF);
    EXPECT_EQ(wortsuche_test_value_unit("Edit1", 4), 0xFEFF);
    EXPECT_EQ(field.native->Text(), text + text);
}

std::u16string ValueOf(const char* id) {
    std::u16string units(static_cast<std::size_t>(wortsuche_test_value_copy(id, nullptr, 0)),
                         u'\0');
    wortsuche_test_value_copy(id, units.data(), static_cast<int>(units.size()));
    return units;
}

// The field's text as the module keeps it (as UTF-8, change by change from the input events)
// is the UTF-8 of what the <input> holds after every kind of change: at the start, in the middle
// and at the end, of characters of each length, combining marks, pairs and lone surrogate
// halves (which a page's script can put into an <input>), between the halves of a pair, by the
// browser's own editing, by script with and without a beforeinput that fits, undo and redo, an
// input method, and the program's own text.
TEST_F(Backend, TheFieldsUtf8FollowsEveryChangeOfTheInput) {
    enum How { Insert, Backspace, Delete, Script, AfterAStaleBeforeInput, Undo, Redo, Compose };
    constexpr char16_t kHigh = 0xD83D;
    constexpr char16_t kLow = 0xDE00;
    struct Step {
        const char* what;
        How how;
        std::size_t start;
        std::size_t end;
        std::u16string units;
        // Units deleted before `start` (Backspace) or after `end` (Delete) with no selection.
        std::size_t deleted;
    };
    // The text starts as a, ä, €, U+1F600 (a pair), e and a combining acute: positions
    // 0 1 2 3-4 5 6; each step says where it works in the text as the steps before left it.
    const Step steps[] = {
        {"typing at the start", Insert, 0, 0, u"x", 0},
        {"typing in the middle, before a pair", Insert, 4, 4, u"\u00DF", 0},
        {"typing a pair at the end", Insert, 9, 9, u"\U0001F600", 0},
        {"a letter between the halves of a pair", Script, 6, 6, u"z", 0},
        {"the letter between the halves deleted", Script, 6, 7, u"", 0},
        {"a lone high half at the start", Script, 0, 0, {kHigh}, 0},
        {"a lone low half at the end", Script, 12, 12, {kLow}, 0},
        {"typing after the lone high half", Insert, 1, 1, u"q", 0},
        {"Backspace of that letter", Backspace, 2, 2, u"", 1},
        {"Backspace after a pair", Backspace, 8, 8, u"", 2},
        {"Delete before a pair, in front of a lone low half", Delete, 8, 8, u"", 2},
        // Selected: engines differ on a Backspace after a mark (WebKit takes e and the mark).
        {"Backspace of a selected combining mark", Backspace, 7, 8, u"", 0},
        {"typing the mark again", Insert, 7, 7, u"\u0301", 0},
        {"Backspace over a selection in the middle", Backspace, 1, 4, u"", 0},
        {"typing over a selection from the start", Insert, 0, 2, u"\U0001F600\u20AC", 0},
        {"undo", Undo, 0, 0, u"", 0},
        {"redo", Redo, 0, 0, u"", 0},
        {"an input method at the end", Compose, 7, 7, u"\u65E5\u672C", 0},
        {"a lone low half at the end again", Script, 9, 9, {kLow}, 0},
        {"a high half in front of it, which pairs with it", Script, 9, 9, {kHigh}, 0},
        {"a change in front of a stale selection", AfterAStaleBeforeInput, 1, 3, u"K\u00F6", 0},
        {"everything replaced by script (autofill)", Script, 0, 11, u"K\u00F6ln", 0},
    };
    RecordingEdit field(*this, "Edit1",
                        "a\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80"
                        "e\xCC\x81");
    std::vector<std::u16string> texts = {ValueOf("Edit1")};
    ASSERT_EQ(texts.back(), u"a\u00E4\u20AC\U0001F600e\u0301");
    std::vector<std::u16string> undone;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        const std::u16string before = texts.back();
        std::u16string expected = before;
        switch (step.how) {
        case Undo:
            undone.push_back(before);
            texts.pop_back();
            expected = texts.back();
            texts.pop_back();
            break;
        case Redo:
            expected = undone.back();
            undone.pop_back();
            break;
        case Backspace:
            expected.erase(step.start - step.deleted, step.end - step.start + step.deleted);
            break;
        case Delete:
            expected.erase(step.start, step.end - step.start + step.deleted);
            break;
        case Compose:
        default:
            expected.replace(step.start, step.end - step.start, step.units);
            break;
        }
        const int changes = field.listener.changes;
        wortsuche_test_change("Edit1", step.how, static_cast<int>(step.start),
                              static_cast<int>(step.end), step.units.data(),
                              static_cast<int>(step.units.size()));
        Settle();
        const std::u16string value = ValueOf("Edit1");
        EXPECT_EQ(test_support::Hex(value), test_support::Hex(expected));
        EXPECT_EQ(test_support::Hex(field.native->Text()),
                  test_support::Hex(test_support::ReferenceUtf8(value)))
            << "value " << test_support::Hex(value);
        EXPECT_GT(field.listener.changes, changes);
        texts.push_back(value);
    }

    // The program's own text, and one the <input> holds otherwise (without its line break).
    field.native->SetText("neu\xC3\xA4");
    EXPECT_EQ(field.native->Text(), "neu\xC3\xA4");
    field.native->SetText("zwei\nZeilen");
    EXPECT_EQ(field.native->Text(), ui::Utf16ToUtf8(ValueOf("Edit1")));
    EXPECT_EQ(field.native->Text().find('\n'), std::string::npos);
    // And a change goes on from there.
    wortsuche_test_change("Edit1", Insert, 4, 4, u"\u20AC", 1);
    Settle();
    EXPECT_EQ(test_support::Hex(field.native->Text()),
              test_support::Hex(test_support::ReferenceUtf8(ValueOf("Edit1"))));
}

TEST_F(Backend, OffersTheCoresKeysAndCancelsWhatItTakes) {
    RecordingEdit field(*this, "Edit1");
    RecordingButton button(*this, "Button1");
    struct Case {
        const char* key;
        int flags;
        std::optional<ui::Key> offered;
    };
    const Case cases[] = {
        {"Tab", 0, ui::Key::Tab},
        {"Tab", kShift, ui::Key::Tab},
        {"Tab", kCtrl, ui::Key::Tab},
        {"Enter", 0, ui::Key::Enter},
        {"Enter", kAlt, ui::Key::Enter},
        {"Escape", 0, ui::Key::Escape},
        {" ", 0, ui::Key::Space},
        {"ArrowLeft", 0, ui::Key::Left},
        {"ArrowUp", 0, ui::Key::Up},
        {"ArrowRight", kShift, ui::Key::Right},
        {"ArrowDown", 0, ui::Key::Down},
        // Every other key is the element's alone.
        {"a", 0, std::nullopt},
        {"Backspace", 0, std::nullopt},
        {"Home", 0, std::nullopt},
        {"F1", 0, std::nullopt},
        {"Spacebar", 0, std::nullopt},
        // A key with Meta is offered (the core leaves it to the browser); an input method's
        // keys are not the core's.
        {"Tab", kMeta, ui::Key::Tab},
        {" ", kMeta | kShift, ui::Key::Space},
        {"Enter", kComposing, std::nullopt},
    };
    const char* ids[] = {"Edit1", "Button1"};
    FocusRecord* listeners[] = {&field.listener, &button.listener};
    for (int widget = 0; widget < 2; ++widget) {
        FocusRecord& listener = *listeners[widget];
        for (const bool takes : {true, false}) {
            listener.takesKeys = takes;
            for (const Case& c : cases) {
                SCOPED_TRACE(std::string(ids[widget]) + " " + c.key + " flags " +
                             std::to_string(c.flags) + (takes ? " taken" : " left"));
                listener.keys.clear();
                const int downCancelled =
                    wortsuche_test_key(ids[widget], "keydown", c.key, c.flags);
                const int upCancelled = wortsuche_test_key(ids[widget], "keyup", c.key, c.flags);
                if (!c.offered) {
                    EXPECT_TRUE(listener.keys.empty());
                    EXPECT_EQ(downCancelled, 0);
                    EXPECT_EQ(upCancelled, 0);
                    continue;
                }
                ASSERT_EQ(listener.keys.size(), 2U);
                EXPECT_TRUE(listener.keys[0].down);
                EXPECT_FALSE(listener.keys[1].down);
                for (const FocusRecord::KeyEvent& event : listener.keys) {
                    EXPECT_EQ(event.key, *c.offered);
                    EXPECT_EQ(event.shift.shift, (c.flags & kShift) != 0);
                    EXPECT_EQ(event.shift.ctrl, (c.flags & kCtrl) != 0);
                    EXPECT_EQ(event.shift.alt, (c.flags & kAlt) != 0);
                    EXPECT_EQ(event.shift.meta, (c.flags & kMeta) != 0);
                }
                // Taken: the element acts neither on the key nor on its character.
                EXPECT_EQ(downCancelled, takes ? 1 : 0);
                EXPECT_EQ(upCancelled, takes ? 1 : 0);
            }
        }
    }
}

TEST_F(Backend, AHeldKeyRepeatsItsKeyDownOnly) {
    RecordingEdit field(*this, "Edit1");
    wortsuche_test_key("Edit1", "keydown", "ArrowRight", 0);
    wortsuche_test_key("Edit1", "keydown", "ArrowRight", kRepeat);
    wortsuche_test_key("Edit1", "keydown", "ArrowRight", kRepeat);
    wortsuche_test_key("Edit1", "keyup", "ArrowRight", kRepeat);
    wortsuche_test_key("Edit1", "keyup", "ArrowRight", 0);
    std::vector<bool> downs;
    for (const FocusRecord::KeyEvent& event : field.listener.keys) {
        EXPECT_EQ(event.key, ui::Key::Right);
        downs.push_back(event.down);
    }
    EXPECT_EQ(downs, (std::vector<bool>{true, true, true, false}));
}

TEST_F(Backend, APromptTakesTheInputAndAnswersOnce) {
    RecordingEdit field(*this, "Edit1");
    field.listener.takesKeys = true;
    std::vector<ui::PromptAnswer> first;
    std::vector<ui::PromptAnswer> second;
    Widgets().ShowErrorPrompt("Test", "first", [&](ui::PromptAnswer a) { first.push_back(a); });
    Widgets().ShowErrorPrompt("Test", "second", [&](ui::PromptAnswer a) { second.push_back(a); });
    // The second waits for the first, and nothing is answered yet.
    EXPECT_EQ(wortsuche_test_open_prompts(), 1);
    EXPECT_TRUE(first.empty());
    EXPECT_TRUE(second.empty());

    // While it is open the form hears no keys.
    EXPECT_EQ(wortsuche_test_key("Edit1", "keydown", "Tab", 0), 0);
    EXPECT_TRUE(field.listener.keys.empty());

    ASSERT_EQ(wortsuche_test_answer_prompt("Fortfahren"), 1);
    EXPECT_EQ(first, std::vector<ui::PromptAnswer>{ui::PromptAnswer::Continue});
    EXPECT_TRUE(second.empty());
    EXPECT_EQ(wortsuche_test_open_prompts(), 1);

    // Escape is Abbrechen.
    ASSERT_EQ(wortsuche_test_cancel_prompt(), 1);
    EXPECT_EQ(second, std::vector<ui::PromptAnswer>{ui::PromptAnswer::Abort});
    EXPECT_EQ(first.size(), 1U);
    EXPECT_EQ(wortsuche_test_open_prompts(), 0);

    // The form hears its keys again.
    EXPECT_EQ(wortsuche_test_key("Edit1", "keydown", "Tab", 0), 1);
    EXPECT_EQ(field.listener.keys.size(), 1U);
}

} // namespace
} // namespace wortsuche_test
