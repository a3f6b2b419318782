// ui::ReadForm and TApplication::CreateForm on small descriptions of a test form class.

#include "tests/ui/headless_app.hpp"
#include "tests/ui/test_form.hpp"

#include <gtest/gtest.h>
#include <limits>
#include <ostream>
#include <string>
#include <string_view>

namespace wortsuche_test {
namespace {

// A description of the test form with the given components.
std::string Form(std::string_view components, std::string_view properties = "") {
    // Both arguments are pasted in as raw JSON, so a caller writes the commas between entries
    // itself and can also pass faulty text on purpose. Without properties the result holds an
    // empty object, which is valid.
    return std::string(R"({"name":"TestForm","class":"TTestForm","properties":{)") +
           std::string(properties) + R"(},"components":[)" + std::string(components) + "]}";
}

// A description of the test form whose Button1 has these properties.
std::string WithButton(std::string_view properties) {
    // Takes the inside of the properties object, without its braces. The button satisfies the test
    // form's published Button1 field, so a fault in a case built this way comes from the
    // properties alone.
    return Form(std::string(R"({"name":"Button1","class":"TButton","properties":{)") +
                std::string(properties) + "}}");
}

// Gives each test a headless application of its own. Tests that only read make forms without a
// host; those that need native widgets pass *app_ as the host.
class FormReader : public ::testing::Test {
protected:
    HeadlessApp app_;
};

// Descriptions that read.

struct ReadCase {
    std::string_view what;
    // The whole JSON text, since some cases vary the form's own entries and not just the button's.
    std::string description;
    // What Button1 then shows; both are unset in most cases.
    int left = 0;
    std::string_view caption = "";
    // GoogleTest prints a parameter through this operator, so a failure shows the short text
    // instead of the raw bytes of the struct.
    friend std::ostream& operator<<(std::ostream& out, const ReadCase& c) { return out << c.what; }
};

class FormReaderReads : public FormReader, public ::testing::WithParamInterface<ReadCase> {};

// One body for all readable descriptions. It clicks the button and expects the handler to run, so
// each case must bind OnClick to Button1Click, in whatever case of letters.
TEST_P(FormReaderReads, BindsTheFieldAndTheHandler) {
    // No host is given, because reading and clicking need no window.
    TTestForm form(nullptr);
    ASSERT_NO_THROW(ui::ReadForm(form, TTestForm::Published(), GetParam().description));
    ASSERT_NE(form.Button1, nullptr);
    // Must hold for the component named BUTTON1 too: the field is bound, and the component found,
    // whatever the case of the letters.
    EXPECT_EQ(form.Button1, form.FindComponent("Button1"));
    EXPECT_EQ(form.Button1->Parent(), &form);
    // A case that sets neither property expects the defaults, 0 and an empty caption.
    EXPECT_EQ(form.Button1->Left(), GetParam().left);
    EXPECT_EQ(form.Button1->Caption(), GetParam().caption);
    form.Button1->Click();
    // Exactly one call, so a handler bound twice would fail as well.
    EXPECT_EQ(form.clicks, 1);
    EXPECT_EQ(form.lastSender, form.Button1);
}

// Names of components, classes, properties, handlers and enumeration values match in any case,
// while a caption such as "Los" is kept as written. The range case shows that both ends of int are
// accepted, and the last one that a component without a published field is no error.
INSTANTIATE_TEST_SUITE_P(
    Names, FormReaderReads,
    ::testing::Values(
        ReadCase{"exact names", WithButton(R"("OnClick":"Button1Click")")},
        ReadCase{"handler in lower case", WithButton(R"("OnClick":"button1click")")},
        ReadCase{"handler in upper case", WithButton(R"("OnClick":"BUTTON1CLICK")")},
        ReadCase{"property names in other case",
                 WithButton(R"("onclick":"Button1Click","LEFT":5,"caption":"Los","taborder":1)"), 5,
                 "Los"},
        ReadCase{
            "component name in other case",
            Form(
                R"({"name":"BUTTON1","class":"TButton","properties":{"OnClick":"Button1Click"}})")},
        ReadCase{
            "component class in other case",
            Form(
                R"({"name":"Button1","class":"tbutton","properties":{"OnClick":"Button1Click"}})")},
        ReadCase{
            "form class in other case",
            R"({"name":"TestForm","class":"ttestform","components":[{"name":"Button1","class":"TButton","properties":{"OnClick":"Button1Click"}}]})"},
        ReadCase{
            "position in other case",
            Form(R"({"name":"Button1","class":"TButton","properties":{"OnClick":"Button1Click"}})",
                 R"("position":"POSCREENCENTER")")},
        ReadCase{"integers at the ends of the range",
                 WithButton(R"("Left":-2147483648,"Top":2147483647,"OnClick":"Button1Click")"),
                 std::numeric_limits<int>::min()},
        ReadCase{
            "more components than fields",
            Form(R"({"name":"Label1","class":"TLabel"},)"
                 R"({"name":"Button1","class":"TButton","properties":{"OnClick":"Button1Click"}},)"
                 R"({"name":"Edit1","class":"TEdit","properties":{"Text":"x"}})")}));

// The booleans given here are the opposite of the defaults that FormDescription checks, so a
// property that was skipped in reading shows up as a failure. No handles are made, which keeps the
// backend from changing any size before it is compared.
TEST_F(FormReader, SetsThePropertiesToTheGivenValues) {
    TTestForm form(nullptr);
    ui::ReadForm(
        form, TTestForm::Published(),
        Form(R"({"name":"Label1","class":"TLabel","properties":{)"
             R"("AutoSize":false,"Left":1,"Top":2,"Width":3,"Height":4,"Caption":"Zeile",)"
             R"("ParentColor":true}},)"
             R"({"name":"Edit1","class":"TEdit","properties":{"Text":"Wort","ReadOnly":true,)"
             R"("MaxLength":12,"AutoSelect":false,"ParentColor":true,"TabOrder":3}},)"
             R"({"name":"Button1","class":"TButton","properties":{"Caption":"Los",)"
             R"("Default":true,"Cancel":true,"TabOrder":0,"Left":5,"Top":6,"Width":70,)"
             R"("Height":30,"OnClick":"Button1Click"}})",
             R"("Caption":"Test","Left":10,"Top":20,"ClientWidth":300,"ClientHeight":200,)"
             R"("Position":"poScreenCenter","LibraryVersion":"2.0")"));

    EXPECT_EQ(form.Name(), "TestForm");
    EXPECT_EQ(form.Caption(), "Test");
    EXPECT_EQ(form.Left(), 10);
    EXPECT_EQ(form.Top(), 20);
    EXPECT_EQ(form.ClientWidth(), 300);
    EXPECT_EQ(form.ClientHeight(), 200);
    EXPECT_EQ(form.Position(), ui::TPosition::poScreenCenter);
    EXPECT_EQ(form.LibraryVersion(), "2.0");

    const auto* label = dynamic_cast<const ui::TLabel*>(form.FindComponent("Label1"));
    // Null when the component is missing or of another class; the test stops before it is
    // dereferenced.
    ASSERT_NE(label, nullptr);
    // The four numbers are left, top, width and height, all different, so two that were swapped
    // would be noticed.
    EXPECT_EQ(label->BoundsRect(), (ui::Rect{1, 2, 3, 4}));
    EXPECT_EQ(label->Caption(), "Zeile");
    EXPECT_FALSE(label->AutoSize());
    EXPECT_TRUE(label->ParentColor());

    const auto* edit = dynamic_cast<const ui::TEdit*>(form.FindComponent("Edit1"));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->Text(), "Wort");
    EXPECT_TRUE(edit->ReadOnly());
    EXPECT_EQ(edit->MaxLength(), 12);
    EXPECT_FALSE(edit->AutoSelect());
    EXPECT_TRUE(edit->ParentColor());
    EXPECT_EQ(edit->TabOrder(), 3);
    // The description gives the edit no handler, so its event must stay empty.
    EXPECT_FALSE(edit->OnChange);

    ASSERT_NE(form.Button1, nullptr);
    EXPECT_EQ(form.Button1->Caption(), "Los");
    EXPECT_TRUE(form.Button1->Default());
    EXPECT_TRUE(form.Button1->Cancel());
    EXPECT_EQ(form.Button1->TabOrder(), 0);
    EXPECT_EQ(form.Button1->BoundsRect(), (ui::Rect{5, 6, 70, 30}));

    // In tab order the button comes first, as given.
    const std::vector<ui::TControl*> tabList = form.TabList();
    // The label takes no focus and is left out, which makes two. The tab orders 0 and 3 need not
    // be consecutive, and the button leads although it was created last.
    ASSERT_EQ(tabList.size(), 2U);
    EXPECT_EQ(tabList[0], form.Button1);
    EXPECT_EQ(tabList[1], edit);
}

// The size is settled when the handles are made, not while the properties are read, so Width and
// Height may stand before or after Caption. With AutoSize a label gives up both of its given sizes
// and an edit only its height; without it both keep what they were given.
TEST_F(FormReader, AutoSizeFollowsTheBackendWhateverTheOrderOfProperties) {
    struct Case {
        std::string_view what;
        std::string component;
        ui::Size size; // after the handles exist
    };
    namespace headless = ui::headless;
    // Three characters of 5 pixels and one line of 15, so 15 by 15.
    constexpr ui::Size abc{3 * headless::CharWidth, headless::LineHeight};
    const Case cases[] = {
        {"label, size before caption",
         R"({"name":"Control1","class":"TLabel","properties":{"Width":86,"Height":40,"Caption":"abc"}})",
         abc},
        {"label, size after caption",
         R"({"name":"Control1","class":"TLabel","properties":{"Caption":"abc","Width":86,"Height":40}})",
         abc},
        {"label without AutoSize",
         R"({"name":"Control1","class":"TLabel","properties":{"Caption":"abc","AutoSize":false,"Width":86,"Height":40}})",
         {86, 40}},
        {"edit with a height of its own",
         R"({"name":"Control1","class":"TEdit","properties":{"Width":86,"Height":40}})",
         {86, headless::EditHeight}},
        {"edit without AutoSize",
         R"({"name":"Control1","class":"TEdit","properties":{"AutoSize":false,"Width":86,"Height":40}})",
         {86, 40}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh form for each case, gone at the end of the turn, so the next one can use the
        // names TestForm and Control1 again. It has the application as its host because
        // CreateHandle needs one.
        TTestForm form(nullptr, *app_);
        // Button1 is added only because the published field must find its component.
        ui::ReadForm(form, TTestForm::Published(),
                     Form(c.component + R"(,{"name":"Button1","class":"TButton"})"));
        form.CreateHandle();
        const auto* control = dynamic_cast<const ui::TControl*>(form.FindComponent("Control1"));
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->Width(), c.size.width);
        EXPECT_EQ(control->Height(), c.size.height);
        // The native widget must have been given the final size too, not the one that was read.
        EXPECT_EQ(ui::headless::Screen::Get().Bounds("Control1"), control->BoundsRect());
    }
}

// A label counts if it lies above the edit and shares at least one column of pixels with it, and
// the nearest such label wins. "edge" starts at 199, the edit's last column, and counts; "abcde"
// covers 75 to 99, one short of the edit, and does not. Of the two labels in the last case, "far"
// ends at 24 and "near" at 48, so "near" gives the name.
TEST_F(FormReader, AnEditIsNamedByTheNearestLabelAboveThatOverlapsIt) {
    // The edit spans x 100..199 from y 50; labels are 5 pixels a character, 15 high.
    struct Case {
        std::string_view what;
        std::string labels;
        // Empty when no label qualifies: the edit then has no accessible name rather than one from
        // a label that merely stands close by.
        std::string_view name;
    };
    // Builds one label with a comma after it, so that labels can be joined with + and placed
    // straight before Control1.
    const auto label = [](std::string_view name, int left, int top, std::string_view caption) {
        return std::string(R"({"name":")") + std::string(name) +
               R"(","class":"TLabel","properties":{"Left":)" + std::to_string(left) + R"(,"Top":)" +
               std::to_string(top) + R"(,"Caption":")" + std::string(caption) + R"("}},)";
    };
    const Case cases[] = {
        {"label straight above", label("L1", 100, 30, "above"), "above"},
        {"label above, overlapping only its last pixel", label("L1", 199, 30, "edge"), "edge"},
        {"label above, ending where the edit starts", label("L1", 75, 30, "abcde"), ""},
        {"label above, to the right", label("L1", 200, 30, "right"), ""},
        {"label below", label("L1", 100, 80, "below"), ""},
        {"label on the edit's own line", label("L1", 100, 50, "same"), ""},
        {"the nearer of two", label("L1", 100, 10, "far") + label("L2", 120, 34, "near"), "near"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TTestForm form(nullptr, *app_);
        ui::ReadForm(
            form, TTestForm::Published(),
            Form(
                c.labels +
                R"({"name":"Control1","class":"TEdit","properties":{"Left":100,"Top":50,"Width":100}},)"
                R"({"name":"Button1","class":"TButton"})"));
        // The name is looked up on the screen only after this call, since there is no native edit
        // to carry it before.
        form.CreateHandle();
        EXPECT_EQ(ui::headless::Screen::Get().AccessibleName("Control1"), c.name);
    }
}

// Takes the sizes to both ends of int, where plain int arithmetic would overflow, which is
// undefined in C++. The expected figures are the exact results, cut to the range only where they
// leave it.
TEST_F(FormReader, FormSizesAtTheEndsOfTheRangeSaturate) {
    constexpr int max = std::numeric_limits<int>::max();
    constexpr int min = std::numeric_limits<int>::min();
    TTestForm form(nullptr, *app_);
    // Gives Height instead of ClientHeight, so the client height has to come from it.
    ui::ReadForm(
        form, TTestForm::Published(),
        // The button ends where the client area does, so the form needs no more room.
        Form(R"({"name":"Button1","class":"TButton","properties":{"Top":-2147483648,"Height":0}})",
             R"("ClientWidth":2147483647,"Height":-2147483648,"Position":"poScreenCenter")"));
    EXPECT_EQ(form.ClientWidth(), max);
    EXPECT_EQ(form.Height(), min);
    // Given no client height, the form takes its height as the client's.
    EXPECT_EQ(form.ClientHeight(), min);

    // The backend adds its frame (8 + 8 wide, 31 + 8 high) and centres the window on its
    // 1920 x 1040 work area, as far as int reaches.
    form.CreateHandle();
    const ui::Rect bounds = ui::headless::Screen::Get().Bounds("TestForm");
    // The largest int plus 16 for the frame does not fit, so the width stays at the largest int.
    EXPECT_EQ(bounds.width, max);
    // The smallest int plus 39 does fit, so the frame is added in full.
    EXPECT_EQ(bounds.height, min + 39);
    // Half of 1920 - 2147483647, which is -2147481727, rounded towards zero.
    EXPECT_EQ(bounds.left, -1073740863);
    // Half of 1040 - (min + 39), which is 2147484649. That difference is already above the largest
    // int, so it has to be worked out in a wider type before it is halved.
    EXPECT_EQ(bounds.top, 1073742324);
}

// Descriptions that do not read.

struct ErrorCase {
    std::string_view what;
    // The whole JSON text, which may be malformed, as some cases are about text that is no valid
    // JSON.
    std::string description;
    // The message starts with this: it names where the fault is.
    std::string_view place;
    friend std::ostream& operator<<(std::ostream& out, const ErrorCase& c) { return out << c.what; }
};

class FormReaderFails : public FormReader, public ::testing::WithParamInterface<ErrorCase> {};

// Checks the start of the message and not its full wording, so the reasons can be reworded freely
// while the place stays fixed. An exception of another type is not caught here and fails the test
// as well.
TEST_P(FormReaderFails, RaisesEReadErrorNamingThePlace) {
    const ErrorCase& c = GetParam();
    TTestForm form(nullptr);
    try {
        ui::ReadForm(form, TTestForm::Published(), c.description);
        // Reached only if the faulty description was accepted.
        ADD_FAILURE() << "read without error";
    } catch (const ui::EReadError& error) {
        // Looks into the exception's own text, so it may be used only inside this handler.
        const std::string_view message = error.Message();
        EXPECT_TRUE(message.starts_with(c.place)) << message;
        // Something must follow the place. In the cases whose place already includes "Invalid
        // value for property", the message must say still more than that.
        EXPECT_GT(message.size(), c.place.size()) << "no reason given";
    }
}

// Correct by itself, so the extra brace is the only fault in the case that uses it.
const std::string kButtonThenHandler = R"("OnClick":"Button1Click")";

// The place becomes more exact the further reading gets. A fault in the JSON itself is reported
// under the class TTestForm, as no name has been read yet; later ones name the form, then the
// component, then the property, spelled as the description spells them. Hence "Left" given twice
// is a repeated JSON key and names TTestForm, while "Left" and "left" are different keys to JSON
// and only clash as properties, which names Button1.left. The integer cases lie one step outside
// the range, 2147483648 and -2147483649, or far beyond it.
INSTANTIATE_TEST_SUITE_P(
    Descriptions, FormReaderFails,
    ::testing::Values(
        // Not a description at all.
        ErrorCase{"malformed JSON", R"({"name":"TestForm","class":"TTestForm",)",
                  "Error reading TTestForm: "},
        ErrorCase{"trailing garbage", WithButton(kButtonThenHandler) + "}",
                  "Error reading TTestForm: "},
        ErrorCase{"empty", "", "Error reading TTestForm: "},
        ErrorCase{"not an object", "[1,2]", "Error reading TTestForm: "},
        ErrorCase{"invalid UTF-8 in a text", WithButton("\"Caption\":\"\xC3\x28\""),
                  "Error reading TTestForm: "},
        ErrorCase{"nested too deeply", WithButton(R"("Left":[[[[1]]]])"),
                  "Error reading TTestForm: "},
        // The form.
        ErrorCase{"no form name", R"({"class":"TTestForm"})", "Error reading TTestForm.name: "},
        ErrorCase{"form name not a text", R"({"name":5,"class":"TTestForm"})",
                  "Error reading TTestForm.name: "},
        ErrorCase{"no form class", R"({"name":"TestForm"})", "Error reading TestForm.class: "},
        ErrorCase{"another form's class", R"({"name":"TestForm","class":"TOtherForm"})",
                  "Error reading TestForm: "},
        ErrorCase{"unknown entry", R"({"name":"TestForm","class":"TTestForm","controls":[]})",
                  "Error reading TestForm: "},
        ErrorCase{"components not a list",
                  R"({"name":"TestForm","class":"TTestForm","components":{}})",
                  "Error reading TestForm.components: "},
        ErrorCase{"form properties not an object",
                  R"({"name":"TestForm","class":"TTestForm","properties":[]})",
                  "Error reading TestForm.properties: "},
        ErrorCase{"unknown position", Form("", R"("Position":"poNowhere")"),
                  "Error reading TestForm.Position: "},
        ErrorCase{"edit property on the form", Form("", R"("Text":"x")"),
                  "Error reading TestForm.Text: "},
        // Components.
        ErrorCase{"component not an object", Form("1"), "Error reading TestForm.components: "},
        ErrorCase{"component without class", Form(R"({"name":"Button1"})"),
                  "Error reading Button1.class: "},
        ErrorCase{"unknown class", Form(R"({"name":"Memo1","class":"TMemo"})"),
                  "Error reading Memo1: "},
        ErrorCase{"form class for a component", Form(R"({"name":"Form2","class":"TForm"})"),
                  "Error reading Form2: "},
        ErrorCase{"unknown component entry",
                  Form(R"({"name":"Button1","class":"TButton","events":{}})"),
                  "Error reading Button1: "},
        ErrorCase{"component properties not an object",
                  Form(R"({"name":"Button1","class":"TButton","properties":[]})"),
                  "Error reading Button1.properties: "},
        ErrorCase{
            "duplicate component name",
            Form(R"({"name":"Button1","class":"TButton"},{"name":"Button1","class":"TButton"})"),
            "Error reading Button1: "},
        ErrorCase{
            "duplicate component name in other case",
            Form(R"({"name":"Button1","class":"TButton"},{"name":"BUTTON1","class":"TLabel"})"),
            "Error reading BUTTON1: "},
        ErrorCase{"component named like the form", Form(R"({"name":"testform","class":"TButton"})"),
                  "Error reading testform: "},
        // Properties.
        ErrorCase{"unknown property", WithButton(R"("Colour":5)"),
                  "Error reading Button1.Colour: "},
        ErrorCase{"label property on a button", WithButton(R"("AutoSize":true)"),
                  "Error reading Button1.AutoSize: "},
        ErrorCase{"edit property on a label",
                  Form(R"({"name":"Label1","class":"TLabel","properties":{"TabOrder":0}})"),
                  "Error reading Label1.TabOrder: "},
        ErrorCase{"form property on a button", WithButton(R"("ClientWidth":10)"),
                  "Error reading Button1.ClientWidth: "},
        ErrorCase{"text for an integer", WithButton(R"("Left":"8")"),
                  "Error reading Button1.Left: Invalid value for property"},
        ErrorCase{"fraction for an integer", WithButton(R"("Width":8.5)"),
                  "Error reading Button1.Width: Invalid value for property"},
        ErrorCase{"boolean for an integer", WithButton(R"("TabOrder":true)"),
                  "Error reading Button1.TabOrder: Invalid value for property"},
        ErrorCase{"integer for a boolean", WithButton(R"("Default":1)"),
                  "Error reading Button1.Default: Invalid value for property"},
        ErrorCase{"null for a boolean", WithButton(R"("Cancel":null)"),
                  "Error reading Button1.Cancel: Invalid value for property"},
        ErrorCase{"integer for a text", WithButton(R"("Caption":1)"),
                  "Error reading Button1.Caption: Invalid value for property"},
        ErrorCase{"number for a handler", WithButton(R"("OnClick":1)"),
                  "Error reading Button1.OnClick: "},
        ErrorCase{"integer above the range", WithButton(R"("Left":2147483648)"),
                  "Error reading Button1.Left: "},
        ErrorCase{"integer below the range", WithButton(R"("Top":-2147483649)"),
                  "Error reading Button1.Top: "},
        ErrorCase{"integer above 64 bits", WithButton(R"("Height":99999999999999999999)"),
                  "Error reading Button1.Height: "},
        ErrorCase{"edit MaxLength above the range",
                  Form(R"({"name":"Edit1","class":"TEdit","properties":{"MaxLength":4294967296}}, )"
                       R"({"name":"Button1","class":"TButton"})"),
                  "Error reading Edit1.MaxLength: "},
        ErrorCase{"the same property twice", WithButton(R"("Left":1,"Left":2)"),
                  "Error reading TTestForm: "},
        ErrorCase{"the same property twice in other case", WithButton(R"("Left":1,"left":2)"),
                  "Error reading Button1.left: "},
        ErrorCase{"the same key twice",
                  R"({"name":"TestForm","name":"TestForm","class":"TTestForm"})",
                  "Error reading TTestForm: "},
        // Fields.
        ErrorCase{"field without component", Form(""), "Error reading TestForm.Button1: "},
        ErrorCase{"field without component, other one there",
                  Form(R"({"name":"Button2","class":"TButton"})"),
                  "Error reading TestForm.Button1: "},
        ErrorCase{"field with a component of another class",
                  Form(R"({"name":"Button1","class":"TEdit"})"),
                  "Error reading TestForm.Button1: "}));

// A repeated key is reported under the form's class only, so the message has to name the key for
// the fault to be found.
TEST_F(FormReader, DuplicateKeyNamesTheKey) {
    TTestForm form(nullptr);
    try {
        ui::ReadForm(form, TTestForm::Published(), WithButton(R"("Caption":"a","Caption":"b")"));
        ADD_FAILURE() << "read without error";
    } catch (const ui::EReadError& error) {
        // Searches for the key with its quotes, so the bare word elsewhere in the message would
        // not do.
        EXPECT_NE(std::string_view(error.Message()).find("\"Caption\""), std::string_view::npos)
            << error.Message();
    }
}

// The component exists under the right name but cannot be stored in a TButton field. The message
// must give both the class found and the class wanted.
TEST_F(FormReader, WrongClassOfAFieldNamesBothClasses) {
    TTestForm form(nullptr);
    try {
        ui::ReadForm(form, TTestForm::Published(), Form(R"({"name":"Button1","class":"TLabel"})"));
        ADD_FAILURE() << "read without error";
    } catch (const ui::EReadError& error) {
        const std::string_view message = error.Message();
        EXPECT_NE(message.find("TLabel"), std::string_view::npos) << message;
        EXPECT_NE(message.find("TButton"), std::string_view::npos) << message;
    }
    // The field must not be left pointing at an object of the wrong class.
    EXPECT_EQ(form.Button1, nullptr);
}

// A handler's name must match in full, apart from the case of its letters.
TEST_F(FormReader, HandlerThatIsNotPublished) {
    // A misspelling, a handler for another button, the right name with a space after it, and the
    // name of a component: nothing is trimmed and no partial match is accepted.
    const std::string_view names[] = {"Button1Klick", "Button2Click", "Button1Click ", "Button1"};
    for (const std::string_view name : names) {
        SCOPED_TRACE(name);
        // A new form for each name, so that nothing made by the failed attempt before it is in the
        // way.
        TTestForm form(nullptr);
        try {
            ui::ReadForm(form, TTestForm::Published(),
                         WithButton(std::string(R"("OnClick":")") + std::string(name) + "\""));
            ADD_FAILURE() << "read without error";
        } catch (const ui::EReadError& error) {
            // Compares the whole message, unlike the table of error cases, which fixes only its
            // start.
            EXPECT_STREQ(error.Message(),
                         "Error reading Button1.OnClick: Invalid value for property");
        }
    }
}

// CreateForm

TEST_F(FormReader, CreateFormFromAnEmbeddedDescription) {
    // CreateForm stores the new form in this variable, whose type also decides which description
    // is read. The application owns the form, so the test does not delete it.
    TTestForm* form = nullptr;
    app_->CreateForm(form);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->Owner(), &*app_);
    // The first form created successfully becomes the main form.
    EXPECT_EQ(app_->MainForm(), form);
    // This caption comes from the description embedded for TTestForm, not from the Form() helper
    // above.
    EXPECT_EQ(form->Caption(), "Testformular");
    ASSERT_NE(form->Button1, nullptr);
    EXPECT_EQ(form->Button1->Caption(), "Test");
}

// A failed CreateForm has to undo everything: the caller's variable, the half-read form, its place
// among the application's components and any window.
TEST_F(FormReader, CreateFormClearsTheVariableWhenReadingFails) {
    // Gives the variable a value other than null, so the null found afterwards must have been
    // written by CreateForm. The object is local to the test, and CreateForm may overwrite the
    // pointer to it but must not delete it.
    TBrokenForm placeholder(nullptr);
    TBrokenForm* form = &placeholder;
    try {
        app_->CreateForm(form);
        ADD_FAILURE() << "created without error";
    } catch (const ui::EReadError& error) {
        EXPECT_STREQ(error.Message(), "Error reading Button1.OnClick: Invalid value for property");
    }
    EXPECT_EQ(form, nullptr);
    // The failed form, and what the reader had made of it, are gone.
    EXPECT_EQ(TTestForm::Live(), 1);
    EXPECT_EQ(app_->ComponentCount(), 0U);
    // A form that failed must not have taken the place of the main form, or the application would
    // keep a pointer to a destroyed object.
    EXPECT_EQ(app_->MainForm(), nullptr);
    EXPECT_TRUE(ui::headless::Screen::Get().Names().empty());

    // The next form to succeed is the main form.
    TTestForm* next = nullptr;
    // The failure leaves the application usable, and the place of the main form is still free for
    // this one.
    app_->CreateForm(next);
    EXPECT_EQ(app_->MainForm(), next);
}

// Here there is no description to read at all, which raises EResNotFound instead of EReadError.
// The cleanup is the same: the variable becomes null and the application gains no component.
TEST_F(FormReader, CreateFormWithoutADescription) {
    // Serves as in the test before: a value to be overwritten, and the single form that Live()
    // still counts at the end.
    TNoSuchForm placeholder(nullptr);
    TNoSuchForm* form = &placeholder;
    try {
        app_->CreateForm(form);
        ADD_FAILURE() << "created without error";
    } catch (const ui::EResNotFound& error) {
        // Fixes the full text, including the name of the class that was asked for.
        EXPECT_STREQ(error.Message(),
                     "Form resource TNoSuchForm not found. For resourceless forms CreateNew "
                     "constructor must be used. See the global variable "
                     "RequireDerivedFormResource.");
    }
    EXPECT_EQ(form, nullptr);
    EXPECT_EQ(TTestForm::Live(), 1);
    EXPECT_EQ(app_->ComponentCount(), 0U);
}

} // namespace
} // namespace wortsuche_test
