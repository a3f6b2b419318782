// UTF-16 <-> UTF-8 for the driver's own bookkeeping. Written out by hand so that the
// expected values do not come from the same library call the program might use.
#pragma once

#include "tests/support/utf8_encode.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace e2e {

// Code points of a UTF-16 string; a lone surrogate counts as U+FFFD.
template <class F> void for_each_code_point(std::wstring_view s, F&& f) {
    for (size_t i = 0; i < s.size(); ++i) {
        const auto u = static_cast<std::uint32_t>(s[i]);
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < s.size()) {
            const auto v = static_cast<std::uint32_t>(s[i + 1]);
            if (v >= 0xDC00 && v <= 0xDFFF) {
                f(0x10000 + ((u - 0xD800) << 10) + (v - 0xDC00));
                ++i;
                continue;
            }
        }
        if (u >= 0xD800 && u <= 0xDFFF) {
            f(0xFFFDu);
        } else {
            f(u);
        }
    }
}

inline std::size_t utf8_length(std::wstring_view s) {
    std::size_t n = 0;
    for_each_code_point(s, [&](std::uint32_t cp) {
        n += cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
    });
    return n;
}

inline std::string to_utf8(std::wstring_view s) {
    std::string out;
    out.reserve(s.size());
    for_each_code_point(s, [&](std::uint32_t cp) { test_support::AppendUtf8(out, cp); });
    return out;
}

// 1-based UTF-8 byte position of `word` in `text`, 0 if absent or if `word` is empty.
inline std::size_t utf8_find(std::wstring_view text, std::wstring_view word) {
    if (word.empty()) {
        return 0;
    }
    const std::string t = to_utf8(text);
    const std::string w = to_utf8(word);
    const auto pos = t.find(w);
    return pos == std::string::npos ? 0 : pos + 1;
}

} // namespace e2e
