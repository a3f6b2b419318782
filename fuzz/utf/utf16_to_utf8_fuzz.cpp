// Checks every path of ui::Utf16ToUtf8 (and Utf8Length, and the public functions) against the
// plain reference of tests/support/utf16_reference.hpp on random UTF-16.
//
// Input layout: one byte that says how the rest becomes units, then the rest.
// - Even first byte: the rest is little-endian 16-bit units, any values.
// - Odd first byte: each further byte is a run, its low four bits choose a unit from kAlphabet
//   (the units where the paths decide something) and its high four bits add up to 15 repeats.
//   Short inputs so become long texts whose surrogates and non-ASCII units fall at any place of
//   the 16- and 32-unit blocks.

#include "tests/support/utf16_reference.hpp"
#include "ui/utf/utf.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace {

constexpr char16_t kAlphabet[16] = {
    u'a',   0x0000, 0x007F, 0x0080, 0x07FF, 0x0800, 0xD7FF, 0xE000,
    0xFFFF, 0xD83D, 0xDE00, 0xD800, 0xDBFF, 0xDC00, 0xDFFF, 0x00E4,
};

[[noreturn]] void Fail(const char* what, const char* path, std::size_t size) {
    std::fprintf(stderr, "%s on the %s path, %zu units\n", what, path, size);
    std::abort();
}

const char* Name(ui::detail::Utf16Path path) {
    switch (path) {
    case ui::detail::Utf16Path::Portable:
        return "portable";
    case ui::detail::Utf16Path::Sse2:
        return "SSE2";
    case ui::detail::Utf16Path::Avx2:
        return "AVX2";
    }
    return "?";
}

// `text` is an exact heap copy, so that a read past its end is an overflow; each path writes
// into an exact heap buffer of the length it counted, so that a write past that is one too.
void Check(std::u16string_view text) {
    const std::string expected = test_support::ReferenceUtf8(text);
    for (const auto path : {ui::detail::Utf16Path::Portable, ui::detail::Utf16Path::Sse2,
                            ui::detail::Utf16Path::Avx2}) {
        if (!ui::detail::PathSupported(path)) {
            continue;
        }
        const std::size_t length = ui::detail::Utf8Length(text, path);
        if (length != expected.size()) {
            Fail("wrong count", Name(path), text.size());
        }
        const auto out = std::make_unique<char[]>(length);
        if (ui::detail::WriteUtf8(text, out.get(), length, path) != out.get() + length) {
            Fail("wrong end", Name(path), text.size());
        }
        if (std::string_view(out.get(), length) != expected) {
            Fail("wrong bytes", Name(path), text.size());
        }
    }
    const std::string converted = ui::Utf16ToUtf8(text);
    if (converted != expected || ui::Utf8Length(text) != expected.size()) {
        Fail("wrong result", "best", text.size());
    }
    // The output is valid UTF-8: back and forth again, it stays the same.
    if (ui::Utf16ToUtf8(ui::Utf8ToUtf16(converted)) != converted) {
        Fail("no round trip", "best", text.size());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    std::u16string units;
    if (data[0] % 2 == 0) {
        for (std::size_t i = 1; i + 1 < size; i += 2) {
            units += static_cast<char16_t>(data[i] | data[i + 1] << 8);
        }
    } else {
        for (std::size_t i = 1; i < size; ++i) {
            units.append(std::size_t{1} + (data[i] >> 4), kAlphabet[data[i] & 0xF]);
        }
    }
    const auto copy = std::make_unique<char16_t[]>(units.size());
    if (!units.empty()) {
        std::memcpy(copy.get(), units.data(), units.size() * sizeof(char16_t));
    }
    Check({copy.get(), units.size()});
    // The same units but the first: the paths must not look at the unit before the text (a high
    // half there would pair with a low half at the start).
    if (!units.empty()) {
        Check({copy.get() + 1, units.size() - 1});
    }
    return 0;
}
