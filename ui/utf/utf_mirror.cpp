#include "ui/utf/utf_mirror.hpp"

#include "ui/utf/surrogates.hpp"
#include "ui/utf/utf.hpp"

#include <bit>
#include <cstdint>
#include <cstring>

// How the UTF-8 maps back to units. The bytes are always Utf16ToUtf8 of the text held, so they
// are well formed, and each code point's lead byte says how many units it stands for: F0-F4
// (four bytes) a pair, two units; every other lead (00-7F, C2-DF, E0-EF, and so EF BF BD for a
// lone half) one unit. The units before a byte are thus the count of lead bytes before it, with
// F0-F4 counted twice, and a walk from any place whose unit and byte are known finds the byte
// of any unit that starts a code point. A unit that starts none is the low half of a pair.
//
// Why a change touches only the bytes of [a, b) (see Replace for a and b). The bytes of a unit
// depend on the unit and at most one neighbour: a high half on the unit after it (is it a low
// half?), a low half on the unit before it (is it a high half?), any other unit on none.
// - A unit left of a keeps its bytes. Units before `from` are the same before and after the
//   change. The unit at a - 1 is the only one whose neighbour (at a) may differ, and it looks
//   at that neighbour only if it is a high half. When a = from, the unit at from - 1 is no high
//   half (else a would be from - 1). When a = from - 1, the unit at a is that same high half,
//   unchanged, so the unit at a - 1 sees the same neighbour.
// - A unit right of b keeps its bytes. Old units from from + removed on are the new units from
//   from + inserted on, in the same order. The unit at b (old numbering) is the only one whose
//   neighbour (at b - 1) may differ, and it looks at it only if it is a low half. When
//   b = from + removed, that unit is no low half (else b would be one more). When
//   b = from + removed + 1, the unit at b - 1 is that same low half, unchanged on both sides.
// - The new units of [a, b') (b' is b in the new numbering) convert alone as they do within the
//   whole text: the first of them looks outside only if it is a low half, but the unit before it
//   is then no high half (a = from: see above; a = from - 1: the first unit is a high half); the
//   last looks outside only if it is a high half, and the unit after it is then no low half
//   (b' = from + inserted: see above; one more: the last unit is a low half).
// - The old bytes of [a, b) are found by walking: a and b start code points. A unit k starts none
//   only if the unit at k - 1 is a high half and the one at k a low half. At a = from that would
//   need a high half at from - 1; at a = from - 1 the unit at a is a high half, not a low one. At
//   b = from + removed that would need a low half at b; at b = from + removed + 1 the unit at
//   b - 1 is a low half, not a high one.
// So the new UTF-8 is the old bytes before a, Utf16ToUtf8 of the new units of [a, b'), and the
// old bytes from b on.

namespace ui {
namespace {

bool IsContinuation(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// The units the code point of lead byte `lead` stands for.
std::size_t UnitsOfLead(char lead) {
    return static_cast<unsigned char>(lead) >= 0xF0 ? 2 : 1;
}

std::size_t LengthOfLead(char lead) {
    const auto b = static_cast<unsigned char>(lead);
    return b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
}

// The units of the code points whose lead byte is one of the eight at `bytes`. At most 9: seven
// one-byte code points and the lead of a four-byte one.
constexpr std::size_t kBlock = 8;
constexpr std::size_t kMostUnitsOfBlock = 9;

std::size_t UnitsStartingIn(const char* bytes) {
    std::uint64_t x;
    std::memcpy(&x, bytes, sizeof x);
    constexpr std::uint64_t top = 0x8080808080808080;
    const std::uint64_t continuation = x & ~(x << 1) & top;              // 10xxxxxx
    const std::uint64_t four = x & (x << 1) & (x << 2) & (x << 3) & top; // 1111xxxx
    return kBlock - static_cast<std::size_t>(std::popcount(continuation)) +
           static_cast<std::size_t>(std::popcount(four));
}

// From the lead byte `byte` of unit `unit` (or the end) forwards to the byte of unit `target`.
std::size_t WalkForward(std::string_view s, std::size_t unit, std::size_t byte,
                        std::size_t target) {
    // Whole blocks while the target is surely beyond them. `unit` counts the code points whose
    // lead is before `byte`, so that `byte` may stop inside a code point.
    while (target - unit >= kMostUnitsOfBlock && s.size() - byte >= kBlock) {
        unit += UnitsStartingIn(s.data() + byte);
        byte += kBlock;
    }
    while (byte < s.size() && IsContinuation(s[byte])) {
        ++byte;
    }
    while (unit < target && byte < s.size()) {
        unit += UnitsOfLead(s[byte]);
        byte += LengthOfLead(s[byte]);
    }
    return byte;
}

// From the lead byte `byte` of unit `unit` (or the end) backwards to the byte of unit `target`.
std::size_t WalkBackward(std::string_view s, std::size_t unit, std::size_t byte,
                         std::size_t target) {
    // Whole blocks while the target is surely before them, with room for the step back to a
    // lead below.
    bool inside = false;
    while (unit - target >= kMostUnitsOfBlock + 2 && byte >= kBlock) {
        byte -= kBlock;
        unit -= UnitsStartingIn(s.data() + byte);
        inside = true;
    }
    if (inside && byte < s.size() && IsContinuation(s[byte])) {
        // The code point around `byte` is still counted in `unit`: step back to its lead.
        while (byte > 0 && IsContinuation(s[byte])) {
            --byte;
        }
        unit -= UnitsOfLead(s[byte]);
    }
    while (unit > target && byte > 0) {
        --byte;
        while (byte > 0 && IsContinuation(s[byte])) {
            --byte;
        }
        unit -= UnitsOfLead(s[byte]);
    }
    return byte;
}

} // namespace

void Utf8Mirror::Reset(std::u16string_view text) {
    utf8_ = Utf16ToUtf8(text);
    units_ = text.size();
    lastUnit_ = 0;
    lastByte_ = 0;
}

std::size_t Utf8Mirror::ByteOf(std::size_t unit, std::size_t knownUnit,
                               std::size_t knownByte) const {
    const auto distance = [unit](std::size_t other) {
        return other < unit ? unit - other : other - unit;
    };
    std::size_t fromUnit = 0;
    std::size_t fromByte = 0;
    const std::size_t places[3][2] = {
        {units_, utf8_.size()}, {lastUnit_, lastByte_}, {knownUnit, knownByte}};
    for (const auto& place : places) {
        if (distance(place[0]) < distance(fromUnit)) {
            fromUnit = place[0];
            fromByte = place[1];
        }
    }
    return fromUnit <= unit ? WalkForward(utf8_, fromUnit, fromByte, unit)
                            : WalkBackward(utf8_, fromUnit, fromByte, unit);
}

void Utf8Mirror::Replace(std::u16string_view text, std::size_t from, std::size_t removed,
                         std::size_t inserted) {
    if (!ReplacePart(text, 0, text.size(), from, removed, inserted)) {
        Reset(text);
    }
}

bool Utf8Mirror::ReplacePart(std::u16string_view part, std::size_t partFrom, std::size_t size,
                             std::size_t from, std::size_t removed, std::size_t inserted) {
    if (from > units_ || removed > units_ - from || inserted > size ||
        size - inserted != units_ - removed) {
        return false;
    }
    if (part.size() > size || partFrom > size - part.size()) {
        return false;
    }
    // The part, in the text's numbering: [partFrom, partEnd).
    const std::size_t partEnd = partFrom + part.size();
    std::size_t newEnd = from + inserted;
    if (partFrom > from || partEnd < newEnd || (from > 0 && partFrom == from) ||
        (newEnd < size && partEnd == newEnd)) {
        return false;
    }
    const auto unit = [&](std::size_t at) {
        return part[at - partFrom];
    };
    // [a, oldEnd) of the old units and [a, newEnd) of the new ones: the change, widened by a
    // surrogate half on either side that may pair differently now. The unit before `from` is
    // the same in both texts; the old unit at from + removed is the new one at from + inserted.
    std::size_t a = from;
    if (a > 0 && IsHighSurrogate(unit(a - 1))) {
        --a;
    }
    std::size_t oldEnd = from + removed;
    if (newEnd < size && IsLowSurrogate(unit(newEnd))) {
        ++oldEnd;
        ++newEnd;
    }
    const std::size_t byteA = ByteOf(a, lastUnit_, lastByte_);
    const std::size_t byteEnd = ByteOf(oldEnd, a, byteA);
    const std::string bytes = Utf16ToUtf8(part.substr(a - partFrom, newEnd - a));
    const std::size_t bytesSize = utf8_.size() - (byteEnd - byteA) + bytes.size();
    if (bytesSize > utf8_.capacity()) {
        // Room to grow, so that the keys typed after a large paste find it there and do not
        // each move the whole text.
        utf8_.reserve(bytesSize + bytesSize / 4);
    }
    utf8_.replace(byteA, byteEnd - byteA, bytes);
    units_ = size;
    lastUnit_ = newEnd;
    lastByte_ = byteA + bytes.size();
    return true;
}

} // namespace ui
