#pragma once

#include <algorithm>
#include <string_view>

namespace ui {

constexpr char AsciiLower(char c) noexcept {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// Names of resources, components, fields and handlers compare without regard to the case of
// ASCII letters; every other byte must match exactly.
constexpr bool SameName(std::string_view a, std::string_view b) noexcept {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return AsciiLower(x) == AsciiLower(y);
           });
}

} // namespace ui
