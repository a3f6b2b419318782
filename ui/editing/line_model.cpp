/*
 * Carries out edits on one line of text and records each as a step that can be undone. The editing
 * commands work out a range and pass it to Change, which trims the new text, records, splices and
 * reports, in that order. Undo and Redo pick a group of steps, and Apply swaps each step's saved
 * units with those in the text. Caret moves reach the history through separate_, which makes the
 * next recorded step open a group unless joinLast is given.
 */
#include "ui/editing/line_model.hpp"

#include "ui/utf/surrogates.hpp"

#include <algorithm>
#include <utility>

namespace ui::editing {

bool LineModel::SetText(std::u16string_view text) {
    // Cleared even when the text turns out equal; kept steps would hold offsets into the old text.
    history_.clear();
    undone_ = 0;
    separate_ = false;
    const bool changed = text != Text();
    if (changed) {
        std::u16string removed = std::exchange(text_, std::u16string(text));
        caret_ = anchor_ = text_.size();
        Report(0, removed, text_);
    }
    caret_ = anchor_ = text_.size();
    return changed;
}

std::size_t LineModel::Room(std::size_t from, std::size_t to,
                            std::u16string_view text) const noexcept {
    const std::size_t others = text_.size() - (to - from);
    // The test keeps the subtraction from wrapping when the limit is below what stays. With limit
    // 5 and 4 units kept, room is 1; a surrogate pair then has its halves at text[0] and text[1],
    // and 0 is returned.
    const std::size_t room = maxLength_ > others ? maxLength_ - others : 0;
    if (text.size() <= room) {
        return text.size();
    }
    // A pair cut in two is left out whole.
    if (room > 0 && IsHighSurrogate(text[room - 1]) && IsLowSurrogate(text[room])) {
        return room - 1;
    }
    return room;
}

bool LineModel::Insert(std::u16string_view text, EditKind kind) {
    return Change(SelectionStart(), SelectionEnd(), text, kind, false);
}

bool LineModel::Replace(std::size_t from, std::size_t to, std::u16string_view text, bool joinLast) {
    // The end is clamped first so that the start can be clamped to it: with 5 units, (9, 7)
    // becomes (5, 5).
    to = std::min(to, text_.size());
    from = std::min(from, to);
    if (from != to) {
        // Undone as the selection it replaced.
        caret_ = from;
        anchor_ = to;
    }
    return Change(from, to, text, EditKind::Other, joinLast);
}

bool LineModel::Backspace() {
    if (HasSelection()) {
        return RemoveSelection();
    }
    // PreviousCodePoint would wrap below zero at the start of the text.
    if (caret_ == 0) {
        return false;
    }
    // One code point, not the whole character: a mark typed last goes first.
    return Change(PreviousCodePoint(text_, caret_), caret_, {}, EditKind::Backspace, false);
}

bool LineModel::Delete() {
    if (HasSelection()) {
        return RemoveSelection();
    }
    return Change(caret_, NextGrapheme(caret_), {}, EditKind::Delete, false);
}

bool LineModel::RemoveSelection() {
    return Change(SelectionStart(), SelectionEnd(), {}, EditKind::Other, false);
}

bool LineModel::Change(std::size_t from, std::size_t to, std::u16string_view with, EditKind kind,
                       bool joinLast) {
    if (readOnly_) {
        return false;
    }
    with = with.substr(0, Room(from, to, with));
    // With a selection the change goes on even if nothing of the new text fits, and the selection
    // is removed.
    if (with.empty() && from == to) {
        return false;
    }
    // Must come before Splice: it copies the units about to be removed, and the caret and anchor
    // that undo restores. The view taken next points at that copy in the last step.
    Record(kind, from, to, with.size(), joinLast);
    std::u16string_view removed = history_.back().saved;
    Splice(from, to, with);
    caret_ = anchor_ = from + with.size();
    Report(from, removed, Text().substr(from, with.size()));
    return true;
}

// Adds a step to the history, dropping what was undone, and joins it to the last one when
// both are typing, or both deleting the same way, with no caret move in between.
void LineModel::Record(EditKind kind, std::size_t from, std::size_t to, std::size_t inserted,
                       bool joinLast) {
    history_.resize(history_.size() - undone_);
    undone_ = 0;
    Step step;
    step.kind = kind;
    step.saved = text_.substr(from, to - from);
    step.from = from;
    step.removedLength = to - from;
    step.insertedLength = inserted;
    step.caretBefore = caret_;
    step.anchorBefore = anchor_;
    // A step starts a group by default, and one that goes on from the last clears the flag. Typing
    // one unit at 3 and then at 4 joins, since 4 == 3 + 1; Backspace over [4, 5) and then [3, 4)
    // joins, since the new end is the old start; Delete joins while its start stays put.
    if (!separate_ && kind != EditKind::Other && !history_.empty()) {
        const Step& last = history_.back();
        if (last.kind == kind) {
            switch (kind) {
            case EditKind::Typing:
                step.startsGroup = from != last.from + last.insertedLength || from != to;
                break;
            case EditKind::Backspace:
                step.startsGroup = to != last.from;
                break;
            case EditKind::Delete:
                step.startsGroup = from != last.from;
                break;
            case EditKind::Other:
                break;
            }
        }
    }
    if (joinLast && !history_.empty()) {
        step.startsGroup = false;
    }
    // An Other step also closes its group to typing that follows; the other kinds lift the mark a
    // caret move left.
    separate_ = kind == EditKind::Other;
    history_.push_back(std::move(step));
}

void LineModel::Splice(std::size_t from, std::size_t to, std::u16string_view with) {
    const std::size_t size = text_.size() - (to - from) + with.size();
    if (size > text_.capacity()) {
        // Room to grow, so that the keys typed after a large paste do not each move the text.
        text_.reserve(size + size / 4);
    }
    text_.replace(from, to - from, with);
}

bool LineModel::Undo() {
    if (readOnly_ || !CanUndo()) {
        return false;
    }
    // One past the newest step still done. With startsGroup true, true, false and nothing undone,
    // the walk goes from step 2 to step 1, and Apply gets [1, 3).
    const std::size_t last = history_.size() - undone_;
    std::size_t first = last - 1;
    while (first > 0 && !history_[first].startsGroup) {
        --first;
    }
    Apply(first, last, true);
    return true;
}

bool LineModel::Redo() {
    if (readOnly_ || !CanRedo()) {
        return false;
    }
    const std::size_t first = history_.size() - undone_;
    std::size_t last = first + 1;
    while (last < history_.size() && !history_[last].startsGroup) {
        ++last;
    }
    Apply(first, last, false);
    return true;
}

void LineModel::Apply(std::size_t first, std::size_t last, bool undo) {
    // The span of the text the steps change: from the leftmost start to the rightmost end,
    // measured from the text's end, which the steps left of it do not move.
    const std::size_t count = last - first;
    const auto at = [&](std::size_t i) -> Step& {
        return history_[undo ? last - 1 - i : first + i];
    };
    // This pass changes no text; size follows the length the text would have after each step.
    // Undoing two Backspaces that turned "abcd" into "ab" visits steps at 2 and then 3: low stays
    // 2, tail drops from 2 to 0, and the report says that nothing at 2 became "cd".
    std::size_t low = text_.size();
    std::size_t tail = text_.size();
    std::size_t size = text_.size();
    for (std::size_t i = 0; i < count; ++i) {
        const Step& step = at(i);
        const std::size_t now = undo ? step.insertedLength : step.removedLength;
        const std::size_t then = undo ? step.removedLength : step.insertedLength;
        low = std::min(low, step.from);
        tail = std::min(tail, size - (step.from + now));
        size = size - now + then;
    }
    // One step reports what it swaps out of the text; a group copies its span first.
    std::u16string before;
    if (count > 1) {
        before = text_.substr(low, text_.size() - tail - low);
    }
    for (std::size_t i = 0; i < count; ++i) {
        Step& step = at(i);
        const std::size_t now = undo ? step.insertedLength : step.removedLength;
        // Swapping the two sides lets the same step serve the opposite direction later. The units
        // in the text are copied out before Splice overwrites them.
        std::u16string other = std::exchange(step.saved, text_.substr(step.from, now));
        Splice(step.from, step.from + now, other);
    }
    if (undo) {
        caret_ = history_[first].caretBefore;
        anchor_ = history_[first].anchorBefore;
        undone_ += count;
    } else {
        // A step stores no caret for after the change, so it goes behind the last inserted text,
        // where Change had put it.
        caret_ = anchor_ = history_[last - 1].from + history_[last - 1].insertedLength;
        undone_ -= count;
    }
    separate_ = true;
    const std::u16string_view removed = count > 1 ? std::u16string_view(before) : at(0).saved;
    Report(low, removed, Text().substr(low, text_.size() - tail - low));
}

void LineModel::Report(std::size_t from, std::u16string_view removed,
                       std::u16string_view inserted) {
    if (onChange_) {
        onChange_(TextChange{from, removed, inserted});
    }
}

void LineModel::MoveTo(std::size_t position, bool extend) {
    position = std::min(position, text_.size());
    // A move to where the caret already is, such as Home at 0, leaves the typing group open,
    // though without extend it still drops the selection.
    if (position != caret_) {
        separate_ = true;
    }
    caret_ = position;
    if (!extend) {
        anchor_ = position;
    }
}

void LineModel::MoveByGraphemes(long steps, bool extend) {
    std::size_t position = caret_;
    for (; steps > 0; --steps) {
        position = NextGrapheme(position);
    }
    for (; steps < 0; ++steps) {
        position = PreviousGrapheme(position);
    }
    MoveTo(position, extend);
}

void LineModel::MoveByWord(bool forward, bool extend) {
    MoveTo(forward ? NextWord(caret_) : PreviousWord(caret_), extend);
}

void LineModel::Select(std::size_t anchor, std::size_t caret) {
    separate_ = true;
    anchor_ = std::min(anchor, text_.size());
    caret_ = std::min(caret, text_.size());
}

void LineModel::Place(std::size_t anchor, std::size_t caret) noexcept {
    anchor_ = std::min(anchor, text_.size());
    caret_ = std::min(caret, text_.size());
}

std::size_t LineModel::NextGrapheme(std::size_t at) const {
    return at >= text_.size() ? text_.size()
                              : std::min(boundaries_->NextGrapheme(text_, at), text_.size());
}

std::size_t LineModel::PreviousGrapheme(std::size_t at) const {
    at = std::min(at, text_.size());
    return at == 0 ? 0 : std::min(boundaries_->PreviousGrapheme(text_, at), at);
}

std::size_t LineModel::NextWord(std::size_t at) const {
    at = std::min(at, text_.size());
    // Whatever the boundaries return, the result is neither before the start nor past the end. The
    // start is clamped first because std::clamp needs its lower bound not above the upper.
    return std::clamp(boundaries_->NextWord(text_, at), at, text_.size());
}

std::size_t LineModel::PreviousWord(std::size_t at) const {
    at = std::min(at, text_.size());
    return std::min(boundaries_->PreviousWord(text_, at), at);
}

} // namespace ui::editing
