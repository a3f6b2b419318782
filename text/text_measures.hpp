#pragma once

// Byte-level measures of UTF-8 text. Every function works on raw bytes: a character outside
// ASCII counts as the number of bytes of its UTF-8 encoding, bytes compare as unsigned values and
// case matters. NUL bytes are ordinary bytes.

#include <cstdint>
#include <string>
#include <string_view>

namespace text {

// Number of bytes in `text`.
std::int64_t StringLength(std::string_view text);

// 1-based byte position of the leftmost occurrence of `word` in `text`, or 0 when `word` does not
// occur. An empty word never occurs. Runs in time linear in the sizes of both arguments.
std::int64_t WordPosition(std::string_view word, std::string_view text);

// Decimal representation of `value`: no leading zeros, a '-' only for negative values, locale
// independent. Covers the whole range of std::int64_t.
std::string IntegerToText(std::int64_t value);

} // namespace text
