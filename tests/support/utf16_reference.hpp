#pragma once

// UTF-16 to UTF-8 written straight from the definitions, one code point at a time and with no
// thought for speed: the tests, the fuzzer and the benchmark hold ui::Utf16ToUtf8 and each of its
// code paths to this one copy. A high surrogate half followed by a low one is one code point; any
// other surrogate half stands for U+FFFD.

#include <cstddef>
#include <string>
#include <string_view>

namespace test_support {

// Bytes and code units in hexadecimal, for the messages of failed comparisons.
inline std::string Hex(std::string_view bytes) {
    std::string out;
    for (const char c : bytes) {
        constexpr char digits[] = "0123456789ABCDEF";
        const auto b = static_cast<unsigned char>(c);
        out += digits[b >> 4];
        out += digits[b & 0xF];
        out += ' ';
    }
    return out;
}

inline std::string Hex(std::u16string_view units) {
    std::string out;
    for (const char16_t u : units) {
        constexpr char digits[] = "0123456789ABCDEF";
        for (int shift = 12; shift >= 0; shift -= 4) {
            out += digits[(u >> shift) & 0xF];
        }
        out += ' ';
    }
    return out;
}

// The code points that `units` stands for.
inline std::u32string Utf16CodePoints(std::u16string_view units) {
    std::u32string points;
    std::size_t i = 0;
    while (i < units.size()) {
        const char32_t first = units[i];
        const bool high = first >= 0xD800 && first < 0xDC00;
        const bool low = first >= 0xDC00 && first < 0xE000;
        if (high && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000) {
            const char32_t second = units[i + 1];
            points += static_cast<char32_t>(0x10000 + (first - 0xD800) * 0x400 + (second - 0xDC00));
            i += 2;
        } else {
            points += high || low ? char32_t{0xFFFD} : first;
            i += 1;
        }
    }
    return points;
}

// The UTF-8 encoding form: the code point's bits, high to low, spread over a lead byte that
// says how many bytes follow and continuation bytes of six bits each.
inline std::string ReferenceUtf8(std::u16string_view units) {
    std::string bytes;
    for (const char32_t cp : Utf16CodePoints(units)) {
        if (cp < 0x80) {
            bytes += static_cast<char>(cp);
            continue;
        }
        const int continuations = cp < 0x800 ? 1 : cp < 0x10000 ? 2 : 3;
        const unsigned lead_marks[] = {0, 0xC0, 0xE0, 0xF0};
        bytes += static_cast<char>(
            static_cast<unsigned char>(lead_marks[continuations] | (cp >> (6 * continuations))));
        for (int k = continuations - 1; k >= 0; --k) {
            bytes += static_cast<char>(static_cast<unsigned char>(0x80 | ((cp >> (6 * k)) & 0x3F)));
        }
    }
    return bytes;
}

} // namespace test_support
