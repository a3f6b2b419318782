#pragma once

// Where the characters (grapheme clusters) and words of a UTF-16 text begin and end: the
// rule behind every move, selection and Delete of the line-editing model. Each platform fills
// it with its own (Qt's boundary finder on Linux, the page's segmenter); the plain rule below
// stands for none.

#include <cstddef>
#include <string_view>

namespace ui::editing {

class TextBoundaries {
public:
    virtual ~TextBoundaries() = default;

    // The first boundary after `at` (the text's size at its end), and the last one before
    // `at` (0 at its start). `at` is at most the text's size.
    virtual std::size_t NextGrapheme(std::u16string_view text, std::size_t at) const = 0;
    virtual std::size_t PreviousGrapheme(std::u16string_view text, std::size_t at) const = 0;
    // Where a word move from `at` stops: the start of the next word, or the text's end;
    // backwards the start of the word before `at`, or 0.
    virtual std::size_t NextWord(std::u16string_view text, std::size_t at) const = 0;
    virtual std::size_t PreviousWord(std::u16string_view text, std::size_t at) const = 0;
};

// The plain rule: every code point is a character (a surrogate pair is one, a lone half is
// one), and a word is a run of letters and digits (ASCII letters and digits, and every code
// point beyond ASCII that is no blank); a word move skips the word and the blanks after it
// (before it, backwards), and a run of other characters (punctuation) is a word of its own.
class PlainBoundaries final : public TextBoundaries {
public:
    std::size_t NextGrapheme(std::u16string_view text, std::size_t at) const override;
    std::size_t PreviousGrapheme(std::u16string_view text, std::size_t at) const override;
    std::size_t NextWord(std::u16string_view text, std::size_t at) const override;
    std::size_t PreviousWord(std::u16string_view text, std::size_t at) const override;
};

// The code unit after the code point that starts at `at`: a pair is two units, anything else
// one. `at` < text.size().
std::size_t NextCodePoint(std::u16string_view text, std::size_t at) noexcept;
// The start of the code point that ends at `at`. 0 < `at` <= text.size().
std::size_t PreviousCodePoint(std::u16string_view text, std::size_t at) noexcept;

} // namespace ui::editing
