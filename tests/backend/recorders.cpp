/*
 * Builds the test form and the recording widgets on one platform, which main() owns and lends out
 * through a plain pointer. Prepare must run before the platform is created, and Initialize before
 * the first test makes a form. Each native widget is given a listener declared before it in the
 * same object, so the listener outlives it.
 */
#include "tests/backend/recorders.hpp"

namespace wortsuche_test {
namespace {

// Made by main() and freed before the program's static objects are: a platform may hold
// what needs those.
ui::Platform* platform = nullptr;

ui::Platform& ThePlatform() {
    return *platform;
}

} // namespace

Backend::Backend()
    : form(Widgets().CreateForm({"Form1", {{100, 100}, {320, 206}}, "Test"}, formListener)) {
    form->Show();
    Settle();
}

ui::WidgetLayer& Backend::Widgets() {
    return ThePlatform().Widgets();
}

RecordingEdit::RecordingEdit(Backend& backend, const std::string& name, std::string_view text,
                             int maxLength)
    : native(Backend::Widgets().CreateEdit(
          *backend.form, {name, {8, 8, 200, 23}, std::string(text), false, maxLength}, listener)) {}

RecordingButton::RecordingButton(Backend& backend, const std::string& name)
    : native(Backend::Widgets().CreateButton(*backend.form, {name, {8, 40, 100, 25}, name},
                                             listener)) {}

} // namespace wortsuche_test

int main(int argc, char** argv) {
    // Runs first to take GoogleTest's own flags out of the arguments the platform then receives.
    testing::InitGoogleTest(&argc, argv);
    wortsuche_test::Backend::Prepare();
    const std::unique_ptr<ui::Platform> platform = ui::CreatePlatform({&argc, argv});
    platform->Initialize();
    wortsuche_test::platform = platform.get();
    const int result = RUN_ALL_TESTS();
    wortsuche_test::platform = nullptr;
    return result;
}
