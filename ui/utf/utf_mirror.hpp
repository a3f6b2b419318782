#pragma once

// The UTF-8 of a text control's UTF-16, kept up to date change by change, so that reading a
// long field's text after a keystroke costs what the keystroke changed, not what the field holds.

#include <cstddef>
#include <string>
#include <string_view>

namespace ui {

// The UTF-8 of a UTF-16 text (by the rules of ui/utf/utf.hpp), kept equal to Utf16ToUtf8(text)
// change by change at a cost that grows with the change, not with the text.
//
// Replace finds the bytes of the changed units by walking the UTF-8 from the nearest known
// place: the start, the end, or the place of the last change, so that typing at one place
// walks a few bytes. The bytes after the change are moved once, as a std::string does.
class Utf8Mirror {
public:
    void Reset(std::u16string_view text);

    // `text` is the whole text after the change: `removed` units at `from` were replaced by
    // `inserted` units. A change that does not fit the text held so far (a range beyond its
    // end, or a size that is not the old one minus `removed` plus `inserted`) converts `text`
    // whole, as Reset does.
    void Replace(std::u16string_view text, std::size_t from, std::size_t removed,
                 std::size_t inserted);

    // The same change, told by a part of the text after it instead of the whole, for a
    // control whose text lives outside this program's memory: `part` is the units
    // [partFrom, partFrom + part.size()) of the text after the change, whose length is `size`.
    // The part must hold the inserted units and the unit on either side of them where the text
    // has one. Returns false, and changes nothing, when the change does not fit the text held
    // (as above) or the part is short of what it must hold: then only the whole text can tell
    // the change, and the caller Resets with it.
    bool ReplacePart(std::u16string_view part, std::size_t partFrom, std::size_t size,
                     std::size_t from, std::size_t removed, std::size_t inserted);

    const std::string& Utf8() const noexcept { return utf8_; }

private:
    // The byte at which unit `unit` of the text held starts. `unit` must be the start of a
    // code point: not the low half of a pair.
    std::size_t ByteOf(std::size_t unit, std::size_t knownUnit, std::size_t knownByte) const;

    std::string utf8_;
    std::size_t units_ = 0; // the UTF-16 length of the text held
    // A unit and its byte left by the last change: where the next one most likely is.
    std::size_t lastUnit_ = 0;
    std::size_t lastByte_ = 0;
};

} // namespace ui
