// What the web backend does with the page's own elements and events: what a field's <input>
// holds, which keys it offers to the core and which it cancels, a held key, and the error
// prompt's <dialog>. Events are dispatched to the elements from script (the keys a
// user types are the browser's trusted events; e2e/web drives those): dispatchEvent() tells
// whether the backend cancelled an event.

#include "tests/backend/recorders.hpp"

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
