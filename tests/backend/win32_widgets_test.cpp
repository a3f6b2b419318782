// What the Windows backend does with Windows' own controls, input and accessibility: which
// keys it offers to the core, what an edit types, an input method's keys, the unit of the
// length limit, and the names MSAA reads for the edits.

#include "tests/backend/recorders.hpp"
#include "tests/backend/win32_backend.hpp"
#include "ui/utf/utf.hpp"
#include "ui/win32/handles.hpp"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <windows.h>

#include <oleacc.h>

namespace wortsuche_test {
namespace {

// The test's form: the visible top-level window of this thread with the fixture's caption.
HWND TestForm() {
    struct Search {
        HWND found = nullptr;
    } search;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM data) -> BOOL {
            wchar_t caption[16] = {};
            GetWindowTextW(window, caption, 16);
            if (IsWindowVisible(window) && std::wstring_view(caption) == L"Test") {
                reinterpret_cast<Search*>(data)->found = window;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// The control whose top-left corner lies at `at` in the test form's client area.
HWND ChildAt(ui::Point at) {
    struct Search {
        HWND form;
        ui::Point at;
        HWND found = nullptr;
    } search{TestForm(), at};
    EnumChildWindows(
        search.form,
        [](HWND window, LPARAM data) -> BOOL {
            auto& s = *reinterpret_cast<Search*>(data);
            RECT rect{};
            GetWindowRect(window, &rect);
            MapWindowPoints(nullptr, s.form, reinterpret_cast<POINT*>(&rect), 2);
            if (rect.left == s.at.x && rect.top == s.at.y) {
                s.found = window;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

struct Bstr {
    Bstr() = default;
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;
    ~Bstr() { SysFreeString(text); }
    std::optional<std::string> Utf8() const {
        if (text == nullptr) {
            return std::nullopt;
        }
        return ui::Utf16ToUtf8({reinterpret_cast<const char16_t*>(text), SysStringLen(text)});
    }
    BSTR text = nullptr;
};

// What an assistive tool reads of a control's client object through MSAA.
struct Accessible {
    std::optional<std::string> name;
    std::optional<std::string> value;
    long role = 0;
};

Accessible ReadAccessible(HWND control) {
    void* found = nullptr;
    Accessible read;
    if (FAILED(AccessibleObjectFromWindow(control, static_cast<DWORD>(OBJID_CLIENT),
                                          __uuidof(IAccessible), &found)) ||
        found == nullptr) {
        ADD_FAILURE() << "no accessible object";
        return read;
    }
    const ui::win32::UniqueCom<IAccessible> object(static_cast<IAccessible*>(found));
    VARIANT self;
    VariantInit(&self);
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    Bstr name;
    if (object.get()->get_accName(self, &name.text) == S_OK) {
        read.name = name.Utf8();
    }
    Bstr value;
    if (object.get()->get_accValue(self, &value.text) == S_OK) {
        read.value = value.Utf8();
    }
    VARIANT role;
    VariantInit(&role);
    if (object.get()->get_accRole(self, &role) == S_OK && role.vt == VT_I4) {
        read.role = role.lVal;
    }
    VariantClear(&role);
    return read;
}

TEST_F(Backend, MsaaNamesEachEditAsTheCoreSaysWhateverTheOrderOfTheLabels) {
    struct Field {
        const char* caption;
        ui::Rect label;
        ui::Rect edit;
        const char* text;
    };
    const Field fields[] = {
        {"String eingeben:", {8, 8, 90, 15}, {8, 24, 304, 23}, "abc"},
        {"String Zeichen:", {232, 56, 80, 15}, {231, 72, 80, 23}, "3"},
        {"Wortsuche:", {8, 56, 60, 15}, {8, 72, 176, 23}, ""},
    };
    // The edits first, then their labels the other way round: the label created just before
    // an edit is never its own (the system's guess would name the second edit by nothing and
    // the third by the first edit's label).
    std::vector<EditRecord> listeners(std::size(fields));
    std::vector<std::unique_ptr<ui::NativeEdit>> edits;
    for (std::size_t i = 0; i < std::size(fields); ++i) {
        edits.push_back(Widgets().CreateEdit(
            *form, {"Edit" + std::to_string(i), fields[i].edit, fields[i].text}, listeners[i]));
    }
    std::vector<std::unique_ptr<ui::NativeLabel>> labels(std::size(fields));
    for (std::size_t i = std::size(fields); i-- > 0;) {
        labels[i] = Widgets().CreateLabel(
            *form, {"Label" + std::to_string(i), fields[i].label, fields[i].caption});
    }
    for (std::size_t i = 0; i < std::size(fields); ++i) {
        edits[i]->SetAccessibleName(fields[i].caption, *labels[i]);
    }
    Settle();
    for (const Field& field : fields) {
        SCOPED_TRACE(field.caption);
        HWND control = ChildAt({field.edit.left, field.edit.top});
        ASSERT_NE(control, nullptr);
        const Accessible read = ReadAccessible(control);
        EXPECT_EQ(read.name, std::optional<std::string>(field.caption));
        // Everything else is still the system's answer for an edit.
        EXPECT_EQ(read.role, ROLE_SYSTEM_TEXT);
        EXPECT_EQ(read.value.value_or(""), field.text);
    }

    // A new name replaces the old one.
    edits[2]->SetAccessibleName("Suchwort:", *labels[2]);
    EXPECT_EQ(ReadAccessible(ChildAt({8, 72})).name, std::optional<std::string>("Suchwort:"));
}

struct KeyCase {
    const char* what;
    ui::Key key;
    ui::ShiftState shift;
};

const KeyCase CoresKeys[] = {
    {"Tab", ui::Key::Tab, {}},
    {"Shift+Tab", ui::Key::Tab, {.shift = true}},
    {"Ctrl+Tab", ui::Key::Tab, {.ctrl = true}},
    {"Enter", ui::Key::Enter, {}},
    {"Shift+Enter", ui::Key::Enter, {.shift = true}},
    {"Escape", ui::Key::Escape, {}},
    {"Space", ui::Key::Space, {}},
    {"Left", ui::Key::Left, {}},
    {"Shift+Up", ui::Key::Up, {.shift = true}},
    {"Right", ui::Key::Right, {}},
    {"Ctrl+Down", ui::Key::Down, {.ctrl = true}},
};

TEST_F(Backend, OffersTheCoresKeysDownAndUpWithTheirShiftState) {
    RecordingEdit field(*this, "Edit1");
    field.native->Focus();
    Settle();
    field.listener.takesKeys = true;
    for (const KeyCase& c : CoresKeys) {
        SCOPED_TRACE(c.what);
        field.listener.keys.clear();
        PressKey(c.key, c.shift);
        ASSERT_EQ(field.listener.keys.size(), 2U);
        EXPECT_TRUE(field.listener.keys[0].down);
        EXPECT_FALSE(field.listener.keys[1].down);
        for (const auto& event : field.listener.keys) {
            EXPECT_EQ(event.key, c.key);
            EXPECT_EQ(event.shift.shift, c.shift.shift);
            EXPECT_EQ(event.shift.ctrl, c.shift.ctrl);
            EXPECT_EQ(event.shift.alt, c.shift.alt);
        }
        // Taken by the core: the field typed nothing.
        EXPECT_EQ(field.native->Text(), "");
    }
    EXPECT_EQ(field.listener.changes, 0);

    // Typed characters are the field's alone.
    field.listener.keys.clear();
    TypeText("a\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80!");
    EXPECT_EQ(field.listener.keys.size(), 0U);
    EXPECT_EQ(field.native->Text(), "a\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80!");
}

TEST_F(Backend, AnEditTypesNoCharacterOfTheCoresKeysEvenWhenTheCoreLeavesThem) {
    RecordingEdit field(*this, "Edit1");
    field.native->Focus();
    Settle();
    field.listener.takesKeys = false;
    struct Case {
        const char* what;
        ui::Key key;
        ui::ShiftState shift;
        const char* typed;
    };
    // Tab, Enter and Escape type control characters (Ctrl+Enter a line feed, Shift+Escape
    // and Ctrl+Escape an escape); Space is text.
    const Case cases[] = {
        {"Tab", ui::Key::Tab, {}, ""},
        {"Shift+Tab", ui::Key::Tab, {.shift = true}, ""},
        {"Enter", ui::Key::Enter, {}, ""},
        {"Ctrl+Enter", ui::Key::Enter, {.ctrl = true}, ""},
        {"Shift+Enter", ui::Key::Enter, {.shift = true}, ""},
        {"Escape", ui::Key::Escape, {}, ""},
        {"Shift+Escape", ui::Key::Escape, {.shift = true}, ""},
        {"Space", ui::Key::Space, {}, " "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        field.native->SetText("x");
        field.listener.keys.clear();
        PressVirtualKey(VK_END);
        PressKey(c.key, c.shift);
        EXPECT_EQ(field.listener.keys.size(), 2U);
        EXPECT_EQ(field.native->Text(), std::string("x") + c.typed);
    }
}

TEST_F(Backend, KeysAnInputMethodTakesAreNotOfferedToTheCore) {
    RecordingEdit field(*this, "Edit1", "abc");
    field.native->Focus();
    Settle();
    field.listener.takesKeys = true;
    // Wine's edit shows the composition inside its text while it lasts (and reports that
    // change and its undoing); once cancelled, the field holds what it held.
    for (const KeyCase& c : CoresKeys) {
        SCOPED_TRACE(c.what);
        field.listener.keys.clear();
        PressKeyWhileComposing("\xE3\x81\x8B", c.key); // か, not committed
        EXPECT_EQ(field.listener.keys.size(), 0U);
        EXPECT_EQ(field.native->Text(), "abc");
    }
    // The key that commits a composition comes up after the composition ended; its release
    // is the input method's as much as its press.
    for (const ui::Key key : {ui::Key::Enter, ui::Key::Space, ui::Key::Tab}) {
        SCOPED_TRACE(static_cast<int>(key));
        field.listener.keys.clear();
        PressKeyCommittingComposition(key);
        EXPECT_EQ(field.listener.keys.size(), 0U);
    }
    EXPECT_EQ(field.native->Text(), "abc");

    // Once the input method is done, the core hears its keys again.
    field.listener.keys.clear();
    PressKey(ui::Key::Enter);
    EXPECT_EQ(field.listener.keys.size(), 2U);
}

TEST_F(Backend, TheLengthLimitCountsUtf16CodeUnitsOfWhatIsTyped) {
    struct Case {
        int limit;
        const char* typed;
        const char* kept;
    };
    const Case cases[] = {
        {3, "abcd", "abc"},
        // € is one UTF-16 unit and three UTF-8 bytes.
        {2, "\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC", "\xE2\x82\xAC\xE2\x82\xAC"},
        // U+1F600 is two UTF-16 units (one code point, four bytes).
        {4,
         "a\xF0\x9F\x98\x80"
         "b\xE2\x82\xAC",
         "a\xF0\x9F\x98\x80"
         "b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        RecordingEdit field(*this, "Edit1");
        field.native->SetMaxLength(c.limit);
        field.native->Focus();
        Settle();
        TypeText(c.typed);
        EXPECT_EQ(field.native->Text(), c.kept);
    }
}

TEST_F(Backend, WithoutALimitTypingGoesPastTheNativeDefaultOf32767) {
    // SetText is not held to the limit; typing is.
    const std::string start(32'760, 'x');
    RecordingEdit field(*this, "Edit1", start);
    field.native->SetMaxLength(0);
    field.native->Focus();
    Settle();
    PressVirtualKey(VK_END);
    TypeText("abcdefghij");
    EXPECT_EQ(field.native->Text().size(), start.size() + 10);
    EXPECT_EQ(field.native->Text().substr(start.size()), "abcdefghij");

    // And a limit set after a larger one holds again.
    field.native->SetMaxLength(32'771);
    TypeText("klm");
    EXPECT_EQ(field.native->Text().size(), 32'771U);
}

} // namespace
} // namespace wortsuche_test
