/*
 * Implements a single-line text field that lays out a slice of the text around the visible part,
 * so that long texts stay quick to edit. Keys, mouse, clipboard and input methods act on model_,
 * whose change callback, TextChanged, brings the base direction and the view reference up to date
 * and ends in Finish and Relayout. Relayout picks slice and scroll position; painting and hit
 * testing then translate between text positions and layout indices with ToLayout and FromLayout.
 * BeforeChange has to run ahead of an edit, because it reads the old layout to learn what should
 * stay in place.
 */
#include "ui/qt/line_field.hpp"

#include "ui/qt/line_field_accessible.hpp"
#include "ui/utf/surrogates.hpp"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QIcon>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleHints>
#include <QStyleOptionFrame>
#include <QTextCharFormat>
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <utility>

namespace ui::qt {

// Code units laid out on either side of what is shown: the slice grows when its characters are
// so narrow that this does not fill the field.
constexpr int SliceMargin = 192;
// A caret this close to the slice's end makes the next move lay out a new slice.
constexpr int SliceReserve = 64;
// Code units of the text around a position in which its grapheme and word boundaries are found.
constexpr int BoundaryWindow = 256;
// Code units an input method sees around the caret.
constexpr int SurroundingText = 1024;
// What QLineEdit leaves between its frame's contents and the text.
constexpr int HorizontalMargin = 2;
constexpr int VerticalMargin = 1;

namespace {

// A slice never starts or ends inside a character or just before a mark that belongs to the
// character in front of it.
bool InsideCluster(QStringView text, int position) {
    // Both ends of the text are valid places to cut, and leaving here keeps the reads at position
    // - 1 below within the text.
    if (position <= 0 || position >= text.size()) {
        return false;
    }
    const QChar c = text.at(position);
    if (IsLowSurrogate(c.unicode()) && IsHighSurrogate(text.at(position - 1).unicode())) {
        return true;
    }
    const char32_t code = IsHighSurrogate(c.unicode()) && position + 1 < text.size()
                              ? QChar::surrogateToUcs4(c, text.at(position + 1))
                              : c.unicode();
    const QChar::Category category = QChar::category(code);
    // U+200D, the zero-width joiner, ties together the characters on both sides of it, so a cut is
    // refused before it as well as after it.
    return category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining ||
           category == QChar::Mark_Enclosing || c.unicode() == 0x200D ||
           text.at(position - 1).unicode() == 0x200D;
}

// With "e" at 0 and a combining accent at 1, position 1 moves back to 0, while SnapForward moves
// it on to 2. The limit of 32 steps bounds the work on a long pile of marks; there the cut may
// still fall inside the cluster.
int SnapBack(QStringView text, int position) {
    for (int i = 0; i < 32 && InsideCluster(text, position); ++i) {
        --position;
    }
    return position;
}

int SnapForward(QStringView text, int position) {
    for (int i = 0; i < 32 && InsideCluster(text, position); ++i) {
        ++position;
    }
    return position;
}

// The code point at a position, and how many code units it takes; a lone surrogate is one.
char32_t CodePointAt(QStringView text, qsizetype at, int& units) {
    const QChar c = text.at(at);
    if (IsHighSurrogate(c.unicode()) && at + 1 < text.size() &&
        IsLowSurrogate(text.at(at + 1).unicode())) {
        units = 2;
        return QChar::surrogateToUcs4(c, text.at(at + 1));
    }
    units = 1;
    return c.unicode();
}

// The base direction of a text is that of its first strongly directional character.
int FirstStrong(QStringView text, int from, int to, bool& rightToLeft) {
    for (int at = from, units = 1; at < to; at += units) {
        switch (QChar::direction(CodePointAt(text, at, units))) {
        case QChar::DirL:
            rightToLeft = false;
            return at;
        case QChar::DirR:
        case QChar::DirAL:
            rightToLeft = true;
            return at;
        default:
            break;
        }
    }
    // Without a strong character, rightToLeft keeps the value the caller gave it, so callers look
    // at the returned position first.
    return -1;
}

// Of a character of the text: 1 when it is strongly left-to-right, 2 strongly right-to-left,
// 0 neither (the low half of a pair counts with its high half).
int StrongSide(QStringView text, int at) {
    // Because the low half gives 0, a search in either direction reports a surrogate pair at its
    // high half. A caller that wants to cut behind the found character therefore adds 1 and then
    // snaps forward.
    const QChar c = text.at(at);
    if (IsLowSurrogate(c.unicode()) && at > 0 && IsHighSurrogate(text.at(at - 1).unicode())) {
        return 0;
    }
    int units = 1;
    switch (QChar::direction(CodePointAt(text, at, units))) {
    case QChar::DirL:
        return 1;
    case QChar::DirR:
    case QChar::DirAL:
        return 2;
    default:
        return 0;
    }
}

// The first position of [from, to) (backward: the last) with a character strong on `side`;
// -1: none.
int FindStrong(QStringView text, int from, int to, int side, bool backward) {
    if (backward) {
        for (int at = to - 1; at >= from; --at) {
            if (StrongSide(text, at) == side) {
                return at;
            }
        }
        return -1;
    }
    for (int at = from; at < to; ++at) {
        if (StrongSide(text, at) == side) {
            return at;
        }
    }
    return -1;
}

// The text is looked up in QLineEdit's translation context, so the translations that Qt ships
// apply. The tab makes QMenu show what follows it in the shortcut column.
QString MenuText(const char* text, QKeySequence::StandardKey key) {
    QString result = QCoreApplication::translate("QLineEdit", text);
    if (!QCoreApplication::testAttribute(Qt::AA_DontShowShortcutsInContextMenus)) {
        const QString shortcut = QKeySequence(key).toString(QKeySequence::NativeText);
        if (!shortcut.isEmpty()) {
            result += u'\t' + shortcut;
        }
    }
    return result;
}

// Grapheme and word boundaries as Qt's text layout finds them, in a window of the text around
// the position, which grows where a boundary lies beyond it.
class QtBoundaries final : public editing::TextBoundaries {
public:
    std::size_t NextGrapheme(std::u16string_view text, std::size_t at) const override {
        return Boundary(text, at, true, QTextLayout::SkipCharacters);
    }
    std::size_t PreviousGrapheme(std::u16string_view text, std::size_t at) const override {
        return Boundary(text, at, false, QTextLayout::SkipCharacters);
    }
    std::size_t NextWord(std::u16string_view text, std::size_t at) const override {
        return Boundary(text, at, true, QTextLayout::SkipWords);
    }
    std::size_t PreviousWord(std::u16string_view text, std::size_t at) const override {
        return Boundary(text, at, false, QTextLayout::SkipWords);
    }

private:
    // Lays out a copy of the surrounding text and asks that layout for the boundary. For a text of
    // 10000 units and a position in the middle, the window goes 256, 1024, 4096, 10000. Once it is
    // as large as the text, neither edge test can hold, so the loop ends.
    static std::size_t Boundary(std::u16string_view text, std::size_t at, bool forward,
                                QTextLayout::CursorMode mode) {
        const int size = static_cast<int>(text.size());
        const int position = std::clamp(static_cast<int>(at), 0, size);
        for (int window = BoundaryWindow;; window = window > size / 4 ? size : window * 4) {
            const int from = std::max(0, position - window);
            const int to = std::min(size, position + window);
            QTextLayout local(
                QString(reinterpret_cast<const QChar*>(text.data()) + from, to - from));
            // The local layout counts from the window's start, so from is subtracted on the way in
            // and added to the result.
            const int found =
                from + (forward ? local.nextCursorPosition(position - from, mode)
                                : local.previousCursorPosition(position - from, mode));
            // A boundary at the window's edge may lie beyond it.
            const bool atEdge = forward ? (found >= to && to < size) : (found <= from && from > 0);
            if (!atEdge) {
                return static_cast<std::size_t>(found);
            }
        }
    }
};

// Holds no state, so the one object serves all fields.
const QtBoundaries boundaries;

} // namespace

LineField::LineField(QWidget* parent) : QWidget(parent), model_(boundaries) {
    InstallLineFieldAccessible();
    // QLineEdit's default limit.
    model_.SetMaxLength(32767);
    model_.OnChange([this](const editing::TextChange& change) { TextChanged(change); });

    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    setAttribute(Qt::WA_KeyCompression);
    setBackgroundRole(QPalette::Base);
    setMouseTracking(true);
    setAcceptDrops(true);
    setCursor(Qt::IBeamCursor);
    setSizePolicy(QSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed, QSizePolicy::LineEdit));
    // With this flag the line's natural width counts trailing spaces. Relayout compares the
    // caret's place with that width, and a caret behind typed spaces would otherwise lie outside
    // the text.
    QTextOption option;
    option.setFlags(QTextOption::IncludeTrailingSpaces);
    layout_.setTextOption(option);
    layout_.setCacheEnabled(true);
    // Creates the first line even for an empty text, so that lineAt(0) has something to return
    // before the first edit or resize.
    Relayout(true, true);
}

LineField::~LineField() = default;

// --- The text

QString LineField::text() const {
    return Mid(0, Size());
}

// A view of the model's own text, without a copy: fetch it anew after an edit instead of keeping
// it.
QStringView LineField::Whole() const noexcept {
    return {model_.Text().data(), static_cast<qsizetype>(model_.Size())};
}

QString LineField::Mid(int from, int length) const {
    return Whole().mid(from, length).toString();
}

void LineField::setText(const QString& text) {
    preedit_.clear();
    BeforeChange();
    // The model calls TextChanged from within SetText, and TextChanged hands this flag to Finish.
    // A new text thus places the view afresh at the caret and does not hold on to the old scroll
    // position.
    jump_ = true;
    const bool changed = model_.SetText(
        {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())});
    jump_ = false;
    // Without a change there is no TextChanged to finish the work, but a dropped composition may
    // still be in the layout and the view still has to jump.
    if (!changed) {
        Finish(false, true);
    }
}

void LineField::setReadOnly(bool readOnly) {
    if (readOnly == isReadOnly()) {
        return;
    }
    model_.SetReadOnly(readOnly);
    setAttribute(Qt::WA_InputMethodEnabled, !readOnly);
    if (hasFocus()) {
        readOnly ? StopBlinking() : StartBlinking();
    }
    QAccessible::State changed;
    // The state passed to this event marks which properties changed, not their new values, hence
    // both are set to true whichever way the switch went.
    changed.readOnly = true;
    changed.editable = true;
    QAccessibleStateChangeEvent event(this, changed);
    QAccessible::updateAccessibility(&event);
    update();
}

int LineField::maxLength() const noexcept {
    // The model counts in size_t and Qt's interface in int, so a larger limit is reported as
    // INT_MAX.
    return static_cast<int>(std::min<std::size_t>(model_.MaxLength(), INT_MAX));
}

void LineField::setMaxLength(int maxLength) {
    model_.SetMaxLength(static_cast<std::size_t>(std::max(0, maxLength)));
}

QString LineField::selectedText() const {
    return Mid(static_cast<int>(model_.SelectionStart()),
               static_cast<int>(model_.SelectionEnd() - model_.SelectionStart()));
}

int LineField::selectionStart() const noexcept {
    return hasSelectedText() ? static_cast<int>(model_.SelectionStart()) : -1;
}

int LineField::selectionEnd() const noexcept {
    return hasSelectedText() ? static_cast<int>(model_.SelectionEnd()) : -1;
}

int LineField::selectionLength() const noexcept {
    return hasSelectedText() ? static_cast<int>(model_.SelectionEnd() - model_.SelectionStart())
                             : -1;
}

void LineField::setCursorPosition(int position) {
    MoveCursor(position, false);
}

void LineField::setSelection(int start, int length) {
    const int size = Size();
    start = std::clamp(start, 0, size);
    // A negative length reaches backwards: start 5 with length -3 gives the ends 5 and 2, handed
    // to the model in that order. Both ends are clamped to the text.
    const int end = std::clamp(start + length, 0, size);
    const int oldAnchor = Anchor();
    const int oldCursor = Cursor();
    CommitPreedit();
    model_.Select(static_cast<std::size_t>(start), static_cast<std::size_t>(end));
    SelectionChanged(oldAnchor, oldCursor);
}

void LineField::selectAll() {
    setSelection(0, Size());
}

void LineField::deselect() {
    if (hasSelectedText()) {
        const int oldAnchor = Anchor();
        model_.Deselect();
        SelectionChanged(oldAnchor, Cursor());
    }
}

// --- Editing

void LineField::insert(const QString& text) {
    Edit(text, editing::EditKind::Other);
}

// Nothing is laid out or repainted here: the model's callback does that once the text has changed.
// The kind tells the model typed characters from other insertions.
void LineField::Edit(const QString& text, editing::EditKind kind) {
    if (isReadOnly()) {
        return;
    }
    BeforeChange();
    model_.Insert(
        {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())},
        kind);
}

void LineField::backspace() {
    BeforeChange();
    model_.Backspace();
}

void LineField::del() {
    BeforeChange();
    model_.Delete();
}

void LineField::cut() {
    if (isReadOnly() || !hasSelectedText()) {
        return;
    }
    // The copy reads the selection, so it has to come before the removal.
    copy();
    BeforeChange();
    model_.RemoveSelection();
}

void LineField::copy() const {
    if (hasSelectedText()) {
        QGuiApplication::clipboard()->setText(selectedText(), QClipboard::Clipboard);
    }
}

void LineField::paste() {
    PasteFrom(QClipboard::Clipboard);
}

void LineField::PasteFrom(int mode) {
    if (isReadOnly()) {
        return;
    }
    const QString text = QGuiApplication::clipboard()->text(static_cast<QClipboard::Mode>(mode));
    // An empty clipboard text still goes through when something is selected: the insertion
    // replaces the selection, here with nothing.
    if (!text.isEmpty() || hasSelectedText()) {
        insert(text);
    }
}

void LineField::undo() {
    if (isReadOnly() || !isUndoAvailable()) {
        return;
    }
    // The commit can itself edit the text and lay it out, which uses up the view reference.
    // BeforeChange therefore follows it and stands directly before the model's change.
    CommitPreedit();
    BeforeChange();
    model_.Undo();
}

void LineField::redo() {
    if (isReadOnly() || !isRedoAvailable()) {
        return;
    }
    CommitPreedit();
    BeforeChange();
    model_.Redo();
}

// Where the view stands before a change of the text: what stays in place while it changes.
void LineField::BeforeChange() {
    CaptureViewRef();
}

// A change the model made: keeps the base direction, the view's anchor and what assistive
// technology is told in step, then ends the change and reports it. Within an input method's
// event, the event ends it once it is done.
void LineField::TextChanged(const editing::TextChange& change) {
    // from and to are positions in the old text. Replacing 3 units at 10 by 5 gives from 10, to 13
    // and delta 2: what stood at 13 now stands at 15.
    const int from = static_cast<int>(change.from);
    const int to = from + static_cast<int>(change.removed.size());
    const int inserted = static_cast<int>(change.inserted.size());
    const int delta = inserted - (to - from);
    // Has to happen before Finish, since the layout searches with the remembered range and would
    // otherwise use positions of the old text.
    KeepStrongFree(from, to, QStringView(change.inserted.data(), static_cast<qsizetype>(inserted)));

    // The base direction can only change when the first strong character is at or after the
    // change, or was in it.
    if (firstStrong_ < 0 || firstStrong_ >= from) {
        // The new first strong character is looked for in three places, cheapest first: in the
        // inserted text; then the old one, moved by delta if it lay behind the change; and, if the
        // old one was removed, in the rest of the text. For "abc" with "a" removed, the inserted
        // text is empty and the old position 0 lies before to = 1, so the rest is searched and
        // finds "b" at 0.
        bool rtl = false;
        int found = FirstStrong(Whole(), from, from + inserted, rtl);
        if (found < 0 && firstStrong_ >= to) {
            found = firstStrong_ + delta;
            rtl = rtl_;
        } else if (found < 0 && firstStrong_ >= 0) {
            found = FirstStrong(Whole(), from + inserted, Size(), rtl);
        }
        firstStrong_ = found;
        // A text without any strong character counts as left-to-right.
        rtl_ = found >= 0 && rtl;
    }

    // QLineEdit keeps its scroll as the distance from the line's start, which is the left
    // end of a left-to-right line: the text before a change stays in place, and text inserted
    // right at the left edge shows to the right of it, the caret after it. A right-to-left
    // line starts at its logical end, so there the text after the change stays in place.
    if (viewRef_.index > to || (viewRef_.index == to && (from != to || rtl_))) {
        // Inserting 5 units at 10 moves a reference at 20 to 25. Removing 15 to 25 takes the
        // reference's own character away, and it falls back to 15.
        viewRef_.index += delta;
    } else if (viewRef_.index > from) {
        viewRef_.index = from;
    }

    // The strings are copied for assistive technology alone, so this is skipped when none listens.
    // The text event goes out before the caret event that Finish sends, so the caret position
    // refers to a text already announced.
    if (QAccessible::isActive()) {
        const auto toQString = [](std::u16string_view units) {
            return QString(reinterpret_cast<const QChar*>(units.data()),
                           static_cast<qsizetype>(units.size()));
        };
        if (change.removed.empty()) {
            QAccessibleTextInsertEvent event(this, from, toQString(change.inserted));
            QAccessible::updateAccessibility(&event);
        } else if (change.inserted.empty()) {
            QAccessibleTextRemoveEvent event(this, from, toQString(change.removed));
            QAccessible::updateAccessibility(&event);
        } else {
            QAccessibleTextUpdateEvent event(this, from, toQString(change.removed),
                                             toQString(change.inserted));
            QAccessible::updateAccessibility(&event);
        }
    }
    if (!inInput_) {
        Finish(true, jump_);
    }
    // The listener comes last: outside an input method's event the layout, scroll position and
    // caret already fit the new text when it runs.
    if (textChanged_) {
        textChanged_(change);
    }
}

// Ends a change of text, caret or selection: lays out the view, repaints, and tells the input
// method and assistive technology.
void LineField::Finish(bool textChanged, bool jump) {
    Relayout(textChanged, jump);
    update();
    UpdateMicroFocus();
    if (QAccessible::isActive()) {
        QAccessibleTextCursorEvent event(this, Cursor());
        QAccessible::updateAccessibility(&event);
    }
    if (hasFocus()) {
        // Showing the caret and restarting its timer keeps it visible while the user types,
        // instead of letting it vanish in the middle of a blink.
        caretShown_ = true;
        StartBlinking();
    }
}

void LineField::CommitPreedit() {
    if (preedit_.isEmpty()) {
        return;
    }
    // The input method commits what it composed (which comes back as an input method event);
    // what it keeps composing is dropped.
    QGuiApplication::inputMethod()->commit();
    // The commit above can run inputMethodEvent before it returns, which sets preedit_ anew; this
    // tests the result of that event.
    if (preedit_.isEmpty()) {
        return;
    }
    // No layout is needed here: Relayout compares preedit_ with the composition it last laid out
    // and so notices that this one is gone.
    preedit_.clear();
    preeditAttributes_.clear();
    preeditCursor_ = 0;
}

// --- Caret and selection

void LineField::MoveCursor(int position, bool mark) {
    position = std::clamp(position, 0, Size());
    // Committing can change the text, the caret and the anchor, so the old positions are read
    // after it.
    CommitPreedit();
    const int oldAnchor = Anchor();
    const int oldCursor = Cursor();
    // Moving the caret away breaks the tie to the selection that the composition replaced; a later
    // commit is then no longer handed to the model as part of that replacement.
    if (position != oldCursor) {
        composing_ = false;
    }
    model_.MoveTo(static_cast<std::size_t>(position), mark);
    SelectionChanged(oldAnchor, oldCursor);
}

void LineField::SelectionChanged(int oldAnchor, int oldCursor) {
    const int cursor = Cursor();
    const int anchor = Anchor();
    // Compares the selected range, not its ends. Anchor 2 and caret 5 turned into anchor 5 and
    // caret 2 still select the same text, so just the caret is reported as moved. A plain caret
    // step from 3 to 5 has an empty range before and after and is no selection change either.
    const bool selectionMoved = (oldAnchor != oldCursor || anchor != cursor) &&
                                (std::min(oldAnchor, oldCursor) != std::min(anchor, cursor) ||
                                 std::max(oldAnchor, oldCursor) != std::max(anchor, cursor));
    if (oldCursor == cursor && !selectionMoved) {
        return;
    }
    // Beyond the slice's margin the old view gives no useful bearing, so the move is treated as a
    // jump.
    const bool far = std::abs(cursor - oldCursor) > SliceMargin;
    Relayout(false, far);
    update();
    UpdateMicroFocus();
    if (QAccessible::isActive()) {
        if (selectionMoved) {
            QAccessibleTextSelectionEvent event(this, selectionStart(), selectionEnd());
            event.setCursorPosition(cursor);
            QAccessible::updateAccessibility(&event);
        } else {
            QAccessibleTextCursorEvent event(this, cursor);
            QAccessible::updateAccessibility(&event);
        }
    }
    if (hasFocus() && !isReadOnly()) {
        caretShown_ = true;
        StartBlinking();
    }
}

void LineField::ToSelectionClipboard() const {
    QClipboard* clipboard = QGuiApplication::clipboard();
    // The selection clipboard, as on X11, is separate from the one that copy() fills, and
    // platforms without it are left alone.
    if (clipboard->supportsSelection() && hasSelectedText()) {
        clipboard->setText(selectedText(), QClipboard::Selection);
    }
}

// Steps by whole graphemes, so the caret does not stop between a letter and its accent. The two
// loops exclude each other, and a negative count walks back. The caret is moved once at the end,
// which costs one layout and one notification however many steps there are.
void LineField::cursorForward(bool mark, int steps) {
    int position = Cursor();
    for (; steps > 0; --steps) {
        position = static_cast<int>(model_.NextGrapheme(static_cast<std::size_t>(position)));
    }
    for (; steps < 0; ++steps) {
        position = static_cast<int>(model_.PreviousGrapheme(static_cast<std::size_t>(position)));
    }
    MoveCursor(position, mark);
}

void LineField::cursorBackward(bool mark, int steps) {
    cursorForward(mark, -steps);
}

void LineField::cursorWordForward(bool mark) {
    MoveCursor(static_cast<int>(model_.NextWord(model_.Caret())), mark);
}

void LineField::cursorWordBackward(bool mark) {
    MoveCursor(static_cast<int>(model_.PreviousWord(model_.Caret())), mark);
}

void LineField::home(bool mark) {
    MoveCursor(0, mark);
}

void LineField::end(bool mark) {
    MoveCursor(Size(), mark);
}

// --- Boundaries

int LineField::NextGrapheme(int position) const {
    return static_cast<int>(model_.NextGrapheme(static_cast<std::size_t>(position)));
}

std::pair<int, int> LineField::WordAt(int position) const {
    const int size = Size();
    // Starting one further on makes a position at a word's first letter find that word and not the
    // one before. In "foo bar", position 4 looks back from 5 to 4 and gets 4 to 7.
    int next = std::min(position + 1, size);
    const int start = static_cast<int>(model_.PreviousWord(static_cast<std::size_t>(next)));
    int end = static_cast<int>(model_.NextWord(static_cast<std::size_t>(start)));
    // The next word boundary lies behind the spaces that follow a word. In "foo bar", position 1
    // gives 0 to 4, and the space at 3 is cut off, leaving 0 to 3.
    while (end > position && end > start && Whole().at(end - 1).isSpace()) {
        --end;
    }
    return {start, end};
}

// --- Keys

bool LineField::event(QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride) {
        // Editing keys belong to the field, not to shortcuts of the window.
        auto* key = static_cast<QKeyEvent*>(event);
        // Qt sends ShortcutOverride before it looks for a matching shortcut; once this event is
        // accepted, the key arrives as an ordinary key press.
        if (IsEditingKey(*key)) {
            key->accept();
            return true;
        }
    }
    return QWidget::event(event);
}

// The keys a line edit keeps from the window's shortcuts, as QLineEdit keeps them: moves,
// selections and copying always; editing keys and typing only while the field is editable.
bool LineField::IsEditingKey(const QKeyEvent& key) const {
    static constexpr QKeySequence::StandardKey always[] = {
        QKeySequence::Copy,
        QKeySequence::MoveToNextWord,
        QKeySequence::MoveToPreviousWord,
        QKeySequence::MoveToStartOfLine,
        QKeySequence::MoveToEndOfLine,
        QKeySequence::MoveToStartOfBlock,
        QKeySequence::MoveToEndOfBlock,
        QKeySequence::MoveToStartOfDocument,
        QKeySequence::MoveToEndOfDocument,
        QKeySequence::SelectStartOfLine,
        QKeySequence::SelectEndOfLine,
        QKeySequence::SelectStartOfBlock,
        QKeySequence::SelectEndOfBlock,
        QKeySequence::SelectStartOfDocument,
        QKeySequence::SelectEndOfDocument,
        QKeySequence::SelectAll,
        QKeySequence::SelectNextWord,
        QKeySequence::SelectPreviousWord,
    };
    static constexpr QKeySequence::StandardKey editing[] = {
        QKeySequence::Paste,
        QKeySequence::Cut,
        QKeySequence::Redo,
        QKeySequence::Undo,
        QKeySequence::DeleteCompleteLine,
    };
    for (const QKeySequence::StandardKey k : always) {
        if (key.matches(k)) {
            return true;
        }
    }
    for (const QKeySequence::StandardKey k : editing) {
        if (key.matches(k)) {
            return !isReadOnly();
        }
    }
    // The standard keys are settled above. Of the rest, a chord with Ctrl, Alt or Meta is left to
    // the window's shortcuts.
    const Qt::KeyboardModifiers modifiers = key.modifiers();
    if (modifiers != Qt::NoModifier && modifiers != Qt::ShiftModifier &&
        modifiers != Qt::KeypadModifier) {
        return false;
    }
    // In Qt's numbering the keys that stand for characters come before Key_Escape, and the
    // function and navigation keys from there on.
    if (key.key() < Qt::Key_Escape) {
        return !isReadOnly();
    }
    switch (key.key()) {
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
        return !isReadOnly();
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Left:
    case Qt::Key_Right:
        return true;
    default:
        return false;
    }
}

void LineField::keyPressEvent(QKeyEvent* event) {
    if (HandleEditingKey(event)) {
        event->accept();
        // Any handled key may have changed the selection, so the selection clipboard is brought up
        // to date here and not in each branch. Unhandled keys, such as Escape, are ignored below
        // and travel on to the parent widget.
        ToSelectionClipboard();
        return;
    }
    event->ignore();
}

// An arrow key with a selection ends it at its edge, except with the keys of Windows (Redo is
// Ctrl+Y there), where QLineEdit moves on from the caret.
bool LineField::MovesFromCaret() {
    // The bindings are looked up on the first call, and the answer is kept for as long as the
    // program runs.
    static const bool windowsKeys =
        QKeySequence::keyBindings(QKeySequence::Redo).contains(QKeySequence(Qt::CTRL | Qt::Key_Y));
    return windowsKeys;
}

bool LineField::HandleEditingKey(QKeyEvent* event) {
    // The visual arrow keys move backwards in a right-to-left text.
    const int ahead = rtl_ ? -1 : 1;
    // The standard sequences are tested before the typed character, as a key can carry both. A
    // recognised editing key counts as handled even when the field is read-only, so the parent
    // does not act on it; a plain character in a read-only field is passed on. In a right-to-left
    // text ahead is -1: the key for the next character calls cursorForward with -1 and so steps
    // back, and cursorBackward with -1 steps forward.
    if (event->matches(QKeySequence::Undo)) {
        undo();
    } else if (event->matches(QKeySequence::Redo)) {
        redo();
    } else if (event->matches(QKeySequence::SelectAll)) {
        selectAll();
    } else if (event->matches(QKeySequence::Copy)) {
        copy();
    } else if (event->matches(QKeySequence::Paste)) {
        paste();
    } else if (event->matches(QKeySequence::Cut)) {
        cut();
    } else if (event->matches(QKeySequence::DeleteCompleteLine)) {
        // Deleting the line or its rest also puts the text on the clipboard, and the copy must be
        // made while it is still selected.
        if (!isReadOnly()) {
            selectAll();
            copy();
            del();
        }
    } else if (event->matches(QKeySequence::DeleteEndOfLine)) {
        if (!isReadOnly()) {
            // With the caret at 4 in a text of 10, this selects 6 units from 4 on.
            setSelection(Cursor(), Size() - Cursor());
            copy();
            del();
        }
    } else if (event->matches(QKeySequence::MoveToStartOfLine) ||
               event->matches(QKeySequence::MoveToStartOfBlock)) {
        home(false);
    } else if (event->matches(QKeySequence::MoveToEndOfLine) ||
               event->matches(QKeySequence::MoveToEndOfBlock)) {
        end(false);
    } else if (event->matches(QKeySequence::SelectStartOfLine) ||
               event->matches(QKeySequence::SelectStartOfBlock)) {
        home(true);
    } else if (event->matches(QKeySequence::SelectEndOfLine) ||
               event->matches(QKeySequence::SelectEndOfBlock)) {
        end(true);
    } else if (event->matches(QKeySequence::MoveToNextChar)) {
        // The selection collapses to its edge and the caret takes no further step: with 3 to 7
        // selected, this key leaves the caret at 7.
        if (hasSelectedText() && !MovesFromCaret()) {
            MoveCursor(selectionEnd(), false);
        } else {
            cursorForward(false, ahead);
        }
    } else if (event->matches(QKeySequence::SelectNextChar)) {
        cursorForward(true, ahead);
    } else if (event->matches(QKeySequence::MoveToPreviousChar)) {
        if (hasSelectedText() && !MovesFromCaret()) {
            MoveCursor(selectionStart(), false);
        } else {
            cursorBackward(false, ahead);
        }
    } else if (event->matches(QKeySequence::SelectPreviousChar)) {
        cursorBackward(true, ahead);
    } else if (event->matches(QKeySequence::MoveToNextWord)) {
        ahead > 0 ? cursorWordForward(false) : cursorWordBackward(false);
    } else if (event->matches(QKeySequence::MoveToPreviousWord)) {
        ahead > 0 ? cursorWordBackward(false) : cursorWordForward(false);
    } else if (event->matches(QKeySequence::SelectNextWord)) {
        ahead > 0 ? cursorWordForward(true) : cursorWordBackward(true);
    } else if (event->matches(QKeySequence::SelectPreviousWord)) {
        ahead > 0 ? cursorWordBackward(true) : cursorWordForward(true);
    } else if (event->matches(QKeySequence::Delete)) {
        if (!isReadOnly()) {
            del();
        }
    } else if (event->matches(QKeySequence::DeleteEndOfWord)) {
        // The selection grows to the word's end, and goes.
        if (!isReadOnly()) {
            cursorWordForward(true);
            // At the end of the text the word step selects nothing, and then nothing may be
            // deleted. A selection that was already there is extended from its anchor and deleted
            // as well.
            if (hasSelectedText()) {
                del();
            }
        }
    } else if (event->matches(QKeySequence::DeleteStartOfWord)) {
        if (!isReadOnly()) {
            cursorWordBackward(true);
            if (hasSelectedText()) {
                del();
            }
        }
    } else if (event->key() == Qt::Key_Backspace &&
               !event->modifiers().testFlag(Qt::ControlModifier)) {
        if (!isReadOnly()) {
            backspace();
        }
    } else {
        // A character: printable, and not a chord with Ctrl (Alt Gr chords type characters).
        const QString typed = event->text();
        if (typed.isEmpty() || event->modifiers().testFlag(Qt::ControlModifier)) {
            return false;
        }
        int units = 1;
        // The first code point decides. Enter, Tab and Escape can arrive with control characters
        // as their text; these are not printable and go back to the parent.
        if (!QChar::isPrint(CodePointAt(typed, 0, units))) {
            return false;
        }
        if (isReadOnly()) {
            return false;
        }
        Edit(typed, editing::EditKind::Typing);
    }
    return true;
}

// --- Input methods

void LineField::inputMethodEvent(QInputMethodEvent* event) {
    if (isReadOnly()) {
        event->ignore();
        return;
    }
    // Compares with the old preedit_, so it has to be worked out before that is cleared. An event
    // that merely changes attributes, such as the caret within the composition, is not input and
    // leaves the selection standing.
    const bool gettingInput = !event->commitString().isEmpty() ||
                              event->preeditString() != preedit_ || event->replacementLength() > 0;
    // The view reference is read from a layout that still contains the old composition, and
    // FromLayout subtracts the length of preedit_ for it. Clearing preedit_ first would shift the
    // reference by that length.
    BeforeChange();
    preedit_.clear();
    // The changes the event makes are laid out once, when it is done.
    inInput_ = true;
    bool textChanged = false;
    const QString& commit = event->commitString();
    const std::u16string_view with{reinterpret_cast<const char16_t*>(commit.utf16()),
                                   static_cast<std::size_t>(commit.size())};
    bool committed = false;
    if (gettingInput && hasSelectedText()) {
        textChanged = true;
        if (!commit.isEmpty() && event->replacementStart() == 0 &&
            event->replacementLength() == 0) {
            // A commit in place of the selection: one change, undone with the selection.
            model_.Insert(with);
            committed = true;
        } else {
            model_.RemoveSelection();
        }
        // What the composition commits later is undone with the selection it replaced.
        composing_ = true;
    }
    // The size is read again because the selection may just have gone. The replaced range is
    // relative to the caret: caret 10, start -3 and length 3 give 7 to 10. Both ends are clamped
    // to the text.
    const int size = Size();
    const int from = std::clamp(Cursor() + event->replacementStart(), 0, size);
    const int to = std::clamp(from + event->replacementLength(), from, size);
    if (committed) {
        composing_ = !event->preeditString().isEmpty();
    } else if (!commit.isEmpty() || from != to) {
        // Text the input method replaces is undone as a selection, as if it had been one.
        model_.Replace(static_cast<std::size_t>(from), static_cast<std::size_t>(to), with,
                       composing_);
        // The tie to the replaced selection lasts while something is still being composed; an
        // event that ends the composition ends the tie as well.
        composing_ = !event->preeditString().isEmpty() && composing_;
        textChanged = true;
    } else if (event->replacementStart() != 0) {
        // An offset without text or length just moves the caret. Place is used instead of
        // MoveCursor, which would commit the composition in the middle of its own event.
        model_.Place(static_cast<std::size_t>(from), static_cast<std::size_t>(from));
    }
    preeditAttributes_.clear();
    // The caret stands behind the composition unless a Cursor attribute below says otherwise.
    preeditCursor_ = static_cast<int>(event->preeditString().size());
    for (const QInputMethodEvent::Attribute& a : event->attributes()) {
        if (a.type == QInputMethodEvent::Selection) {
            const int cursor = std::clamp(a.start + a.length, 0, Size());
            // Length 0 means a bare caret, so anchor and caret coincide. A negative length puts
            // the caret before the anchor: start 8 and length -3 give anchor 8 and caret 5.
            const int anchor = a.length != 0 ? std::clamp(a.start, 0, Size()) : cursor;
            model_.Place(static_cast<std::size_t>(anchor), static_cast<std::size_t>(cursor));
        } else if (a.type == QInputMethodEvent::Cursor) {
            preeditCursor_ = a.start;
        } else if (a.type == QInputMethodEvent::TextFormat) {
            preeditAttributes_.push_back(a);
        }
    }
    preedit_ = event->preeditString();
    inInput_ = false;
    // One layout for the whole event. TextChanged has moved the view reference along with each
    // change in between, so it fits the final text; a new composition alone is noticed through
    // slicePreedit_.
    Finish(textChanged, false);
    event->accept();
}

QVariant LineField::inputMethodQuery(Qt::InputMethodQuery query) const {
    // Long texts are shown to the input method as a window around the caret; positions in
    // that window are relative to it.
    const int size = Size();
    const int cursor = Cursor();
    const int anchor = Anchor();
    // With the caret at 5000 in a text of 20000 units, the window runs from 3976 to 6024 and the
    // caret is reported at 1024 in it. Snapping keeps the window from starting or ending between
    // the halves of a surrogate pair.
    const int windowStart = SnapBack(Whole(), std::max(0, cursor - SurroundingText));
    const int windowEnd = SnapForward(Whole(), std::min(size, cursor + SurroundingText));
    switch (query) {
    case Qt::ImEnabled:
        return isEnabled() && !isReadOnly();
    case Qt::ImCursorRectangle:
        return cursorRect();
    case Qt::ImAnchorRectangle:
        // The anchor can lie outside the slice or in its gap, where characterRect gives an empty
        // rectangle; the caret's rectangle stands in for it.
        return characterRect(anchor).isEmpty() ? cursorRect() : characterRect(anchor);
    case Qt::ImFont:
        return font();
    case Qt::ImAbsolutePosition:
        return cursor;
    case Qt::ImCursorPosition:
        return cursor - windowStart;
    case Qt::ImAnchorPosition:
        // An anchor outside the window is reported at the window's edge, because the input method
        // knows no text beyond it.
        return std::clamp(anchor, windowStart, windowEnd) - windowStart;
    case Qt::ImSurroundingText:
        return Mid(windowStart, windowEnd - windowStart);
    case Qt::ImCurrentSelection:
        return selectedText();
    case Qt::ImMaximumTextLength:
        return maxLength();
    case Qt::ImReadOnly:
        return isReadOnly();
    case Qt::ImTextBeforeCursor:
        return Mid(windowStart, cursor - windowStart);
    case Qt::ImTextAfterCursor:
        return Mid(cursor, windowEnd - cursor);
    default:
        return QWidget::inputMethodQuery(query);
    }
}

void LineField::UpdateMicroFocus() {
    if (hasFocus()) {
        updateMicroFocus();
    }
}

// --- Mouse

void LineField::mousePressEvent(QMouseEvent* event) {
    // A right click leaves caret and selection as they are, so that the context menu can act on
    // them.
    if (event->button() == Qt::RightButton) {
        return;
    }
    const QPoint at = event->position().toPoint();
    // A triple click is a left press soon after a double click and close to it. The timer is
    // invalidated at once, so a fourth press places the caret again.
    if (event->button() == Qt::LeftButton && tripleClick_.isValid() &&
        tripleClick_.elapsed() < QGuiApplication::styleHints()->mouseDoubleClickInterval() &&
        (at - lastClick_).manhattanLength() < QApplication::startDragDistance()) {
        tripleClick_.invalidate();
        selectAll();
        return;
    }
    const bool mark = event->modifiers().testFlag(Qt::ShiftModifier);
    MoveCursor(cursorPositionAt(at), mark);
}

void LineField::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons().testFlag(Qt::LeftButton)) {
        MoveCursor(cursorPositionAt(event->position().toPoint()), true);
    }
}

void LineField::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        ToSelectionClipboard();
    } else if (event->button() == Qt::MiddleButton && !isReadOnly() &&
               QGuiApplication::clipboard()->supportsSelection()) {
        // The press has already put the caret at the mouse. A selection that is still there, as
        // after a press with Shift, is dropped first so that the paste does not replace it.
        deselect();
        PasteFrom(QClipboard::Selection);
    }
}

void LineField::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        return;
    }
    const auto [start, end] = WordAt(cursorPositionAt(event->position().toPoint()));
    // The first move sets the anchor at the word's start, the second carries the caret to its end
    // and leaves the anchor behind.
    MoveCursor(start, false);
    MoveCursor(end, true);
    tripleClick_.start();
    lastClick_ = event->position().toPoint();
}

void LineField::contextMenuEvent(QContextMenuEvent* event) {
    // popup() returns while the menu is still open, so menu_ has to hold it beyond this function.
    // The next request replaces it.
    menu_ = MakeContextMenu();
    menu_->popup(event->globalPos());
}

std::unique_ptr<QMenu> LineField::MakeContextMenu() {
    auto menu = std::make_unique<QMenu>(this);
    menu->setObjectName(QStringLiteral("qt_edit_menu"));
    // Whether an entry is enabled is settled when the menu is built, as a new menu is made for
    // each request. Icons appear where the desktop theme has them.
    const auto add = [&](const QString& text, const char* icon, bool enabled, auto&& action) {
        QAction* a = menu->addAction(text);
        a->setEnabled(enabled);
        if (icon != nullptr && QIcon::hasThemeIcon(QLatin1String(icon))) {
            a->setIcon(QIcon::fromTheme(QLatin1String(icon)));
        }
        QObject::connect(a, &QAction::triggered, this, action);
    };
    const bool selected = hasSelectedText();
    if (!isReadOnly()) {
        add(MenuText("&Undo", QKeySequence::Undo), "edit-undo", isUndoAvailable(),
            [this] { undo(); });
        add(MenuText("&Redo", QKeySequence::Redo), "edit-redo", isRedoAvailable(),
            [this] { redo(); });
        menu->addSeparator();
        add(MenuText("Cu&t", QKeySequence::Cut), "edit-cut", selected, [this] { cut(); });
    }
    add(MenuText("&Copy", QKeySequence::Copy), "edit-copy", selected, [this] { copy(); });
    if (!isReadOnly()) {
        add(MenuText("&Paste", QKeySequence::Paste), "edit-paste",
            !QGuiApplication::clipboard()->text().isEmpty(), [this] { paste(); });
        add(QCoreApplication::translate("QLineEdit", "Delete"), "edit-delete", selected,
            [this] { del(); });
    }
    menu->addSeparator();
    // selectionLength() is -1 without a selection and so differs from the size. The entry is
    // greyed for an empty text and for one that is already selected in full.
    add(MenuText("Select All", QKeySequence::SelectAll), "edit-select-all",
        Size() != 0 && selectionLength() != Size(), [this] { selectAll(); });
    return menu;
}

void LineField::dragEnterEvent(QDragEnterEvent* event) {
    if (!isReadOnly() && event->mimeData()->hasText()) {
        event->acceptProposedAction();
    }
}

void LineField::dragMoveEvent(QDragMoveEvent* event) {
    if (!isReadOnly() && event->mimeData()->hasText()) {
        event->acceptProposedAction();
    }
}

void LineField::dropEvent(QDropEvent* event) {
    if (isReadOnly() || !event->mimeData()->hasText()) {
        return;
    }
    // Moving the caret without marking also ends the selection, so the dropped text goes in at the
    // mouse and replaces nothing.
    MoveCursor(cursorPositionAt(event->position().toPoint()), false);
    insert(event->mimeData()->text());
    event->acceptProposedAction();
    setFocus(Qt::MouseFocusReason);
}

// --- Focus and blinking

void LineField::focusInEvent(QFocusEvent* event) {
    const Qt::FocusReason reason = event->reason();
    // Arriving by keyboard selects the whole text, ready to be typed over, but an existing
    // selection is kept. A click is not among these reasons, since the mouse press places the
    // caret itself.
    if ((reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
         reason == Qt::ShortcutFocusReason) &&
        !hasSelectedText()) {
        selectAll();
    }
    if (!isReadOnly()) {
        caretShown_ = true;
        StartBlinking();
    }
    update();
    QWidget::focusInEvent(event);
}

void LineField::focusOutEvent(QFocusEvent* event) {
    const Qt::FocusReason reason = event->reason();
    // When the window loses activation or a popup such as the context menu opens, the focus is
    // expected back, so the selection stays.
    if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
        deselect();
    }
    StopBlinking();
    caretShown_ = false;
    update();
    QWidget::focusOutEvent(event);
}

void LineField::StartBlinking() {
    if (isReadOnly()) {
        return;
    }
    // The flash time covers one full cycle, shown and hidden, so the timer runs at half of it:
    // 1000 ms toggles the caret every 500 ms. Below 2 there is no timer, and the caret stays as it
    // is, which callers have set to shown. An old timer is stopped first, or two would toggle the
    // caret against each other.
    const int flash = QGuiApplication::styleHints()->cursorFlashTime();
    if (blinkTimer_ != 0) {
        killTimer(blinkTimer_);
        blinkTimer_ = 0;
    }
    if (flash >= 2) {
        blinkTimer_ = startTimer(flash / 2);
    }
}

void LineField::StopBlinking() {
    if (blinkTimer_ != 0) {
        killTimer(blinkTimer_);
        blinkTimer_ = 0;
    }
}

void LineField::timerEvent(QTimerEvent* event) {
    if (event->timerId() == blinkTimer_) {
        caretShown_ = !caretShown_;
        // Only the caret is repainted.
        update(cursorRect());
        return;
    }
    QWidget::timerEvent(event);
}

// --- Geometry and painting

QStyleOptionFrame LineField::FrameOption() const {
    // Size hints, text area and painting all start from this option, so they agree on the frame. A
    // property that changes the frame belongs here and not in one of its users.
    QStyleOptionFrame option;
    option.initFrom(this);
    option.rect = contentsRect();
    option.lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, this);
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    if (isReadOnly()) {
        option.state |= QStyle::State_ReadOnly;
    }
    option.features = QStyleOptionFrame::None;
    return option;
}

QSize LineField::sizeHint() const {
    // The style sheet or style may still have to set the font, and the sizes below are measured
    // with it.
    ensurePolished();
    const QFontMetrics fm(font());
    const int iconSize = style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this);
    const int h = std::max(fm.height(), std::max(14, iconSize - 2)) + 2 * VerticalMargin;
    // Room for 17 letters "x" plus the margins; the style then adds its frame.
    const int w = fm.horizontalAdvance(u'x') * 17 + 2 * HorizontalMargin;
    const QStyleOptionFrame option = FrameOption();
    return style()->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(w, h), this);
}

QSize LineField::minimumSizeHint() const {
    ensurePolished();
    const QFontMetrics fm(font());
    const int h = fm.height() + std::max(2 * VerticalMargin, fm.leading());
    const int w = fm.maxWidth();
    const QStyleOptionFrame option = FrameOption();
    return style()->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(w, h), this);
}

// The contents of the frame, where the text is clipped.
QRect LineField::ContentsArea() const {
    const QStyleOptionFrame option = FrameOption();
    return style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
}

// The line the text is drawn on: inside the frame's contents, centred vertically; as high
// as the font, or as the laid-out text where a fallback font is taller.
QRect LineField::TextArea() const {
    const QRect r = ContentsArea();
    const QTextLine line = layout_.lineAt(0);
    const int height = std::max(QFontMetrics(font()).height(),
                                line.isValid() ? qRound(line.ascent() + line.descent()) : 0);
    const int top = r.y() + (r.height() - height + 1) / 2;
    return {r.x() + HorizontalMargin, top, r.width() - 2 * HorizontalMargin, height};
}

// Where the slice's layout is drawn: its line's origin.
QPointF LineField::TextOrigin() const {
    const QRect area = TextArea();
    const QTextLine line = layout_.lineAt(0);
    // Keeps the baseline at the height the field's own font gives it. With a font ascent of 12 and
    // a line ascent of 15 from a fallback font, the origin moves up by 3, so the baseline stays 12
    // below the area's top.
    const int ascentShift =
        line.isValid() ? qRound(line.ascent()) - QFontMetrics(font()).ascent() : 0;
    return QPointF(area.x() - scroll_, area.y() - ascentShift);
}

int LineField::SliceEnd() const {
    // The position in the text, not in the layout, so the gap counts: a slice from 100 with 50
    // units laid out and a gap of 200 ends at 350.
    return sliceStart_ + static_cast<int>(slice_.size()) + gapLength_;
}

int LineField::ToLayout(int position) const {
    // Take a slice from 1000 with a gap from 1200 to 5000 and the caret at 1100. Position 5010
    // becomes 4010 - 3800 = 210, and 3000, inside the gap, becomes the gap's place, 200. A
    // composition of 3 units sits in the layout at the caret but not in the text, so 5010 ends up
    // at 213. The caret's own position is not shifted: it marks where the composition begins.
    int index = position - sliceStart_;
    if (position >= gapStart_ + gapLength_) {
        index -= gapLength_;
    } else if (position > gapStart_) {
        index = gapStart_ - sliceStart_;
    }
    if (!preedit_.isEmpty() && position > Cursor()) {
        index += static_cast<int>(preedit_.size());
    }
    return index;
}

int LineField::FromLayout(int index) const {
    // The way back from ToLayout: the composition is taken out first, then the gap added. With
    // that function's example, 213 becomes 210, then 1210, and past the gap's start 5010. An index
    // within the composition maps to the caret, and the index of the gap itself to the gap's
    // start.
    const int preeditStart = ToLayout(Cursor());
    if (!preedit_.isEmpty() && index > preeditStart) {
        index = std::max(preeditStart, index - static_cast<int>(preedit_.size()));
    }
    int position = sliceStart_ + index;
    if (position > gapStart_) {
        position += gapLength_;
    }
    return std::clamp(position, 0, Size());
}

qreal LineField::SliceX(int position) const {
    const QTextLine line = layout_.lineAt(0);
    return line.isValid() ? line.cursorToX(ToLayout(position)) : 0;
}

int LineField::CaretIndex() const {
    // While composing, the caret is drawn inside the composed text, preeditCursor_ units behind
    // the position it has in the text.
    return ToLayout(Cursor()) + (preedit_.isEmpty() ? 0 : preeditCursor_);
}

QRect LineField::cursorRect() const {
    const QTextLine line = layout_.lineAt(0);
    const qreal x = line.isValid() ? line.cursorToX(CaretIndex()) : 0;
    const QPointF origin = TextOrigin();
    const int width = style()->pixelMetric(QStyle::PM_TextCursorWidth, nullptr, this);
    const int height = line.isValid() ? static_cast<int>(std::ceil(line.height())) + 1
                                      : QFontMetrics(font()).height() + 1;
    // Wider than the caret itself, 5 pixels to the left and a few to the right. For a caret of 1
    // pixel the rectangle is 10 wide. The blink timer repaints exactly this area, so it has to
    // cover whatever drawCursor paints.
    return QRect(static_cast<int>(std::round(origin.x() + x)) - 5, static_cast<int>(origin.y()),
                 width + 9, height);
}

QRect LineField::characterRect(int position) const {
    // Characters that are not laid out have no place on the screen, and callers must expect the
    // empty rectangle.
    if (position < sliceStart_ || position >= SliceEnd() ||
        (position >= gapStart_ && position < gapStart_ + gapLength_)) {
        return {};
    }
    const QTextLine line = layout_.lineAt(0);
    const qreal x1 = line.cursorToX(ToLayout(position));
    const qreal x2 = line.cursorToX(ToLayout(NextGrapheme(position)));
    const QPointF origin = TextOrigin();
    // In right-to-left text the next character lies to the left, so the smaller x is the left
    // side. The width is at least 1, which keeps a character without an advance distinguishable
    // from one that is not laid out.
    const qreal left = std::min(x1, x2);
    return QRect(static_cast<int>(std::round(origin.x() + left)), static_cast<int>(origin.y()),
                 std::max(1, static_cast<int>(std::round(std::abs(x2 - x1)))),
                 static_cast<int>(std::ceil(line.height())));
}

int LineField::cursorPositionAt(const QPoint& point) const {
    const QTextLine line = layout_.lineAt(0);
    if (!line.isValid()) {
        return 0;
    }
    const qreal x = point.x() - TextOrigin().x();
    return FromLayout(line.xToCursor(x, QTextLine::CursorBetweenCharacters));
}

void LineField::CaptureViewRef() {
    const QTextLine line = layout_.lineAt(0);
    if (!line.isValid() || slice_.isEmpty()) {
        // With nothing laid out there is no edge to hold on to, so the caret at offset 0 stands
        // in.
        viewRef_ = {Cursor(), 0, true};
        return;
    }
    // Remembers the text position nearest the left edge and how far from that edge it lies. With a
    // scroll of 100 and that position at x = 103 the offset is 3; if a new layout puts it at 403,
    // Relayout scrolls to 400 and the text appears not to have moved.
    const int index = FromLayout(line.xToCursor(scroll_, QTextLine::CursorBetweenCharacters));
    viewRef_ = {index, SliceX(index) - scroll_, true};
}

// Lays out [from, to) of the text, with the paragraph's direction, so that what it shows is in
// the order of the whole line. Characters of the paragraph's direction are at its lowest
// embedding level: the line's order never moves a character across one, and the text between
// two of them is ordered the same laid out alone. So the slice's bounds move out to such a
// character; where none is near, the slice is inside a long run of the other direction, which
// the line shows reversed as a whole: its end next to its start's neighbour. There the slice
// is the run's start and end, the middle left out (cut after and before a character of the
// run's direction, so that both parts are ordered as in the line), or, deep inside the run, a
// part of it laid out in the run's direction.
void LineField::LayOutAround(int from, int to, int margin) {
    const int size = Size();
    // The numbers are those of StrongSide, 1 for left-to-right and 2 for right-to-left, so 3 - own
    // is the opposite side.
    const int own = rtl_ ? 2 : 1;
    const int other = 3 - own;
    const int reach = 4 * margin;
    bool longAfter = false;
    bool longBefore = false;
    int runEnd = size;
    int runStart = 0;
    // The end has three outcomes: a character of the paragraph's direction within reach becomes
    // the bound; if there is none and the text goes on, the slice is in a long run whose end is
    // looked up; otherwise the slice takes the rest of the text. The start below is handled the
    // same way.
    if (to < size) {
        const int at = FindStrong(Whole(), to, std::min(size, to + reach), own, false);
        if (at >= 0) {
            to = at;
        } else if (to + reach < size) {
            longAfter = true;
            // Starts at to + reach because FindStrong has just searched everything before it.
            const int end = FindStrongFar(to + reach, size, own, false);
            runEnd = end < 0 ? size : end;
        } else {
            to = size;
        }
    }
    if (from > 0) {
        const int at = FindStrong(Whole(), std::max(0, from - reach), from, own, true);
        if (at >= 0) {
            from = at;
        } else if (from - reach > 0) {
            longBefore = true;
            const int start = FindStrongFar(0, from - reach, own, true);
            // Nothing found gives -1, which makes the run start at 0, the text's beginning.
            runStart = start + 1;
        } else {
            from = 0;
        }
    }
    from = SnapBack(Whole(), from);
    to = SnapForward(Whole(), to);
    if (longAfter && longBefore) {
        LayOutSlice(from, to, 0, 0, rtl_ ? Qt::LeftToRight : Qt::RightToLeft);
        return;
    }
    // The part of the run at its far end, and where the slice's own part stops.
    if (longAfter) {
        // The slice's own part may stop behind cut, and the run's far part begins at tail. With a
        // run ending at 100000, a margin of 192 and a reach of 768, tail is looked for backwards
        // from 99808 down to 99040, so at least the margin is laid out at the far end.
        const int cut = FindStrong(Whole(), to, std::min(size, to + reach), other, false);
        const int tail = FindStrong(Whole(), std::max(to, runEnd - margin - reach),
                                    std::max(to, runEnd - margin), other, true);
        // A gap is worth making when something lies between the two characters. Otherwise the code
        // drops to the plain layout at the end of the function.
        if (cut >= 0 && tail > cut + 1) {
            // cut may be the high half of a surrogate pair or carry marks, so cut + 1 can fall
            // inside a character; snapping forward takes the whole of it into the first part.
            const int gapStart = SnapForward(Whole(), cut + 1);
            const int gapEnd = SnapBack(Whole(), tail);
            LayOutSlice(from, runEnd, gapStart, gapEnd - gapStart,
                        rtl_ ? Qt::RightToLeft : Qt::LeftToRight);
            return;
        }
    }
    if (longBefore) {
        // The mirror image of the case above: the run's beginning comes first, then the gap, then
        // the slice's own part. The search ends at from + 1 so that the character at from can
        // itself be the cut.
        const int cut = FindStrong(Whole(), std::max(0, from - reach), from + 1, other, true);
        const int head = FindStrong(Whole(), std::min(from, runStart + margin),
                                    std::min(from, runStart + margin + reach), other, false);
        if (cut >= 0 && head >= 0 && head + 1 < cut) {
            const int gapStart = SnapForward(Whole(), head + 1);
            const int gapEnd = SnapBack(Whole(), cut);
            LayOutSlice(runStart, to, gapStart, gapEnd - gapStart,
                        rtl_ ? Qt::RightToLeft : Qt::LeftToRight);
            return;
        }
    }
    LayOutSlice(from, to, 0, 0, rtl_ ? Qt::RightToLeft : Qt::LeftToRight);
}

// FindStrong for the far end of a long run: what an earlier search found free of the side's
// characters is skipped, so that the keys in a long run do not search the whole text again.
int LineField::FindStrongFar(int from, int to, int side, bool backward) {
    // strongFree_ is one stretch of text known to hold no character strong on its side. If it
    // covers 5000 to 90000, a backward search from 60000 to the text's start reads just the units
    // before 5000.
    StrongFree& known = strongFree_;
    const bool usable = known.side == side && known.from < known.to;
    int freeFrom = from;
    int freeTo = to;
    int found = -1;
    if (backward) {
        const int end =
            usable && known.from < to && to <= known.to ? std::max(from, known.from) : to;
        found = FindStrong(Whole(), from, end, side, true);
        // Everything behind the character found is free of the side; with -1 the free stretch
        // begins at 0 and is raised to from below.
        freeFrom = found + 1;
    } else {
        const int start =
            usable && known.from <= from && from < known.to ? std::min(to, known.to) : from;
        found = FindStrong(Whole(), start, to, side, false);
        freeTo = found < 0 ? to : found;
    }
    freeFrom = std::max(freeFrom, from);
    // Two stretches that overlap or touch are joined into one. If they lie apart, the newer
    // replaces the older, since there is room for one, and an empty result leaves the older in
    // place.
    if (usable && freeFrom <= known.to && known.from <= freeTo) {
        known = {std::min(freeFrom, known.from), std::max(freeTo, known.to), side};
    } else if (freeFrom < freeTo) {
        known = {freeFrom, freeTo, side};
    }
    return found;
}

// Keeps what FindStrongFar knows true across a change of [from, to) into `with`.
void LineField::KeepStrongFree(int from, int to, QStringView with) {
    StrongFree& known = strongFree_;
    if (known.from >= known.to) {
        return;
    }
    const int delta = static_cast<int>(with.size()) - (to - from);
    // A stretch from 100 to 500 becomes 105 to 505 when 5 units go in at 50, and stays as it is
    // when the change lies at or behind 500. A change inside it stretches or shrinks it, provided
    // the new text has no character of that side. Anything else, such as a change across its edge,
    // drops it, which costs a longer search but no wrong answer.
    if (to <= known.from) {
        known.from += delta;
        known.to += delta;
    } else if (from >= known.to) {
        return;
    } else if (from >= known.from && to <= known.to &&
               FindStrong(with, 0, static_cast<int>(with.size()), known.side, false) < 0) {
        known.to += delta;
    } else {
        known = {};
    }
}

void LineField::LayOutSlice(int from, int to, int gapStart, int gapLength,
                            Qt::LayoutDirection direction) {
    sliceStart_ = from;
    // Without a gap this is the slice's end with length 0, so ToLayout and FromLayout need no
    // special case.
    gapStart_ = gapLength > 0 ? gapStart : to;
    gapLength_ = std::max(0, gapLength);
    slice_ = Mid(from, gapStart_ - from);
    if (gapLength_ > 0) {
        slice_ += Whole().mid(gapStart_ + gapLength_, to - gapStart_ - gapLength_);
    }
    // Control characters and separators are shown as spaces, as in any line edit.
    for (QChar& c : slice_) {
        const char16_t u = c.unicode();
        // One unit is replaced by one unit, so layout indices still match text positions. The tab
        // keeps its own character. The model's text is untouched, as slice_ is a copy.
        if ((u < 0x20 && u != 0x09) || u == QChar::LineSeparator ||
            u == QChar::ParagraphSeparator || u == QChar::ObjectReplacementCharacter) {
            c = QChar(u' ');
        }
    }
    QTextOption option = layout_.textOption();
    option.setTextDirection(direction);
    layout_.setTextOption(option);
    layout_.setFont(font());
    layout_.setText(slice_);
    // A caret in the gap has no place in this layout, and a composition inserted there would show
    // at the wrong spot.
    const bool caretLaidOut = Cursor() >= from && Cursor() <= to &&
                              (Cursor() <= gapStart_ || Cursor() >= gapStart_ + gapLength_);
    if (!preedit_.isEmpty() && caretLaidOut) {
        layout_.setPreeditArea(ToLayout(Cursor()), preedit_);
        QList<QTextLayout::FormatRange> formats;
        for (const QInputMethodEvent::Attribute& a : preeditAttributes_) {
            const QTextCharFormat format = qvariant_cast<QTextFormat>(a.value).toCharFormat();
            if (format.isValid()) {
                // The attribute counts from the composition's start, the format range from the
                // layout's, hence the caret's index is added.
                formats.push_back({ToLayout(Cursor()) + a.start, a.length, format});
            }
        }
        layout_.setFormats(formats);
    } else {
        // The layout object is reused, so a composition and formats from the previous slice have
        // to be removed explicitly.
        layout_.setPreeditArea(-1, {});
        layout_.clearFormats();
    }
    layout_.beginLayout();
    // The whole slice goes on one line, which is why the rest of the code can ask for lineAt(0)
    // alone.
    layout_.createLine();
    layout_.endLayout();
}

// Chooses the slice and the scroll position: the caret stays in view, scrolling as little as
// possible, and the text's end never leaves blank space when the text is wider than the field,
// as QLineEdit scrolls.
void LineField::Relayout(bool textChanged, bool jump) {
    const int size = Size();
    const int width = std::max(1, TextArea().width());
    // The reference serves one layout. Left valid, it would pin a later layout to positions from
    // before some other edit.
    const ViewRef ref = viewRef_;
    viewRef_.valid = false;

    const auto sliceEnd = [this] {
        return SliceEnd();
    };
    const auto leftIsTextEdge = [&] {
        // Right-to-left text starts at the right, so its left edge is the logical end.
        return rtl_ ? sliceEnd() == size : sliceStart_ == 0;
    };
    const auto rightIsTextEdge = [&] {
        return rtl_ ? sliceStart_ == 0 : sliceEnd() == size;
    };
    const auto naturalWidth = [this] {
        const QTextLine line = layout_.lineAt(0);
        return line.isValid() ? qRound(line.naturalTextWidth()) : 0;
    };
    const auto applyRules = [&] {
        // The first rule that applies wins. With a width of 100, a caret at x = 180 and scroll 0,
        // the scroll becomes 180 - 100 + 1 = 81, which puts the caret in the last pixel column; a
        // caret at 40 under a scroll of 60 pulls it back to 40.
        const int cix = qRound(layout_.lineAt(0).cursorToX(CaretIndex()));
        const int widthUsed = naturalWidth() + 1;
        if (sliceStart_ == 0 && sliceEnd() == size && widthUsed <= width) {
            // A text that fits is not scrolled, or, written right-to-left, is pushed to the right
            // by a negative scroll: 60 used of 100 gives -39.
            scroll_ = rtl_ ? widthUsed - width + 1 : 0;
        } else if (cix - scroll_ >= width) {
            scroll_ = cix - width + 1;
        } else if (cix - scroll_ < 0) {
            scroll_ = cix;
        } else if (rightIsTextEdge() && widthUsed - scroll_ < width) {
            // Closes blank space behind the text: with 251 used, a width of 100 and a scroll of
            // 200, just 51 pixels would be filled, so the scroll goes back to 152.
            scroll_ = widthUsed - width + 1;
        } else if (leftIsTextEdge()) {
            scroll_ = std::max(0, scroll_);
        }
    };
    const auto covered = [&] {
        // On both sides the slice has to reach the field's edge, unless it stops there because the
        // text does.
        return (scroll_ >= 0 || leftIsTextEdge()) &&
               (scroll_ + width <= naturalWidth() || rightIsTextEdge());
    };

    // Near an end of the slice the caret must have SliceReserve units left, so the next steps
    // still have laid-out text ahead. At the text's own ends there is nothing more to lay out and
    // the reserve does not matter.
    const bool caretInSlice = Cursor() >= sliceStart_ && Cursor() <= sliceEnd() &&
                              (Cursor() - sliceStart_ >= SliceReserve || sliceStart_ == 0) &&
                              (sliceEnd() - Cursor() >= SliceReserve || sliceEnd() == size);
    // The short way for most caret moves: same text, composition, font and size, so a new scroll
    // position suffices. If that scroll shows a part the slice does not cover, the code goes on to
    // a new layout.
    if (!textChanged && !jump && !layoutDirty_ && preedit_ == slicePreedit_ && caretInSlice) {
        applyRules();
        if (covered()) {
            previousCursor_ = Cursor();
            return;
        }
    }

    int refIndex = Cursor();
    int refX = 0;
    bool keep = false;
    // After an edit the reference comes from BeforeChange, as the current layout still shows the
    // old text.
    if (ref.valid && textChanged && !jump) {
        refIndex = std::clamp(ref.index, 0, size);
        refX = qRound(ref.x);
        keep = true;
    } else if (!jump && !layoutDirty_ && layout_.lineAt(0).isValid()) {
        // Must be read before LayOutAround replaces the layout these positions belong to. After a
        // resize or font change this branch is skipped and the view is placed from the caret.
        const int index =
            FromLayout(layout_.lineAt(0).xToCursor(scroll_, QTextLine::CursorBetweenCharacters));
        refIndex = index;
        refX = qRound(SliceX(index)) - scroll_;
        keep = true;
    }
    // Reference and caret must share a slice. More than 768 units apart, that would make the slice
    // long for a spot that scrolls out of view anyway.
    if (keep && std::abs(refIndex - Cursor()) > 4 * SliceMargin) {
        keep = false;
    }
    // Tells which way the caret went, compared with its place at the last layout for a jump and
    // with the view's left edge otherwise.
    const bool forward = !keep && Cursor() >= (jump ? previousCursor_ : refIndex);

    // Narrow or invisible characters can leave the field unfilled, so the margin grows fourfold
    // from 192. At the latest it equals the text's size; then the slice is the whole text and the
    // test at the loop's end stops it.
    for (int margin = SliceMargin;; margin = margin > size / 4 ? size : margin * 4) {
        const int low = keep ? std::min(refIndex, Cursor()) : Cursor();
        const int high = keep ? std::max(refIndex, Cursor()) : Cursor();
        LayOutAround(std::max(0, low - margin), std::min(size, high + margin), margin);
        const int cix = qRound(layout_.lineAt(0).cursorToX(CaretIndex()));
        if (keep) {
            // Puts the reference back at its old distance from the left edge; the rules that
            // follow may still move the view to show the caret.
            scroll_ = qRound(SliceX(refIndex)) - refX;
        } else {
            // A jump puts the caret at the edge it moved towards.
            const bool towardsRight = forward != rtl_;
            // Forward in a left-to-right text: with a width of 100 and the caret at 1500 the
            // scroll is 1401, the caret at the right edge with the text before it in view. In a
            // right-to-left text the same move ends at the left edge.
            scroll_ = towardsRight ? cix - width + 1 : cix;
        }
        applyRules();
        if (covered() || (sliceStart_ == 0 && sliceEnd() == size)) {
            break;
        }
    }
    layoutDirty_ = false;
    // Recorded for the next call, whose short way depends on the composition being the one laid
    // out here.
    slicePreedit_ = preedit_;
    previousCursor_ = Cursor();
}

void LineField::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    const QStyleOptionFrame option = FrameOption();
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &option, &painter, this);
    const QRect clip = ContentsArea();
    painter.setClipRect(clip);
    const QPalette& pal = palette();
    painter.setPen(pal.text().color());

    // The selection shows while the field has the focus, or would have it in its window.
    QList<QTextLayout::FormatRange> selections;
    if (hasSelectedText() && window()->focusWidget() == this) {
        const int sliceEnd = SliceEnd();
        // The selection may reach far beyond the slice, while the layout knows just its own
        // indices, so both ends are clipped. An end inside the gap falls on the gap's place
        // through ToLayout.
        const int start = std::max(static_cast<int>(model_.SelectionStart()), sliceStart_);
        const int end = std::min(static_cast<int>(model_.SelectionEnd()), sliceEnd);
        if (start < end) {
            QTextLayout::FormatRange range;
            range.start = ToLayout(start);
            // The difference of two layout indices, not of positions, so a gap inside the
            // selection adds nothing to the length.
            range.length = ToLayout(end) - range.start;
            range.format.setBackground(pal.brush(QPalette::Highlight));
            range.format.setForeground(pal.brush(QPalette::HighlightedText));
            selections.push_back(range);
        }
    }
    const QPointF origin = TextOrigin();
    layout_.draw(&painter, origin, selections, clip);
    // A negative composition caret asks for no caret while composing.
    const bool cursorHidden = !preedit_.isEmpty() && preeditCursor_ < 0;
    if (caretShown_ && hasFocus() && !isReadOnly() && !cursorHidden) {
        layout_.drawCursor(&painter, origin, CaretIndex(),
                           style()->pixelMetric(QStyle::PM_TextCursorWidth, &option, this));
    }
}

void LineField::resizeEvent(QResizeEvent* event) {
    // A wider field may need more text than the slice holds, so the short way in Relayout is
    // barred.
    layoutDirty_ = true;
    Relayout(false, false);
    QWidget::resizeEvent(event);
}

void LineField::changeEvent(QEvent* event) {
    switch (event->type()) {
    case QEvent::FontChange:
    case QEvent::StyleChange:
        // The new font invalidates the measured positions, so the slice is laid out again before
        // anything reads its geometry.
        layoutDirty_ = true;
        Relayout(false, false);
        // The size hints are computed from the font and style, so the surrounding layout has to
        // ask for them again.
        updateGeometry();
        update();
        break;
    case QEvent::EnabledChange:
    case QEvent::PaletteChange:
    case QEvent::ActivationChange:
        update();
        break;
    default:
        break;
    }
    QWidget::changeEvent(event);
}

} // namespace ui::qt
