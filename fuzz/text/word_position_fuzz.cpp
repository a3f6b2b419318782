// Checks WordPosition and every search kernel against the plain left-to-right scan, and
// IntegerToText against a parse of its output.
//
// Input layout: two bytes of word length, one byte of text repetition count, then the word, then
// the text. Repeating the text turns short inputs into the long periodic texts that push the
// search onto its Two-Way path.

#include "tests/support/plain_scan.hpp"
#include "text/text_measures.hpp"
#include "text/word_search.hpp"

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace {

constexpr std::size_t kMaxTextSize = 1 << 14;

[[noreturn]] void Fail(const char* what, std::size_t got, std::size_t expected) {
    std::fprintf(stderr, "%s: got %zu, expected %zu\n", what, got, expected);
    std::abort();
}

// Heap copy of exactly the given bytes, so that any read past the end is an overflow.
class ExactCopy {
public:
    explicit ExactCopy(std::string_view bytes)
        : bytes_(std::make_unique<char[]>(bytes.size())), size_(bytes.size()) {
        if (size_ != 0) {
            std::memcpy(bytes_.get(), bytes.data(), size_);
        }
    }
    std::string_view view() const { return {bytes_.get(), size_}; }

private:
    std::unique_ptr<char[]> bytes_;
    std::size_t size_;
};

void CheckWordPosition(std::string_view word, std::string_view text) {
    const std::size_t expected = test_support::PlainScan(word, text);
    const std::int64_t position = text::WordPosition(word, text);
    const std::size_t as_offset =
        position == 0 ? text::detail::kNotFound : static_cast<std::size_t>(position - 1);
    if (as_offset != expected) {
        Fail("WordPosition", as_offset, expected);
    }
    for (const text::detail::SearchKernel kernel : text::detail::kSearchKernels) {
        if (!text::detail::KernelSupported(kernel)) {
            continue;
        }
        const std::size_t found = text::detail::FindWord(word, text, kernel);
        if (found != expected) {
            Fail("FindWord", found, expected);
        }
    }
    const std::size_t two_way = text::detail::FindTwoWay(word, text);
    if (two_way != expected) {
        Fail("FindTwoWay", two_way, expected);
    }
    if (text::StringLength(text) != static_cast<std::int64_t>(text.size())) {
        Fail("StringLength", static_cast<std::size_t>(text::StringLength(text)), text.size());
    }
}

void CheckIntegerToText(const std::uint8_t* data, std::size_t size) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, data, size < sizeof bits ? size : sizeof bits);
    const auto value = static_cast<std::int64_t>(bits);
    const std::string digits = text::IntegerToText(value);
    std::int64_t parsed = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), parsed);
    if (error != std::errc{} || end != digits.data() + digits.size() || parsed != value ||
        digits != std::to_string(value) || (digits.size() > 1 && digits[0] == '0')) {
        std::fprintf(stderr, "IntegerToText(%lld) = '%s'\n", static_cast<long long>(value),
                     digits.c_str());
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CheckIntegerToText(data, size);
    if (size < 3) {
        return 0;
    }
    const std::size_t rest = size - 3;
    const std::size_t word_size = (std::size_t{data[0]} | std::size_t{data[1]} << 8) % (rest + 1);
    const std::size_t repeat = std::size_t{data[2]} % 64 + 1;
    const auto* chars = reinterpret_cast<const char*>(data + 3);
    const std::string_view word_bytes(chars, word_size);
    const std::string_view unit(chars + word_size, rest - word_size);

    std::string text_bytes;
    for (std::size_t i = 0; i < repeat && text_bytes.size() + unit.size() <= kMaxTextSize; ++i) {
        text_bytes += unit;
    }
    const ExactCopy word(word_bytes);
    const ExactCopy text(text_bytes);
    CheckWordPosition(word.view(), text.view());
    // The word may also be searched for in the repeated text with the word itself inside.
    if (!word_bytes.empty() && text_bytes.size() + word_bytes.size() <= kMaxTextSize) {
        const ExactCopy planted(text_bytes + std::string(word_bytes) + text_bytes);
        CheckWordPosition(word.view(), planted.view());
    }
    return 0;
}
