#pragma once

// The two halves of a UTF-16 surrogate pair, for every piece of the library that walks UTF-16
// code units (the conversions, the edit model, the backends' fields).

namespace ui {

constexpr bool IsHighSurrogate(char16_t unit) noexcept {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
constexpr bool IsLowSurrogate(char16_t unit) noexcept {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}
// Either half.
constexpr bool IsSurrogate(char16_t unit) noexcept {
    return unit >= 0xD800 && unit <= 0xDFFF;
}

} // namespace ui
