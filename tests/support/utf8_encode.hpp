#pragma once

// The UTF-8 bytes of one code point, written out by hand: tests compute their expected values
// with it rather than with the conversions they test.

#include <string>

namespace test_support {

inline void AppendUtf8(std::string& out, char32_t cp) {
    const auto put = [&](char32_t v) {
        out += static_cast<char>(static_cast<unsigned char>(v));
    };
    if (cp < 0x80) {
        put(cp);
    } else if (cp < 0x800) {
        put(0xC0 | (cp >> 6));
        put(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        put(0xE0 | (cp >> 12));
        put(0x80 | ((cp >> 6) & 0x3F));
        put(0x80 | (cp & 0x3F));
    } else {
        put(0xF0 | (cp >> 18));
        put(0x80 | ((cp >> 12) & 0x3F));
        put(0x80 | ((cp >> 6) & 0x3F));
        put(0x80 | (cp & 0x3F));
    }
}

} // namespace test_support
