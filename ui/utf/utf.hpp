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
//
// UTF-16 to UTF-8 first counts the output bytes exactly and then fills a string of that size,
// so that a long text is allocated once. Both passes run on vector instructions where the
// machine has them (SSE2 on every x86-64, AVX2 where the processor and the OS support it,
// decided once at run time); elsewhere on plain code. Every path gives the same bytes.

#include <cstddef>
#include <string>
#include <string_view>

namespace ui {

std::string Utf16ToUtf8(std::u16string_view text);
std::u16string Utf8ToUtf16(std::string_view text);

// Utf16ToUtf8(text).size(), without building the string.
std::size_t Utf8Length(std::u16string_view text);

// The code paths one by one, so that tests, the fuzzer and the benchmark can hold each of them
// to the same rules on one machine. Program code uses the functions above.
namespace detail {

enum class Utf16Path {
    Portable, // no vector instructions
    Sse2,     // 16 units a block; every x86-64
    Avx2,     // 32 units a block; only where processor and OS support it
};

// Whether `path` can run in this build on this machine.
bool PathSupported(Utf16Path path);

// The path Utf16ToUtf8 takes. Decided on first use.
Utf16Path BestPath();

// Utf8Length on `path`. An unsupported path is replaced by the portable one.
std::size_t Utf8Length(std::u16string_view text, Utf16Path path);

// Writes the UTF-8 of `text` to out[0, length), where `length` must be Utf8Length(text), and
// returns out + length. Writes nothing outside that range. An unsupported path is replaced by
// the portable one.
char* WriteUtf8(std::u16string_view text, char* out, std::size_t length, Utf16Path path);

} // namespace detail
} // namespace ui
