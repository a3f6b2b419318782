#pragma once

// A single-line text field for texts of any size, on Qt's public API.
//
// It keeps the whole text in one QString and lays out and shapes only the slice around what it
// shows, so the work of a keystroke, a repaint or a caret blink does not grow with the text.
// Everything else is what a line edit of the desktop does: typing, deletion by character
// (grapheme) and word, caret moves, selection by keys and mouse, the X11 primary selection
// and middle-click paste, cut/copy/paste and undo/redo by key and context menu, input
// methods, bidirectional text, the style's frame and caret, and an accessible text interface.
//
// The names of its functions are those of QLineEdit, for the same behaviour.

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
#include <vector>

namespace ui::qt {

class LineField final : public QWidget {
public:
    explicit LineField(QWidget* parent = nullptr);
    ~LineField() override;
    LineField(const LineField&) = delete;
    LineField& operator=(const LineField&) = delete;

    // Called after every change of the text, by the user or by a call below.
    void SetTextChanged(std::function<void()> handler) { textChanged_ = std::move(handler); }
    // Called for each replacement the text goes through, before the change is reported:
    // `removed` code units at `from` became `inserted` ones. One change (an undo of several
    // steps) may make several.
    void SetTextReplaced(std::function<void(int from, int removed, int inserted)> handler) {
        textReplaced_ = std::move(handler);
    }

    // The interface of QLineEdit, by its names, so that one table of editing cases runs on
    // both (tests/backend/line_field_test.cpp).
    // NOLINTBEGIN(readability-identifier-naming)
    const QString& text() const noexcept { return text_; }
    // The text as UTF-16 code units, without a copy.
    std::u16string_view View() const noexcept {
        return {reinterpret_cast<const char16_t*>(text_.utf16()),
                static_cast<std::size_t>(text_.size())};
    }
    // Replaces the text, caret at its end; clears the undo history.
    void setText(const QString& text);

    bool isReadOnly() const noexcept { return readOnly_; }
    void setReadOnly(bool readOnly);
    // In UTF-16 code units; longer texts are cut there.
    int maxLength() const noexcept { return maxLength_; }
    void setMaxLength(int maxLength);

    int cursorPosition() const noexcept { return cursor_; }
    void setCursorPosition(int position);
    bool hasSelectedText() const noexcept { return anchor_ != cursor_; }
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
    bool isUndoAvailable() const noexcept { return undone_ < history_.size(); }
    bool isRedoAvailable() const noexcept { return undone_ > 0; }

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
    // One change of the undo history. Steps of one group are undone and redone together.
    struct Step {
        enum class Kind { Typing, Backspace, Delete, Other };
        Kind kind = Kind::Other;
        int from = 0;
        int removedLength = 0;
        int insertedLength = 0;
        // The side of the change that is not in the text now: what the step removed while it
        // is done, what it inserted once it is undone. The text never shares its buffer with
        // the history (a part of it is a copy; the whole of it leaves the text), so a step
        // costs no copy of the text when it changes next.
        QString saved;
        int cursorBefore = 0;
        int anchorBefore = 0;
        bool startsGroup = true;
    };
    // A position of the text shown at the left edge of the field, and how far left of the
    // edge it is drawn: what stays in place while the text changes.
    struct ViewRef {
        int index = 0;
        qreal x = 0;
        bool valid = false;
    };

    // Editing: Edit and Remove are what the user does, Raw the change of the text itself,
    // Finish what follows every change.
    void Edit(const QString& text, Step::Kind kind);
    void Remove(int from, int to, Step::Kind kind);
    void Record(Step::Kind kind, int from, int to, const QString& with, bool join = false);
    void Raw(int from, int to, const QString& with);
    void Finish(bool textChanged, bool jump);
    void CommitPreedit();
    void PasteFrom(int mode);

    void MoveCursor(int position, bool mark);
    void SelectionChanged(int oldAnchor, int oldCursor);
    void ToSelectionClipboard() const;
    bool IsEditingKey(const QKeyEvent& key) const;
    bool HandleEditingKey(QKeyEvent* event);
    static bool MovesFromCaret();

    // Grapheme and word boundaries, found in a window of the text around the position.
    int Boundary(int position, bool forward, QTextLayout::CursorMode mode) const;
    int NextGrapheme(int position) const;
    int PreviousGrapheme(int position) const;
    int NextWord(int position) const;
    int PreviousWord(int position) const;
    std::pair<int, int> WordAt(int position) const;

    // The view: which slice is laid out, and where it is drawn.
    void Relayout(bool textChanged, bool jump);
    void LayOutAround(int from, int to, int margin);
    int FindStrongFar(int from, int to, int side, bool backward);
    void KeepStrongFree(int from, int to, const QString& with);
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

    QString text_;
    int cursor_ = 0;
    int anchor_ = 0;
    bool readOnly_ = false;
    int maxLength_ = 32767;

    std::vector<Step> history_;
    std::size_t undone_ = 0; // steps at the end of history_ that were undone
    bool separate_ = false;  // the next step starts a group of its own
    bool composing_ = false; // an input method replaced the selection and is still composing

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

    std::function<void()> textChanged_;
    std::function<void(int, int, int)> textReplaced_;
};

} // namespace ui::qt
