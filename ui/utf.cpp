/*
 * Converts between UTF-16 and UTF-8 in one forward pass, decoding each non-ASCII character to a
 * code point and handing it to the append helper for the other encoding. Malformed input is not
 * reported to the caller: U+FFFD takes its place and scanning goes on. The helpers check nothing,
 * so the decoding loops must pass them valid code points only.
 */
#include "ui/utf.hpp"

namespace ui {
namespace {

constexpr char32_t Replacement = 0xFFFD;

void AppendUtf8(std::string& out, char32_t cp) {
    const auto byte = [](char32_t v) {
        return static_cast<char>(static_cast<unsigned char>(v));
    };
    if (cp < 0x80) {
        out += byte(cp);
    } else if (cp < 0x800) {
        out += byte(0xC0 | (cp >> 6));
        out += byte(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += byte(0xE0 | (cp >> 12));
        out += byte(0x80 | ((cp >> 6) & 0x3F));
        out += byte(0x80 | (cp & 0x3F));
    } else {
        out += byte(0xF0 | (cp >> 18));
        out += byte(0x80 | ((cp >> 12) & 0x3F));
        out += byte(0x80 | ((cp >> 6) & 0x3F));
        out += byte(0x80 | (cp & 0x3F));
    }
}

void AppendUtf16(std::u16string& out, char32_t cp) {
    if (cp < 0x10000) {
        out += static_cast<char16_t>(cp);
    } else {
        // The subtraction leaves 20 bits, ten for each half: U+1F600 becomes 0xF600, giving D83D
        // and DE00.
        cp -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (cp >> 10));
        out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    }
}

bool IsHigh(char16_t u) {
    return u >= 0xD800 && u <= 0xDBFF;
}
bool IsLow(char16_t u) {
    return u >= 0xDC00 && u <= 0xDFFF;
}

} // namespace

std::string Utf16ToUtf8(std::u16string_view text) {
    std::string out;
    // A starting guess only: a unit can need three bytes, so the string may still grow.
    out.reserve(text.size() + text.size() / 2);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        if (unit < 0x80) {
            out += static_cast<char>(unit);
        } else if (IsHigh(unit) && i + 1 < text.size() && IsLow(text[i + 1])) {
            const char32_t cp =
                0x10000 + ((char32_t(unit) - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00);
            AppendUtf8(out, cp);
            // Steps over the low half too, which would otherwise be read again as a lone one.
            ++i;
        } else if (IsHigh(unit) || IsLow(unit)) {
            AppendUtf8(out, Replacement);
        } else {
            AppendUtf8(out, unit);
        }
    }
    return out;
}

std::u16string Utf8ToUtf16(std::string_view text) {
    std::u16string out;
    // Always enough, since no sequence yields more units than it has bytes.
    out.reserve(text.size());
    const auto at = [&](std::size_t i) {
        // Plain char may be signed, which would make bytes from 0x80 up compare as negative.
        return static_cast<unsigned char>(text[i]);
    };
    std::size_t i = 0;
    while (i < text.size()) {
        const unsigned char lead = at(i);
        if (lead < 0x80) {
            out += char16_t(lead);
            ++i;
            continue;
        }
        // Length and the allowed range of the second byte (which rules out overlong forms,
        // surrogates and values above U+10FFFF).
        std::size_t length = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        char32_t cp = 0;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            cp = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            cp = lead & 0x0F;
            if (lead == 0xE0) {
                // E0 A0 80 is U+0800, the first code point that needs three bytes.
                low = 0xA0;
            } else if (lead == 0xED) {
                // ED A0 would start the surrogates at U+D800.
                high = 0x9F;
            }
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            cp = lead & 0x07;
            if (lead == 0xF0) {
                // F0 90 80 80 is U+10000; anything lower fits in three bytes.
                low = 0x90;
            } else if (lead == 0xF4) {
                high = 0x8F;
            }
        } else {
            out += char16_t(Replacement);
            ++i;
            continue;
        }
        std::size_t used = 1;
        bool valid = true;
        for (; used < length; ++used) {
            if (i + used >= text.size()) {
                valid = false;
                break;
            }
            const unsigned char next = at(i + used);
            const unsigned char min = used == 1 ? low : 0x80;
            const unsigned char max = used == 1 ? high : 0xBF;
            if (next < min || next > max) {
                valid = false;
                break;
            }
            cp = (cp << 6) | (next & 0x3F);
        }
        if (valid) {
            AppendUtf16(out, cp);
            i += length;
        } else {
            out += char16_t(Replacement);
            // Skips only the bytes accepted so far, at least the lead, so the offending byte is
            // read again as a lead: E2 82 41 gives U+FFFD, then A.
            i += used;
        }
    }
    return out;
}

} // namespace ui
