#include "text/word_search.hpp"

#include "text/text_measures.hpp"

#include <array>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__) && (defined(__x86_64__) || defined(__i386__)) &&                             \
    (defined(__GNUC__) || defined(__clang__))
#define WORTSUCHE_X86_KERNELS 1
#include <cpuid.h>
#include <immintrin.h>
#else
#define WORTSUCHE_X86_KERNELS 0
#endif

#if defined(__wasm_simd128__)
#define WORTSUCHE_WASM_KERNEL 1
#include <wasm_simd128.h>
#else
#define WORTSUCHE_WASM_KERNEL 0
#endif

// Builds with a kernel of 16-byte blocks: SSE2 on x86, simd128 on WebAssembly.
#define WORTSUCHE_BLOCK_KERNELS (WORTSUCHE_X86_KERNELS || WORTSUCHE_WASM_KERNEL)

#if defined(__GNUC__) || defined(__clang__)
#define WORTSUCHE_COLD __attribute__((noinline, cold))
#define WORTSUCHE_NOINLINE __attribute__((noinline))
#define WORTSUCHE_INLINE inline __attribute__((always_inline))
#else
#define WORTSUCHE_COLD
#define WORTSUCHE_NOINLINE
#define WORTSUCHE_INLINE inline
#endif

namespace text::detail {
namespace {

// How common each byte value is in mixed German and English prose, 0 = rare, 255 = most common.
// Only the order matters: the prefilter probes the rarest bytes of a word so that few text
// positions pass it.
constexpr std::array<std::uint8_t, 256> MakeByteCommonness() {
    std::array<std::uint8_t, 256> commonness{};
    constexpr std::string_view kByFrequency =
        " enirstadhulcgmobwfkzpvyESjDAxBMTWGPIRLKNFHZUVCOqJ.,\n-'\"0129345678:;!?()/";
    for (std::size_t i = 0; i < kByFrequency.size(); ++i) {
        commonness[static_cast<unsigned char>(kByFrequency[i])] =
            static_cast<std::uint8_t>(255 - i);
    }
    // UTF-8 for the Latin-1 letters: 0xC3 leads every ä ö ü ß é, the second byte tells them apart.
    commonness[0xC3] = 236;
    constexpr std::array<unsigned char, 8> kContinuations{0xA4, 0xB6, 0xBC, 0x9F,
                                                          0xA9, 0x84, 0x96, 0x9C};
    for (const unsigned char continuation : kContinuations) {
        commonness[continuation] = 228;
    }
    commonness['\r'] = 200;
    commonness['\t'] = 190;
    return commonness;
}

constexpr std::array<std::uint8_t, 256> kByteCommonness = MakeByteCommonness();

// Texts shorter than this many bytes per byte of the word take the first and last byte of the
// word as probes instead of choosing them by rarity.
constexpr std::size_t kMinTextPerWordByte = 64;

// A failed verification is charged as this many text positions' worth of Two-Way work plus a share
// of the word length; once the charges exceed the positions scanned plus the slack, the search
// switches to Two-Way. The charges bound the memcmp work by a constant times the text length.
constexpr std::size_t kVerificationCost = 16;
constexpr std::size_t kProbeMissCost = 4;
constexpr std::size_t kBudgetSlack = 1024;

const unsigned char* Bytes(std::string_view s) {
    return reinterpret_cast<const unsigned char*>(s.data());
}

template <typename Word> Word Load(const unsigned char* p) {
    Word w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

// Whether a[0..n) == b[0..n) for n >= 2; short lengths without a library call, using two
// overlapping loads.
WORTSUCHE_INLINE bool SameBytes(const unsigned char* a, const unsigned char* b, std::size_t n) {
    if (n > 16) {
        return std::memcmp(a, b, n) == 0;
    }
    if (n >= 8) {
        return Load<std::uint64_t>(a) == Load<std::uint64_t>(b) &&
               Load<std::uint64_t>(a + n - 8) == Load<std::uint64_t>(b + n - 8);
    }
    if (n >= 4) {
        return Load<std::uint32_t>(a) == Load<std::uint32_t>(b) &&
               Load<std::uint32_t>(a + n - 4) == Load<std::uint32_t>(b + n - 4);
    }
    return Load<std::uint16_t>(a) == Load<std::uint16_t>(b) && a[n - 1] == b[n - 1];
}

// Confirms prefilter candidates in ascending order and decides when to give up on the prefilter.
class CandidateChecker {
public:
    CandidateChecker(std::string_view word, std::string_view text, SearchTrace* trace)
        : word_(word), text_(text), trace_(trace),
          verification_cost_(kVerificationCost + word.size() / 16) {}

    // Checks whether the word occurs at text position `at`. Returns true when the search is over,
    // with the answer in `result`: either `at`, or what the Two-Way search found after `at`.
    bool Verify(std::size_t at, std::size_t& result) {
        if (SameBytes(Bytes(text_) + at, Bytes(word_), word_.size())) {
            result = at;
            return true;
        }
        return Reject(at, result);
    }

    // Records that the candidate at `at` turned out not to match; same result as Verify.
    bool Reject(std::size_t at, std::size_t& result) {
        if (trace_ != nullptr) {
            ++trace_->failed_verifications;
        }
        return Charge(at, verification_cost_, result);
    }

    // Records `cost` units of wasted work at position `at`; past the budget, hands the rest of the
    // text (everything after `at`) to Two-Way.
    bool Charge(std::size_t at, std::size_t cost, std::size_t& result) {
        wasted_ += cost;
        if (wasted_ <= at + kBudgetSlack) {
            return false;
        }
        result = FallBack(at + 1);
        return true;
    }

private:
    WORTSUCHE_COLD std::size_t FallBack(std::size_t from) const {
        if (trace_ != nullptr) {
            trace_->fell_back = true;
            trace_->fallback_from = from;
        }
        const std::size_t found = FindTwoWay(word_, text_.substr(from));
        return found == kNotFound ? kNotFound : found + from;
    }

    std::string_view word_;
    std::string_view text_;
    SearchTrace* trace_;
    std::size_t verification_cost_;
    std::size_t wasted_ = 0;
};

// A scanner returns the first position p in [at, count) where rare_column[p] == rare and
// other_column[p] == other, or count. The columns are the text shifted by the offsets of the two
// probe bytes in the word, and count is the number of places the word fits in the text, so every
// position below count reads inside the text in both columns.
using Scanner = std::size_t (*)(const unsigned char* rare_column, const unsigned char* other_column,
                                unsigned char rare, unsigned char other, std::size_t at,
                                std::size_t count);

// Continues the search after the candidate at `rejected` failed verification.
template <Scanner Next>
WORTSUCHE_NOINLINE std::size_t ContinueAfter(std::string_view word, std::string_view text,
                                             ProbePair probes, SearchTrace* trace,
                                             std::size_t rejected) {
    const unsigned char* rare_column = Bytes(text) + probes.rare;
    const unsigned char* other_column = Bytes(text) + probes.other;
    const unsigned char rare = Bytes(word)[probes.rare];
    const unsigned char other = Bytes(word)[probes.other];
    const std::size_t count = text.size() - word.size() + 1;
    CandidateChecker checker(word, text, trace);
    std::size_t result = kNotFound;
    if (checker.Reject(rejected, result)) {
        return result;
    }
    for (std::size_t at = Next(rare_column, other_column, rare, other, rejected + 1, count);
         at < count; at = Next(rare_column, other_column, rare, other, at + 1, count)) {
        if (checker.Verify(at, result)) {
            return result;
        }
    }
    return kNotFound;
}

// The prefilter over the whole text. The common cases, no candidate at all or a first candidate
// that matches, stay free of the verification machinery.
template <Scanner Next>
WORTSUCHE_INLINE std::size_t FindWithScanner(std::string_view word, std::string_view text,
                                             ProbePair probes, SearchTrace* trace) {
    const std::size_t count = text.size() - word.size() + 1;
    const std::size_t first = Next(Bytes(text) + probes.rare, Bytes(text) + probes.other,
                                   Bytes(word)[probes.rare], Bytes(word)[probes.other], 0, count);
    if (first == count) {
        return kNotFound;
    }
    if (SameBytes(Bytes(text) + first, Bytes(word), word.size())) {
        return first;
    }
    return ContinueAfter<Next>(word, text, probes, trace, first);
}

// memchr finds the rare byte, then the other probe is checked by hand. When the rare byte turns up
// often, the calls cost more than they save and are charged like failed verifications.
WORTSUCHE_NOINLINE std::size_t FindPortable(std::string_view word, std::string_view text,
                                            ProbePair probes, SearchTrace* trace) {
    CandidateChecker checker(word, text, trace);
    const unsigned char* t = Bytes(text);
    const unsigned char rare = Bytes(word)[probes.rare];
    const unsigned char other = Bytes(word)[probes.other];
    const std::size_t count = text.size() - word.size() + 1;
    const unsigned char* rare_column = t + probes.rare;
    std::size_t result = kNotFound;
    std::size_t at = 0;
    while (at < count) {
        const void* hit = std::memchr(rare_column + at, rare, count - at);
        if (hit == nullptr) {
            return kNotFound;
        }
        at = static_cast<std::size_t>(static_cast<const unsigned char*>(hit) - rare_column);
        if (t[at + probes.other] == other) {
            if (checker.Verify(at, result)) {
                return result;
            }
        } else if (checker.Charge(at, kProbeMissCost, result)) {
            return result;
        }
        ++at;
    }
    return kNotFound;
}

#if WORTSUCHE_BLOCK_KERNELS

// For the few positions left when the text is too short for a vector block.
std::size_t NextCandidateScalar(const unsigned char* rare_column, const unsigned char* other_column,
                                unsigned char rare, unsigned char other, std::size_t at,
                                std::size_t count) {
    for (; at < count; ++at) {
        if (rare_column[at] == rare && other_column[at] == other) {
            return at;
        }
    }
    return count;
}

std::size_t Lowest(std::uint64_t mask) {
    return static_cast<std::size_t>(std::countr_zero(mask));
}

// The operations on 16-byte blocks that the 16-byte kernel is written in, one set per instruction
// set: SSE2 on x86, simd128 on WebAssembly.
#if WORTSUCHE_X86_KERNELS
struct Sse2Blocks {
    using Block = __m128i;
    static WORTSUCHE_INLINE Block Load(const unsigned char* p) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    }
    static WORTSUCHE_INLINE Block Splat(unsigned char byte) {
        return _mm_set1_epi8(static_cast<char>(byte));
    }
    // All ones in the bytes where a and b are equal, zero elsewhere.
    static WORTSUCHE_INLINE Block Equal(Block a, Block b) { return _mm_cmpeq_epi8(a, b); }
    static WORTSUCHE_INLINE Block And(Block a, Block b) { return _mm_and_si128(a, b); }
    static WORTSUCHE_INLINE Block Or(Block a, Block b) { return _mm_or_si128(a, b); }
    // Bit i is the top bit of byte i.
    static WORTSUCHE_INLINE std::uint32_t Mask(Block v) {
        return static_cast<std::uint32_t>(_mm_movemask_epi8(v));
    }
    static WORTSUCHE_INLINE bool Any(Block v) { return Mask(v) != 0; }
};
using Blocks16 = Sse2Blocks;
#else // WORTSUCHE_WASM_KERNEL
struct Simd128Blocks {
    using Block = v128_t;
    static WORTSUCHE_INLINE Block Load(const unsigned char* p) { return wasm_v128_load(p); }
    static WORTSUCHE_INLINE Block Splat(unsigned char byte) { return wasm_u8x16_splat(byte); }
    static WORTSUCHE_INLINE Block Equal(Block a, Block b) { return wasm_i8x16_eq(a, b); }
    static WORTSUCHE_INLINE Block And(Block a, Block b) { return wasm_v128_and(a, b); }
    static WORTSUCHE_INLINE Block Or(Block a, Block b) { return wasm_v128_or(a, b); }
    static WORTSUCHE_INLINE std::uint32_t Mask(Block v) { return wasm_i8x16_bitmask(v); }
    // Not v128.any_true: V8 makes one x86 instruction of the bitmask, several of any_true, and
    // the 64-byte step runs some 9 % faster with it.
    static WORTSUCHE_INLINE bool Any(Block v) { return Mask(v) != 0; }
};
using Blocks16 = Simd128Blocks;
#endif

// The 16 positions whose probe bytes start at `r` and `o` that pass both probes, one byte of all
// ones each.
template <typename Blocks>
WORTSUCHE_INLINE typename Blocks::Block Probe16(const unsigned char* r, const unsigned char* o,
                                                typename Blocks::Block rare,
                                                typename Blocks::Block other) {
    return Blocks::And(Blocks::Equal(Blocks::Load(r), rare), Blocks::Equal(Blocks::Load(o), other));
}

// Whether any of four blocks has a byte of all ones.
template <typename Blocks>
WORTSUCHE_INLINE bool Any4(typename Blocks::Block b0, typename Blocks::Block b1,
                           typename Blocks::Block b2, typename Blocks::Block b3) {
    return Blocks::Any(Blocks::Or(Blocks::Or(b0, b1), Blocks::Or(b2, b3)));
}

// The top bits of the 64 bytes of four consecutive blocks.
template <typename Blocks>
WORTSUCHE_INLINE std::uint64_t Mask64(typename Blocks::Block b0, typename Blocks::Block b1,
                                      typename Blocks::Block b2, typename Blocks::Block b3) {
    return std::uint64_t{Blocks::Mask(b0)} | std::uint64_t{Blocks::Mask(b1)} << 16 |
           std::uint64_t{Blocks::Mask(b2)} << 32 | std::uint64_t{Blocks::Mask(b3)} << 48;
}

// Needs count >= 16: the last block then starts at count - 16 >= 0.
template <typename Blocks>
std::size_t NextCandidate16(const unsigned char* rare_column, const unsigned char* other_column,
                            unsigned char rare_byte, unsigned char other_byte, std::size_t at,
                            std::size_t count) {
    using Block = typename Blocks::Block;
    const Block rare = Blocks::Splat(rare_byte);
    const Block other = Blocks::Splat(other_byte);
    for (; at + 64 <= count; at += 64) {
        // Constant offsets from one pointer a column become part of the load instructions.
        const unsigned char* r = rare_column + at;
        const unsigned char* o = other_column + at;
        const Block m0 = Probe16<Blocks>(r, o, rare, other);
        const Block m1 = Probe16<Blocks>(r + 16, o + 16, rare, other);
        const Block m2 = Probe16<Blocks>(r + 32, o + 32, rare, other);
        const Block m3 = Probe16<Blocks>(r + 48, o + 48, rare, other);
        if (Any4<Blocks>(m0, m1, m2, m3)) {
            return at + Lowest(Mask64<Blocks>(m0, m1, m2, m3));
        }
    }
    for (; at + 16 <= count; at += 16) {
        const std::uint32_t mask =
            Blocks::Mask(Probe16<Blocks>(rare_column + at, other_column + at, rare, other));
        if (mask != 0) {
            return at + Lowest(mask);
        }
    }
    if (at < count) {
        // The last block ends at the last position and overlaps positions already seen.
        const std::size_t block = count - 16;
        const std::uint32_t seen = 0xFFFFu >> (16 - (at - block));
        const std::uint32_t mask =
            Blocks::Mask(Probe16<Blocks>(rare_column + block, other_column + block, rare, other)) &
            ~seen;
        if (mask != 0) {
            return block + Lowest(mask);
        }
    }
    return count;
}

// A single byte in a text of 16..64 bytes.
template <typename Blocks>
std::size_t FindByteShort16(const unsigned char* t, std::size_t size, unsigned char value) {
    const typename Blocks::Block key = Blocks::Splat(value);
    std::size_t at = 0;
    for (; at + 16 <= size; at += 16) {
        const std::uint32_t mask = Blocks::Mask(Blocks::Equal(Blocks::Load(t + at), key));
        if (mask != 0) {
            return at + Lowest(mask);
        }
    }
    if (at < size) {
        const std::size_t last = size - 16;
        const std::uint32_t seen = 0xFFFFu >> (16 - (at - last));
        const std::uint32_t mask = Blocks::Mask(Blocks::Equal(Blocks::Load(t + last), key)) & ~seen;
        if (mask != 0) {
            return last + Lowest(mask);
        }
    }
    return kNotFound;
}

#if WORTSUCHE_WASM_KERNEL
// Which of the 64 bytes from `p` hold the byte of `key`, one bit a byte.
template <typename Blocks>
WORTSUCHE_INLINE std::uint64_t ByteMask64(const unsigned char* p, typename Blocks::Block key) {
    return Mask64<Blocks>(
        Blocks::Equal(Blocks::Load(p), key), Blocks::Equal(Blocks::Load(p + 16), key),
        Blocks::Equal(Blocks::Load(p + 32), key), Blocks::Equal(Blocks::Load(p + 48), key));
}

// A single byte in a text of more than 64 bytes, for the WebAssembly build: its C library's memchr
// reads a machine word at a time, several times slower than this.
template <typename Blocks>
std::size_t FindByte16(const unsigned char* t, std::size_t size, unsigned char value) {
    const typename Blocks::Block key = Blocks::Splat(value);
    std::size_t at = 0;
    for (; at + 64 <= size; at += 64) {
        const unsigned char* p = t + at;
        if (Any4<Blocks>(Blocks::Equal(Blocks::Load(p), key),
                         Blocks::Equal(Blocks::Load(p + 16), key),
                         Blocks::Equal(Blocks::Load(p + 32), key),
                         Blocks::Equal(Blocks::Load(p + 48), key))) {
            return at + Lowest(ByteMask64<Blocks>(p, key));
        }
    }
    if (at < size) {
        // The last 64 bytes end at the end of the text and overlap bytes already seen.
        const std::size_t last = size - 64;
        const std::uint64_t seen = ~std::uint64_t{0} >> (64 - (at - last));
        const std::uint64_t mask = ByteMask64<Blocks>(t + last, key) & ~seen;
        if (mask != 0) {
            return last + Lowest(mask);
        }
    }
    return kNotFound;
}
#endif

#endif // WORTSUCHE_BLOCK_KERNELS

#if WORTSUCHE_X86_KERNELS

#define WORTSUCHE_AVX2 __attribute__((target("avx2")))

WORTSUCHE_AVX2 std::uint32_t Movemask(__m256i v) {
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(v));
}

WORTSUCHE_AVX2 __m256i Probe32(const unsigned char* rare_column, const unsigned char* other_column,
                               std::size_t at, __m256i rare, __m256i other) {
    const __m256i r = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rare_column + at));
    const __m256i o = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(other_column + at));
    return _mm256_and_si256(_mm256_cmpeq_epi8(r, rare), _mm256_cmpeq_epi8(o, other));
}

// Needs count >= 32. A leaf function that keeps every vector in registers: nothing is spilled, so
// the 16-byte stack alignment of 64-bit Windows is no concern.
WORTSUCHE_AVX2 std::size_t NextCandidateAvx2(const unsigned char* rare_column,
                                             const unsigned char* other_column,
                                             unsigned char rare_byte, unsigned char other_byte,
                                             std::size_t at, std::size_t count) {
    const __m256i rare = _mm256_set1_epi8(static_cast<char>(rare_byte));
    const __m256i other = _mm256_set1_epi8(static_cast<char>(other_byte));
    for (; at + 128 <= count; at += 128) {
        const __m256i m0 = Probe32(rare_column, other_column, at, rare, other);
        const __m256i m1 = Probe32(rare_column, other_column, at + 32, rare, other);
        const __m256i m2 = Probe32(rare_column, other_column, at + 64, rare, other);
        const __m256i m3 = Probe32(rare_column, other_column, at + 96, rare, other);
        const __m256i any = _mm256_or_si256(_mm256_or_si256(m0, m1), _mm256_or_si256(m2, m3));
        if (!_mm256_testz_si256(any, any)) {
            const std::uint64_t low = std::uint64_t{Movemask(m0)} | std::uint64_t{Movemask(m1)}
                                                                        << 32;
            if (low != 0) {
                return at + Lowest(low);
            }
            const std::uint64_t high = std::uint64_t{Movemask(m2)} | std::uint64_t{Movemask(m3)}
                                                                         << 32;
            return at + 64 + Lowest(high);
        }
    }
    for (; at + 32 <= count; at += 32) {
        const std::uint32_t mask = Movemask(Probe32(rare_column, other_column, at, rare, other));
        if (mask != 0) {
            return at + Lowest(mask);
        }
    }
    if (at < count) {
        const std::size_t block = count - 32;
        const std::uint32_t seen = 0xFFFFFFFFu >> (32 - (at - block));
        const std::uint32_t mask =
            Movemask(Probe32(rare_column, other_column, block, rare, other)) & ~seen;
        if (mask != 0) {
            return block + Lowest(mask);
        }
    }
    return count;
}

// A single byte in a text of 32..64 bytes: the first and the last 32 bytes.
WORTSUCHE_AVX2 std::size_t FindByteShortAvx2(const unsigned char* t, std::size_t size,
                                             unsigned char value) {
    const __m256i key = _mm256_set1_epi8(static_cast<char>(value));
    const __m256i head = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(t));
    const __m256i tail = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(t + size - 32));
    const std::uint64_t mask = std::uint64_t{Movemask(_mm256_cmpeq_epi8(head, key))} |
                               std::uint64_t{Movemask(_mm256_cmpeq_epi8(tail, key))} << (size - 32);
    return mask != 0 ? Lowest(mask) : kNotFound;
}

bool CpuAndOsSupportAvx2() {
    unsigned eax = 0;
    unsigned ebx = 0;
    unsigned ecx = 0;
    unsigned edx = 0;
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) {
        return false;
    }
    constexpr unsigned kOsXsave = 1u << 27;
    constexpr unsigned kAvx = 1u << 28;
    if ((ecx & kOsXsave) == 0 || (ecx & kAvx) == 0) {
        return false;
    }
    // The OS must save XMM and YMM state on context switches (XCR0 bits 1 and 2).
    unsigned xcr0_low = 0;
    unsigned xcr0_high = 0;
    __asm__ volatile("xgetbv" : "=a"(xcr0_low), "=d"(xcr0_high) : "c"(0));
    static_cast<void>(xcr0_high);
    if ((xcr0_low & 0x6u) != 0x6u) {
        return false;
    }
    if (__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) == 0) {
        return false;
    }
    constexpr unsigned kAvx2 = 1u << 5;
    return (ebx & kAvx2) != 0;
}

#endif // WORTSUCHE_X86_KERNELS

SearchKernel DetectBestKernel() {
#if WORTSUCHE_X86_KERNELS
    return CpuAndOsSupportAvx2() ? SearchKernel::Avx2 : SearchKernel::Sse2;
#elif WORTSUCHE_WASM_KERNEL
    // Nothing to detect: an engine without simd128 does not load a module built with it.
    return SearchKernel::Simd128;
#else
    return SearchKernel::Portable;
#endif
}

// Decided on first use; later calls only check the initialisation guard.
inline SearchKernel CachedBestKernel() {
    static const SearchKernel best = DetectBestKernel();
    return best;
}

WORTSUCHE_NOINLINE ProbePair ChooseProbesOutOfLine(std::string_view word) {
    return ChooseProbes(word);
}

// Choosing probes by rarity costs a few cycles per byte of the word. When the text is short
// compared to the word that is more than the prefilter can save, and the first and last bytes are
// taken instead.
WORTSUCHE_INLINE ProbePair SelectProbes(std::string_view word, std::size_t text_size) {
    if (text_size / kMinTextPerWordByte >= word.size()) {
        return ChooseProbesOutOfLine(word);
    }
    return {0, word.size() - 1};
}

// Single bytes: memchr, except in texts of up to 64 bytes where the call costs more than the
// search, and with the simd128 kernel, whose C library's memchr is no vector code.
WORTSUCHE_INLINE std::size_t FindSingleByte(char byte, std::string_view text, SearchKernel kernel) {
    if (text.size() <= 64) {
        const unsigned char* t = Bytes(text);
        const auto value = static_cast<unsigned char>(byte);
#if WORTSUCHE_X86_KERNELS
        if (kernel == SearchKernel::Avx2 && text.size() >= 32) {
            return FindByteShortAvx2(t, text.size(), value);
        }
#endif
#if WORTSUCHE_BLOCK_KERNELS
        if (kernel != SearchKernel::Portable && text.size() >= 16) {
            return FindByteShort16<Blocks16>(t, text.size(), value);
        }
#else
        static_cast<void>(kernel);
#endif
        for (std::size_t at = 0; at < text.size(); ++at) {
            if (t[at] == value) {
                return at;
            }
        }
        return kNotFound;
    }
#if WORTSUCHE_WASM_KERNEL
    if (kernel == SearchKernel::Simd128) {
        return FindByte16<Blocks16>(Bytes(text), text.size(), static_cast<unsigned char>(byte));
    }
#endif
    const void* hit = std::memchr(text.data(), byte, text.size());
    return hit == nullptr ? kNotFound
                          : static_cast<std::size_t>(static_cast<const char*>(hit) - text.data());
}

// Words of at least two bytes that fit into the text, with a supported kernel. Inlined into
// WordPosition: on short texts the time goes into getting to the scanner.
WORTSUCHE_INLINE std::size_t FindLongWord(std::string_view word, std::string_view text,
                                          SearchKernel kernel, SearchTrace* trace) {
    const ProbePair probes = SelectProbes(word, text.size());
#if WORTSUCHE_BLOCK_KERNELS
    const std::size_t count = text.size() - word.size() + 1;
#if WORTSUCHE_X86_KERNELS
    if (kernel == SearchKernel::Avx2 && count >= 32) {
        return FindWithScanner<NextCandidateAvx2>(word, text, probes, trace);
    }
#endif
    if (kernel != SearchKernel::Portable && count >= 16) {
        return FindWithScanner<NextCandidate16<Blocks16>>(word, text, probes, trace);
    }
    if (kernel != SearchKernel::Portable) {
        return FindWithScanner<NextCandidateScalar>(word, text, probes, trace);
    }
#else
    static_cast<void>(kernel);
#endif
    return FindPortable(word, text, probes, trace);
}

std::int64_t ToPosition(std::size_t at) {
    return at == kNotFound ? 0 : static_cast<std::int64_t>(at) + 1;
}

// WordPosition for one kernel. `word.size() - 1 >= text.size()` catches the empty word (the
// subtraction wraps around) and words longer than the text in one comparison.
template <SearchKernel Kernel>
WORTSUCHE_NOINLINE std::int64_t PositionWith(std::string_view word, std::string_view text) {
    if (word.size() - 1 >= text.size()) {
        return 0;
    }
    return ToPosition(word.size() == 1 ? FindSingleByte(word.front(), text, Kernel)
                                       : FindLongWord(word, text, Kernel, nullptr));
}

#if WORTSUCHE_X86_KERNELS
// The AVX2 entry point. Texts of up to 64 bytes and short texts searched with the first and last
// byte as probes are handled without any call other than a tail call, so that these paths need no
// stack frame; everything else goes through PositionWith.

WORTSUCHE_NOINLINE std::int64_t ConfirmFirstLast(std::string_view word, std::string_view text,
                                                 std::size_t candidate) {
    if (SameBytes(Bytes(text) + candidate, Bytes(word), word.size())) {
        return static_cast<std::int64_t>(candidate) + 1;
    }
    return ToPosition(
        ContinueAfter<NextCandidateAvx2>(word, text, {0, word.size() - 1}, nullptr, candidate));
}

WORTSUCHE_AVX2 std::int64_t PositionAvx2(std::string_view word, std::string_view text) {
    const std::size_t n = word.size();
    const std::size_t m = text.size();
    if (n - 1 >= m) {
        return 0;
    }
    const unsigned char* t = Bytes(text);
    if (n == 1 && m >= 32 && m <= 64) {
        const std::size_t at = FindByteShortAvx2(t, m, Bytes(word)[0]);
        return at == kNotFound ? 0 : static_cast<std::int64_t>(at) + 1;
    }
    const std::size_t count = m - n + 1;
    if (n > 1 && count >= 32 && m / kMinTextPerWordByte < n) {
        const std::size_t last = n - 1;
        const std::size_t first =
            NextCandidateAvx2(t, t + last, Bytes(word)[0], Bytes(word)[last], 0, count);
        return first == count ? 0 : ConfirmFirstLast(word, text, first);
    }
    return PositionWith<SearchKernel::Avx2>(word, text);
}
#endif

using PositionFunction = std::int64_t (*)(std::string_view word, std::string_view text);

PositionFunction BestPositionFunction() {
    switch (CachedBestKernel()) {
#if WORTSUCHE_X86_KERNELS
    case SearchKernel::Avx2:
        return PositionAvx2;
    case SearchKernel::Sse2:
        return PositionWith<SearchKernel::Sse2>;
#else
    case SearchKernel::Avx2:
    case SearchKernel::Sse2:
#endif
#if WORTSUCHE_WASM_KERNEL
    case SearchKernel::Simd128:
        return PositionWith<SearchKernel::Simd128>;
#else
    case SearchKernel::Simd128:
#endif
    case SearchKernel::Portable:
        break;
    }
    return PositionWith<SearchKernel::Portable>;
}

// WordPosition jumps through this pointer. It starts out at Resolve, which asks for the best
// kernel (detected once, see CachedBestKernel), stores the matching entry point and runs it.
// Threads racing through Resolve all store the same value.
std::int64_t Resolve(std::string_view word, std::string_view text);
std::atomic<PositionFunction> position_function{Resolve};

std::int64_t Resolve(std::string_view word, std::string_view text) {
    const PositionFunction best = BestPositionFunction();
    position_function.store(best, std::memory_order_relaxed);
    return best(word, text);
}

} // namespace

bool KernelSupported(SearchKernel kernel) {
    switch (kernel) {
    case SearchKernel::Portable:
        return true;
    case SearchKernel::Sse2:
        return WORTSUCHE_X86_KERNELS != 0;
    case SearchKernel::Avx2:
        return CachedBestKernel() == SearchKernel::Avx2;
    case SearchKernel::Simd128:
        return WORTSUCHE_WASM_KERNEL != 0;
    }
    return false;
}

SearchKernel BestKernel() {
    return CachedBestKernel();
}

ProbePair ChooseProbes(std::string_view word) {
    const unsigned char* w = Bytes(word);
    const std::size_t n = word.size();
    if (n < 2) {
        return {};
    }
    // One pass keeps the rarest position and the rarest position holding a different byte value
    // (two different bytes at a fixed distance are less likely to line up by accident in
    // repetitive text than two copies of one byte); earlier positions win ties. Equal bytes have
    // equal commonness, so when a rarer byte turns up, the previous rarest position holds a
    // different byte and is the best second probe so far.
    std::size_t rare = 0;
    unsigned char rare_byte = w[0];
    unsigned rare_commonness = kByteCommonness[rare_byte];
    std::size_t other = kNotFound;
    unsigned other_commonness = 256;
    for (std::size_t i = 1; i < n; ++i) {
        const unsigned c = kByteCommonness[w[i]];
        if (c < rare_commonness) {
            other = rare;
            other_commonness = rare_commonness;
            rare = i;
            rare_byte = w[i];
            rare_commonness = c;
        } else if (c < other_commonness && w[i] != rare_byte) {
            other = i;
            other_commonness = c;
        }
    }
    if (other == kNotFound) {
        // Every byte of the word is the same.
        other = rare == 0 ? 1 : 0;
    }
    return {rare, other};
}

std::size_t FindWord(std::string_view word, std::string_view text, SearchKernel kernel,
                     SearchTrace* trace) {
    if (word.empty() || word.size() > text.size()) {
        return kNotFound;
    }
    if (word.size() == 1) {
        return FindSingleByte(word.front(), text,
                              KernelSupported(kernel) ? kernel : SearchKernel::Portable);
    }
    return FindLongWord(word, text, KernelSupported(kernel) ? kernel : SearchKernel::Portable,
                        trace);
}

} // namespace text::detail

namespace text {

std::int64_t WordPosition(std::string_view word, std::string_view text) {
    return detail::position_function.load(std::memory_order_relaxed)(word, text);
}

} // namespace text
