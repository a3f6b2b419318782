#pragma once

// Names of the search kernels, for test names, fuzzer messages and benchmark reports.

#include "text/word_search.hpp"

#include <string_view>

namespace test_support {

inline std::string_view KernelName(text::detail::SearchKernel kernel) {
    switch (kernel) {
    case text::detail::SearchKernel::Portable:
        return "Portable";
    case text::detail::SearchKernel::Sse2:
        return "Sse2";
    case text::detail::SearchKernel::Avx2:
        return "Avx2";
    case text::detail::SearchKernel::Simd128:
        return "Simd128";
    }
    return "unknown";
}

} // namespace test_support
