#pragma once

// Exact conversion between the UTF-16 of native text controls and the UTF-8 of field text.
//
// Rules for input that is not valid:
// - UTF-16 to UTF-8: a lone surrogate half (a high one not followed by a low one, or a low
//   one not preceded by a high one) becomes U+FFFD, three bytes EF BF BD. Every valid code
//   unit sequence converts exactly, NUL included.
// - UTF-8 to UTF-16: each maximal ill-formed subsequence (a stray continuation byte, a
//   truncated sequence, an overlong form, an encoded surrogate, a value above U+10FFFF)
//   becomes one U+FFFD.

#include <string>
#include <string_view>

namespace ui {

std::string Utf16ToUtf8(std::u16string_view text);
std::u16string Utf8ToUtf16(std::string_view text);

} // namespace ui
