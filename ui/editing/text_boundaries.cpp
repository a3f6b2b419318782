/*
 * Finds caret stops in UTF-16 text by simple rules: whole code points, and runs of blank, word or
 * other units. PlainBoundaries takes one code point as a grapheme, and checks the ends of the text
 * before it calls the code point helpers.
 */
#include "ui/editing/text_boundaries.hpp"

#include "ui/utf/surrogates.hpp"

namespace ui::editing {

namespace {

enum class Class { Blank, Word, Other };

// Blanks are tested first, since several of them are also 0x80 or above. The rest of that range is
// Word, both halves of a surrogate pair included, so word moves do not split a pair.
Class ClassOf(char16_t unit) noexcept {
    if (unit == u' ' || unit == u'\t' || unit == 0x00A0 || unit == 0x3000 ||
        (unit >= 0x2000 && unit <= 0x200A) || unit == 0x202F || unit == 0x205F || (unit < 0x20)) {
        return Class::Blank;
    }
    if ((unit >= u'0' && unit <= u'9') || (unit >= u'a' && unit <= u'z') ||
        (unit >= u'A' && unit <= u'Z') || unit >= 0x80) {
        return Class::Word;
    }
    return Class::Other;
}

} // namespace

std::size_t NextCodePoint(std::u16string_view text, std::size_t at) noexcept {
    if (at + 1 < text.size() && IsHighSurrogate(text[at]) && IsLowSurrogate(text[at + 1])) {
        return at + 2;
    }
    return at + 1;
}

// The position must be above 0, or the subtraction wraps. A lone surrogate counts as one unit.
std::size_t PreviousCodePoint(std::u16string_view text, std::size_t at) noexcept {
    if (at >= 2 && IsLowSurrogate(text[at - 1]) && IsHighSurrogate(text[at - 2])) {
        return at - 2;
    }
    return at - 1;
}

std::size_t PlainBoundaries::NextGrapheme(std::u16string_view text, std::size_t at) const {
    return at >= text.size() ? text.size() : NextCodePoint(text, at);
}

std::size_t PlainBoundaries::PreviousGrapheme(std::u16string_view text, std::size_t at) const {
    return at == 0 ? 0 : PreviousCodePoint(text, at);
}

std::size_t PlainBoundaries::NextWord(std::u16string_view text, std::size_t at) const {
    if (at >= text.size()) {
        return text.size();
    }
    const Class first = ClassOf(text[at]);
    // In "ab, cd" the stops from 0 are 2, 4 and 6. A start on a blank skips just the blanks.
    if (first != Class::Blank) {
        while (at < text.size() && ClassOf(text[at]) == first) {
            ++at;
        }
    }
    while (at < text.size() && ClassOf(text[at]) == Class::Blank) {
        ++at;
    }
    return at;
}

std::size_t PlainBoundaries::PreviousWord(std::u16string_view text, std::size_t at) const {
    at = at > text.size() ? text.size() : at;
    // Blanks go first here, so the stop is the start of a run: from 4 in "ab, cd" it is 2.
    while (at > 0 && ClassOf(text[at - 1]) == Class::Blank) {
        --at;
    }
    if (at == 0) {
        return 0;
    }
    const Class last = ClassOf(text[at - 1]);
    while (at > 0 && ClassOf(text[at - 1]) == last) {
        --at;
    }
    return at;
}

} // namespace ui::editing
