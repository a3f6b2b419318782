// A form reaches the widget layer through its host, and its controls through their form: a form
// made with a host of its own makes its window and controls on that host's layer, reports its
// handlers' exceptions and its close there, and leaves the global application alone.

#include "tests/ui/headless_app.hpp"
#include "tests/ui/test_form.hpp"

#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace wortsuche_test {
namespace {

// A widget layer that makes inert widgets and notes the name of each, keeping the listeners
// so that a test can report native events.
class NotingLayer final : public ui::WidgetLayer {
public:
    // Names in the order the widgets were made, the form's own included, so a test can compare the
    // whole sequence at once.
    std::vector<std::string> made;
    // The three listeners are borrowed, not owned. They stay null until a widget of their kind is
    // made, a later widget of that kind replaces the earlier one, and they may be used only while
    // the form that passed them is alive.
    ui::FormListener* form = nullptr;
    ui::EditListener* edit = nullptr;
    ui::ButtonListener* button = nullptr;

    std::unique_ptr<ui::NativeForm> CreateForm(const ui::FormParams& params,
                                               ui::FormListener& listener) override {
        made.push_back(params.name);
        form = &listener;
        return std::make_unique<Form>();
    }
    std::unique_ptr<ui::NativeLabel> CreateLabel(ui::NativeForm&,
                                                 const ui::LabelParams& params) override {
        made.push_back(params.name);
        return std::make_unique<Label>();
    }
    std::unique_ptr<ui::NativeEdit> CreateEdit(ui::NativeForm&, const ui::EditParams& params,
                                               ui::EditListener& listener) override {
        made.push_back(params.name);
        edit = &listener;
        return std::make_unique<Edit>();
    }
    std::unique_ptr<ui::NativeButton> CreateButton(ui::NativeForm&, const ui::ButtonParams& params,
                                                   ui::ButtonListener& listener) override {
        made.push_back(params.name);
        button = &listener;
        return std::make_unique<Button>();
    }
    // Returns at once without calling the function it is given, so a test has to raise native
    // events itself through the listeners.
    void RunLoop(const std::function<bool()>&) override {}
    void Wake() override {}
    void ShowErrorPrompt(std::string_view, std::string_view, ui::PromptDone done) override {
        // Answers before the call returns, so nothing is left waiting for a user.
        done(ui::PromptAnswer::Continue);
    }

private:
    struct Form final : ui::NativeForm {
        void SetCaption(std::string_view) override {}
        void SetGeometry(const ui::FormGeometry&) override {}
        void Show() override {}
    };
    struct Label final : ui::NativeLabel {
        void SetBounds(const ui::Rect&) override {}
        void SetCaption(std::string_view) override {}
        // Fixed sizes in place of font metrics. With edits 20 high, Edit1 at 20 in kDescription
        // ends at 40, clear of Button1 at 50.
        ui::Size PreferredSize() const override { return {10, 10}; }
    };
    struct Edit final : ui::NativeEdit {
        void SetBounds(const ui::Rect&) override {}
        void Focus() override {}
        void SetText(std::string_view) override {}
        // Empty whatever SetText was given, as the widget stores nothing.
        std::string Text() const override { return {}; }
        void SetReadOnly(bool) override {}
        void SetMaxLength(int) override {}
        void SetAccessibleName(std::string_view, const ui::NativeLabel&) override {}
        void SelectAll() override {}
        int PreferredHeight() const override { return 20; }
    };
    struct Button final : ui::NativeButton {
        void SetBounds(const ui::Rect&) override {}
        void Focus() override {}
        void SetCaption(std::string_view) override {}
        void SetDefaultLook(bool) override {}
        void SetPressedLook(bool) override {}
    };
};

// Records what a form reports instead of acting on it. FormClosed in particular leaves the form
// alive, so a test can close the same form twice.
class NotingHost final : public ui::FormHost {
public:
    ui::WidgetLayer& Widgets() const noexcept override { return layer_; }
    void HandleException(const std::exception& error) override {
        // Keeps a copy of the message, since the exception itself may be gone once the handler
        // returns.
        errors.emplace_back(error.what());
    }
    void FormClosed(ui::TForm& form) override { closed.push_back(&form); }

    NotingLayer& Layer() const noexcept { return layer_; }
    std::vector<std::string> errors;
    std::vector<ui::TForm*> closed;

private:
    // Widgets() and Layer() are const but hand out a reference through which the layer is changed,
    // hence mutable.
    mutable NotingLayer layer_;
};

struct Raiser {
    // Throws a plain standard exception, so the tests show that the host receives more than the
    // library's own ui::Exception.
    void Raise(ui::TObject*) { throw std::runtime_error("kaputt"); }
};

// Button1 has to be there because the test form publishes a field of that name and reading fails
// without it. No handlers are given, which leaves OnClick and OnChange for a test to bind.
constexpr std::string_view kDescription =
    R"({"name":"TestForm","class":"TTestForm","components":[)"
    R"({"name":"Label1","class":"TLabel","properties":{"Caption":"a"}},)"
    R"({"name":"Edit1","class":"TEdit","properties":{"Top":20}},)"
    R"({"name":"Button1","class":"TButton","properties":{"Top":50}}]})";

// The global application stands beside the form's host, on the headless backend.
class FormWithAHost : public ::testing::Test {
protected:
    HeadlessApp app_;
    // Must outlive the forms that use it. They are local to the test bodies, so they are destroyed
    // before the fixture's members.
    NotingHost host_;
};

TEST_F(FormWithAHost, MakesItsWindowAndControlsOnItsHostsLayerOnly) {
    TTestForm form(nullptr, host_);
    ui::ReadForm(form, TTestForm::Published(), kDescription);
    form.CreateHandle();
    // The window comes first, since the layer's functions for controls take the native form, and
    // the controls follow in the order of the description.
    EXPECT_EQ(host_.Layer().made,
              (std::vector<std::string>{"TestForm", "Label1", "Edit1", "Button1"}));
    // No names on the headless screen means that nothing was made through the global application.
    EXPECT_TRUE(ui::headless::Screen::Get().Names().empty());
}

TEST_F(FormWithAHost, ReportsItsHandlersExceptionsToItsHost) {
    TTestForm form(nullptr, host_);
    ui::ReadForm(form, TTestForm::Published(), kDescription);
    form.CreateHandle();
    Raiser raiser;
    form.Button1->OnClick = ui::TNotifyEvent::Bind<&Raiser::Raise>(raiser);
    auto* edit = dynamic_cast<ui::TEdit*>(form.FindComponent("Edit1"));
    ASSERT_NE(edit, nullptr);
    edit->OnChange = ui::TNotifyEvent::Bind<&Raiser::Raise>(raiser);

    // The layer has a listener only after CreateHandle has made the button.
    ASSERT_NE(host_.Layer().button, nullptr);
    // Enters as a native event would. The exception must end at the host: one that escaped
    // Clicked() would fail the test, and one sent to the global application would show up as a
    // prompt there.
    host_.Layer().button->Clicked();
    host_.Layer().edit->TextChanged();
    EXPECT_EQ(host_.errors, (std::vector<std::string>{"kaputt", "kaputt"}));
    EXPECT_TRUE(ui::headless::Screen::Get().Prompts().empty());
}

TEST_F(FormWithAHost, TellsItsHostOfItsCloseAndTheApplicationGoesOn) {
    TTestForm form(nullptr, host_);
    ui::ReadForm(form, TTestForm::Published(), kDescription);
    form.CreateHandle();
    form.Close();
    host_.Layer().form->CloseRequested();
    // Close() and the native close request each report once, so the same form appears twice.
    EXPECT_EQ(host_.closed, (std::vector<ui::TForm*>{&form, &form}));
    EXPECT_FALSE(app_->Terminated());
}

TEST_F(FormWithAHost, GivesItsHostToTheFormsItOwns) {
    TTestForm outer(nullptr, host_);
    // The outer form owns the inner one, which therefore must not be deleted here.
    auto& inner = outer.Create<TTestForm>();
    inner.SetName("Inner");
    EXPECT_EQ(inner.Host(), &host_);
    inner.CreateHandle();
    // Making the inner window does not make the outer one, so only one name is noted.
    EXPECT_EQ(host_.Layer().made, std::vector<std::string>{"Inner"});
    EXPECT_TRUE(ui::headless::Screen::Get().Names().empty());
}

TEST_F(FormWithAHost, ComesFromTheApplicationThatCreatesTheForm) {
    TTestForm* form = nullptr;
    app_->CreateForm(form);
    ASSERT_NE(form, nullptr);
    // The application passes itself as the host, which is why the window appears on the headless
    // screen and host_ stays unused.
    EXPECT_EQ(form->Host(), &*app_);
    EXPECT_TRUE(host_.Layer().made.empty());
    EXPECT_TRUE(ui::headless::Screen::Get().Exists("TestForm"));
}

// Uses no fixture, so there is no global application to fall back on either. Reading a description
// works without a host, as the reader tests do; only making the window needs one.
TEST(FormWithoutAHost, MakesNoWindow) {
    TTestForm form(nullptr);
    EXPECT_EQ(form.Host(), nullptr);
    EXPECT_THROW(form.CreateHandle(), ui::Exception);
    EXPECT_FALSE(form.HandleAllocated());
}

} // namespace
} // namespace wortsuche_test
