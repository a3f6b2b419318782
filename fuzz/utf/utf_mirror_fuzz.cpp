// Drives ui::Utf8Mirror through a series of edits read from the input and checks its UTF-8
// against the plain reference of tests/support/utf16_reference.hpp after every one.
//
// Input layout: edits of four bytes and then their units. Byte 0 and 1 (little-endian) give
// where the edit starts, modulo the text's length plus one; byte 2 how many units it removes
// (at most what is left); byte 3 how many units it inserts (low five bits) and whether they are
// raw (top bit: two bytes a unit, little-endian) or chosen from kAlphabet (one byte a unit, low
// four bits).

#include "tests/support/utf16_reference.hpp"
#include "ui/utf/utf_mirror.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr char16_t kAlphabet[16] = {
    u'a',   0x0000, 0x007F, 0x0080, 0x07FF, 0x0800, 0xD7FF, 0xE000,
    0xFFFF, 0xD83D, 0xDE00, 0xD800, 0xDBFF, 0xDC00, 0xDFFF, 0xFFFD,
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::u16string text;
    ui::Utf8Mirror mirror;
    mirror.Reset(text);
    std::size_t i = 0;
    std::size_t edits = 0;
    while (i + 4 <= size) {
        const std::size_t from = (data[i] | std::size_t{data[i + 1]} << 8) % (text.size() + 1);
        const std::size_t removed = std::min<std::size_t>(data[i + 2], text.size() - from);
        const std::size_t count = data[i + 3] & 0x1F;
        const bool raw = (data[i + 3] & 0x80) != 0;
        i += 4;
        std::u16string inserted;
        for (std::size_t k = 0; k < count && i < size; ++k) {
            if (raw && i + 2 <= size) {
                inserted += static_cast<char16_t>(data[i] | data[i + 1] << 8);
                i += 2;
            } else {
                inserted += kAlphabet[data[i] & 0xF];
                i += 1;
            }
        }
        text.replace(from, removed, inserted);
        mirror.Replace(text, from, removed, inserted.size());
        ++edits;
        if (mirror.Utf8() != test_support::ReferenceUtf8(text)) {
            std::fprintf(stderr, "wrong UTF-8 after edit %zu: %zu units at %zu replaced by %zu\n",
                         edits, removed, from, inserted.size());
            std::abort();
        }
    }
    return 0;
}
