#include "tests/backend/recorders.hpp"
#include "ui/headless/headless.hpp"

namespace wortsuche_test {
namespace {

ui::headless::NativeKey NativeKeyOf(ui::Key key) {
    using ui::headless::NativeKey;
    switch (key) {
    case ui::Key::Tab:
        return NativeKey::Tab;
    case ui::Key::Enter:
        return NativeKey::Enter;
    case ui::Key::Escape:
        return NativeKey::Escape;
    case ui::Key::Space:
        return NativeKey::Space;
    case ui::Key::Left:
        return NativeKey::Left;
    case ui::Key::Up:
        return NativeKey::Up;
    case ui::Key::Right:
        return NativeKey::Right;
    case ui::Key::Down:
        return NativeKey::Down;
    }
    return NativeKey::Letter;
}

} // namespace

void Backend::Prepare() {}

// The headless backend reports everything at once.
void Backend::Settle() {}

// The headless screen is the keyboard: its keys go to the focused control, as a platform's.
void Backend::PressKey(ui::Key key, ui::ShiftState shift) {
    ui::headless::Screen::Get().Press(NativeKeyOf(key), shift);
    Settle();
}

void Backend::TypeText(std::string_view utf8) {
    ui::headless::Screen::Get().Type(utf8);
    Settle();
}

// The headless screen's paste stands for the clipboard and the paste key together.
void Backend::Paste(std::string_view utf8) {
    ui::headless::Screen::Get().Paste(utf8);
    Settle();
}

void Backend::PressKeyWhileComposing(std::string_view preedit, ui::Key key) {
    ui::headless::Screen& screen = ui::headless::Screen::Get();
    screen.Compose(preedit);
    screen.Press(NativeKeyOf(key));
    screen.EndComposition();
    Settle();
}

ui::Size Backend::FormClientSize() {
    // The screen shows a form's outer rectangle.
    const ui::Rect outer = ui::headless::Screen::Get().Bounds("Form1");
    const ui::headless::FrameSize frame = ui::headless::Frame;
    return {outer.width - frame.left - frame.right, outer.height - frame.top - frame.bottom};
}

} // namespace wortsuche_test
