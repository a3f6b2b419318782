// UTF-16 <-> UTF-8 for the driver's own bookkeeping, none of it the program's code: lengths
// by the encoding's length rule, UTF-8 text by Windows' own converter, the table's text by
// a decoder written out here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <windows.h>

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

// UTF-8 of UTF-16 text by Windows' converter; it makes each lone surrogate U+FFFD, on
// Windows as under Wine.
inline std::string to_utf8(std::wstring_view s) {
    if (s.empty()) {
        return {};
    }
    const int units = static_cast<int>(s.size());
    const int bytes =
        WideCharToMultiByte(CP_UTF8, 0, s.data(), units, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(bytes > 0 ? bytes : 0), '\0');
    if (bytes > 0) {
        WideCharToMultiByte(CP_UTF8, 0, s.data(), units, out.data(), bytes, nullptr, nullptr);
    }
    return out;
}

// UTF-16 of UTF-8 text; a malformed sequence becomes U+FFFD. For reading the case table,
// whose JSON reader has already rejected malformed text.
inline std::wstring from_utf8(std::string_view s) {
    std::wstring out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        const auto lead = static_cast<unsigned char>(s[i]);
        const size_t n = lead < 0x80           ? 1
                         : (lead >> 5) == 0x6  ? 2
                         : (lead >> 4) == 0xE  ? 3
                         : (lead >> 3) == 0x1E ? 4
                                               : 0;
        std::uint32_t cp = n == 1   ? lead
                           : n == 2 ? lead & 0x1Fu
                           : n == 3 ? lead & 0x0Fu
                                    : lead & 0x07u;
        bool ok = n != 0 && i + n <= s.size();
        for (size_t k = 1; ok && k < n; ++k) {
            const auto c = static_cast<unsigned char>(s[i + k]);
            ok = (c >> 6) == 0x2;
            cp = (cp << 6) | (c & 0x3Fu);
        }
        if (!ok) {
            out += wchar_t(0xFFFD);
            ++i;
            continue;
        }
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out += static_cast<wchar_t>(0xD800 + (cp >> 10));
            out += static_cast<wchar_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<wchar_t>(cp);
        }
        i += n;
    }
    return out;
}

} // namespace e2e
