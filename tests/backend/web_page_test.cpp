// What the web backend does with the page's own elements: what a field's <input> holds, read
// back from the DOM.

#include "tests/backend/recorders.hpp"

#include <emscripten.h>
#include <gtest/gtest.h>
#include <string>

// The UTF-16 code units of the value of the element with that id, or -1 when there is none.
EM_JS(int, wortsuche_test_value_unit, (const char* id, int index), {
    const element = document.getElementById(UTF8ToString(id));
    return element && index < element.value.length ? element.value.charCodeAt(index) : -1;
});
EM_JS(int, wortsuche_test_value_units, (const char* id), {
    const element = document.getElementById(UTF8ToString(id));
    return element ? element.value.length : -1;
});

namespace wortsuche_test {
namespace {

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

} // namespace
} // namespace wortsuche_test
