// What the Qt backend does with Qt's own widgets and events: which keys it offers to the core,
// which it swallows, and how it carries out the core's requests.

#include "tests/backend/recorders.hpp"
#include "ui/qt/line_field.hpp"
#include "ui/utf/utf.hpp"

#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <gtest/gtest.h>
#include <limits>

namespace wortsuche_test {
namespace {

// Reaches behind the seam to the Qt widget the backend made, by object name. A widget with the
// right name but another type is passed over. The reference owns nothing and is good only while
// the backend's widget lives.
template <class W> W& Find(const char* name) {
    for (QWidget* widget : QApplication::allWidgets()) {
        if (widget->objectName() == QLatin1String(name)) {
            if (auto* typed = dynamic_cast<W*>(widget)) {
                return *typed;
            }
        }
    }
    // Thrown rather than returned as null: GoogleTest reports the exception as a failure of the
    // running test, and callers can use the result unchecked.
    throw std::runtime_error(std::string("no widget ") + name);
}

// A key as the platform delivers it, pressed or released, with what it types.
void Send(QWidget& widget, QEvent::Type type, int key, Qt::KeyboardModifiers modifiers = {},
          const QString& text = {}, bool autoRepeat = false) {
    // The event can live on the stack because sendEvent delivers it before returning and takes no
    // ownership; posting it would need a heap object.
    QKeyEvent event(type, key, modifiers, text, autoRepeat);
    QCoreApplication::sendEvent(&widget, &event);
}

// Goes straight to the given widget, whichever one has the focus, and does not settle the event
// queue, unlike Backend::PressKey.
void Press(QWidget& widget, int key, Qt::KeyboardModifiers modifiers = {},
           const QString& text = {}) {
    Send(widget, QEvent::KeyPress, key, modifiers, text);
    Send(widget, QEvent::KeyRelease, key, modifiers, text);
}

TEST_F(Backend, OffersTheCoresKeysAndNoOthers) {
    RecordingEdit field(*this, "Edit1");
    ui::qt::LineField& edit = Find<ui::qt::LineField>("Edit1");
    // What Qt sends, then what the core must hear. Of the shift state only `shift` and `ctrl` are
    // compared.
    struct Case {
        const char* what;
        int key;
        Qt::KeyboardModifiers modifiers;
        QString text;
        ui::Key expected;
        bool shift;
        bool ctrl;
    };
    const Case cases[] = {
        {"Tab", Qt::Key_Tab, {}, "\t", ui::Key::Tab, false, false},
        {"Shift+Tab comes as Backtab",
         Qt::Key_Backtab,
         Qt::ShiftModifier,
         {},
         ui::Key::Tab,
         true,
         false},
        {"Return", Qt::Key_Return, {}, "\r", ui::Key::Enter, false, false},
        {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier, "\r", ui::Key::Enter, false, false},
        {"Escape", Qt::Key_Escape, {}, "\x1b", ui::Key::Escape, false, false},
        {"Space", Qt::Key_Space, {}, " ", ui::Key::Space, false, false},
        {"Left", Qt::Key_Left, {}, {}, ui::Key::Left, false, false},
        {"Down", Qt::Key_Down, {}, {}, ui::Key::Down, false, false},
        {"Ctrl+Tab", Qt::Key_Tab, Qt::ControlModifier, {}, ui::Key::Tab, false, true},
    };
    // The listener now claims each key it is offered. Without this the Space case would type a
    // blank, and the check for an empty field below would fail.
    field.listener.takesKeys = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The record grows with each report, so it is emptied to let the count and the indices
        // below refer to this case alone.
        field.listener.keys.clear();
        Press(edit, c.key, c.modifiers, c.text);
        // An assertion that ends the test, since the next lines index both records.
        ASSERT_EQ(field.listener.keys.size(), 2U);
        EXPECT_TRUE(field.listener.keys[0].down);
        EXPECT_FALSE(field.listener.keys[1].down);
        for (const auto& event : field.listener.keys) {
            EXPECT_EQ(event.key, c.expected);
            EXPECT_EQ(event.shift.shift, c.shift);
            EXPECT_EQ(event.shift.ctrl, c.ctrl);
        }
        // Taken by the core: the field typed nothing.
        EXPECT_EQ(edit.text(), QString());
    }

    // Letters, editing keys and shortcuts are the field's alone.
    field.listener.keys.clear();
    // The listener still claims whatever it hears, so a key offered by mistake would show up both
    // in the record and as missing text. Here "a" is typed and erased, "b" is typed and Home only
    // moves the caret, which leaves "b".
    Press(edit, Qt::Key_A, {}, "a");
    Press(edit, Qt::Key_Backspace);
    Press(edit, Qt::Key_B, {}, "b");
    Press(edit, Qt::Key_Home);
    EXPECT_TRUE(field.listener.keys.empty());
    EXPECT_EQ(edit.text(), "b");
    EXPECT_EQ(field.native->Text(), "b");
}

// The counterpart of the claimed keys: the listener hears the press and the release but declines
// both, so the field types the blank itself and reports one change.
TEST_F(Backend, AKeyTheCoreLeavesActsNatively) {
    RecordingEdit field(*this, "Edit1");
    ui::qt::LineField& edit = Find<ui::qt::LineField>("Edit1");
    field.listener.takesKeys = false;
    Press(edit, Qt::Key_Space, {}, " ");
    EXPECT_EQ(edit.text(), " ");
    EXPECT_EQ(field.listener.keys.size(), 2U);
    EXPECT_EQ(field.listener.changes, 1);
}

TEST_F(Backend, ReadsTheTextAsUtf8AfterEveryKindOfChange) {
    RecordingEdit field(*this, "Edit1", "Grüße");
    ui::qt::LineField& edit = Find<ui::qt::LineField>("Edit1");
    // The expected text is converted afresh from the field's whole UTF-16 content each time, so a
    // result left over from before an edit shows as a difference. It also covers contents with a
    // lone surrogate, for which no ordinary UTF-8 literal can be written.
    const auto same = [&](const char* what) {
        SCOPED_TRACE(what);
        EXPECT_EQ(field.native->Text(), ui::Utf16ToUtf8(edit.View()));
    };
    same("set at the start");
    // The two halves of U+1F600, each ended by a zero because fromUtf16 without a length reads up
    // to one. Together they are the four bytes F0 9F 98 80.
    const char16_t high[] = {0xD83D, 0};
    const char16_t low[] = {0xDE00, 0};
    edit.insert(QString::fromUtf16(high));
    same("a lone high surrogate at the end");
    edit.insert(QString::fromUtf16(low));
    EXPECT_EQ(field.native->Text(), "Grüße\xF0\x9F\x98\x80");
    // "Grüße" takes units 0 to 4, the high half is unit 5 and the low half unit 6, so position 6
    // lies between the halves. Undoing the "x" must join them again.
    edit.setCursorPosition(6);
    edit.insert(QStringLiteral("x"));
    same("a pair split by a letter");
    edit.undo();
    EXPECT_EQ(field.native->Text(), "Grüße\xF0\x9F\x98\x80");
    edit.home(false);
    Press(edit, Qt::Key_Delete);
    same("the first letter deleted");
    edit.selectAll();
    Press(edit, Qt::Key_Backspace);
    EXPECT_EQ(field.native->Text(), "");
    edit.undo();
    same("everything back");
    // The last kind of change comes from the core through the seam, not from the field's own
    // editing.
    field.native->SetText("neu");
    EXPECT_EQ(field.native->Text(), "neu");
}

TEST_F(Backend, AHeldKeyRepeatsItsPressOnly) {
    RecordingButton button(*this, "Button1");
    QPushButton& widget = Find<QPushButton>("Button1");
    button.listener.takesKeys = true;
    // X11 delivers a held key as press, then release and press pairs marked as repeats, and
    // the real release at the end.
    Send(widget, QEvent::KeyPress, Qt::Key_Space, {}, " ");
    // The first press and three repeated ones make four downs. The three releases marked as
    // repeats must be dropped, which leaves only the real one at the end.
    for (int i = 0; i < 3; ++i) {
        Send(widget, QEvent::KeyRelease, Qt::Key_Space, {}, " ", true);
        Send(widget, QEvent::KeyPress, Qt::Key_Space, {}, " ", true);
    }
    Send(widget, QEvent::KeyRelease, Qt::Key_Space, {}, " ");
    int downs = 0;
    int ups = 0;
    for (const auto& event : button.listener.keys) {
        (event.down ? downs : ups) += 1;
    }
    EXPECT_EQ(downs, 4);
    EXPECT_EQ(ups, 1);
    EXPECT_FALSE(button.listener.keys.back().down);
    // The native button clicked nothing by itself.
    EXPECT_EQ(button.listener.clicks, 0);
}

TEST_F(Backend, CarriesOutTheCoresRequests) {
    RecordingEdit field(*this, "Edit1", "abc");
    RecordingButton button(*this, "Button1");
    ui::qt::LineField& edit = Find<ui::qt::LineField>("Edit1");
    QPushButton& widget = Find<QPushButton>("Button1");

    // The field was made with the recorder's default maximum of 0, which stands for no limit and
    // so becomes Qt's largest length.
    EXPECT_EQ(edit.maxLength(), std::numeric_limits<int>::max());
    field.native->SetMaxLength(5);
    EXPECT_EQ(edit.maxLength(), 5);
    const std::unique_ptr<ui::NativeLabel> label =
        Widgets().CreateLabel(*form, {"Label1", {8, 8, 86, 15}, "String eingeben:"});
    field.native->SetAccessibleName("String eingeben:", *label);
    EXPECT_EQ(edit.accessibleName(), "String eingeben:");
    field.native->SelectAll();
    EXPECT_EQ(edit.selectedText(), "abc");
    field.native->SetReadOnly(true);
    EXPECT_TRUE(edit.isReadOnly());

    EXPECT_FALSE(widget.isDefault());
    button.native->SetDefaultLook(true);
    EXPECT_TRUE(widget.isDefault());
    button.native->SetDefaultLook(false);
    EXPECT_FALSE(widget.isDefault());
    button.native->SetPressedLook(true);
    EXPECT_TRUE(widget.isDown());
    button.native->SetPressedLook(false);

    // A click, as the mouse makes it.
    widget.click();
    // A count of one also shows that changing the default and pressed looks above reported no
    // click.
    EXPECT_EQ(button.listener.clicks, 1);

    // Qt moves no focus by itself: the core decides every move.
    EXPECT_EQ(edit.focusPolicy(), Qt::ClickFocus);
    EXPECT_EQ(widget.focusPolicy(), Qt::ClickFocus);
}

TEST_F(Backend, AFormPlacesItsFrameAndSizesItsClientArea) {
    // The size equals the one the fixture gave the form; only the position changes. Position means
    // the outer frame and size the area inside it, hence frameGeometry() for one check and size()
    // for the other.
    form->SetGeometry({{645, 546}, {320, 206}});
    Settle();
    QWidget* window = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->objectName() == "Form1") {
            window = top;
        }
    }
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->size(), QSize(320, 206));
    EXPECT_EQ(window->frameGeometry().topLeft(), QPoint(645, 546));
}

TEST_F(Backend, ClosingTheWindowOnlyAsksTheCore) {
    QWidget* window = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->objectName() == "Form1") {
            window = top;
        }
    }
    ASSERT_NE(window, nullptr);
    // close() returns whether the window closed. The backend must refuse Qt's close event and pass
    // the wish on to the form listener, so the window stays visible.
    EXPECT_FALSE(window->close());
    EXPECT_EQ(formListener.closeRequests, 1);
    EXPECT_TRUE(window->isVisible());
}

} // namespace
} // namespace wortsuche_test
