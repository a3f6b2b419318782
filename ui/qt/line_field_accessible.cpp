/*
 * Presents a LineField to assistive technology as an editable text, by translating Qt's
 * accessibility calls into calls of the field's public functions. Once the factory is installed,
 * Qt passes it an object and gets back an adapter if that object is a LineField. The adapter holds
 * no text, caret or selection of its own, so each answer reflects the field at the moment of the
 * call. Insertion and deletion both go through replaceText, which selects a range and inserts over
 * it.
 */
#include "ui/qt/line_field_accessible.hpp"

#include "ui/qt/line_field.hpp"

#include <QAccessible>
#include <QAccessibleWidget>
#include <algorithm>
#include <memory>
#include <string_view>

namespace ui::qt {

namespace {

// What assistive technology sees: an editable text with its caret, selection and characters.
class LineFieldAccessible final : public QAccessibleWidget,
                                  public QAccessibleTextInterface,
                                  public QAccessibleEditableTextInterface {
public:
    explicit LineFieldAccessible(LineField* field)
        : QAccessibleWidget(field, QAccessible::EditableText) {}

    // With several base classes, each interface sits at its own address inside the object. The
    // cast to the exact interface must come before the conversion to void*, or Qt would call
    // through the wrong base.
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface) {
            return static_cast<QAccessibleTextInterface*>(this);
        }
        if (type == QAccessible::EditableTextInterface) {
            return static_cast<QAccessibleEditableTextInterface*>(this);
        }
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value) {
            return Field().text();
        }
        return QAccessibleWidget::text(t);
    }
    // Replacing the value goes through the field's setText, which clears the undo history, unlike
    // replaceText, which edits by insertion.
    void setText(QAccessible::Text t, const QString& text) override {
        if (t == QAccessible::Value && !Field().isReadOnly()) {
            Field().setText(text);
            return;
        }
        QAccessibleWidget::setText(t, text);
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.readOnly = Field().isReadOnly();
        s.editable = !Field().isReadOnly();
        s.selectableText = true;
        s.multiLine = false;
        return s;
    }

    // QAccessibleTextInterface
    void addSelection(int startOffset, int endOffset) override {
        setSelection(0, startOffset, endOffset);
    }
    QString attributes(int offset, int* startOffset, int* endOffset) const override {
        *startOffset = offset;
        *endOffset = offset;
        return {};
    }
    int characterCount() const override { return static_cast<int>(Field().View().size()); }
    QRect characterRect(int offset) const override {
        const QRect r = Field().characterRect(offset);
        // An empty rectangle means the position is not laid out; it is passed on without a shift
        // to screen coordinates.
        return r.isEmpty() ? r : r.translated(Field().mapToGlobal(QPoint(0, 0)));
    }
    int cursorPosition() const override { return Field().cursorPosition(); }
    int offsetAtPoint(const QPoint& point) const override {
        const QPoint local = Field().mapFromGlobal(point);
        if (!Field().rect().contains(local)) {
            return -1;
        }
        return Field().cursorPositionAt(local);
    }
    void removeSelection(int selectionIndex) override {
        if (selectionIndex == 0) {
            Field().deselect();
        }
    }
    void scrollToSubstring(int startIndex, int /*endIndex*/) override {
        Field().setCursorPosition(startIndex);
    }
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override {
        *startOffset = 0;
        *endOffset = 0;
        // With no selection the field's own functions return -1, so the zeros set above stand
        // instead.
        if (selectionIndex == 0 && Field().hasSelectedText()) {
            *startOffset = Field().selectionStart();
            *endOffset = Field().selectionEnd();
        }
    }
    int selectionCount() const override { return Field().hasSelectedText() ? 1 : 0; }
    void setCursorPosition(int position) override { Field().setCursorPosition(position); }
    void setSelection(int selectionIndex, int startOffset, int endOffset) override {
        if (selectionIndex == 0) {
            // Offsets become a start and a length: 3 and 7 give start 3, length 4.
            Field().setSelection(startOffset, endOffset - startOffset);
        }
    }
    QString text(int startOffset, int endOffset) const override {
        // A part of the text, copied alone: the text may be megabytes.
        const std::u16string_view all = Field().View();
        const int size = static_cast<int>(all.size());
        startOffset = std::clamp(startOffset, 0, size);
        // A negative end means the end of the text. The start, already clamped, is the lower
        // bound, so the length cannot be negative: with size 10, (4, 2) gives an empty text and
        // (8, 50) the last two units.
        endOffset = endOffset < 0 ? size : std::clamp(endOffset, startOffset, size);
        const std::u16string_view part =
            all.substr(static_cast<std::size_t>(startOffset),
                       static_cast<std::size_t>(endOffset - startOffset));
        return QString(reinterpret_cast<const QChar*>(part.data()),
                       static_cast<qsizetype>(part.size()));
    }

    // QAccessibleEditableTextInterface
    void deleteText(int startOffset, int endOffset) override {
        replaceText(startOffset, endOffset, {});
    }
    void insertText(int offset, const QString& text) override { replaceText(offset, offset, text); }
    void replaceText(int startOffset, int endOffset, const QString& text) override {
        // Checked before the selection is set, so a refused edit leaves the user's selection
        // alone.
        if (Field().isReadOnly()) {
            return;
        }
        // Equal offsets select nothing, which makes this a plain insertion; an empty text makes it
        // a deletion.
        Field().setSelection(startOffset, endOffset - startOffset);
        Field().insert(text);
    }

private:
    // The cast holds because the constructor accepts only a LineField.
    LineField& Field() const { return *static_cast<LineField*>(widget()); }
};

// The class name cannot identify the field: LineField has no Q_OBJECT, so its meta-object is
// QWidget's. The dynamic_cast decides, and null tells Qt that this factory does not handle the
// object.
QAccessibleInterface* AccessibleFactory(const QString& /*className*/, QObject* object) {
    if (auto* field = dynamic_cast<LineField*>(object)) {
        // Qt's accessibility cache owns the interface from here on.
        return std::make_unique<LineFieldAccessible>(field).release();
    }
    return nullptr;
}

} // namespace

void InstallLineFieldAccessible() {
    // The initializer of a local static runs at the first call only, so later fields add no
    // further factory.
    static const bool installed = [] {
        QAccessible::installFactory(AccessibleFactory);
        return true;
    }();
    static_cast<void>(installed);
}

} // namespace ui::qt
