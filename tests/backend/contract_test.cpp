// The rules of ui/widget_layer.hpp that every backend keeps, checked on the backend this test
// is linked with, through the seam alone.

#include "tests/backend/recorders.hpp"

#include <gtest/gtest.h>
#include <string>
#include <string_view>

namespace wortsuche_test {
namespace {

TEST_F(Backend, SetTextReportsTheChangeOnceBeforeItReturns) {
    RecordingEdit field(*this, "Edit1");
    field.native->SetText("abc");
    EXPECT_EQ(field.listener.changes, 1);
    EXPECT_EQ(field.native->Text(), "abc");
    field.native->SetText("abcd");
    EXPECT_EQ(field.listener.changes, 2);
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
    };
    const Case cases[] = {
        {"a\nb", "ab"},
        {"a\r\nb", "ab"},
        {"\ra\r", "a"},
        {"a\0b"sv, "a\0b"sv},
        {"\tx\x7F\x1B", "\tx\x7F\x1B"},
    };
#ifdef WORTSUCHE_TEST_WEB_BACKEND
    constexpr bool onWeb = true;
#else
    constexpr bool onWeb = false;
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
        const std::string expected(onWeb ? c.onWeb : c.text);
        RecordingEdit field(*this, "Edit1", c.text);
        EXPECT_EQ(field.native->Text(), expected);
        field.native->SetText(std::string(c.text) + "x");
        EXPECT_EQ(field.native->Text(), expected + "x");
    }
}

TEST_F(Backend, AnEditWithoutLimitTakesMoreThanNativeDefaults) {
    // Native line edits start with limits of 32,767 characters.
    const std::string text(100'000, 'x');
    RecordingEdit field(*this, "Edit1");
    field.native->SetText(text);
    EXPECT_EQ(field.native->Text().size(), text.size());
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
    EXPECT_EQ(first.listener.afterClose, 0);
    EXPECT_EQ(button.listener.afterClose, 0);
    EXPECT_EQ(second.native->Text(), "two");
}

} // namespace
} // namespace wortsuche_test
