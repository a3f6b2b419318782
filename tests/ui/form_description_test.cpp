// The main form as its embedded description builds it.

#include "form/main_form.hpp"
#include "tests/ui/headless_app.hpp"

#include <gtest/gtest.h>
#include <optional>
#include <string_view>
#include <utility>

namespace wortsuche_test {
namespace {

// Checks the main form against what its description should build, on the headless backend, with
// the form that the MainFormTest fixture supplies. The kComponents table is the common yardstick:
// it lists the expected components in creation order, and the looping tests look each one up by
// name and compare it. Several tests then ask screen_ for the same fact, so a property that never
// reached the native widget fails too. Sizes that depend on the font are left open in the table
// and are held to figures in a test of their own.
struct ExpectedComponent {
    std::string_view name;
    std::string_view className;
    int left;
    int top;
    std::optional<int> width;  // none: follows the caption
    std::optional<int> height; // none: follows the backend
    std::string_view caption;
    // Labels carry -1 because they take no focus; the label branch of GivesCaptionsAndTabOrders
    // does not read it.
    int tabOrder;
};

// Labels and edits size themselves; the button keeps the size it is given.
constexpr ExpectedComponent kComponents[] = {
    {"Label1", "TLabel", 8, 8, {}, {}, "String eingeben:", -1},
    {"EdtStringEingabe", "TEdit", 8, 24, 304, {}, "", 0},
    {"Label2", "TLabel", 232, 56, {}, {}, "String Zeichen:", -1},
    {"EdtStringZeichenZahl", "TEdit", 231, 72, 80, {}, "", 1},
    {"Label3", "TLabel", 8, 56, {}, {}, "Wortsuche:", -1},
    {"EdtWortSuche", "TEdit", 8, 72, 176, {}, "", 2},
    {"Button1", "TButton", 8, 104, 176, 25, "Wort an Pos X finden!", 3},
    {"LBLErgebnis", "TLabel", 11, 144, {}, {}, "Das Wort befindet sich an Position:", -1},
    {"EdtErgebnis", "TEdit", 11, 168, 184, {}, "", 4},
};

using FormDescription = MainFormTest;

TEST_F(FormDescription, MakesTheNineComponentsInOrder) {
    // Both counts are asserted before the loop, because it indexes Component(i) and Controls()[i]
    // and a short list would be read past its end.
    ASSERT_EQ(Form1->ComponentCount(), std::size(kComponents));
    ASSERT_EQ(Form1->Controls().size(), std::size(kComponents));
    for (std::size_t i = 0; i < std::size(kComponents); ++i) {
        const ExpectedComponent& expected = kComponents[i];
        SCOPED_TRACE(expected.name);
        const ui::TComponent& component = Form1->Component(i);
        EXPECT_EQ(component.Name(), expected.name);
        EXPECT_EQ(component.ClassName(), expected.className);
        EXPECT_EQ(component.Owner(), Form1);
        // Compares addresses, so the list of controls must hold the very same objects in the very
        // same order as the list of components.
        EXPECT_EQ(Form1->Controls()[i], &component);
    }
}

TEST_F(FormDescription, PlacesAndSizesTheControls) {
    namespace headless = ui::headless;
    for (const ExpectedComponent& expected : kComponents) {
        SCOPED_TRACE(expected.name);
        const auto* control =
            dynamic_cast<const ui::TControl*>(Form1->FindComponent(expected.name));
        // The pointer is null both when no component has the name and when the one found is not a
        // control; the test stops here because the next lines dereference it.
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->Parent(), Form1);
        EXPECT_EQ(control->Left(), expected.left);
        EXPECT_EQ(control->Top(), expected.top);

        // A label's size follows its caption; HeightsAndLabelWidthsFollowTheHeadlessFont holds it
        // to the figures.
        if (expected.className != "TLabel") {
            // The expected width is an optional, and an empty one equals no integer, so a table
            // row for an edit or a button must give a width.
            EXPECT_EQ(control->Width(), expected.width);
            // Edits leave their height open and fall back to the backend's 23 pixels, while
            // Button1 states its own 25.
            EXPECT_EQ(control->Height(), expected.height.value_or(headless::EditHeight));
        }
        // The native control stands where the component says.
        EXPECT_EQ(screen_.Bounds(expected.name), control->BoundsRect());
    }
}

// Uses literal numbers on purpose of contrast with PlacesAndSizesTheControls, which reads
// headless::EditHeight: a change to the backend's metrics passes there but fails here.
TEST_F(FormDescription, HeightsAndLabelWidthsFollowTheHeadlessFont) {
    // The headless backend's metrics: 23 pixels an edit, 15 a label line, 5 a character.
    EXPECT_EQ(Form1->EdtStringEingabe->Height(), 23);
    // Each label one line high and as wide as its caption's characters.
    const std::pair<const ui::TLabel*, int> labels[] = {
        {Form1->Label1, 16 * 5},      // "String eingeben:"
        {Form1->Label2, 15 * 5},      // "String Zeichen:"
        {Form1->Label3, 10 * 5},      // "Wortsuche:"
        {Form1->LBLErgebnis, 35 * 5}, // "Das Wort befindet sich an Position:"
    };
    for (const auto& [label, width] : labels) {
        SCOPED_TRACE(label->Name());
        EXPECT_EQ(label->Width(), width);
        EXPECT_EQ(label->Height(), 15);
    }
}

// With 5 pixels a character, Label2 covers x 232 to 306 and lies over EdtStringZeichenZahl at 231
// to 310, while Label3 covers 8 to 57 and lies over EdtWortSuche at 8 to 183. Moving a label
// sideways can therefore change an edit's accessible name.
TEST_F(FormDescription, NamesEachEditByTheCaptionOfTheLabelAboveIt) {
    // The length field's label stands above it on the right, the word field's on the left,
    // both on the same line: each edit takes the one it overlaps.
    const std::pair<std::string_view, std::string_view> names[] = {
        {"EdtStringEingabe", "String eingeben:"},
        {"EdtStringZeichenZahl", "String Zeichen:"},
        {"EdtWortSuche", "Wortsuche:"},
        {"EdtErgebnis", "Das Wort befindet sich an Position:"},
    };
    for (const auto& [edit, name] : names) {
        SCOPED_TRACE(edit);
        EXPECT_EQ(screen_.AccessibleName(edit), name);
    }
}

TEST_F(FormDescription, GivesCaptionsAndTabOrders) {
    for (const ExpectedComponent& expected : kComponents) {
        SCOPED_TRACE(expected.name);
        const ui::TComponent* component = Form1->FindComponent(expected.name);
        ASSERT_NE(component, nullptr);
        // Chooses the checks by the component's real class; what is neither label nor button must
        // be an edit, or the assertion in the last branch stops the test.
        if (const auto* label = dynamic_cast<const ui::TLabel*>(component)) {
            EXPECT_EQ(label->Caption(), expected.caption);
            EXPECT_EQ(screen_.Text(expected.name), expected.caption);
            EXPECT_FALSE(label->CanFocus());
        } else if (const auto* button = dynamic_cast<const ui::TButton*>(component)) {
            EXPECT_EQ(button->Caption(), expected.caption);
            EXPECT_EQ(screen_.Text(expected.name), expected.caption);
            EXPECT_EQ(button->TabOrder(), expected.tabOrder);
        } else {
            const auto* edit = dynamic_cast<const ui::TEdit*>(component);
            ASSERT_NE(edit, nullptr);
            EXPECT_EQ(edit->Text(), "");
            EXPECT_EQ(edit->TabOrder(), expected.tabOrder);
        }
    }
    std::vector<std::string> tabList;
    // The list leaves out the four labels, so five of the nine components remain, with tab orders
    // 0 to 4.
    for (const ui::TControl* control : Form1->TabList()) {
        tabList.push_back(control->Name());
    }
    EXPECT_EQ(tabList, (std::vector<std::string>{"EdtStringEingabe", "EdtStringZeichenZahl",
                                                 "EdtWortSuche", "Button1", "EdtErgebnis"}));
}

TEST_F(FormDescription, GivesTheFormItsProperties) {
    EXPECT_EQ(Form1->Name(), "Form1");
    EXPECT_EQ(Form1->Caption(), "Wortsuche im String");
    EXPECT_EQ(Form1->Left(), 645);
    EXPECT_EQ(Form1->Top(), 546);
    EXPECT_EQ(Form1->ClientWidth(), 320);
    EXPECT_EQ(Form1->ClientHeight(), 206);
    EXPECT_EQ(Form1->LibraryVersion(), "1.8.4.0");
    // With poDesigned the window stays at 645, 546; a centred form would fail the bounds check
    // below.
    EXPECT_EQ(Form1->Position(), ui::TPosition::poDesigned);
    EXPECT_EQ(app_->MainForm(), Form1);

    // The window is the client area plus the frame, where the form was designed.
    constexpr ui::headless::FrameSize frame = ui::headless::Frame;
    // With a frame of 8 + 8 across and 31 + 8 down, the window comes to 336 by 245.
    EXPECT_EQ(screen_.Bounds("Form1"),
              (ui::Rect{645, 546, 320 + frame.left + frame.right, 206 + frame.top + frame.bottom}));
}

TEST_F(FormDescription, LeavesTheDefaultsOfWhatItDoesNotSet) {
    for (const ui::TControl* control : Form1->Controls()) {
        SCOPED_TRACE(control->Name());
        if (const auto* edit = dynamic_cast<const ui::TEdit*>(control)) {
            EXPECT_TRUE(edit->AutoSelect());
            EXPECT_FALSE(edit->ReadOnly());
            EXPECT_EQ(edit->MaxLength(), 0);
            EXPECT_TRUE(edit->AutoSize());
            EXPECT_FALSE(edit->ParentColor());
        } else if (const auto* label = dynamic_cast<const ui::TLabel*>(control)) {
            EXPECT_TRUE(label->AutoSize());
            EXPECT_FALSE(label->ParentColor());
        } else {
            // Neither edit nor label leaves only the button, and the assertion catches a control
            // of a new class that this test does not know yet.
            const auto* button = dynamic_cast<const ui::TButton*>(control);
            ASSERT_NE(button, nullptr);
            EXPECT_FALSE(button->Default());
            EXPECT_FALSE(button->Cancel());
        }
    }
}

TEST_F(FormDescription, BindsEachFieldToTheComponentOfItsName) {
    const std::pair<std::string_view, const ui::TComponent*> fields[] = {
        {"Label1", Form1->Label1},           {"EdtStringEingabe", Form1->EdtStringEingabe},
        {"Label2", Form1->Label2},           {"EdtStringZeichenZahl", Form1->EdtStringZeichenZahl},
        {"Label3", Form1->Label3},           {"EdtWortSuche", Form1->EdtWortSuche},
        {"Button1", Form1->Button1},         {"LBLErgebnis", Form1->LBLErgebnis},
        {"EdtErgebnis", Form1->EdtErgebnis},
    };
    for (const auto& [name, field] : fields) {
        SCOPED_TRACE(name);
        ASSERT_NE(field, nullptr);
        // Compares addresses, so a field bound to another component of the same class fails, which
        // a check for null would let through.
        EXPECT_EQ(field, Form1->FindComponent(name));
        EXPECT_EQ(field->Name(), name);
    }
}

TEST_F(FormDescription, BindsTheTwoHandlersAndNoOtherEvent) {
    // Two bound events are equal when they name the same method on the same object, so this fails
    // if the handler is another one or belongs to another form.
    EXPECT_EQ(Form1->EdtStringEingabe->OnChange,
              ui::TNotifyEvent::Bind<&TForm1::EdtStringEingabeChange>(*Form1));
    EXPECT_EQ(Form1->Button1->OnClick, ui::TNotifyEvent::Bind<&TForm1::Button1Click>(*Form1));
    // An event is true once it has a handler; this states on its own that one is set, apart from
    // the question of which.
    EXPECT_TRUE(Form1->EdtStringEingabe->OnChange);
    EXPECT_TRUE(Form1->Button1->OnClick);
    // The remaining three edits; together with EdtStringEingabe they are all the edits in
    // kComponents.
    for (const ui::TEdit* edit :
         {Form1->EdtStringZeichenZahl, Form1->EdtWortSuche, Form1->EdtErgebnis}) {
        SCOPED_TRACE(edit->Name());
        EXPECT_FALSE(edit->OnChange);
    }
}

} // namespace
} // namespace wortsuche_test
