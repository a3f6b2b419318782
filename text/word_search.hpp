#pragma once

// Substring search behind text::WordPosition. Exposed so that tests, the fuzzer and the benchmark
// can drive each code path on its own; application code uses text/text_measures.hpp.
//
// The search runs a vectorised prefilter that tests two of the word's bytes (the two rarest ones
// in typical prose, at their offsets in the word) for a whole block of text positions at once and
// confirms each candidate with memcmp. Failed confirmations are charged against a budget that
// grows with the distance scanned; once the budget is exhausted the prefilter is not paying off
// and the rest of the text is searched with the Two-Way algorithm, so the total running time is
// linear in the sizes of word and text.

#include <cstddef>
#include <string_view>

namespace text::detail {

inline constexpr std::size_t kNotFound = static_cast<std::size_t>(-1);

enum class SearchKernel {
    Portable, // memchr on the rarest byte, then verification; no vector code
    Sse2,     // 16-byte blocks
    Avx2,     // 32-byte blocks, chosen only after checking CPU and OS support at run time
    Simd128,  // 16-byte blocks of WebAssembly SIMD, in builds for WebAssembly with simd128
};

// Every kernel, for the tests and the fuzzer that hold each supported one to the plain scan.
inline constexpr SearchKernel kSearchKernels[] = {SearchKernel::Portable, SearchKernel::Sse2,
                                                  SearchKernel::Avx2, SearchKernel::Simd128};

// Whether `kernel` can run on this build and this machine.
bool KernelSupported(SearchKernel kernel);

// The fastest supported kernel. Determined on first use and cached.
SearchKernel BestKernel();

// Offsets of the two bytes of a word that the prefilter compares. `rare` is the rarest byte of the
// word, `other` the rarest of the remaining positions; they always differ. Words shorter than two
// bytes have no probes.
struct ProbePair {
    std::size_t rare = 0;
    std::size_t other = 0;
};
ProbePair ChooseProbes(std::string_view word);

// What a search did. Filled in only when a trace is passed.
struct SearchTrace {
    std::size_t failed_verifications = 0; // candidates that passed the prefilter but not memcmp
    bool fell_back = false;               // the Two-Way search finished the job
    std::size_t fallback_from = 0;        // first text position the Two-Way search looked at
};

// 0-based offset of the leftmost occurrence of `word` in `text` using `kernel`, or kNotFound.
// An empty word never occurs. An unsupported kernel is replaced by the portable one.
std::size_t FindWord(std::string_view word, std::string_view text, SearchKernel kernel,
                     SearchTrace* trace = nullptr);

// Crochemore–Perrin Two-Way search on its own: 0-based offset of the leftmost occurrence of a
// non-empty `word` in `text`, or kNotFound. Linear time, constant extra space.
std::size_t FindTwoWay(std::string_view word, std::string_view text);

} // namespace text::detail
