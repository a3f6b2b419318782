#include "ui/utf/utf.hpp"

#include "ui/utf/surrogates.hpp"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#if (defined(__x86_64__) || defined(_M_X64)) && (defined(__GNUC__) || defined(__clang__))
#define WORTSUCHE_UTF_X86 1
#include <immintrin.h>
#define WORTSUCHE_AVX2 __attribute__((target("avx2")))
#define WORTSUCHE_AVX2_INLINE inline __attribute__((target("avx2"), always_inline))
#else
// Other targets (and compilers without GCC's target attribute) take the portable path.
#define WORTSUCHE_UTF_X86 0
#endif

namespace ui {
namespace {

constexpr char32_t Replacement = 0xFFFD;

void AppendUtf16(std::u16string& out, char32_t cp) {
    if (cp < 0x10000) {
        out += static_cast<char16_t>(cp);
    } else {
        cp -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (cp >> 10));
        out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    }
}

// ---- UTF-16 to UTF-8 ----
//
// The output length is a sum over the units: 1 byte for a unit below U+0080, 2 below U+0800 and
// 3 for every other unit, surrogate halves included (a lone half becomes the three bytes of
// U+FFFD), less 2 for each low half right after a high half (the pair's 3 + 3 become 4). A unit
// is charged with its pair by looking back one unit, so any split of the text into blocks counts
// the same; the vector paths count the same sum 16 or 32 units at a time.
//
// The fill walks the text in blocks. A block of ASCII is narrowed in one go, a block without
// surrogates is converted by branch-free or vector code, and a block with a surrogate by scalar
// code, branch-free where the output has room for its whole-word stores and unit by unit near
// the end. Both take the low half of a pair that straddles the block's end with it, so a block
// never starts on the low half of a pair whose high half is already written. Every store stays
// inside the counted length: the wide stores are made only where enough output follows.

std::size_t UnitBytes(char16_t u) {
    return std::size_t{1} + (u >= 0x80) + (u >= 0x800);
}

// Bytes of the units [from, to) of `s`.
std::size_t CountPortable(const char16_t* s, std::size_t from, std::size_t to) {
    std::size_t bytes = 0;
    for (std::size_t i = from; i < to; ++i) {
        bytes += UnitBytes(s[i]);
        if (i > 0 && IsLowSurrogate(s[i]) && IsHighSurrogate(s[i - 1])) {
            bytes -= 2;
        }
    }
    return bytes;
}

char Byte(std::uint32_t v) {
    return static_cast<char>(static_cast<unsigned char>(v));
}

// Converts the units from `i` up to `stop` of the `n` units of `s`, the low half of a pair that
// starts at stop - 1 included. Returns the index after the last unit converted.
std::size_t WriteExact(const char16_t* s, std::size_t i, std::size_t stop, std::size_t n,
                       char*& out) {
    char* o = out;
    for (; i < stop; ++i) {
        const std::uint32_t u = s[i];
        if (u < 0x80) {
            *o++ = Byte(u);
        } else if (u < 0x800) {
            o[0] = Byte(0xC0 | (u >> 6));
            o[1] = Byte(0x80 | (u & 0x3F));
            o += 2;
        } else if (!IsSurrogate(s[i])) {
            o[0] = Byte(0xE0 | (u >> 12));
            o[1] = Byte(0x80 | ((u >> 6) & 0x3F));
            o[2] = Byte(0x80 | (u & 0x3F));
            o += 3;
        } else if (IsHighSurrogate(s[i]) && i + 1 < n && IsLowSurrogate(s[i + 1])) {
            const std::uint32_t cp = 0x10000 + ((u - 0xD800) << 10) + (s[i + 1] - 0xDC00u);
            o[0] = Byte(0xF0 | (cp >> 18));
            o[1] = Byte(0x80 | ((cp >> 12) & 0x3F));
            o[2] = Byte(0x80 | ((cp >> 6) & 0x3F));
            o[3] = Byte(0x80 | (cp & 0x3F));
            o += 4;
            ++i;
        } else {
            o[0] = Byte(0xEF);
            o[1] = Byte(0xBF);
            o[2] = Byte(0xBD);
            o += 3;
        }
    }
    out = o;
    return i;
}

// Lead byte marks by the number of bytes of a code point.
constexpr std::uint32_t kLeadMarks[5] = {0, 0, 0xC0, 0xE0, 0xF0};

// Converts the units from `i` up to `stop` like WriteExact, a unit after `stop` being there to
// look at, without branching on the units' values: each code point's bytes are formed in a
// little-endian word that is stored whole (the lead byte, then the trailing bytes shifted in
// from the three that a four-byte form would have). Needs four bytes of room after each code
// point's output.
std::size_t WriteAny(const char16_t* s, std::size_t i, std::size_t stop, char*& out) {
    char* o = out;
    while (i < stop) {
        const std::uint32_t u = s[i];
        const std::uint32_t v = s[i + 1];
        // Selections by masks: the compilers turn conditional expressions here into branches,
        // which random text mispredicts.
        const std::uint32_t pair = ((u & 0xFC00) == 0xD800) & ((v & 0xFC00) == 0xDC00);
        const std::uint32_t surrogate = (u & 0xF800) == 0xD800;
        const std::uint32_t shown = (u & (surrogate - 1)) | (0xFFFD & (0u - surrogate));
        // 0x10000 + ((u - 0xD800) << 10) + (v - 0xDC00), with the constants gathered.
        const std::uint32_t combined = (u << 10) + v - 0x35FDC00;
        const std::uint32_t cp = (shown & (pair - 1)) | (combined & (0u - pair));
        const std::uint32_t length = 1u + (cp >= 0x80) + (cp >= 0x800) + (cp >= 0x10000);
        const std::uint32_t trailing = (0x80 | ((cp >> 12) & 0x3F)) |
                                       (0x80 | ((cp >> 6) & 0x3F)) << 8 |
                                       (0x80 | (cp & 0x3F)) << 16;
        const std::uint32_t word = (kLeadMarks[length] | (cp >> (6 * (length - 1)))) |
                                   (trailing >> (8 * (4 - length))) << 8;
        std::memcpy(o, &word, sizeof word);
        o += length;
        i += 1 + pair;
    }
    out = o;
    return i;
}

// A block with a surrogate among its units [i, stop): branch-free where a unit follows the block
// and there is room for WriteAny's stores (a code point starts at most 3 bytes a unit after the
// block's output starts), else unit by unit.
std::size_t WriteMixed(const char16_t* s, std::size_t i, std::size_t stop, std::size_t n,
                       char*& out, const char* end) {
    if constexpr (std::endian::native == std::endian::little) {
        if (stop < n && static_cast<std::size_t>(end - out) >= 3 * (stop - i) + 4) {
            return WriteAny(s, i, stop, out);
        }
    }
    return WriteExact(s, i, stop, n, out);
}

// A block of this many units without surrogates may be converted by WriteBmp when at least
// kBmpSlack bytes of output are left: each unit stores four bytes, the last one at most 3 * 15
// bytes after the block's start.
constexpr std::size_t kBlock = 16;
constexpr std::size_t kBmpSlack = 3 * (kBlock - 1) + 4;

// Converts `count` units, none of them a surrogate, without branching on their values: each
// unit's bytes are formed in a little-endian word that is stored whole, and the output moves on
// by the unit's length. Needs four bytes of room after each unit's output.
char* WriteBmp(const char16_t* s, std::size_t count, char* out) {
    for (std::size_t k = 0; k < count; ++k) {
        const std::uint32_t u = s[k];
        const std::uint32_t length = 1u + (u >= 0x80) + (u >= 0x800);
        const std::uint32_t trailing = (0x80 | ((u >> 6) & 0x3F)) | (0x80 | (u & 0x3F)) << 8;
        const std::uint32_t word = (kLeadMarks[length] | (u >> (6 * (length - 1)))) |
                                   (trailing >> (8 * (3 - length))) << 8;
        std::memcpy(out, &word, sizeof word);
        out += length;
    }
    return out;
}

char* WritePortable(const char16_t* s, std::size_t n, char* out, const char* end) {
    std::size_t i = 0;
    while (i + kBlock <= n) {
        char16_t all = 0;
        unsigned surrogates = 0;
        for (std::size_t k = 0; k < kBlock; ++k) {
            all = static_cast<char16_t>(all | s[i + k]);
            surrogates += IsSurrogate(s[i + k]);
        }
        if (all < 0x80) {
            for (std::size_t k = 0; k < kBlock; ++k) {
                out[k] = static_cast<char>(s[i + k]);
            }
            out += kBlock;
            i += kBlock;
        } else if constexpr (std::endian::native == std::endian::little) {
            if (surrogates == 0 && static_cast<std::size_t>(end - out) >= kBmpSlack) {
                out = WriteBmp(s + i, kBlock, out);
                i += kBlock;
            } else {
                i = WriteMixed(s, i, i + kBlock, n, out, end);
            }
        } else {
            i = WriteMixed(s, i, i + kBlock, n, out, end);
        }
    }
    WriteExact(s, i, n, n, out);
    return out;
}

#if WORTSUCHE_UTF_X86

// Counts and flags are kept in 16-bit lanes. A lane gains at most 4 per step of the counting
// loops, so its sum is moved to a wider total every kFlushSteps steps, long before it could
// overflow.
constexpr std::size_t kFlushSteps = 4096;

__m128i Load128(const char16_t* s) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
}

// 0 or 1 for reaching U+0080, and the same for U+0800, added: each unit's bytes beyond the first.
__m128i ExtraBytes(__m128i u) {
    const __m128i one = _mm_set1_epi16(1);
    return _mm_add_epi16(_mm_min_epi16(_mm_srli_epi16(u, 7), one),
                         _mm_min_epi16(_mm_srli_epi16(u, 11), one));
}

// All ones in the lanes whose unit has `top` in the bits of `mask`.
__m128i Lanes(__m128i u, int mask, int top) {
    return _mm_cmpeq_epi16(_mm_and_si128(u, _mm_set1_epi16(static_cast<short>(mask))),
                           _mm_set1_epi16(static_cast<short>(top)));
}

__m128i SurrogateLanes(__m128i u) {
    return Lanes(u, 0xF800, 0xD800);
}

// Two mask bits per unit (the byte mask of 16-bit lanes).
unsigned Mask(__m128i lanes) {
    return static_cast<unsigned>(_mm_movemask_epi8(lanes));
}

// Pairs whose low half is among the 8 units at s + at; `v` holds those units.
std::size_t Pairs8(const char16_t* s, std::size_t at, __m128i v) {
    const unsigned high = Mask(Lanes(v, 0xFC00, 0xD800));
    const unsigned low = Mask(Lanes(v, 0xFC00, 0xDC00));
    const unsigned before = at > 0 && IsHighSurrogate(s[at - 1]) ? 3u : 0u;
    return static_cast<std::size_t>(std::popcount(low & ((high << 2) | before))) / 2;
}

std::size_t Sum32(__m128i lanes) {
    alignas(16) std::int32_t parts[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(parts), lanes);
    return static_cast<std::size_t>(parts[0]) + static_cast<std::size_t>(parts[1]) +
           static_cast<std::size_t>(parts[2]) + static_cast<std::size_t>(parts[3]);
}

std::size_t Sum16(__m128i lanes) {
    return Sum32(_mm_madd_epi16(lanes, _mm_set1_epi16(1)));
}

std::size_t CountSse2(const char16_t* s, std::size_t n) {
    const __m128i nonAscii = _mm_set1_epi16(static_cast<short>(0xFF80));
    std::size_t extra = 0;
    std::size_t pairs = 0;
    std::size_t i = 0;
    while (i + kBlock <= n) {
        __m128i sum = _mm_setzero_si128();
        for (std::size_t step = 0; step < kFlushSteps && i + kBlock <= n; ++step, i += kBlock) {
            const __m128i a = Load128(s + i);
            const __m128i b = Load128(s + i + 8);
            if (Mask(_mm_cmpeq_epi16(_mm_and_si128(_mm_or_si128(a, b), nonAscii),
                                     _mm_setzero_si128())) == 0xFFFF) {
                continue;
            }
            sum = _mm_add_epi16(sum, _mm_add_epi16(ExtraBytes(a), ExtraBytes(b)));
            if (Mask(_mm_or_si128(SurrogateLanes(a), SurrogateLanes(b))) != 0) {
                pairs += Pairs8(s, i, a) + Pairs8(s, i + 8, b);
            }
        }
        extra += Sum16(sum);
    }
    return i + extra - 2 * pairs + CountPortable(s, i, n);
}

char* WriteSse2(const char16_t* s, std::size_t n, char* out, const char* end) {
    const __m128i nonAscii = _mm_set1_epi16(static_cast<short>(0xFF80));
    std::size_t i = 0;
    while (i + kBlock <= n) {
        const __m128i a = Load128(s + i);
        const __m128i b = Load128(s + i + 8);
        const __m128i both = _mm_or_si128(a, b);
        if (Mask(_mm_cmpeq_epi16(_mm_and_si128(both, nonAscii), _mm_setzero_si128())) == 0xFFFF) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(a, b));
            out += kBlock;
            i += kBlock;
            continue;
        }
        // Units from U+0080 to U+07FF only: each lane becomes its two bytes in place.
        const __m128i offset = _mm_set1_epi16(static_cast<short>(0x80));
        const __m128i span = _mm_set1_epi16(static_cast<short>(0x800 - 0x80 - 1));
        const __m128i beyond = _mm_or_si128(_mm_subs_epu16(_mm_sub_epi16(a, offset), span),
                                            _mm_subs_epu16(_mm_sub_epi16(b, offset), span));
        if (Mask(_mm_cmpeq_epi16(beyond, _mm_setzero_si128())) == 0xFFFF) {
            const __m128i lead = _mm_set1_epi16(0xC0);
            const __m128i trail = _mm_set1_epi16(static_cast<short>(0x8000));
            const __m128i six = _mm_set1_epi16(0x3F);
            const auto two = [&](__m128i u) {
                return _mm_or_si128(_mm_or_si128(_mm_srli_epi16(u, 6), lead),
                                    _mm_or_si128(_mm_slli_epi16(_mm_and_si128(u, six), 8), trail));
            };
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), two(a));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), two(b));
            out += 2 * kBlock;
            i += kBlock;
            continue;
        }
        if (Mask(_mm_or_si128(SurrogateLanes(a), SurrogateLanes(b))) == 0 &&
            static_cast<std::size_t>(end - out) >= kBmpSlack) {
            out = WriteBmp(s + i, kBlock, out);
            i += kBlock;
            continue;
        }
        i = WriteMixed(s, i, i + kBlock, n, out, end);
    }
    WriteExact(s, i, n, n, out);
    return out;
}

// The AVX2 path. Every function that handles 256-bit values is inlined into one of the two entry
// points, which keep their vectors in registers: 64-bit Windows aligns the stack to 16 bytes
// only, so a spilled 256-bit value could fault there.

constexpr std::size_t kWide = 32;

WORTSUCHE_AVX2_INLINE __m256i Load256(const char16_t* s) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s));
}

WORTSUCHE_AVX2_INLINE __m256i ExtraBytes256(__m256i u) {
    const __m256i one = _mm256_set1_epi16(1);
    return _mm256_add_epi16(_mm256_min_epi16(_mm256_srli_epi16(u, 7), one),
                            _mm256_min_epi16(_mm256_srli_epi16(u, 11), one));
}

WORTSUCHE_AVX2_INLINE __m256i Lanes256(__m256i u, int mask, int top) {
    return _mm256_cmpeq_epi16(_mm256_and_si256(u, _mm256_set1_epi16(static_cast<short>(mask))),
                              _mm256_set1_epi16(static_cast<short>(top)));
}

WORTSUCHE_AVX2_INLINE unsigned Mask256(__m256i lanes) {
    return static_cast<unsigned>(_mm256_movemask_epi8(lanes));
}

// Pairs whose low half is among the 16 units at s + at; `v` holds those units.
WORTSUCHE_AVX2_INLINE std::size_t Pairs16(const char16_t* s, std::size_t at, __m256i v) {
    const std::uint64_t high = Mask256(Lanes256(v, 0xFC00, 0xD800));
    const std::uint64_t low = Mask256(Lanes256(v, 0xFC00, 0xDC00));
    const std::uint64_t before = at > 0 && IsHighSurrogate(s[at - 1]) ? 3u : 0u;
    return static_cast<std::size_t>(std::popcount(low & ((high << 2) | before))) / 2;
}

WORTSUCHE_AVX2 std::size_t CountAvx2(const char16_t* s, std::size_t n) {
    const __m256i nonAscii = _mm256_set1_epi16(static_cast<short>(0xFF80));
    std::size_t extra = 0;
    std::size_t pairs = 0;
    std::size_t i = 0;
    while (i + kWide <= n) {
        __m256i sum = _mm256_setzero_si256();
        for (std::size_t step = 0; step < kFlushSteps && i + kWide <= n; ++step, i += kWide) {
            const __m256i a = Load256(s + i);
            const __m256i b = Load256(s + i + 16);
            if (_mm256_testz_si256(_mm256_or_si256(a, b), nonAscii)) {
                continue;
            }
            sum = _mm256_add_epi16(sum, _mm256_add_epi16(ExtraBytes256(a), ExtraBytes256(b)));
            const __m256i surrogates =
                _mm256_or_si256(Lanes256(a, 0xF800, 0xD800), Lanes256(b, 0xF800, 0xD800));
            if (!_mm256_testz_si256(surrogates, surrogates)) {
                pairs += Pairs16(s, i, a) + Pairs16(s, i + 16, b);
            }
        }
        const __m256i sums = _mm256_madd_epi16(sum, _mm256_set1_epi16(1));
        extra +=
            Sum32(_mm_add_epi32(_mm256_castsi256_si128(sums), _mm256_extracti128_si256(sums, 1)));
    }
    return i + extra - 2 * pairs + CountPortable(s, i, n);
}

// How 4 units, each widened to a 32-bit lane that holds its UTF-8 bytes in order, are packed
// together: the byte shuffle and the number of bytes. Indexed by 4 bits "reaches U+0080" and
// 4 bits "reaches U+0800" above them, one bit for each unit.
struct Compaction {
    alignas(16) std::uint8_t shuffle[16];
    std::uint8_t length;
};

constexpr Compaction MakeCompaction(unsigned index) {
    Compaction c{};
    std::uint8_t at = 0;
    for (unsigned unit = 0; unit < 4; ++unit) {
        const unsigned length = 1 + ((index >> unit) & 1) + ((index >> (unit + 4)) & 1);
        for (unsigned b = 0; b < length; ++b) {
            c.shuffle[at++] = static_cast<std::uint8_t>(4 * unit + b);
        }
    }
    c.length = at;
    for (unsigned k = at; k < 16; ++k) {
        c.shuffle[k] = 0x80;
    }
    return c;
}

constexpr std::array<Compaction, 256> MakeCompactions() {
    std::array<Compaction, 256> table{};
    for (unsigned index = 0; index < table.size(); ++index) {
        table[index] = MakeCompaction(index);
    }
    return table;
}

constexpr std::array<Compaction, 256> kCompactions = MakeCompactions();

WORTSUCHE_AVX2_INLINE __m128i LoadShuffle(unsigned index) {
    return _mm_load_si128(reinterpret_cast<const __m128i*>(kCompactions[index].shuffle));
}

// Converts 8 units without surrogates; stores 2 × 16 bytes, so at least 16 bytes of room must be
// left after each group of 4 units' output.
WORTSUCHE_AVX2_INLINE char* WriteBmp8(__m128i units, char* out) {
    const __m256i u = _mm256_cvtepu16_epi32(units);
    const __m256i six = _mm256_set1_epi32(0x3F);
    const __m256i trail = _mm256_set1_epi32(0x80);
    const __m256i last = _mm256_or_si256(_mm256_and_si256(u, six), trail);
    const __m256i middle = _mm256_or_si256(_mm256_and_si256(_mm256_srli_epi32(u, 6), six), trail);
    const __m256i three =
        _mm256_or_si256(_mm256_or_si256(_mm256_srli_epi32(u, 12), _mm256_set1_epi32(0xE0)),
                        _mm256_or_si256(_mm256_slli_epi32(middle, 8), _mm256_slli_epi32(last, 16)));
    const __m256i two =
        _mm256_or_si256(_mm256_or_si256(_mm256_srli_epi32(u, 6), _mm256_set1_epi32(0xC0)),
                        _mm256_slli_epi32(last, 8));
    const __m256i reaches80 = _mm256_cmpgt_epi32(u, _mm256_set1_epi32(0x7F));
    const __m256i reaches800 = _mm256_cmpgt_epi32(u, _mm256_set1_epi32(0x7FF));
    const __m256i words =
        _mm256_blendv_epi8(_mm256_blendv_epi8(u, two, reaches80), three, reaches800);
    const auto m80 = static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(reaches80)));
    const auto m800 = static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(reaches800)));
    const unsigned low = (m80 & 0xF) | (m800 & 0xF) << 4;
    const unsigned high = (m80 >> 4) | (m800 & 0xF0);
    const __m256i shuffle =
        _mm256_inserti128_si256(_mm256_castsi128_si256(LoadShuffle(low)), LoadShuffle(high), 1);
    const __m256i packed = _mm256_shuffle_epi8(words, shuffle);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(packed));
    out += kCompactions[low].length;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_extracti128_si256(packed, 1));
    return out + kCompactions[high].length;
}

WORTSUCHE_AVX2 char* WriteAvx2(const char16_t* s, std::size_t n, char* out, const char* end) {
    // A block of 32 units stores at most 3 * 28 bytes after its start and 16 bytes from there.
    constexpr std::size_t kWideSlack = 3 * (kWide - 4) + 16;
    const __m256i nonAscii = _mm256_set1_epi16(static_cast<short>(0xFF80));
    std::size_t i = 0;
    while (i + kWide <= n) {
        const __m256i a = Load256(s + i);
        const __m256i b = Load256(s + i + 16);
        if (_mm256_testz_si256(_mm256_or_si256(a, b), nonAscii)) {
            // packus narrows within each 128-bit half; the permutation puts the quarters in order.
            const __m256i bytes = _mm256_permute4x64_epi64(_mm256_packus_epi16(a, b), 0xD8);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), bytes);
            out += kWide;
            i += kWide;
            continue;
        }
        const __m256i surrogates =
            _mm256_or_si256(Lanes256(a, 0xF800, 0xD800), Lanes256(b, 0xF800, 0xD800));
        if (_mm256_testz_si256(surrogates, surrogates) &&
            static_cast<std::size_t>(end - out) >= kWideSlack) {
            out = WriteBmp8(_mm256_castsi256_si128(a), out);
            out = WriteBmp8(_mm256_extracti128_si256(a, 1), out);
            out = WriteBmp8(_mm256_castsi256_si128(b), out);
            out = WriteBmp8(_mm256_extracti128_si256(b, 1), out);
            i += kWide;
            continue;
        }
        i = WriteMixed(s, i, i + kWide, n, out, end);
    }
    // The rest, fewer than 32 units, on the SSE2 path's blocks.
    const std::size_t done = i;
    return WriteSse2(s + done, n - done, out, end);
}

#endif // WORTSUCHE_UTF_X86

detail::Utf16Path DetectBestPath() {
#if WORTSUCHE_UTF_X86
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") ? detail::Utf16Path::Avx2 : detail::Utf16Path::Sse2;
#else
    return detail::Utf16Path::Portable;
#endif
}

detail::Utf16Path CachedBestPath() {
    static const detail::Utf16Path best = DetectBestPath();
    return best;
}

detail::Utf16Path Usable(detail::Utf16Path path) {
    return detail::PathSupported(path) ? path : detail::Utf16Path::Portable;
}

} // namespace

namespace detail {

bool PathSupported(Utf16Path path) {
    switch (path) {
    case Utf16Path::Portable:
        return true;
    case Utf16Path::Sse2:
        return WORTSUCHE_UTF_X86 != 0;
    case Utf16Path::Avx2:
        return CachedBestPath() == Utf16Path::Avx2;
    }
    return false;
}

Utf16Path BestPath() {
    return CachedBestPath();
}

std::size_t Utf8Length(std::u16string_view text, Utf16Path path) {
    switch (Usable(path)) {
#if WORTSUCHE_UTF_X86
    case Utf16Path::Avx2:
        return CountAvx2(text.data(), text.size());
    case Utf16Path::Sse2:
        return CountSse2(text.data(), text.size());
#else
    case Utf16Path::Avx2:
    case Utf16Path::Sse2:
#endif
    case Utf16Path::Portable:
        break;
    }
    return CountPortable(text.data(), 0, text.size());
}

char* WriteUtf8(std::u16string_view text, char* out, std::size_t length, Utf16Path path) {
    const char* end = out + length;
    switch (Usable(path)) {
#if WORTSUCHE_UTF_X86
    case Utf16Path::Avx2:
        return WriteAvx2(text.data(), text.size(), out, end);
    case Utf16Path::Sse2:
        return WriteSse2(text.data(), text.size(), out, end);
#else
    case Utf16Path::Avx2:
    case Utf16Path::Sse2:
#endif
    case Utf16Path::Portable:
        break;
    }
    return WritePortable(text.data(), text.size(), out, end);
}

} // namespace detail

std::size_t Utf8Length(std::u16string_view text) {
    return detail::Utf8Length(text, CachedBestPath());
}

std::string Utf16ToUtf8(std::u16string_view text) {
    const detail::Utf16Path path = CachedBestPath();
    const std::size_t length = detail::Utf8Length(text, path);
    std::string out;
#if defined(__cpp_lib_string_resize_and_overwrite)
    // The string's bytes are written once, with no zero fill before.
    out.resize_and_overwrite(length, [&](char* bytes, std::size_t) {
        detail::WriteUtf8(text, bytes, length, path);
        return length;
    });
#else
    out.assign(length, '\0');
    detail::WriteUtf8(text, out.data(), length, path);
#endif
    return out;
}

std::u16string Utf8ToUtf16(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    const auto at = [&](std::size_t i) {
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
                low = 0xA0;
            } else if (lead == 0xED) {
                high = 0x9F;
            }
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            cp = lead & 0x07;
            if (lead == 0xF0) {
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
            i += used;
        }
    }
    return out;
}

} // namespace ui
