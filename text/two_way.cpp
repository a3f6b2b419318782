// Crochemore–Perrin Two-Way string matching.
//
// The word x is split at a critical position into a left factor x[0..ell] and a right factor
// x[ell+1..n). Each attempt compares the right factor left to right; a mismatch there shifts the
// window past the mismatching byte. When the right factor matches, the left factor is compared
// right to left; a mismatch there shifts the window by the period of the word. For words whose left
// factor recurs one period further on, the bytes known to match after such a shift are remembered
// so they are not compared again. Every text byte is compared a bounded number of times, which
// keeps the search linear, and the only state is a handful of integers.

#include "text/word_search.hpp"

#include <algorithm>
#include <cstring>

namespace text::detail {
namespace {

using Index = std::ptrdiff_t;

struct MaximalSuffix {
    Index start_minus_one; // the suffix is x[start_minus_one + 1 .. n)
    Index period;          // period of that suffix
};

// Lexicographically maximal suffix of x under byte order, or under the reversed byte order.
MaximalSuffix FindMaximalSuffix(const unsigned char* x, Index n, bool reversed_order) {
    Index suffix = -1; // candidate suffix starts at suffix + 1
    Index j = 0;       // start of the competing suffix minus one
    Index k = 1;       // offset being compared inside both
    Index period = 1;
    while (j + k < n) {
        const unsigned char challenger = x[j + k];
        const unsigned char incumbent = x[suffix + k];
        const bool smaller = reversed_order ? challenger > incumbent : challenger < incumbent;
        if (smaller) {
            // The competitor loses; everything up to j + k lies inside the current period.
            j += k;
            k = 1;
            period = j - suffix;
        } else if (challenger == incumbent) {
            if (k != period) {
                ++k;
            } else {
                j += period;
                k = 1;
            }
        } else {
            // The competitor wins and becomes the new candidate.
            suffix = j;
            j = suffix + 1;
            k = 1;
            period = 1;
        }
    }
    return {suffix, period};
}

} // namespace

std::size_t FindTwoWay(std::string_view word, std::string_view text) {
    const auto* x = reinterpret_cast<const unsigned char*>(word.data());
    const auto* y = reinterpret_cast<const unsigned char*>(text.data());
    const auto n = static_cast<Index>(word.size());
    const auto m = static_cast<Index>(text.size());
    if (n == 0 || n > m) {
        return kNotFound;
    }

    // Critical factorisation: the later of the two maximal suffixes.
    const MaximalSuffix forward = FindMaximalSuffix(x, n, false);
    const MaximalSuffix backward = FindMaximalSuffix(x, n, true);
    const MaximalSuffix& critical =
        forward.start_minus_one > backward.start_minus_one ? forward : backward;
    const Index ell = critical.start_minus_one;
    Index period = critical.period;
    const Index last_start = m - n;

    if (std::memcmp(x, x + period, static_cast<std::size_t>(ell + 1)) == 0) {
        // The left factor recurs one period later: the word is periodic with that period.
        Index j = 0;
        Index memory = -1; // x[0..memory] is known to match the window at j
        while (j <= last_start) {
            Index i = std::max(ell, memory) + 1;
            while (i < n && x[i] == y[i + j]) {
                ++i;
            }
            if (i >= n) {
                i = ell;
                while (i > memory && x[i] == y[i + j]) {
                    --i;
                }
                if (i <= memory) {
                    return static_cast<std::size_t>(j);
                }
                j += period;
                memory = n - period - 1;
            } else {
                j += i - ell;
                memory = -1;
            }
        }
        return kNotFound;
    }

    // No useful period: any shift up to the longer of the two parts is safe.
    period = std::max(ell + 1, n - ell - 1) + 1;
    Index j = 0;
    while (j <= last_start) {
        Index i = ell + 1;
        while (i < n && x[i] == y[i + j]) {
            ++i;
        }
        if (i >= n) {
            i = ell;
            while (i >= 0 && x[i] == y[i + j]) {
                --i;
            }
            if (i < 0) {
                return static_cast<std::size_t>(j);
            }
            j += period;
        } else {
            j += i - ell;
        }
    }
    return kNotFound;
}

} // namespace text::detail
