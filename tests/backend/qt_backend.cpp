#include "tests/backend/recorders.hpp"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QString>
#include <QWidget>
#include <cstdlib>

namespace wortsuche_test {
namespace {

// The focus widget receives the input, as Qt delivers a keyboard's to it; with none nothing
// is delivered.
void Deliver(QEvent& event) {
    if (QWidget* focus = QApplication::focusWidget()) {
        QCoreApplication::sendEvent(focus, &event);
    }
}

Qt::KeyboardModifiers ModifiersOf(ui::ShiftState shift) {
    Qt::KeyboardModifiers modifiers;
    modifiers.setFlag(Qt::ShiftModifier, shift.shift);
    modifiers.setFlag(Qt::ControlModifier, shift.ctrl);
    modifiers.setFlag(Qt::AltModifier, shift.alt);
    modifiers.setFlag(Qt::MetaModifier, shift.meta);
    return modifiers;
}

// A key going down and up, with the text it types, as the platform plugins report it.
void Press(int key, Qt::KeyboardModifiers modifiers, const QString& text) {
    QKeyEvent down(QEvent::KeyPress, key, modifiers, text);
    Deliver(down);
    QKeyEvent up(QEvent::KeyRelease, key, modifiers, text);
    Deliver(up);
}

void PressCoreKey(ui::Key key, ui::ShiftState shift) {
    const Qt::KeyboardModifiers modifiers = ModifiersOf(shift);
    switch (key) {
    case ui::Key::Tab:
        // Qt reports Shift+Tab as a key of its own.
        Press(shift.shift ? Qt::Key_Backtab : Qt::Key_Tab, modifiers, QStringLiteral("\t"));
        break;
    case ui::Key::Enter:
        Press(Qt::Key_Return, modifiers, QStringLiteral("\r"));
        break;
    case ui::Key::Escape:
        Press(Qt::Key_Escape, modifiers, QStringLiteral("\x1b"));
        break;
    case ui::Key::Space:
        Press(Qt::Key_Space, modifiers, QStringLiteral(" "));
        break;
    case ui::Key::Left:
        Press(Qt::Key_Left, modifiers, {});
        break;
    case ui::Key::Up:
        Press(Qt::Key_Up, modifiers, {});
        break;
    case ui::Key::Right:
        Press(Qt::Key_Right, modifiers, {});
        break;
    case ui::Key::Down:
        Press(Qt::Key_Down, modifiers, {});
        break;
    }
}

} // namespace

// Qt's offscreen platform, unless the test is told to use another one: the tests need no
// display.
void Backend::Prepare() {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
}

void Backend::Settle() {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

void Backend::PressKey(ui::Key key, ui::ShiftState shift) {
    PressCoreKey(key, shift);
    Settle();
}

// One key a character. Qt names the keys of Latin-1 characters by their capital (Key_A,
// Key_Adiaeresis); the others come as Key_unknown with their text.
void Backend::TypeText(std::string_view utf8) {
    const QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype units = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString character = text.mid(i, units);
        i += units;
        const char32_t capital = units == 1 ? text.at(i - 1).toUpper().unicode() : 0;
        const int key = units == 1 && capital < 0x100 ? static_cast<int>(capital) : Qt::Key_unknown;
        Press(key, {}, character);
    }
    Settle();
}

// The clipboard holds the text, and Ctrl+V goes down and up (typing its control character, as
// X11's plugin reports it).
void Backend::Paste(std::string_view utf8) {
    QGuiApplication::clipboard()->setText(
        QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())));
    Press(Qt::Key_V, Qt::ControlModifier, QString(QChar(0x16)));
    Settle();
}

// An input method's composition comes to the focus widget as input method events; a key the
// input method passes on while it composes comes as a key event meanwhile.
void Backend::PressKeyWhileComposing(std::string_view preedit, ui::Key key) {
    const QString shown = QString::fromUtf8(preedit.data(), static_cast<qsizetype>(preedit.size()));
    QInputMethodEvent compose(
        shown, {{QInputMethodEvent::Cursor, static_cast<int>(shown.size()), 1, QVariant()}});
    Deliver(compose);
    PressCoreKey(key, {});
    // Nothing committed, no preedit left: the composition is cancelled.
    QInputMethodEvent cancel;
    Deliver(cancel);
    Settle();
}

ui::Size Backend::FormClientSize() {
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->objectName() == QLatin1String("Form1")) {
            return {top->width(), top->height()};
        }
    }
    ADD_FAILURE() << "no window Form1";
    return {};
}

} // namespace wortsuche_test
