#pragma once

// A single-line text field for texts of any size, on Qt's public API.
//
// Its text, caret, selection, limit and undo history are a line-editing model
// (ui/editing/line_model.hpp) with Qt's character and word boundaries; the field is the view,
// the input and the accessibility on top of it (its accessible interface is in
// line_field_accessible.hpp). It lays out and shapes only the slice around what it shows, so
// the work of a keystroke, a repaint or a caret blink does not grow with the text.
// Everything else is what a line edit of the desktop does: typing, deletion by character
// (grapheme) and word, caret moves, selection by keys and mouse, the X11 primary selection
// and middle-click paste, cut/copy/paste and undo/redo by key and context menu, input
// methods, bidirectional text, the style's frame and caret, and an accessible text interface.
//
// The names of its functions are those of QLineEdit, for the same behaviour.

#include "ui/editing/line_model.hpp"

#include <QElapsedTimer>
#include <QInputMethodEvent>
#include <QMenu>
#include <QString>
#include <QStyleOptionFrame>
#include <QTextLayout>
#include <QWidget>
#include <functional>
#include <memory>
#include <string_view>

namespace ui::qt {

class LineField final : public QWidget {
public:
    explicit LineField(QWidget* parent = nullptr);
    ~LineField() override;
    LineField(const LineField&) = delete;
    LineField& operator=(const LineField&) = delete;

    // Called once after every change of the text, by the user or by a call below, as one
    // replacement (an undo of several steps too), once the field shows it.
    void OnTextChanged(std::function<void(const editing::TextChange&)> handler) {
        textChanged_ = std::move(handler);
    }

    // The interface of QLineEdit, by its names, so that one table of editing cases runs on
    // both (tests/backend/line_field_test.cpp).
    // NOLINTBEGIN(readability-identifier-naming)
    // A copy of the text; View() reads it without one.
    QString text() const;
    // The text as UTF-16 code units, without a copy.
    std::u16string_view View() const noexcept { return model_.Text(); }
    // Replaces the text, caret at its end; clears the undo history.
    void setText(const QString& text);

    bool isReadOnly() const noexcept { return model_.ReadOnly(); }
    void setReadOnly(bool readOnly);
    // In UTF-16 code units. What is inserted is cut there in whole code points; a text already
    // longer than a new limit stays (unlike QLineEdit, which cuts it).
    int maxLength() const noexcept;
    void setMaxLength(int maxLength);

    int cursorPosition() const noexcept { return static_cast<int>(model_.Caret()); }
    void setCursorPosition(int position);
    bool hasSelectedText() const noexcept { return model_.HasSelection(); }
    QString selectedText() const;
    // -1 without a selection, as QLineEdit.
    int selectionStart() const noexcept;
    int selectionEnd() const noexcept;
    int selectionLength() const noexcept;
    void setSelection(int start, int length);
    void selectAll();
    void deselect();

    // Editing, as the keys and the context menu do it.
    void insert(const QString& text);
    void backspace();
    void del();
    void cut();
    void copy() const;
    void paste();
    void undo();
    void redo();
    bool isUndoAvailable() const noexcept { return model_.CanUndo(); }
    bool isRedoAvailable() const noexcept { return model_.CanRedo(); }

    void cursorForward(bool mark, int steps = 1);
    void cursorBackward(bool mark, int steps = 1);
    void cursorWordForward(bool mark);
    void cursorWordBackward(bool mark);
    void home(bool mark);
    void end(bool mark);

    // The text being composed by an input method, shown at the caret; not part of text().
    const QString& preeditText() const noexcept { return preedit_; }
    // Where the caret is drawn, in the widget's coordinates.
    QRect cursorRect() const;
    // Where the given position of the text is drawn, in the widget's coordinates; an empty
    // rectangle when it is not in the laid-out slice.
    QRect characterRect(int position) const;
    // The text position nearest to a point of the widget.
    int cursorPositionAt(const QPoint& point) const;
    // How many code units of the text are laid out now: the slice around the view.
    int laidOutLength() const noexcept { return static_cast<int>(slice_.size()); }
    // NOLINTEND(readability-identifier-naming)

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    // A position of the text shown at the left edge of the field, and how far left of the
    // edge it is drawn: what stays in place while the text changes.
    struct ViewRef {
        int index = 0;
        qreal x = 0;
        bool valid = false;
    };

    // Editing: the model carries out each command and reports its change to TextChanged,
    // which keeps what depends on the text in step (the base direction, the view's anchor,
    // what assistive technology is told), ends the change with Finish and reports it.
    void Edit(const QString& text, editing::EditKind kind);
    void BeforeChange();
    void TextChanged(const editing::TextChange& change);
    void Finish(bool textChanged, bool jump);
    void CommitPreedit();
    void PasteFrom(int mode);
    int Size() const noexcept { return static_cast<int>(model_.Size()); }
    int Cursor() const noexcept { return static_cast<int>(model_.Caret()); }
    int Anchor() const noexcept { return static_cast<int>(model_.Anchor()); }
    QStringView Whole() const noexcept;
    QString Mid(int from, int length) const;

    void MoveCursor(int position, bool mark);
    void SelectionChanged(int oldAnchor, int oldCursor);
    void ToSelectionClipboard() const;
    bool IsEditingKey(const QKeyEvent& key) const;
    bool HandleEditingKey(QKeyEvent* event);
    static bool MovesFromCaret();

    int NextGrapheme(int position) const;
    std::pair<int, int> WordAt(int position) const;

    // The view: which slice is laid out, and where it is drawn.
    void Relayout(bool textChanged, bool jump);
    void LayOutAround(int from, int to, int margin);
    int FindStrongFar(int from, int to, int side, bool backward);
    void KeepStrongFree(int from, int to, QStringView with);
    void LayOutSlice(int from, int to, int gapStart, int gapLength, Qt::LayoutDirection direction);
    int SliceEnd() const;
    void CaptureViewRef();
    QStyleOptionFrame FrameOption() const;
    QRect ContentsArea() const;
    QRect TextArea() const;
    QPointF TextOrigin() const;
    int ToLayout(int position) const;
    int FromLayout(int index) const;
    int CaretIndex() const;
    qreal SliceX(int position) const;

    void StartBlinking();
    void StopBlinking();
    void UpdateMicroFocus();
    std::unique_ptr<QMenu> MakeContextMenu();

    editing::LineModel model_;
    bool composing_ = false; // an input method replaced the selection and is still composing
    bool jump_ = false;      // the change puts the caret where the view jumps to it
    bool inInput_ = false;   // an input method's event is under way: it ends with Finish

    // Input method composition, shown at the caret.
    QString preedit_;
    int preeditCursor_ = 0;
    QList<QInputMethodEvent::Attribute> preeditAttributes_;

    // The laid-out slice: the text from sliceStart_ on, as drawn, and scroll_, the x of the
    // slice's layout at the left edge of the text area.
    QString slice_;
    int sliceStart_ = 0;
    // Where a long run of one direction has its middle left out of the slice: [gapStart_,
    // gapStart_ + gapLength_) of the text is not laid out.
    int gapStart_ = 0;
    int gapLength_ = 0;
    // Part of the text known to hold no strongly directional character of one side (1
    // left-to-right, 2 right-to-left), found by FindStrongFar; from == to: nothing known.
    struct StrongFree {
        int from = 0;
        int to = 0;
        int side = 0;
    };
    StrongFree strongFree_;
    QString slicePreedit_;
    QTextLayout layout_;
    int scroll_ = 0;
    bool layoutDirty_ = true;
    ViewRef viewRef_;
    int previousCursor_ = 0;
    int firstStrong_ = -1; // the first strongly directional character, -1: none
    bool rtl_ = false;

    int blinkTimer_ = 0;
    bool caretShown_ = false;

    // A press this soon after a double click, near it, selects all.
    QElapsedTimer tripleClick_;
    QPoint lastClick_;
    std::unique_ptr<QMenu> menu_;

    std::function<void(const editing::TextChange&)> textChanged_;
};

} // namespace ui::qt
