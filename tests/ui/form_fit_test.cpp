// A form whose controls the platform's font makes larger than designed: controls move down
// only where one above would cover them, and the client area grows only as far as needed.
// The headless font is 5 pixels a character and 15 a line; edits are 23 high.

#include "tests/ui/headless_app.hpp"
#include "tests/ui/test_form.hpp"

#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace wortsuche_test {
namespace {

std::string Component(std::string_view name, std::string_view cls, std::string_view props) {
    return std::string(R"({"name":")") + std::string(name) + R"(","class":")" + std::string(cls) +
           R"(","properties":{)" + std::string(props) + "}},";
}

struct Placed {
    std::string_view name;
    ui::Rect bounds;
};

struct FitCase {
    std::string_view what;
    std::string components; // Button1 follows them
    int clientWidth;
    int clientHeight;
    std::vector<Placed> expected;
    ui::Size client;
    friend std::ostream& operator<<(std::ostream& out, const FitCase& c) { return out << c.what; }
};

// A button off to the side at the top left, out of the way of the cases' controls.
constexpr std::string_view kButton =
    R"({"name":"Button1","class":"TButton","properties":{"Left":0,"Top":0,"Width":4,"Height":4}})";

class FormFit : public ::testing::TestWithParam<FitCase> {
protected:
    HeadlessApp app_;
};

TEST_P(FormFit, MovesAndGrowsOnlyWhatTheFontNeeds) {
    const FitCase& c = GetParam();
    TTestForm form(nullptr, *app_);
    ui::ReadForm(
        form, TTestForm::Published(),
        std::string(R"({"name":"TestForm","class":"TTestForm","properties":{"ClientWidth":)") +
            std::to_string(c.clientWidth) + R"(,"ClientHeight":)" + std::to_string(c.clientHeight) +
            R"(},"components":[)" + c.components + std::string(kButton) + "]}");
    form.CreateHandle();
    for (const Placed& p : c.expected) {
        SCOPED_TRACE(p.name);
        const auto* control = dynamic_cast<const ui::TControl*>(form.FindComponent(p.name));
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->BoundsRect(), p.bounds);
        EXPECT_EQ(ui::headless::Screen::Get().Bounds(std::string(p.name)), p.bounds);
    }
    EXPECT_EQ(form.ClientWidth(), c.client.width);
    EXPECT_EQ(form.ClientHeight(), c.client.height);
    // The window the backend made has that client area.
    constexpr ui::headless::FrameSize frame = ui::headless::Frame;
    const ui::Rect window = ui::headless::Screen::Get().Bounds("TestForm");
    EXPECT_EQ((ui::Size{window.width, window.height}),
              (ui::Size{c.client.width + frame.left + frame.right,
                        c.client.height + frame.top + frame.bottom}));

    // Making the handles again (Show does) changes nothing more.
    form.CreateHandle();
    EXPECT_EQ(form.ClientWidth(), c.client.width);
    EXPECT_EQ(form.ClientHeight(), c.client.height);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FormFit,
    ::testing::Values(
        FitCase{"a design that fits keeps every place and its size",
                Component("L1", "TLabel", R"("Left":8,"Top":8,"Height":15,"Caption":"abc")") +
                    Component("E1", "TEdit", R"("Left":8,"Top":24,"Width":100,"Height":23)"),
                200,
                100,
                {{"L1", {8, 8, 15, 15}}, {"E1", {8, 24, 100, 23}}},
                {200, 100}},
        FitCase{
            "a label that runs past the right edge widens the client, keeping the margin",
            // Designed: the edit ends at 190, 10 short of the edge; the label ends at 215.
            Component("L1", "TLabel",
                      R"("Left":150,"Top":8,"Width":40,"Height":15,"Caption":"abcdefghijklm")") +
                Component("E1", "TEdit", R"("Left":8,"Top":24,"Width":182,"Height":23)"),
            200,
            100,
            {{"L1", {150, 8, 65, 15}}, {"E1", {8, 24, 182, 23}}},
            {225, 100}},
        FitCase{
            "a label ending exactly at the edge needs nothing",
            Component("L1", "TLabel", R"("Left":150,"Top":8,"Height":15,"Caption":"abcdefghij")"),
            200,
            100,
            {{"L1", {150, 8, 50, 15}}},
            {200, 100}},
        FitCase{"a label taller than its gap pushes the edit under it, and what is under that",
                // The label is 15 high from 8: the edit at 20 moves to 23, and the edit below
                // it, designed 2 pixels under, moves to stay clear of it.
                Component("L1", "TLabel", R"("Left":8,"Top":8,"Height":10,"Caption":"abc")") +
                    Component("E1", "TEdit", R"("Left":8,"Top":20,"Width":100,"Height":20)") +
                    Component("E2", "TEdit", R"("Left":50,"Top":42,"Width":100,"Height":23)"),
                200,
                100,
                {{"L1", {8, 8, 15, 15}}, {"E1", {8, 23, 100, 23}}, {"E2", {50, 46, 100, 23}}},
                {200, 100}},
        FitCase{"a control beside the tall one stays where it is",
                Component("L1", "TLabel", R"("Left":8,"Top":8,"Height":10,"Caption":"abc")") +
                    Component("E1", "TEdit", R"("Left":100,"Top":20,"Width":50,"Height":23)"),
                200,
                100,
                {{"L1", {8, 8, 15, 15}}, {"E1", {100, 20, 50, 23}}},
                {200, 100}},
        FitCase{"controls that overlap in the design are left overlapping",
                Component("E1", "TEdit", R"("Left":8,"Top":8,"Width":100,"Height":23)") +
                    Component("L1", "TLabel", R"("Left":8,"Top":20,"Height":15,"Caption":"abc")"),
                200,
                100,
                {{"E1", {8, 8, 100, 23}}, {"L1", {8, 20, 15, 15}}},
                {200, 100}},
        FitCase{"a push past the bottom grows the client height, keeping the margin",
                // Designed bottom 90, 10 short of 100; the edit moves from 80 to 86.
                Component("L1", "TLabel", R"("Left":8,"Top":71,"Height":8,"Caption":"abc")") +
                    Component("E1", "TEdit", R"("Left":8,"Top":80,"Width":100,"Height":10)"),
                200,
                100,
                {{"L1", {8, 71, 15, 15}}, {"E1", {8, 86, 100, 23}}},
                {200, 119}}));

} // namespace
} // namespace wortsuche_test
