// The main form in a program that holds no description of it.

#include "form/main_form.hpp"
#include "tests/ui/headless_app.hpp"

#include <gtest/gtest.h>

namespace wortsuche_test {
namespace {

class WithoutDescription : public ::testing::Test {
protected:
    void TearDown() override {
        app_.Destroy();
        // Form1 is a global that outlives the test, so whatever CreateForm or the test left in it
        // is dropped before the next one.
        Form1 = nullptr;
    }
    HeadlessApp app_;
};

TEST_F(WithoutDescription, CreateFormRaisesEResNotFoundAndClearsTheVariable) {
    // Form1 starts out non-null, so that the null check below can pass only if CreateForm cleared
    // the variable when it raised.
    TForm1 placeholder(nullptr);
    Form1 = &placeholder;
    try {
        app_->CreateForm(Form1);
        ADD_FAILURE() << "created without error";
    } catch (const ui::EResNotFound& error) {
        EXPECT_STREQ(error.Message(),
                     "Form resource TForm1 not found. For resourceless forms CreateNew constructor "
                     "must be used. See the global variable RequireDerivedFormResource.");
    }
    EXPECT_EQ(Form1, nullptr);
    // The failed form must not stay behind as main form, component or screen entry.
    EXPECT_EQ(app_->MainForm(), nullptr);
    EXPECT_EQ(app_->ComponentCount(), 0U);
    EXPECT_TRUE(ui::headless::Screen::Get().Names().empty());
}

TEST_F(WithoutDescription, WithoutTheRequirementTheFormStaysEmpty) {
    ui::RequireDerivedFormResource = false;
    app_->CreateForm(Form1);
    ASSERT_NE(Form1, nullptr);
    EXPECT_EQ(app_->MainForm(), Form1);
    // With nothing read, no components exist and Button1 stays null.
    EXPECT_EQ(Form1->ComponentCount(), 0U);
    EXPECT_EQ(Form1->Button1, nullptr);
}

} // namespace
} // namespace wortsuche_test
