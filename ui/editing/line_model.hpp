#pragma once

// The model of a single-line text field: its text in UTF-16, the caret and the anchor of the
// selection, the length limit, the undo history with its groups, and the commands a line edit
// carries out. A field of our own (ui/qt/line_field.hpp, the headless edit) is the view and
// the input on top of it: it turns keys, clicks and an input method's events into these
// commands and shows what the model holds.
//
// Its rules:
// - Length: the limit counts UTF-16 code units. An insert that does not fit keeps its leading
//   part that does, in whole code points: a surrogate pair that does not fit whole is left out
//   whole. A new limit below the text's length keeps the text (nothing typed is lost); only
//   inserts are limited from then on. The limit binds what the user inserts: SetText() keeps
//   a program's text whole.
// - Deletion: Backspace takes one code point (a mark typed last goes first, so that an accent
//   can be typed again), Delete one character (grapheme); either takes a selection whole.
// - Undo: each change is a step; one undo takes back a group of steps. Typing that goes on
//   where the last typing ended joins its group, and so do a run of Backspace and a run of
//   Delete; any other change (a paste, a cut, typing over a selection), a caret move, a new
//   selection, an undo or a redo starts a new group. A change after an undo drops what was
//   undone. SetText() clears the history.
// - Change events: every change of the text is reported once, after it is made, as one
//   replacement (where, the units removed, the units inserted); an undo or redo of a group of
//   steps is one replacement of the span they cover.

#include "ui/editing/text_boundaries.hpp"

#include <cstddef>
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace ui::editing {

// One change of the text: `removed` at `from` became `inserted`. The views are valid while
// the change is reported.
struct TextChange {
    std::size_t from = 0;
    std::u16string_view removed;
    std::u16string_view inserted;
};

// How a change joins the undo group before it.
enum class EditKind { Typing, Backspace, Delete, Other };

inline constexpr std::size_t NoLimit = std::numeric_limits<std::size_t>::max();

class LineModel {
public:
    // `boundaries` must outlive the model.
    explicit LineModel(const TextBoundaries& boundaries) noexcept : boundaries_(&boundaries) {}

    // Called after each change of the text, before the command returns.
    void OnChange(std::function<void(const TextChange&)> handler) {
        onChange_ = std::move(handler);
    }

    std::u16string_view Text() const noexcept { return text_; }
    std::size_t Size() const noexcept { return text_.size(); }
    std::size_t Caret() const noexcept { return caret_; }
    std::size_t Anchor() const noexcept { return anchor_; }
    bool HasSelection() const noexcept { return caret_ != anchor_; }
    std::size_t SelectionStart() const noexcept { return caret_ < anchor_ ? caret_ : anchor_; }
    std::size_t SelectionEnd() const noexcept { return caret_ < anchor_ ? anchor_ : caret_; }
    std::u16string_view SelectedText() const noexcept {
        return Text().substr(SelectionStart(), SelectionEnd() - SelectionStart());
    }
    const TextBoundaries& Boundaries() const noexcept { return *boundaries_; }

    std::size_t MaxLength() const noexcept { return maxLength_; }
    // Keeps a longer text as it is (see the rule on length above).
    void SetMaxLength(std::size_t maxLength) noexcept { maxLength_ = maxLength; }
    bool ReadOnly() const noexcept { return readOnly_; }
    // A read-only model refuses every command that changes the text, undo and redo included.
    void SetReadOnly(bool readOnly) noexcept { readOnly_ = readOnly; }

    // Replaces the text (whole, whatever the limit), caret at its end, and clears the
    // history. Reports a change only when the text differs. Not refused when read-only.
    bool SetText(std::u16string_view text);

    // Each command returns whether the text changed (and a change was reported).
    // Replaces the selection with `text`, or what fits of it; caret after it.
    bool Insert(std::u16string_view text, EditKind kind = EditKind::Other);
    // Replaces [from, to) with what fits of `text`, undone as a selection of [from, to);
    // `joinLast` puts it in the group of the step before (an input method's commit that
    // finishes what replaced a selection).
    bool Replace(std::size_t from, std::size_t to, std::u16string_view text, bool joinLast = false);
    bool Backspace();
    bool Delete();
    // Removes the selection (a cut, the menu's Delete).
    bool RemoveSelection();
    bool Undo();
    bool Redo();
    bool CanUndo() const noexcept { return undone_ < history_.size(); }
    bool CanRedo() const noexcept { return undone_ > 0; }

    // Caret moves: with `extend` the anchor stays, and the selection grows or shrinks.
    void MoveTo(std::size_t position, bool extend = false);
    // By `steps` characters, forward (positive) or backward, in the text's order.
    void MoveByGraphemes(long steps, bool extend = false);
    void MoveByWord(bool forward, bool extend = false);
    void Home(bool extend = false) { MoveTo(0, extend); }
    void End(bool extend = false) { MoveTo(text_.size(), extend); }
    // A selection from `anchor` to `caret` (clamped to the text); the next change starts a
    // group of its own.
    void Select(std::size_t anchor, std::size_t caret);
    void SelectAll() { Select(0, text_.size()); }
    void Deselect() noexcept { anchor_ = caret_; }
    // Puts caret and anchor where an input method says, leaving the undo groups alone.
    void Place(std::size_t anchor, std::size_t caret) noexcept;
    // The next change starts a group of its own.
    void Separate() noexcept { separate_ = true; }

    // The next and previous character and word boundaries, by the model's boundaries.
    std::size_t NextGrapheme(std::size_t at) const;
    std::size_t PreviousGrapheme(std::size_t at) const;
    std::size_t NextWord(std::size_t at) const;
    std::size_t PreviousWord(std::size_t at) const;

    // How much of `text` fits in place of [from, to): its leading part in whole code points.
    std::size_t Room(std::size_t from, std::size_t to, std::u16string_view text) const noexcept;

private:
    // One change of the undo history. Steps of one group are undone and redone together.
    struct Step {
        EditKind kind = EditKind::Other;
        std::size_t from = 0;
        std::size_t removedLength = 0;
        std::size_t insertedLength = 0;
        // The side of the change that is not in the text now: what the step removed while it
        // is done, what it inserted once it is undone.
        std::u16string saved;
        std::size_t caretBefore = 0;
        std::size_t anchorBefore = 0;
        bool startsGroup = true;
    };

    bool Change(std::size_t from, std::size_t to, std::u16string_view with, EditKind kind,
                bool joinLast);
    void Record(EditKind kind, std::size_t from, std::size_t to, std::size_t inserted,
                bool joinLast);
    void Splice(std::size_t from, std::size_t to, std::u16string_view with);
    // Carries out steps [first, last) of the history, undoing or redoing them in order, and
    // reports them as one change.
    void Apply(std::size_t first, std::size_t last, bool undo);
    void Report(std::size_t from, std::u16string_view removed, std::u16string_view inserted);

    const TextBoundaries* boundaries_;
    std::u16string text_;
    std::size_t caret_ = 0;
    std::size_t anchor_ = 0;
    std::size_t maxLength_ = NoLimit;
    bool readOnly_ = false;

    std::vector<Step> history_;
    std::size_t undone_ = 0; // steps at the end of history_ that were undone
    bool separate_ = false;  // the next step starts a group of its own

    std::function<void(const TextChange&)> onChange_;
};

} // namespace ui::editing
