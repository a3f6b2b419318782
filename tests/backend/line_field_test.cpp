// Our single-line field against QLineEdit, the field it has to behave like: a table of editing
// cases, each a start text and a list of steps made of real events (keys with the text they
// type, mouse clicks at a character, input method composition, context menu actions, the
// clipboard). Each case runs on a QLineEdit first and then on the field under test, each in a
// window of its own with the same font and width, and after every step both must show the same
// text, caret, selection, clipboard and undo state, and must have taken or left the same events.
// Where QLineEdit's answer is worth writing down (how much one undo takes back, what Backspace
// does to a combining mark), the step also holds it by hand.

#include "ui/qt/line_field.hpp"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFont>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <array>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <iostream>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

using Subject = ui::qt::LineField;

void PrintTo(const QString& text, std::ostream* out) {
    constexpr qsizetype kShown = 80;
    const QString shown = text.size() > kShown ? text.left(kShown) : text;
    *out << '"' << shown.toStdString() << '"';
    if (text.size() > kShown) {
        *out << "... (" << text.size() << " units)";
    }
    bool plain = true;
    for (const QChar unit : shown) {
        plain = plain && unit.unicode() >= 0x20 && unit.unicode() < 0x7f;
    }
    if (!plain) {
        *out << " [";
        for (qsizetype i = 0; i < shown.size(); ++i) {
            *out << (i ? " " : "") << std::hex << std::uppercase
                 << static_cast<unsigned>(shown[i].unicode()) << std::dec << std::nouppercase;
        }
        *out << ']';
    }
}

namespace {

QString U(const char* utf8) {
    return QString::fromUtf8(utf8);
}

constexpr int kWidth = 400;

QFont TestFont() {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(13);
    return font;
}

// What a step does.
enum class Do {
    Key,             // one key pressed and released
    Type,            // one key per code point of `text`, each typing that code point
    TypeAtOnce,      // one key event that types all of `text` (as an emoji picker does)
    Click,           // left click at boundary `at`, with `modifiers`
    Drag,            // left button down at boundary `at`, moved to boundary `to`, up
    DoubleClick,     // on the character at `at`
    DoubleClickDrag, // double-click on the character at `at`, then drag to boundary `to`
    TripleClick,     // on the character at `at`
    MiddleClick,     // middle button at boundary `at`
    Preedit,         // input method composition `text`, not committed
    Commit,          // input method commits `text`, replacing `at` units from the caret on `to`
    Menu,            // context menu, then its action named `text` (by the action's role)
    SetText,         // setText(`text`)
    SetClipboard,    // the clipboard (and the primary selection) hold `text`
    FocusAway,       // the focus goes to another field of the window, for reason `at`
    FocusBack,       // and comes back, for reason `at`
    SetMaxLength,    // setMaxLength(`at`)
};

// What a step must end with, on QLineEdit and on ours, where it is written down by hand.
struct Expect {
    QString text;
    int cursor;
    QString selected = {};
};

struct Step {
    Do kind;
    int key = 0;
    Qt::KeyboardModifiers modifiers = {};
    QString text = {};
    int at = 0;
    int to = 0;
    std::optional<Expect> expect = {};
    // A difference between the two fields that is right, and why; empty: there is none.
    std::string differs = {};
    // Where it differs: what our field must end with.
    std::optional<Expect> ours = {};

    Step Then(const QString& text_, int cursor, const QString& selected = {}) const {
        Step step = *this;
        step.expect = Expect{text_, cursor, selected};
        return step;
    }
    Step Differs(std::string why) const {
        Step step = *this;
        step.differs = std::move(why);
        return step;
    }
    Step Differs(std::string why, const QString& text_, int cursor) const {
        Step step = Differs(std::move(why));
        step.ours = Expect{text_, cursor};
        return step;
    }
    std::string What() const;
};

// The text a key types on X11, as the platform plugin reports it: control characters for the
// editing keys and Ctrl+letter, nothing for moves.
QString TextOf(int key, Qt::KeyboardModifiers modifiers) {
    if (modifiers & Qt::ControlModifier) {
        if (key >= Qt::Key_A && key <= Qt::Key_Z) {
            return QString(QChar(key - Qt::Key_A + 1));
        }
        return {};
    }
    switch (key) {
    case Qt::Key_Space:
        return QStringLiteral(" ");
    case Qt::Key_Backspace:
        return QStringLiteral("\b");
    case Qt::Key_Delete:
        return QStringLiteral("\x7f");
    case Qt::Key_Tab:
        return QStringLiteral("\t");
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return QStringLiteral("\r");
    case Qt::Key_Escape:
        return QStringLiteral("\x1b");
    default:
        return {};
    }
}

Step Key(int key, Qt::KeyboardModifiers modifiers = {}) {
    return {Do::Key, key, modifiers, TextOf(key, modifiers)};
}
Step Ctrl(int key) {
    return Key(key, Qt::ControlModifier);
}
Step Shift(int key) {
    return Key(key, Qt::ShiftModifier);
}
Step CtrlShift(int key) {
    return Key(key, Qt::ControlModifier | Qt::ShiftModifier);
}
Step Type(const char* utf8) {
    return {Do::Type, 0, {}, U(utf8)};
}
Step TypeAtOnce(const char* utf8) {
    return {Do::TypeAtOnce, 0, {}, U(utf8)};
}
Step Click(int at, Qt::KeyboardModifiers modifiers = {}) {
    return {Do::Click, 0, modifiers, {}, at};
}
Step Drag(int from, int to) {
    return {Do::Drag, 0, {}, {}, from, to};
}
Step DoubleClick(int at) {
    return {Do::DoubleClick, 0, {}, {}, at};
}
Step DoubleClickDrag(int at, int to) {
    return {Do::DoubleClickDrag, 0, {}, {}, at, to};
}
Step TripleClick(int at) {
    return {Do::TripleClick, 0, {}, {}, at};
}
Step MiddleClick(int at) {
    return {Do::MiddleClick, 0, {}, {}, at};
}
Step Preedit(const char* utf8) {
    return {Do::Preedit, 0, {}, U(utf8)};
}
Step Commit(const char* utf8, int replaceFrom = 0, int replaceLength = 0) {
    return {Do::Commit, 0, {}, U(utf8), replaceFrom, replaceLength};
}
Step Menu(const char* role) {
    return {Do::Menu, 0, {}, U(role)};
}
Step SetText(const char* utf8) {
    return {Do::SetText, 0, {}, U(utf8)};
}
Step SetClipboard(const char* utf8) {
    return {Do::SetClipboard, 0, {}, U(utf8)};
}
Step FocusAway(Qt::FocusReason reason) {
    return {Do::FocusAway, 0, {}, {}, reason};
}
Step FocusBack(Qt::FocusReason reason) {
    return {Do::FocusBack, 0, {}, {}, reason};
}
Step SetMaxLength(int limit) {
    return {Do::SetMaxLength, 0, {}, {}, limit};
}

std::string Step::What() const {
    const auto quoted = [](const QString& s) {
        return "\"" + s.toStdString() + "\"";
    };
    switch (kind) {
    case Do::Key:
        return "key " +
               QKeySequence(QKeyCombination(modifiers, Qt::Key(key))).toString().toStdString();
    case Do::Type:
        return "type " + quoted(text);
    case Do::TypeAtOnce:
        return "type at once " + quoted(text);
    case Do::Click:
        return std::string(modifiers ? "shift-" : "") + "click at " + std::to_string(at);
    case Do::Drag:
        return "drag " + std::to_string(at) + " to " + std::to_string(to);
    case Do::DoubleClick:
        return "double-click on " + std::to_string(at);
    case Do::DoubleClickDrag:
        return "double-click on " + std::to_string(at) + ", drag to " + std::to_string(to);
    case Do::TripleClick:
        return "triple-click on " + std::to_string(at);
    case Do::MiddleClick:
        return "middle click at " + std::to_string(at);
    case Do::Preedit:
        return "preedit " + quoted(text);
    case Do::Commit:
        return "commit " + quoted(text) + " replacing " + std::to_string(at) + "," +
               std::to_string(to);
    case Do::Menu:
        return "context menu " + text.toStdString();
    case Do::SetText:
        return "setText " + quoted(text);
    case Do::SetClipboard:
        return "clipboard " + quoted(text);
    case Do::FocusAway:
        return "focus away, reason " + std::to_string(at);
    case Do::FocusBack:
        return "focus back, reason " + std::to_string(at);
    case Do::SetMaxLength:
        return "setMaxLength " + std::to_string(at);
    }
    return "?";
}

struct Case {
    const char* name;
    QString text;
    int cursor;
    std::vector<Step> steps;
    int selectFrom = -1; // with selectLength: a selection made by setSelection
    int selectLength = 0;
    bool readOnly = false;
    int maxLength = 32767;
    // Whether each step also reads what the field shows (State::shown).
    bool readsShown = false;
};

// What a field shows after a step, read through the functions both fields have.
struct State {
    QString text;
    int cursor = 0;
    int selectionStart = 0;
    QString selected;
    bool undo = false;
    bool redo = false;
    QString clipboard;
    QString primary; // the X11 primary selection, where the platform has one
    QString imText;  // what an input method is told about the text around the caret
    int imCursor = 0;
    int imAnchor = 0;
    bool imEnabled = false; // whether an input method may send the field text at all
    // Of a key step: whether the widget claimed the key before shortcuts, and took the press.
    // One digit per key of the step, 1: accepted.
    std::string shortcutOverride;
    std::string pressTaken;
    // Of a mouse step: the text position the widget finds at the point clicked first.
    int hit = -1;
    // The centre of the caret as the input method is told it: where the field scrolled to.
    QPoint caret;
    // Of a menu step: the menu's actions and whether each was enabled.
    QStringList menu;
    // What the field shows, where a case reads it: the text position found every 16 pixels
    // along the field's middle line (the order of the characters on screen), and 2 pixels
    // left and right of each point.
    std::vector<std::array<int, 3>> shown;
};

void Settle() {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

bool SupportsPrimary() {
    return QGuiApplication::clipboard()->supportsSelection();
}

template <class Field> State Read(Field& field) {
    State state;
    state.text = field.text();
    state.cursor = field.cursorPosition();
    state.selectionStart = field.selectionStart();
    state.selected = field.selectedText();
    state.undo = field.isUndoAvailable();
    state.redo = field.isRedoAvailable();
    state.clipboard = QGuiApplication::clipboard()->text(QClipboard::Clipboard);
    if (SupportsPrimary()) {
        state.primary = QGuiApplication::clipboard()->text(QClipboard::Selection);
    }
    state.imText = field.inputMethodQuery(Qt::ImSurroundingText).toString();
    state.imCursor = field.inputMethodQuery(Qt::ImCursorPosition).toInt();
    state.imAnchor = field.inputMethodQuery(Qt::ImAnchorPosition).toInt();
    state.caret = field.inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
    state.imEnabled = field.testAttribute(Qt::WA_InputMethodEnabled) &&
                      field.inputMethodQuery(Qt::ImEnabled).toBool();
    return state;
}

// Where the mouse goes for text position `boundary`: the middle of the run of points on the
// field's middle line where the oracle's cursorPositionAt() answers that position. Found on
// QLineEdit without moving its caret, and then sent to both fields alike.
int BoundaryX(QLineEdit& oracle, int boundary) {
    const int y = oracle.height() / 2;
    int first = -1;
    int last = -1;
    for (int x = 0; x < oracle.width(); ++x) {
        if (oracle.cursorPositionAt(QPoint(x, y)) == boundary) {
            first = first < 0 ? x : first;
            last = x;
        }
    }
    EXPECT_GE(first, 0) << "position " << boundary << " is nowhere on the field";
    return (first + last) / 2;
}

QPoint BoundaryPoint(QLineEdit& oracle, int boundary) {
    return {BoundaryX(oracle, boundary), oracle.height() / 2};
}

QPoint CharacterPoint(QLineEdit& oracle, int index) {
    const int next = index + (oracle.text().at(index).isHighSurrogate() ? 2 : 1);
    return {(BoundaryX(oracle, index) + BoundaryX(oracle, next)) / 2, oracle.height() / 2};
}

void Mouse(QWidget& widget, QEvent::Type type, QPoint at, Qt::MouseButton button,
           Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers = {}) {
    QMouseEvent event(type, QPointF(at), QPointF(widget.mapToGlobal(at)), button, buttons,
                      modifiers);
    QCoreApplication::sendEvent(&widget, &event);
}

void ClickAt(QWidget& widget, QPoint at, Qt::MouseButton button = Qt::LeftButton,
             Qt::KeyboardModifiers modifiers = {}) {
    Mouse(widget, QEvent::MouseButtonPress, at, button, button, modifiers);
    Mouse(widget, QEvent::MouseButtonRelease, at, button, Qt::NoButton, modifiers);
}

// A double click as Qt delivers it: press, release, double-click, release.
void DoubleClickAt(QWidget& widget, QPoint at) {
    ClickAt(widget, at);
    Mouse(widget, QEvent::MouseButtonDblClick, at, Qt::LeftButton, Qt::LeftButton);
}

void MoveTo(QWidget& widget, QPoint from, QPoint to) {
    Mouse(widget, QEvent::MouseMove, (from + to) / 2, Qt::NoButton, Qt::LeftButton);
    Mouse(widget, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
}

void SendKey(QWidget& widget, int key, Qt::KeyboardModifiers modifiers, const QString& text,
             State& state) {
    // As QApplication does: first offered as a shortcut override, which the widget accepts for
    // the keys it wants to keep from shortcuts, then pressed and released.
    QKeyEvent override(QEvent::ShortcutOverride, key, modifiers, text);
    override.ignore();
    QCoreApplication::sendEvent(&widget, &override);
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QCoreApplication::sendEvent(&widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QCoreApplication::sendEvent(&widget, &release);
    state.shortcutOverride += override.isAccepted() ? '1' : '0';
    state.pressTaken += press.isAccepted() ? '1' : '0';
}

// The key that types code point `c` on X11: its letter key, or the code point of its capital.
int KeyFor(char32_t c) {
    if (c >= U'a' && c <= U'z') {
        return Qt::Key_A + static_cast<int>(c - U'a');
    }
    return static_cast<int>(QChar::toUpper(c));
}

// What a context menu action is for: its text without mnemonic and shortcut.
QString RoleOf(const QAction& action) {
    QString text = action.text();
    text = text.left(text.indexOf(QLatin1Char('\t')));
    return text.remove(QLatin1Char('&'));
}

// Opens the widget's context menu as a right click does, notes its actions and triggers the
// one of `role`. Works whether the widget shows the menu modally or pops it up.
void ContextMenu(QWidget& widget, const QString& role, State& state) {
    bool done = false;
    const auto act = [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu == nullptr) {
            return;
        }
        done = true;
        QAction* chosen = nullptr;
        for (QAction* action : menu->actions()) {
            if (action->isSeparator()) {
                continue;
            }
            state.menu << RoleOf(*action) + (action->isEnabled() ? QString() : U(" (off)"));
            if (RoleOf(*action) == role) {
                chosen = action;
            }
        }
        menu->close();
        EXPECT_NE(chosen, nullptr) << "the context menu has no " << role.toStdString();
        if (chosen != nullptr && chosen->isEnabled()) {
            chosen->trigger();
        }
    };
    QTimer timer;
    timer.setInterval(0);
    QObject::connect(&timer, &QTimer::timeout, act);
    timer.start();
    const QPoint at(widget.width() / 2, widget.height() / 2);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, widget.mapToGlobal(at));
    QCoreApplication::sendEvent(&widget, &event);
    for (int round = 0; !done && round < 100; ++round) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    timer.stop();
    EXPECT_TRUE(done) << "no context menu came up";
}

// The points of the mouse steps of a case, found on the oracle and used again on our field.
using Points = std::map<std::size_t, std::pair<QPoint, QPoint>>;

template <class Field>
void Perform(Field& field, QWidget& other, QLineEdit* oracle, const Step& step, std::size_t index,
             Points& points, State& state) {
    const auto place = [&](bool onCharacter) {
        if (oracle != nullptr) {
            const bool drags = step.kind == Do::Drag || step.kind == Do::DoubleClickDrag;
            const QPoint first =
                onCharacter ? CharacterPoint(*oracle, step.at) : BoundaryPoint(*oracle, step.at);
            points[index] = {first, drags ? BoundaryPoint(*oracle, step.to) : first};
        }
        const auto [first, second] = points.at(index);
        state.hit = field.cursorPositionAt(first);
        return std::pair{first, second};
    };
    switch (step.kind) {
    case Do::Key:
        SendKey(field, step.key, step.modifiers, step.text, state);
        break;
    case Do::Type:
    case Do::TypeAtOnce:
        if (step.kind == Do::TypeAtOnce) {
            SendKey(field, 0, {}, step.text, state);
            break;
        }
        for (const char32_t c : step.text.toUcs4()) {
            const QString typed = QString::fromUcs4(&c, 1);
            SendKey(field, KeyFor(c), typed != typed.toLower() ? Qt::ShiftModifier : Qt::NoModifier,
                    typed, state);
        }
        break;
    case Do::Click: {
        const auto [at, unused] = place(false);
        ClickAt(field, at, Qt::LeftButton, step.modifiers);
        break;
    }
    case Do::Drag: {
        const auto [from, to] = place(false);
        Mouse(field, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        MoveTo(field, from, to);
        Mouse(field, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
        break;
    }
    case Do::DoubleClick:
    case Do::DoubleClickDrag: {
        const auto [at, to] = place(true);
        DoubleClickAt(field, at);
        if (step.kind == Do::DoubleClickDrag) {
            MoveTo(field, at, to);
        }
        Mouse(field, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
        break;
    }
    case Do::TripleClick: {
        const auto [at, unused] = place(true);
        DoubleClickAt(field, at);
        Mouse(field, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
        ClickAt(field, at);
        break;
    }
    case Do::MiddleClick: {
        const auto [at, unused] = place(false);
        ClickAt(field, at, Qt::MiddleButton);
        break;
    }
    case Do::Preedit: {
        const QList<QInputMethodEvent::Attribute> attributes{
            {QInputMethodEvent::Cursor, static_cast<int>(step.text.size()), 1, QVariant()}};
        QInputMethodEvent event(step.text, attributes);
        QCoreApplication::sendEvent(&field, &event);
        break;
    }
    case Do::Commit: {
        QInputMethodEvent event;
        event.setCommitString(step.text, step.at, step.to);
        QCoreApplication::sendEvent(&field, &event);
        break;
    }
    case Do::Menu:
        ContextMenu(field, step.text, state);
        break;
    case Do::SetText:
        field.setText(step.text);
        break;
    case Do::FocusAway:
        other.setFocus(static_cast<Qt::FocusReason>(step.at));
        break;
    case Do::FocusBack:
        field.setFocus(static_cast<Qt::FocusReason>(step.at));
        break;
    case Do::SetMaxLength:
        field.setMaxLength(step.at);
        break;
    case Do::SetClipboard:
        QGuiApplication::clipboard()->setText(step.text, QClipboard::Clipboard);
        if (SupportsPrimary()) {
            QGuiApplication::clipboard()->setText(step.text, QClipboard::Selection);
        }
        break;
    }
}

// The one window all fields of the test are shown in, each case on a page of its own: the
// window is activated once, so no case waits for an X server to move the activation.
QWidget* host = nullptr;

QWidget& Host() {
    return *host;
}

void Focus(QWidget& field) {
    for (int round = 0; round < 300; ++round) {
        if (Host().isActiveWindow() && QApplication::focusWidget() == &field) {
            break;
        }
        Host().activateWindow();
        field.setFocus(Qt::OtherFocusReason);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        Settle();
    }
    Settle();
    EXPECT_EQ(QApplication::focusWidget(), &field) << "the field did not get the focus";
}

// Runs a case on a new field of type Field on a page of the window, and returns what the field
// showed after each step. `oracle` is the field itself when Field is the oracle's run.
template <class Field>
std::vector<State> RunCase(const Case& c, Points& points, int height, bool isOracle) {
    QGuiApplication::clipboard()->setText(U("Ablage"), QClipboard::Clipboard);
    if (SupportsPrimary()) {
        QGuiApplication::clipboard()->setText(U("Auswahl"), QClipboard::Selection);
    }
    QWidget page(&Host());
    page.setGeometry(0, 0, kWidth + 20, 2 * height + 30);
    auto* other = new QLineEdit(&page);
    other->setGeometry(10, height + 20, kWidth, height);
    auto* field = new Field(&page);
    field->setFont(TestFont());
    field->setGeometry(10, 10, kWidth, height);
    field->setMaxLength(c.maxLength);
    field->setText(c.text);
    field->setCursorPosition(c.cursor);
    if (c.selectFrom >= 0) {
        field->setSelection(c.selectFrom, c.selectLength);
    }
    field->setReadOnly(c.readOnly);
    page.show();
    Focus(*field);

    QLineEdit* oracle = nullptr;
    if constexpr (std::is_same_v<Field, QLineEdit>) {
        oracle = isOracle ? field : nullptr;
    }
    std::vector<State> states;
    states.push_back(Read(*field));
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
        State state;
        SCOPED_TRACE("step " + std::to_string(i + 1) + ": " + c.steps[i].What());
        Perform(*field, *other, oracle, c.steps[i], i, points, state);
        Settle();
        State read = Read(*field);
        read.shortcutOverride = state.shortcutOverride;
        read.pressTaken = state.pressTaken;
        read.hit = state.hit;
        read.menu = state.menu;
        if (c.readsShown) {
            for (int x = 8; x < kWidth; x += 16) {
                const auto at = [&](int dx) {
                    return field->cursorPositionAt(QPoint(x + dx, height / 2));
                };
                read.shown.push_back({at(-2), at(0), at(2)});
            }
        }
        states.push_back(read);
    }
    return states;
}

int FieldHeight() {
    QLineEdit probe;
    probe.setFont(TestFont());
    return probe.sizeHint().height();
}

// Every difference between the oracle's state and ours, one line each.
std::vector<std::string> Differences(const State& a, const State& b) {
    std::vector<std::string> lines;
    const auto show = [](const auto& value) {
        return ::testing::PrintToString(value);
    };
    const auto check = [&](const char* what, const auto& x, const auto& y) {
        if (!(x == y)) {
            lines.push_back(std::string(what) + ": QLineEdit " + show(x) + ", ours " + show(y));
        }
    };
    check("text", a.text, b.text);
    check("cursorPosition", a.cursor, b.cursor);
    check("selectionStart", a.selectionStart, b.selectionStart);
    check("selectedText", a.selected, b.selected);
    check("isUndoAvailable", a.undo, b.undo);
    check("isRedoAvailable", a.redo, b.redo);
    check("clipboard", a.clipboard, b.clipboard);
    check("primary selection", a.primary, b.primary);
    check("ImSurroundingText", a.imText, b.imText);
    check("ImCursorPosition", a.imCursor, b.imCursor);
    check("ImAnchorPosition", a.imAnchor, b.imAnchor);
    check("input method enabled", a.imEnabled, b.imEnabled);
    check("ShortcutOverride accepted", a.shortcutOverride, b.shortcutOverride);
    check("KeyPress accepted", a.pressTaken, b.pressTaken);
    check("cursorPositionAt(click point)", a.hit, b.hit);
    // A pixel either way is rounding; more is a different scroll or layout.
    if ((a.caret - b.caret).manhattanLength() > 1) {
        lines.push_back("caret centre: QLineEdit (" + std::to_string(a.caret.x()) + ", " +
                        std::to_string(a.caret.y()) + "), ours (" + std::to_string(b.caret.x()) +
                        ", " + std::to_string(b.caret.y()) + ")");
    }
    check("context menu", a.menu.join(U(", ")), b.menu.join(U(", ")));
    // A pixel or two either way is rounding; a position that QLineEdit shows nowhere near is
    // another order or scroll.
    for (std::size_t i = 0; i < std::min(a.shown.size(), b.shown.size()); ++i) {
        const auto [left, middle, right] = a.shown[i];
        const int ours = b.shown[i][1];
        if (ours != left && ours != middle && ours != right) {
            lines.push_back("position shown at x " + std::to_string(8 + 16 * i) + ": QLineEdit " +
                            std::to_string(middle) + ", ours " + std::to_string(ours));
        }
    }
    check("points read along the field", a.shown.size(), b.shown.size());
    return lines;
}

const QString kSmile = U("😀");              // U+1F600, a surrogate pair
const QString kCoder = U("👩‍💻");    // woman, ZWJ, laptop: 5 units, one grapheme
const QString kFlag = U("🇩🇪");              // two regional indicators: 4 units, one grapheme
const QString kAcute = U("e\u0301");        // e and a combining acute: 2 units, one grapheme
const QString kHebrew = U("שלום עולם");     // 9 units
const QString kArabic = U("مرحبا بالعالم"); // 13 units

// `words` words and "ende": 40 make a text three times as wide as the field, 15 one a
// little wider than it.
QString LongText(int words = 40) {
    QString text;
    for (int i = 0; i < words; ++i) {
        text += U("wort") + QString::number(i) + U(" ");
    }
    return text + U("ende");
}

// Typing, a paste and an input method's commit with the caret at the left edge of the view,
// after Home and after moving left from the line's right end until the view scrolled (End
// and Left, in a right-to-left line Home and Right): in a left-to-right line the new text
// shows right of the edge and the caret moves right with it.
std::vector<Step> AtTheLeftEdge(const QString& typed, bool rightToLeft = false) {
    std::vector<Step> steps{Key(Qt::Key_Home), Type("xy"),
                            Key(rightToLeft ? Qt::Key_Home : Qt::Key_End)};
    for (int i = 0; i < 80; ++i) {
        steps.push_back(Key(rightToLeft ? Qt::Key_Right : Qt::Key_Left));
    }
    steps.push_back({Do::TypeAtOnce, 0, {}, typed});
    steps.push_back(Key(Qt::Key_Home));
    steps.push_back(SetClipboard("Ablage"));
    steps.push_back(Ctrl(Qt::Key_V));
    steps.push_back(Key(Qt::Key_Home));
    steps.push_back(Commit("ü"));
    steps.push_back(Key(Qt::Key_Home));
    steps.push_back(Preedit("k"));
    steps.push_back(Commit("ka"));
    return steps;
}

// A letter and then a long run of Arabic words and numbers, which the line shows reversed as a
// whole: next to the letter is the run's end. The numbers count up, so that every word is
// another. 100 words make a run longer than our field lays out at once, in a text short
// enough that an input method is told all of it.
QString LongMixedText(int words) {
    QString text = U("a");
    for (int i = 0; i < words; ++i) {
        text += kArabic.left(5) + U(" ") + QString::number(i) + U(" ");
    }
    return text;
}

std::vector<Case> Cases() {
    const Qt::KeyboardModifiers shift = Qt::ShiftModifier;
    return {
        {"TypingAscii",
         {},
         0,
         {Type("Hallo Welt").Then(U("Hallo Welt"), 10), Key(Qt::Key_Left), Key(Qt::Key_Left),
          Type("!").Then(U("Hallo We!lt"), 9), Key(Qt::Key_End), Key(Qt::Key_Space)}},
        {"TypingUmlautsAndSharpS",
         U("Stra"),
         4,
         {Type("ße").Then(U("Straße"), 6), Key(Qt::Key_Home), Type("Ä").Then(U("ÄStraße"), 1),
          Type("öü€").Then(U("Äöü€Straße"), 4)}},
        {"TypingOutsideTheBmp",
         U("ab"),
         1,
         {Type("𝄞").Then(U("a𝄞b"), 3), Key(Qt::Key_Left).Then(U("a𝄞b"), 1),
          Key(Qt::Key_Right).Then(U("a𝄞b"), 3), TypeAtOnce("😀").Then(U("a𝄞😀b"), 5),
          TypeAtOnce("👩‍💻").Then(U("a𝄞😀👩‍💻b"), 10)}},
        {"CombiningMark",
         U("a") + kAcute + U("b") + kAcute,
         3,
         // Moves and Delete take the whole cluster; Backspace takes the mark alone, so that
         // an accent can be typed again.
         {Key(Qt::Key_Left).Then(U("a") + kAcute + U("b") + kAcute, 1),
          Key(Qt::Key_Right).Then(U("a") + kAcute + U("b") + kAcute, 3),
          Key(Qt::Key_Backspace).Then(U("aeb") + kAcute, 2), Key(Qt::Key_Home), Key(Qt::Key_Right),
          Key(Qt::Key_Delete).Then(U("ab") + kAcute, 1), Key(Qt::Key_End),
          Key(Qt::Key_Backspace).Then(U("abe"), 3), Key(Qt::Key_Backspace).Then(U("ab"), 2)}},
        {"SurrogatePair",
         U("x") + kSmile + U("y") + kSmile,
         6,
         {Key(Qt::Key_Backspace).Then(U("x😀y"), 4), Key(Qt::Key_Left),
          Key(Qt::Key_Backspace).Then(U("xy"), 1), Key(Qt::Key_End), Type("z"), Key(Qt::Key_Home),
          Key(Qt::Key_Delete)}},
        {"ZwjSequence",
         U("a") + kCoder + U("b") + kCoder,
         12,
         {Key(Qt::Key_Left), Key(Qt::Key_Left),
          Key(Qt::Key_Left).Then(U("a") + kCoder + U("b") + kCoder, 1), Key(Qt::Key_Right),
          Key(Qt::Key_End), Key(Qt::Key_Backspace).Then(U("a") + kCoder + U("b👩‍"), 10),
          Key(Qt::Key_Home), Key(Qt::Key_Right), Key(Qt::Key_Delete).Then(U("ab👩‍"), 1)}},
        {"Flag",
         U("a") + kFlag + kFlag + U("b"),
         9,
         {Key(Qt::Key_Left), Key(Qt::Key_Left), Key(Qt::Key_Left), Key(Qt::Key_Right),
          Key(Qt::Key_Right), Key(Qt::Key_Backspace).Then(U("a🇩") + kFlag + U("b"), 3),
          Key(Qt::Key_Home), Key(Qt::Key_Right), Key(Qt::Key_Delete).Then(U("a🇪b"), 1)}},
        {"ShiftArrowsAcrossASurrogatePair",
         U("a") + kSmile + U("b"),
         1,
         {Shift(Qt::Key_Right).Then(U("a😀b"), 3, kSmile), Shift(Qt::Key_Right), Shift(Qt::Key_Left),
          Shift(Qt::Key_Left).Then(U("a😀b"), 1), Shift(Qt::Key_Left).Then(U("a😀b"), 0, U("a")),
          Key(Qt::Key_Right)}},
        {"WordMoves",
         U("Das Wort, hier-da  ende."),
         0,
         {Ctrl(Qt::Key_Right), Ctrl(Qt::Key_Right), Ctrl(Qt::Key_Right), Ctrl(Qt::Key_Right),
          Ctrl(Qt::Key_Right), Ctrl(Qt::Key_Right), Ctrl(Qt::Key_Right), Ctrl(Qt::Key_Right),
          Ctrl(Qt::Key_Left), Ctrl(Qt::Key_Left), Ctrl(Qt::Key_Left), Ctrl(Qt::Key_Left),
          CtrlShift(Qt::Key_Right), CtrlShift(Qt::Key_Right), CtrlShift(Qt::Key_Left),
          Key(Qt::Key_End), CtrlShift(Qt::Key_Left), CtrlShift(Qt::Key_Left)}},
        {"WordDeletion",
         U("eins zwei drei vier"),
         9,
         {Ctrl(Qt::Key_Backspace), Ctrl(Qt::Key_Delete), Ctrl(Qt::Key_Z), Key(Qt::Key_End),
          Ctrl(Qt::Key_Backspace), Ctrl(Qt::Key_K), Key(Qt::Key_Home), Ctrl(Qt::Key_K),
          Ctrl(Qt::Key_Z), Ctrl(Qt::Key_U)}},
        {"HomeAndEnd",
         U("Grüße aus Köln"),
         6,
         {Key(Qt::Key_Home).Then(U("Grüße aus Köln"), 0),
          Key(Qt::Key_End).Then(U("Grüße aus Köln"), 14), Key(Qt::Key_Left),
          Shift(Qt::Key_Home).Then(U("Grüße aus Köln"), 0, U("Grüße aus Köl")),
          Shift(Qt::Key_End).Then(U("Grüße aus Köln"), 14, U("n")), Key(Qt::Key_Home),
          Shift(Qt::Key_End), Type("x").Then(U("x"), 1)}},
        {"MouseClickAndDrag",
         U("Hallo schöne Welt"),
         0,
         {Click(5).Then(U("Hallo schöne Welt"), 5),
          Drag(0, 5).Then(U("Hallo schöne Welt"), 5, U("Hallo")), Click(12, shift),
          Drag(17, 13).Then(U("Hallo schöne Welt"), 13, U("Welt")), Click(2), Click(9, shift),
          Click(17)}},
        {"MouseWordAndLine",
         U("Hallo schöne Welt"),
         0,
         {DoubleClick(8).Then(U("Hallo schöne Welt"), 12, U("schöne")),
          TripleClick(8).Then(U("Hallo schöne Welt"), 17, U("Hallo schöne Welt")), Click(3),
          DoubleClickDrag(1, 15), Type("X")}},
        {"SelectAll",
         U("Hallo Welt"),
         3,
         {Ctrl(Qt::Key_A).Then(U("Hallo Welt"), 10, U("Hallo Welt")), Key(Qt::Key_Left),
          Ctrl(Qt::Key_A), Type("neu").Then(U("neu"), 3)}},
        {"CutCopyPasteByCtrl",
         U("Hallo Welt"),
         10,
         {CtrlShift(Qt::Key_Left), Ctrl(Qt::Key_C), Key(Qt::Key_Home), Ctrl(Qt::Key_V),
          Ctrl(Qt::Key_A), Ctrl(Qt::Key_X).Then({}, 0), Ctrl(Qt::Key_V), SetClipboard("ä😀b"),
          Ctrl(Qt::Key_V), Ctrl(Qt::Key_Z)}},
        {"CutCopyPasteByShiftDeleteAndInsert",
         U("Hallo Welt"),
         0,
         {Shift(Qt::Key_End), Key(Qt::Key_Insert, Qt::ControlModifier), Key(Qt::Key_Home),
          Key(Qt::Key_Insert, shift), Shift(Qt::Key_Home), Key(Qt::Key_Delete, shift),
          Key(Qt::Key_Insert, shift), Key(Qt::Key_Delete, shift)}},
        {"UndoOfTyping",
         {},
         0,
         // Typing without a move in between is one step, blanks and all.
         // Ctrl+Y is redo where the platform's keys say so (offscreen), nothing on X11.
         {Type("abc"), Type(" def"), Ctrl(Qt::Key_Z).Then({}, 0),
          CtrlShift(Qt::Key_Z).Then(U("abc def"), 7), Ctrl(Qt::Key_Z), Ctrl(Qt::Key_Y),
          Ctrl(Qt::Key_Z), Ctrl(Qt::Key_Z), Ctrl(Qt::Key_Y)}},
        {"UndoAfterAMove",
         {},
         0,
         {Type("abc"), Key(Qt::Key_Left), Type("xy"), Ctrl(Qt::Key_Z).Then(U("abc"), 2),
          Ctrl(Qt::Key_Z).Then({}, 0), Ctrl(Qt::Key_Z), CtrlShift(Qt::Key_Z).Then(U("abc"), 3),
          CtrlShift(Qt::Key_Z).Then(U("abxyc"), 4)}},
        {"UndoAfterAMoveAndBack",
         {},
         0,
         // A move starts a new step even where it comes back to where the typing stopped.
         {Type("ab"), Key(Qt::Key_Left), Key(Qt::Key_Right), Type("c"),
          Ctrl(Qt::Key_Z).Then(U("ab"), 2), Ctrl(Qt::Key_Z).Then({}, 0)}},
        {"UndoOfBackspaceAndDelete",
         U("abcdef"),
         6,
         // A run of Backspaces or of Deletes is one step; typing and deleting are two.
         {Key(Qt::Key_Backspace), Key(Qt::Key_Backspace), Ctrl(Qt::Key_Z).Then(U("abcdef"), 6),
          Key(Qt::Key_Home), Key(Qt::Key_Delete), Key(Qt::Key_Delete),
          Ctrl(Qt::Key_Z).Then(U("abcdef"), 0), Type("xy"), Key(Qt::Key_Backspace),
          Ctrl(Qt::Key_Z).Then(U("xyabcdef"), 2), Ctrl(Qt::Key_Z).Then(U("abcdef"), 0)}},
        {"UndoOfPasteAndNewTypingAfterUndo",
         U("Wort"),
         4,
         {Ctrl(Qt::Key_V), Type("x"), Ctrl(Qt::Key_Z).Then(U("WortAblage"), 10),
          Ctrl(Qt::Key_Z).Then(U("Wort"), 4), Type("y"), CtrlShift(Qt::Key_Z).Then(U("Worty"), 5),
          Ctrl(Qt::Key_Z)}},
        {"TypingOverASelection",
         U("Hallo Welt"),
         6,
         {Shift(Qt::Key_End), Type("Mond").Then(U("Hallo Mond"), 10),
          Ctrl(Qt::Key_Z).Then(U("Hallo Welt"), 10, U("Welt")), Ctrl(Qt::Key_Z), Ctrl(Qt::Key_A),
          Key(Qt::Key_Backspace).Then({}, 0),
          Ctrl(Qt::Key_Z).Then(U("Hallo Welt"), 10, U("Hallo Welt"))},
         6,
         4},
        {"ReadOnly",
         U("fest"),
         2,
         {Type("x").Then(U("fest"), 2), Key(Qt::Key_Backspace), Key(Qt::Key_Delete),
          Ctrl(Qt::Key_V), Key(Qt::Key_Insert, shift), Ctrl(Qt::Key_Backspace), Key(Qt::Key_Home),
          Shift(Qt::Key_End), Ctrl(Qt::Key_C).Then(U("fest"), 4, U("fest")), Ctrl(Qt::Key_X),
          Key(Qt::Key_Delete, shift), Ctrl(Qt::Key_Z), Ctrl(Qt::Key_A), Key(Qt::Key_Left),
          Ctrl(Qt::Key_Right), MiddleClick(1), DoubleClick(1)},
         -1,
         0,
         true},
        {"MaxLength",
         U("abc"),
         3,
         {SetClipboard("defgh"), Ctrl(Qt::Key_V).Then(U("abcde"), 5), Type("x"),
          Key(Qt::Key_Backspace), Key(Qt::Key_Backspace), SetClipboard("😀😀"), Ctrl(Qt::Key_V),
          Key(Qt::Key_Backspace), Type("😀"),
          SetText("123456789")
              .Differs("QLineEdit cuts the program's text at the limit, ours "
                       "keeps it whole")},
         -1,
         0,
         false,
         5},
        // QLineEdit cuts an insert at the limit by code units, and keeps the first half of a
        // pair; ours leaves the pair out whole, so that the text never holds half of one.
        {"MaxLengthCutsASurrogatePair",
         U("abcd"),
         4,
         {SetClipboard("😀"),
          Ctrl(Qt::Key_V).Differs("ours leaves out a pair that does not fit", U("abcd"), 4),
          Key(Qt::Key_Home).Differs("QLineEdit holds half a pair", U("abcd"), 0),
          Ctrl(Qt::Key_V).Differs("QLineEdit holds half a pair", U("abcd"), 0)},
         -1,
         0,
         false,
         5},
        {"MaxLengthLeavesOutACommittedPairThatDoesNotFit",
         U("abc"),
         3,
         {Commit("x😀").Differs("ours leaves the pair out whole")},
         -1,
         0,
         false,
         5},
        {"MaxLengthFullFieldTakesNoPaste",
         U("abcde"),
         2,
         {SetClipboard("😀"), Ctrl(Qt::Key_V).Then(U("abcde"), 2), Key(Qt::Key_Home),
          Ctrl(Qt::Key_V).Then(U("abcde"), 0)},
         -1,
         0,
         false,
         5},
        {"MaxLengthKeepsWhatFitsBeforeAPair",
         U("abc"),
         3,
         {SetClipboard("x😀"),
          Ctrl(Qt::Key_V).Differs("ours leaves out a pair that does not fit", U("abcx"), 4)},
         -1,
         0,
         false,
         5},
        // QLineEdit cuts its text to a lower limit; ours keeps what the user typed and limits
        // only what comes next. Both take a text that fits alike again.
        {"MaxLengthBelowTheText",
         U("abcdef"),
         6,
         {SetMaxLength(3).Differs("ours keeps a longer text", U("abcdef"), 6),
          Type("x").Differs("ours keeps a longer text", U("abcdef"), 6),
          Key(Qt::Key_Backspace).Differs("ours keeps a longer text", U("abcde"), 5),
          Ctrl(Qt::Key_Backspace).Then({}, 0), Type("xyzw").Then(U("xyz"), 3)}},
        {"Hebrew",
         kHebrew,
         9,
         // In a right-to-left line Left moves on in the text and Right back.
         {Key(Qt::Key_Left).Then(kHebrew, 9), Key(Qt::Key_Left),
          Key(Qt::Key_Right).Then(kHebrew, 8), Key(Qt::Key_Home).Then(kHebrew, 0),
          Key(Qt::Key_Right).Then(kHebrew, 0), Key(Qt::Key_End), Ctrl(Qt::Key_Left),
          Ctrl(Qt::Key_Right), Shift(Qt::Key_Left), Shift(Qt::Key_Home), Key(Qt::Key_End),
          Key(Qt::Key_Backspace), Click(2), Drag(0, 4), DoubleClick(6)}},
        {"Arabic",
         kArabic,
         0,
         {Key(Qt::Key_Right).Then(kArabic, 0), Key(Qt::Key_Left).Then(kArabic, 1),
          Key(Qt::Key_Left), Key(Qt::Key_End).Then(kArabic, 13), Shift(Qt::Key_Home),
          Key(Qt::Key_Right), Ctrl(Qt::Key_Left), Type("ي"), Click(3)}},
        {"MixedDirections",
         U("abc ") + kHebrew + U(" def"),
         0,
         {Key(Qt::Key_End), Key(Qt::Key_Left), Key(Qt::Key_Left), Key(Qt::Key_Left),
          Key(Qt::Key_Left), Key(Qt::Key_Left), Key(Qt::Key_Left), Ctrl(Qt::Key_Left),
          Ctrl(Qt::Key_Left), Ctrl(Qt::Key_Left), Shift(Qt::Key_End), Key(Qt::Key_Home), Click(6),
          Click(15, shift)}},
        {"PreeditThenCommit",
         U("ab"),
         1,
         {Preedit("か").Then(U("ab"), 1), Preedit("かん"), Commit("漢").Then(U("a漢b"), 2),
          Preedit("x"), Commit(""), Commit("é", -1, 1), Preedit("y"), Key(Qt::Key_End),
          Preedit("z"), Click(0).Then(U("aéb"), 0), Ctrl(Qt::Key_Z)}},
        // A read-only QLineEdit turns the input method off, and yet puts in what one sends.
        {"ReadOnlyInputMethod",
         U("fest"),
         2,
         {Preedit("x").Differs("ours shows no composition in a read-only field"),
          Commit("y").Differs("ours keeps a read-only text from an input method too")},
         -1,
         0,
         true},
        {"SetTextClearsUndo",
         {},
         0,
         {Type("abc"), SetText("neu").Then(U("neu"), 3), Ctrl(Qt::Key_Z).Then(U("neu"), 3),
          Type("x"), Ctrl(Qt::Key_Z).Then(U("neu"), 3)}},
        {"KeysThatTypeNothing",
         U("ab"),
         1,
         // Tab moves the focus to the window's other field, Shift+Tab brings it back.
         {Key(Qt::Key_Return).Then(U("ab"), 1), Key(Qt::Key_Enter, Qt::KeypadModifier),
          Key(Qt::Key_Escape).Then(U("ab"), 1), Key(Qt::Key_Up), Key(Qt::Key_Down),
          Key(Qt::Key_PageUp), Key(Qt::Key_F2), Ctrl(Qt::Key_Q), Key(Qt::Key_Insert),
          Key(Qt::Key_Tab).Then(U("ab"), 1), Key(Qt::Key_Backtab, shift)}},
        {"ContextMenu",
         U("Hallo Welt"),
         10,
         {Menu("Select All").Then(U("Hallo Welt"), 10, U("Hallo Welt")), Menu("Copy"),
          Key(Qt::Key_End), Menu("Paste").Then(U("Hallo WeltHallo Welt"), 20), Menu("Undo"),
          Menu("Redo"), Shift(Qt::Key_Home), Menu("Cut").Then({}, 0), Menu("Paste"),
          Ctrl(Qt::Key_A), Menu("Delete").Then({}, 0), Menu("Undo")}},
        {"FocusOutAndIn",
         U("Hallo Welt"),
         10,
         {FocusAway(Qt::TabFocusReason), FocusBack(Qt::TabFocusReason), Key(Qt::Key_Right),
          FocusAway(Qt::MouseFocusReason), FocusBack(Qt::MouseFocusReason), Shift(Qt::Key_Home),
          FocusAway(Qt::ActiveWindowFocusReason), FocusBack(Qt::ActiveWindowFocusReason),
          FocusAway(Qt::PopupFocusReason), FocusBack(Qt::OtherFocusReason),
          FocusAway(Qt::BacktabFocusReason), FocusBack(Qt::BacktabFocusReason)},
         6,
         4},
        {"LongTextScrolls",
         LongText(),
         0,
         {Key(Qt::Key_End), Click(static_cast<int>(LongText().size()) - 3), Key(Qt::Key_Left),
          Ctrl(Qt::Key_Left), Key(Qt::Key_Home), Click(4), Drag(2, 9), Key(Qt::Key_End),
          Type("abc"), Key(Qt::Key_Backspace), Key(Qt::Key_Backspace), Shift(Qt::Key_Home),
          Key(Qt::Key_Right), Key(Qt::Key_Left), Ctrl(Qt::Key_End), Ctrl(Qt::Key_Z)}},
        {"EditingAtTheLeftEdgeOfALongText", LongText(), 0, AtTheLeftEdge(U("ab"))},
        {"EditingAtTheLeftEdgeOfATextALittleWider", LongText(15), 0, AtTheLeftEdge(U("ab"))},
        {"EditingAtTheLeftEdgeOfARightToLeftText", (kHebrew + U(" ")).repeated(12), 0,
         AtTheLeftEdge(kHebrew.left(2), true)},
        {"LongMixedDirectionRunInTheLinesOrder",
         LongMixedText(100),
         0,
         {Key(Qt::Key_End), Key(Qt::Key_Home), Key(Qt::Key_Right), Key(Qt::Key_Right),
          Key(Qt::Key_End), Key(Qt::Key_Left), Type("x"), Key(Qt::Key_Home), Type("b")},
         -1,
         0,
         false,
         32767,
         true},
        {"PastingLineBreaksAndTabs",
         U("ab"),
         1,
         {SetClipboard("eins\nzwei\tdrei\r\nvier"), Ctrl(Qt::Key_V), Ctrl(Qt::Key_Z),
          SetText("neu\nzeile"), Key(Qt::Key_Home)}},
        {"DeletingASelection",
         U("Hallo schöne Welt"),
         12,
         {Key(Qt::Key_Backspace), Ctrl(Qt::Key_Z), Key(Qt::Key_Delete), Ctrl(Qt::Key_Z),
          Ctrl(Qt::Key_Backspace), Ctrl(Qt::Key_Z), Ctrl(Qt::Key_Delete), Ctrl(Qt::Key_Z)},
         6,
         6},
        {"PreeditOverASelection",
         U("Hallo Welt"),
         10,
         {Preedit("x"), Commit("Mond"), Ctrl(Qt::Key_Z)},
         6,
         4},
        {"OtherModifiers",
         U("ab"),
         1,
         // As X11 reports them: Alt+x and Super+x type an x, Shift+Space a blank.
         {Step{Do::Key, Qt::Key_X, Qt::AltModifier, U("x")},
          Step{Do::Key, Qt::Key_X, Qt::MetaModifier, U("x")},
          Step{Do::Key, Qt::Key_Space, Qt::ShiftModifier, U(" ")}, CtrlShift(Qt::Key_A),
          Key(Qt::Key_Home, Qt::ControlModifier), Key(Qt::Key_End, Qt::ControlModifier),
          CtrlShift(Qt::Key_Home), Shift(Qt::Key_Up), Shift(Qt::Key_Down), Key(Qt::Key_PageDown)}},
        {"DoubleClickOnBlanksPunctuationAndEmoji",
         U("eins, zwei  drei ") + kSmile + U(" x"),
         0,
         {DoubleClick(4), Click(0), DoubleClick(5), Click(0), DoubleClick(10), Click(0),
          DoubleClick(17), Click(0), DoubleClick(1)}},
        {"ShiftClickAfterDoubleClick",
         U("Hallo schöne Welt"),
         0,
         {DoubleClick(8), Click(15, shift), Click(1, shift)}},
        {"MaxLengthTypingOverASelection",
         U("abcde"),
         3,
         {Type("xyz"), Ctrl(Qt::Key_A), SetClipboard("123456"), Ctrl(Qt::Key_V)},
         1,
         2,
         false,
         5},
        {"PrimarySelectionAndMiddleClick",
         U("eins zwei"),
         0,
         {DoubleClick(6), Click(9), MiddleClick(9), Shift(Qt::Key_Home), Click(0), MiddleClick(4)}},
    };
}

// One line of what a field showed, for WORTSUCHE_FIELD_TRACE=1.
std::string Describe(const State& s) {
    std::string line = ::testing::PrintToString(s.text) + " caret " + std::to_string(s.cursor);
    if (!s.selected.isEmpty()) {
        line += " selected " + ::testing::PrintToString(s.selected) + " from " +
                std::to_string(s.selectionStart);
    }
    line += std::string(s.undo ? " undo" : "") + (s.redo ? " redo" : "") +
            (s.imEnabled ? "" : " no-input-method");
    line += " clip " + ::testing::PrintToString(s.clipboard);
    if (SupportsPrimary()) {
        line += " primary " + ::testing::PrintToString(s.primary);
    }
    if (!s.pressTaken.empty()) {
        line += " override " + s.shortcutOverride + " taken " + s.pressTaken;
    }
    if (!s.menu.isEmpty()) {
        line += " menu [" + s.menu.join(U(", ")).toStdString() + "]";
    }
    return line;
}

void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

class Editing : public ::testing::TestWithParam<Case> {};

TEST_P(Editing, EndsEachStepAsQLineEditDoes) {
    const Case& c = GetParam();
    const int height = FieldHeight();
    Points points;
    const std::vector<State> oracle = RunCase<QLineEdit>(c, points, height, true);
    const std::vector<State> ours = RunCase<Subject>(c, points, height, false);
    ASSERT_EQ(oracle.size(), ours.size());
    for (std::size_t i = 0; i < oracle.size(); ++i) {
        const Step* step = i == 0 ? nullptr : &c.steps[i - 1];
        SCOPED_TRACE(step == nullptr ? std::string("start")
                                     : "step " + std::to_string(i) + ": " + step->What());
        if (step != nullptr && step->expect) {
            for (const State* state : {&oracle[i], &ours[i]}) {
                SCOPED_TRACE(state == &oracle[i] ? "QLineEdit" : "ours");
                EXPECT_EQ(state->text, step->expect->text);
                EXPECT_EQ(state->cursor, step->expect->cursor);
                EXPECT_EQ(state->selected, step->expect->selected);
            }
        }
        if (std::getenv("WORTSUCHE_FIELD_TRACE") != nullptr) {
            std::cout << c.name << " | " << (step ? step->What() : "start") << " | "
                      << Describe(oracle[i]) << '\n';
            if (!Differences(oracle[i], ours[i]).empty()) {
                std::cout << c.name << " | ours: " << Describe(ours[i]) << '\n';
            }
        }
        const std::vector<std::string> differences = Differences(oracle[i], ours[i]);
        if (step != nullptr && !step->differs.empty()) {
            EXPECT_FALSE(differences.empty())
                << "listed as differing (" << step->differs << ") but both end the same";
            if (step->ours) {
                SCOPED_TRACE("ours, where it differs");
                EXPECT_EQ(ours[i].text, step->ours->text);
                EXPECT_EQ(ours[i].cursor, step->ours->cursor);
            }
            continue;
        }
        for (const std::string& line : differences) {
            ADD_FAILURE() << line;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(LineField, Editing, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<Case>& param) {
                             return std::string(param.param.name);
                         });

// A window with one field of type Field in it, shown and focused.
template <class Field> struct Shown {
    QWidget page{&Host()};
    Field* field = new Field(&page);
    Shown() {
        page.setGeometry(0, 0, kWidth + 20, FieldHeight() + 20);
        field->setFont(TestFont());
        field->setGeometry(10, 10, kWidth, FieldHeight());
        page.show();
        Focus(*field);
    }
};

// Where each field draws the caret, for every position of a few texts: the centre of the
// caret rectangle, which the input method places its window by, and which our field's own
// cursorPositionAt() must map back to that position.
TEST(LineFieldGeometry, DrawsTheCaretWhereQLineEditDoes) {
    for (const QString& text : {U("Hallo Welt"), U("Grüße aus Köln"), U("a") + kAcute + kSmile,
                                kHebrew, U("abc ") + kHebrew + U(" def")}) {
        SCOPED_TRACE(text.toStdString());
        // Each field measured while it has the focus, as an input method asks it.
        // The caret's centre for each position, and the position the field finds there (not
        // always the same: inside a cluster, or where two runs of directions meet).
        const auto caretCentres = [&](auto& shown) {
            shown.field->setText(text);
            std::vector<std::pair<QPoint, int>> centres;
            for (int i = 0; i <= text.size(); ++i) {
                shown.field->setCursorPosition(i);
                Settle();
                const QPoint centre =
                    shown.field->inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
                centres.emplace_back(centre, shown.field->cursorPositionAt(centre));
            }
            return centres;
        };
        std::vector<std::pair<QPoint, int>> expected;
        {
            Shown<QLineEdit> oracle;
            expected = caretCentres(oracle);
        }
        Shown<Subject> ours;
        const std::vector<std::pair<QPoint, int>> centres = caretCentres(ours);
        for (int i = 0; i <= text.size(); ++i) {
            if (i > 0 && text[i - 1].isHighSurrogate()) {
                continue;
            }
            SCOPED_TRACE("position " + std::to_string(i));
            const auto [at, hit] = centres[static_cast<std::size_t>(i)];
            const auto [want, wantHit] = expected[static_cast<std::size_t>(i)];
            EXPECT_NEAR(at.x(), want.x(), 1) << "caret x";
            EXPECT_NEAR(at.y(), want.y(), 1) << "caret y";
            ours.field->setCursorPosition(i);
            EXPECT_EQ(ours.field->cursorRect().center(), at);
            EXPECT_EQ(hit, wantHit) << "the caret's centre maps to another position";
        }
    }
}

// The limit's rule, which QLineEdit does not keep: an insert keeps its leading part that fits
// in whole characters (QLineEdit keeps half a pair), and the program's text and a text already
// longer than a new limit stay whole (QLineEdit cuts them).
TEST(LineFieldLimit, KeepsWholeCharactersAndTheTextThatIsThere) {
    enum class Action { Paste, Commit, TypeAtOnce, SetText, SetMaxLength };
    struct LimitCase {
        const char* what;
        QString text;
        int limit;
        Action action;
        QString with; // inserted, or the program's text; for SetMaxLength the text set first
        QString kept;
    };
    const QString smile = U("😀");
    const LimitCase cases[] = {
        {"paste, the leading part", U("ab"), 5, Action::Paste, U("cd") + smile + U("e"), U("abcd")},
        {"paste, a pair that fits", U("ab"), 4, Action::Paste, smile + smile, U("ab") + smile},
        {"commit, a pair at the edge", U("abc"), 5, Action::Commit, U("x") + smile, U("abcx")},
        {"typed at once, a pair at the edge", U("abcd"), 5, Action::TypeAtOnce, smile, U("abcd")},
        {"setText past the limit", U(""), 3, Action::SetText, U("abcdef"), U("abcdef")},
        {"setMaxLength below the text", U(""), 3, Action::SetMaxLength, U("abcdef"), U("abcdef")},
    };
    for (const LimitCase& c : cases) {
        SCOPED_TRACE(c.what);
        Shown<Subject> shown;
        Subject& field = *shown.field;
        field.setMaxLength(c.action == Action::SetMaxLength ? 0 : c.limit);
        field.setText(c.action == Action::SetMaxLength ? c.with : c.text);
        const QString start = field.text();
        int changes = 0;
        field.OnTextChanged([&changes](const ui::editing::TextChange&) { ++changes; });
        switch (c.action) {
        case Action::Paste:
            QGuiApplication::clipboard()->setText(c.with);
            field.paste();
            break;
        case Action::Commit: {
            QInputMethodEvent event;
            event.setCommitString(c.with);
            QCoreApplication::sendEvent(&field, &event);
            break;
        }
        case Action::TypeAtOnce: {
            QKeyEvent event(QEvent::KeyPress, Qt::Key_unknown, {}, c.with);
            QCoreApplication::sendEvent(&field, &event);
            break;
        }
        case Action::SetText:
            field.setText(c.with);
            break;
        case Action::SetMaxLength:
            field.setMaxLength(c.limit);
            break;
        }
        Settle();
        EXPECT_TRUE(field.text() == c.kept) << "ours ends " << field.text().toStdString();
        EXPECT_EQ(changes, c.kept == start ? 0 : 1);
        // A character more fits where a unit is left (the pair that did not fit left it),
        // and changes nothing in a full field or one past the limit.
        field.setCursorPosition(static_cast<int>(c.kept.size()));
        QKeyEvent x(QEvent::KeyPress, Qt::Key_X, {}, U("x"));
        QCoreApplication::sendEvent(&field, &x);
        const QString after = c.kept.size() < c.limit ? c.kept + U("x") : c.kept;
        EXPECT_TRUE(field.text() == after) << "ours ends " << field.text().toStdString();
        field.OnTextChanged(nullptr);
    }
}

// One mebibyte of text in our field (QLineEdit needs seconds a key there): typing at its end,
// Home and End, select all and delete, undo. The field lays out only a slice around the view,
// a few thousand code units however long the text is.
TEST(LineFieldLargeText, EditsAMebibyteLayingOutOnlyASlice) {
    constexpr qsizetype kSize = qsizetype{1} << 20;
    constexpr int kMostLaidOut = 4096;
    const QString unit = U("Wortsuche im String: äöü ß € ");
    QString big;
    big.reserve(kSize);
    while (big.size() < kSize) {
        big += unit;
    }
    big.truncate(kSize);

    Shown<Subject> shown;
    Subject& field = *shown.field;
    field.setMaxLength(std::numeric_limits<int>::max()); // as the backend makes its fields
    field.setText(big);
    Settle();
    State state;
    const auto key = [&](int k, Qt::KeyboardModifiers modifiers, const QString& text) {
        SendKey(field, k, modifiers, text, state);
        Settle();
    };
    const auto check = [&](const char* what, const QString& text, int cursor, qsizetype selected) {
        SCOPED_TRACE(what);
        EXPECT_EQ(field.text().size(), text.size());
        EXPECT_TRUE(field.text() == text) << "the text differs from the one expected";
        EXPECT_EQ(field.cursorPosition(), cursor);
        EXPECT_EQ(field.selectedText().size(), selected);
        EXPECT_EQ(field.View().size(), static_cast<std::size_t>(field.text().size()));
        if (!text.isEmpty()) {
            EXPECT_GT(field.laidOutLength(), 0) << "nothing laid out of a text that is there";
        }
        EXPECT_LE(field.laidOutLength(), kMostLaidOut);
    };
    const int size = static_cast<int>(kSize);
    check("setText", big, size, 0);

    key(Qt::Key_X, {}, U("x"));
    key(Qt::Key_Y, {}, U("y"));
    key(Qt::Key_Z, {}, U("z"));
    check("typed at the end", big + U("xyz"), size + 3, 0);
    key(Qt::Key_Home, {}, {});
    check("Home", big + U("xyz"), 0, 0);
    key(Qt::Key_Right, Qt::ControlModifier, {});
    check("Ctrl+Right", big + U("xyz"), 10, 0);
    key(Qt::Key_End, Qt::ShiftModifier, {});
    check("Shift+End", big + U("xyz"), size + 3, kSize + 3 - 10);
    key(Qt::Key_End, {}, {});
    check("End", big + U("xyz"), size + 3, 0);
    key(Qt::Key_A, Qt::ControlModifier, U("\x01"));
    check("Ctrl+A", big + U("xyz"), size + 3, kSize + 3);
    key(Qt::Key_Backspace, {}, U("\b"));
    check("Backspace", {}, 0, 0);
    EXPECT_EQ(field.laidOutLength(), 0);
    key(Qt::Key_Z, Qt::ControlModifier, U("\x1a"));
    check("Ctrl+Z after the deletion", big + U("xyz"), size + 3, kSize + 3);
    key(Qt::Key_Z, Qt::ControlModifier, U("\x1a"));
    check("Ctrl+Z after the typing", big, size, 0);
    key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, U("\x1a"));
    check("Ctrl+Shift+Z", big + U("xyz"), size + 3, 0);
}

// A letter before 1.2 MB of Arabic words and numbers, one run of the other direction: the
// field lays out the run's start and end at Home and End, and a part of it in the middle,
// never the whole run; at Home the run's end is drawn next to the letter.
TEST(LineFieldLargeText, LaysOutOnlyASliceOfALongRunOfTheOtherDirection) {
    constexpr int kMostLaidOut = 4096;
    const QString text = LongMixedText(72000);
    ASSERT_GT(text.toUtf8().size(), 1200000);
    Shown<Subject> shown;
    Subject& field = *shown.field;
    field.setMaxLength(std::numeric_limits<int>::max());
    field.setText(text);
    const int size = static_cast<int>(text.size());
    for (const int at : {0, size, size / 2, 1, size - 1, 0}) {
        SCOPED_TRACE("caret at " + std::to_string(at));
        field.setCursorPosition(at);
        Settle();
        EXPECT_GT(field.laidOutLength(), 0);
        EXPECT_LE(field.laidOutLength(), kMostLaidOut);
        EXPECT_FALSE(field.characterRect(at == size ? at - 1 : at).isEmpty())
            << "the caret's character is not laid out";
    }
    // The last number, "71999", starts 6 units before the end; its first digit is drawn
    // right after the a.
    const QRect a = field.characterRect(0);
    const QRect digit = field.characterRect(size - 6);
    ASSERT_FALSE(digit.isEmpty()) << "the run's end is not laid out at Home";
    EXPECT_NEAR(digit.left(), a.right() + 1, 1);
}

} // namespace

int main(int argc, char** argv) {
    // Qt's offscreen platform, unless told otherwise: the test needs no display.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("line field tests"));
    window.resize(kWidth + 20, 200);
    window.show();
    host = &window;
    testing::InitGoogleTest(&argc, argv);
    std::cout
        << "platform " << QGuiApplication::platformName().toStdString() << ", primary selection "
        << (SupportsPrimary() ? "supported" : "not supported") << ", redo keys "
        << QKeySequence::listToString(QKeySequence::keyBindings(QKeySequence::Redo)).toStdString()
        << ", delete to end of line "
        << QKeySequence::listToString(QKeySequence::keyBindings(QKeySequence::DeleteEndOfLine))
               .toStdString()
        << '\n';
    const int result = RUN_ALL_TESTS();
    host = nullptr;
    return result;
}
