// The end of the tool's window: taking it down must leave its fields alone.

#include "tests/ui/headless_app.hpp"

#include <gtest/gtest.h>
#include <string>
#include <string_view>
#include <vector>

namespace wortsuche_test {
namespace {

// The control that has the focus when the window goes.
class DestroyingTheForm : public MainFormTest,
                          public ::testing::WithParamInterface<std::string_view> {};

// Destroying the form destroys its children one by one; when the focused one goes, the
// platform hands the focus to the window, which reports it as an activation. Answering that
// with the focus rules would focus the string field and select all of its text, which with
// a long text keeps a closing window frozen for seconds.
TEST_P(DestroyingTheForm, MovesNoFocusIntoItsFields) {
    screen_.Click("EdtStringEingabe");
    screen_.Type("Grüße aus 𝄞 und €");
    screen_.Click(GetParam());
    ASSERT_EQ(screen_.Focused(), GetParam());
    const std::size_t before = screen_.FocusLog().size();

    app_.Destroy();
    Form1 = nullptr;

    ASSERT_FALSE(screen_.Exists("EdtStringEingabe"));
    const std::vector<std::string> during(
        screen_.FocusLog().begin() + static_cast<std::ptrdiff_t>(before), screen_.FocusLog().end());
    EXPECT_TRUE(during.empty()) << "took the focus while the window was destroyed: "
                                << ::testing::PrintToString(during);
}

INSTANTIATE_TEST_SUITE_P(Focused, DestroyingTheForm,
                         ::testing::Values("Button1", "EdtWortSuche", "EdtStringEingabe",
                                           "EdtErgebnis"));

} // namespace
} // namespace wortsuche_test
