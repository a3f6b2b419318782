#include "tests/support/kernel_names.hpp"
#include "tests/support/plain_scan.hpp"
#include "text/text_measures.hpp"
#include "text/word_search.hpp"

#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace std::string_view_literals;
using test_support::PlainScan;
using text::detail::FindTwoWay;
using text::detail::FindWord;
using text::detail::kNotFound;
using text::detail::SearchKernel;
using text::detail::SearchTrace;

// The searches are held to the plain scan; both say "not found" with the same value.
static_assert(kNotFound == std::string_view::npos);

// A copy of some bytes at the end of a heap block of exactly the right size, `offset` bytes after
// the start of the block. Any read past the end of the copy leaves the block, which the address
// sanitizer reports; the bytes before the copy are filled with `filler` so that a read before the
// start would produce wrong answers. Offsets 0..63 give every alignment relative to vector blocks.
class PlacedBytes {
public:
    PlacedBytes(std::string_view bytes, std::size_t offset, char filler = 'a')
        : block_(std::make_unique<char[]>(offset + bytes.size())), offset_(offset),
          size_(bytes.size()) {
        std::memset(block_.get(), filler, offset);
        if (!bytes.empty()) {
            std::memcpy(block_.get() + offset, bytes.data(), bytes.size());
        }
    }
    std::string_view view() const { return {block_.get() + offset_, size_}; }

private:
    std::unique_ptr<char[]> block_;
    std::size_t offset_;
    std::size_t size_;
};

std::string Repeat(std::string_view unit, std::size_t count) {
    std::string out;
    out.reserve(unit.size() * count);
    for (std::size_t i = 0; i < count; ++i) {
        out += unit;
    }
    return out;
}

std::string RandomString(std::mt19937_64& random, std::string_view alphabet, std::size_t size) {
    std::string out(size, '\0');
    for (char& c : out) {
        c = alphabet[random() % alphabet.size()];
    }
    return out;
}

std::size_t Pick(std::mt19937_64& random, std::size_t bound) {
    return static_cast<std::size_t>(random() % bound);
}

// Small alphabets make overlaps and near misses frequent; NUL and bytes >= 0x80 are ordinary.
const std::string_view kAlphabets[] = {
    "ab"sv,
    "abc"sv,
    "a\0"sv,
    "\x80\xFF"sv,
    "\xC3\xA4"
    "a"sv,
    "\0\xFF"
    "a"sv,
};

// Text lengths: everything up to 200, then around multiples of the vector widths.
std::vector<std::size_t> TextLengths() {
    std::vector<std::size_t> lengths;
    for (std::size_t n = 0; n <= 200; ++n) {
        lengths.push_back(n);
    }
    for (std::size_t block = 16; block <= 1024; block += 16) {
        if (block > 200 && (block % 64 == 0 || block < 320)) {
            for (std::size_t n = block - 2; n <= block + 2; ++n) {
                lengths.push_back(n);
            }
        }
    }
    return lengths;
}

std::vector<std::size_t> WordLengths() {
    std::vector<std::size_t> lengths;
    for (std::size_t n = 1; n <= 70; ++n) {
        lengths.push_back(n);
    }
    for (const std::size_t n :
         std::initializer_list<std::size_t>{95, 127, 128, 129, 200, 255, 256, 257, 400, 700}) {
        lengths.push_back(n);
    }
    return lengths;
}

// The searches under test: each kernel through FindWord, and the public WordPosition, which has
// fast paths of its own for short texts.
struct Entry {
    std::string_view name;
    std::optional<SearchKernel> kernel; // empty: text::WordPosition
};

std::vector<Entry> Entries() {
    std::vector<Entry> entries;
    for (const SearchKernel kernel : text::detail::kSearchKernels) {
        entries.push_back({test_support::KernelName(kernel), kernel});
    }
    entries.push_back({"WordPosition", std::nullopt});
    return entries;
}

// Names the entry in messages about failed tests.
void PrintTo(const Entry& entry, std::ostream* out) {
    *out << entry.name;
}

class WordSearch : public ::testing::TestWithParam<Entry> {
protected:
    void SetUp() override {
        if (GetParam().kernel && !text::detail::KernelSupported(*GetParam().kernel)) {
            GTEST_SKIP() << "kernel not available on this machine";
        }
    }
    // Whether the search reports what it did; WordPosition does not.
    bool Traced() const { return GetParam().kernel.has_value(); }
    std::size_t Find(std::string_view word, std::string_view text,
                     SearchTrace* trace = nullptr) const {
        if (GetParam().kernel) {
            return FindWord(word, text, *GetParam().kernel, trace);
        }
        const std::int64_t position = text::WordPosition(word, text);
        return position == 0 ? kNotFound : static_cast<std::size_t>(position - 1);
    }
};

std::string EntryName(const ::testing::TestParamInfo<Entry>& entry) {
    return std::string(entry.param.name);
}

INSTANTIATE_TEST_SUITE_P(Searches, WordSearch, ::testing::ValuesIn(Entries()), EntryName);

TEST_P(WordSearch, RandomInputsOverSmallAlphabets) {
    std::mt19937_64 random(7);
    const std::vector<std::size_t> text_lengths = TextLengths();
    const std::vector<std::size_t> word_lengths = WordLengths();
    std::size_t found = 0;
    std::size_t cases = 0;
    for (std::size_t alphabet_index = 0; alphabet_index < std::size(kAlphabets); ++alphabet_index) {
        const std::string_view alphabet = kAlphabets[alphabet_index];
        for (const std::size_t text_length : text_lengths) {
            for (int round = 0; round < 6; ++round) {
                const std::string text_bytes = RandomString(random, alphabet, text_length);
                const std::size_t word_length = word_lengths[Pick(random, word_lengths.size())];
                std::string word_bytes;
                const std::size_t source = Pick(random, 3);
                if (source == 0 || word_length > text_length) {
                    word_bytes = RandomString(random, alphabet, word_length);
                } else {
                    // Cut from the text, in a third of the cases with one byte changed.
                    const std::size_t from = Pick(random, text_length - word_length + 1);
                    word_bytes = text_bytes.substr(from, word_length);
                    if (source == 2) {
                        word_bytes[Pick(random, word_length)] =
                            alphabet[Pick(random, alphabet.size())];
                    }
                }
                const PlacedBytes text(text_bytes, cases % 64, alphabet[0]);
                const PlacedBytes word(word_bytes, (cases / 64) % 64, alphabet[0]);
                const std::size_t expected = PlainScan(word.view(), text.view());
                ASSERT_EQ(Find(word.view(), text.view()), expected)
                    << "text length " << text_length << ", word length " << word_length
                    << ", alphabet #" << alphabet_index << ", case " << cases;
                found += expected != kNotFound ? 1 : 0;
                ++cases;
            }
        }
    }
    // The generator must produce both outcomes in quantity, or the comparison proves little.
    EXPECT_GT(found, cases / 4);
    EXPECT_LT(found, cases - cases / 4);
}

// A word made of bytes absent from the filler, planted at every possible position of texts of
// every length up to a few vector blocks and at every start alignment: exercises the block loop,
// the single block and the overlapping last block.
TEST_P(WordSearch, FindsWordPlantedAtEveryPosition) {
    const std::string_view pool =
        "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"sv;
    for (const std::size_t word_length :
         std::initializer_list<std::size_t>{1, 2, 3, 7, 15, 16, 17, 31, 32, 33, 63, 64, 65}) {
        const std::string word_bytes = Repeat(pool, 2).substr(0, word_length);
        for (std::size_t text_length = word_length; text_length <= 140; ++text_length) {
            for (std::size_t at = 0; at + word_length <= text_length; ++at) {
                std::string text_bytes(text_length, '.');
                text_bytes.replace(at, word_length, word_bytes);
                const PlacedBytes text(text_bytes, (text_length + at) % 64, '0');
                ASSERT_EQ(Find(word_bytes, text.view()), at)
                    << "text length " << text_length << ", word length " << word_length;
            }
            // The word cut short by the end of the text is not a match.
            std::string truncated(text_length, '.');
            truncated.replace(text_length - word_length + 1, word_length - 1,
                              word_bytes.substr(0, word_length - 1));
            const PlacedBytes text(truncated, text_length % 64, '0');
            ASSERT_EQ(Find(word_bytes, text.view()), kNotFound) << "text length " << text_length;
        }
    }
}

TEST_P(WordSearch, AllShortWordsInAllShortTextsOverTwoLetters) {
    // Every word of up to 6 letters against every text of up to 11 letters over {a, b}.
    const auto all_strings = [](std::size_t max_length) {
        std::vector<std::string> out{""};
        for (std::size_t length = 1; length <= max_length; ++length) {
            for (std::size_t bits = 0; bits < (std::size_t{1} << length); ++bits) {
                std::string s(length, 'a');
                for (std::size_t i = 0; i < length; ++i) {
                    if ((bits >> i & 1) != 0) {
                        s[i] = 'b';
                    }
                }
                out.push_back(std::move(s));
            }
        }
        return out;
    };
    const std::vector<std::string> words = all_strings(6);
    const std::vector<std::string> texts = all_strings(11);
    for (const std::string& word : words) {
        for (const std::string& text : texts) {
            ASSERT_EQ(Find(word, text), PlainScan(word, text))
                << "word '" << word << "', text '" << text << "'";
        }
    }
}

struct PeriodicCase {
    std::string_view name;
    std::string text;
    std::string word;
};

std::vector<PeriodicCase> PeriodicCases() {
    std::vector<PeriodicCase> cases;
    for (const std::size_t k :
         std::initializer_list<std::size_t>{1, 2, 7, 31, 32, 63, 64, 100, 511, 1023}) {
        const std::string run(k, 'a');
        const std::string text = Repeat("a", 6000);
        cases.push_back({"a...ab in a...a", text, run + "b"});
        cases.push_back({"ba...a in a...a", text, "b" + run});
        cases.push_back({"a...aba...a in a...a", text, run + "b" + run});
        cases.push_back({"a...a in a...a", text, run + run});
        cases.push_back({"a...ab at the end of a...a", text + "b", run + "b"});
        cases.push_back({"ba...a at the end of a...a", text + "b" + run, "b" + run});
        cases.push_back({"a...aba...a in the middle", text + "b" + text, run + "b" + run});
        const std::string abab = Repeat("ab", k);
        const std::string abab_text = Repeat("ab", 3000);
        cases.push_back({"abab...ac in abab...", abab_text, abab + "ac"});
        cases.push_back({"abab...ac at the end of abab...", abab_text + "ac", abab + "ac"});
        cases.push_back({"abab...a in abab...", abab_text, abab + "a"});
        cases.push_back({"baba...bb in abab...", abab_text, "b" + abab + "b"});
        cases.push_back({"aab...aab in aab...", Repeat("aab", 2000), Repeat("aab", k) + "b"});
    }
    return cases;
}

TEST_P(WordSearch, PeriodicAdversarialPatterns) {
    for (const PeriodicCase& c : PeriodicCases()) {
        const PlacedBytes text(c.text, c.word.size() % 64);
        ASSERT_EQ(Find(c.word, text.view()), PlainScan(c.word, c.text))
            << c.name << ", word length " << c.word.size();
    }
}

// Words cut from "QeQeQe..." with one byte replaced by a space. The probes land on 'Q' and 'e'
// (the two rarest different bytes), so every second position of a "QeQe..." text passes the
// prefilter and then fails verification at the space. The search has to notice and finish with
// Two-Way.
struct FallbackCase {
    std::string_view name;
    std::size_t word_length;
    std::size_t space_at;    // position of the space in the word
    std::size_t text_length; // length of the "QeQe..." text
    std::size_t planted_at;  // where the word is planted into that text, or kNotFound
};

TEST_P(WordSearch, FallsBackToTwoWayWhenThePrefilterStopsPaying) {
    const FallbackCase cases[] = {
        {"three bytes, absent", 3, 2, 50000, kNotFound},
        {"short word, absent", 5, 3, 50000, kNotFound},
        {"short word, near the end", 5, 3, 50000, 49990},
        {"short word, at the very end", 5, 2, 50000, 49995},
        {"block-sized word, absent", 32, 16, 50000, kNotFound},
        {"block-sized word, in the middle", 32, 31, 50000, 25000},
        {"long word, absent", 300, 150, 50000, kNotFound},
        {"long word, late, odd position", 300, 299, 50000, 40001},
        {"very long word, absent", 1500, 700, 60000, kNotFound},
    };
    for (const FallbackCase& c : cases) {
        std::string word_bytes = Repeat("Qe", c.word_length).substr(0, c.word_length);
        word_bytes[c.space_at] = ' ';
        std::string text_bytes = Repeat("Qe", c.text_length / 2);
        if (c.planted_at != kNotFound) {
            text_bytes.replace(c.planted_at, word_bytes.size(), word_bytes);
        }
        const text::detail::ProbePair probes = text::detail::ChooseProbes(word_bytes);
        ASSERT_EQ(word_bytes[probes.rare], 'Q') << c.name;
        ASSERT_EQ(word_bytes[probes.other], 'e') << c.name;

        const PlacedBytes text(text_bytes, c.text_length % 64, 'e');
        SearchTrace trace;
        const std::size_t expected = PlainScan(word_bytes, text_bytes);
        ASSERT_EQ(expected, c.planted_at) << c.name;
        EXPECT_EQ(Find(word_bytes, text.view(), &trace), expected) << c.name;
        if (!Traced()) {
            continue;
        }
        EXPECT_TRUE(trace.fell_back) << c.name;
        EXPECT_LE(trace.fallback_from, c.planted_at) << c.name;
        // Far fewer verifications than candidate positions: the prefilter gave up early.
        EXPECT_GT(trace.failed_verifications, 0u) << c.name;
        EXPECT_LT(trace.failed_verifications, c.text_length / 40) << c.name;
    }
}

TEST_P(WordSearch, KeepsThePrefilterWhenCandidatesAreRare) {
    // Eight equally likely letters and six-letter words: about one position in 64 passes the
    // probes, each costing one verification, which stays far below the budget.
    std::mt19937_64 random(99);
    const std::string_view letters = "abcdefgh"sv;
    const std::string text_bytes = RandomString(random, letters, 200000);
    for (int round = 0; round < 20; ++round) {
        const std::string word = RandomString(random, letters, 6);
        SearchTrace trace;
        const std::size_t expected = PlainScan(word, text_bytes);
        const std::size_t limit = expected == kNotFound ? text_bytes.size() : expected;
        ASSERT_EQ(Find(word, text_bytes, &trace), expected) << word;
        if (!Traced()) {
            continue;
        }
        EXPECT_FALSE(trace.fell_back) << word;
        if (limit > 20000) {
            EXPECT_GT(trace.failed_verifications, 0u) << word;
        }
    }
}

TEST_P(WordSearch, RandomPeriodicTexts) {
    std::mt19937_64 random(1234);
    std::size_t fallbacks = 0;
    for (int round = 0; round < 3000; ++round) {
        const std::string_view alphabet = kAlphabets[Pick(random, 3)];
        const std::string unit = RandomString(random, alphabet, 1 + Pick(random, 5));
        const std::size_t text_length = 200 + Pick(random, 6000);
        std::string text_bytes = Repeat(unit, text_length / unit.size() + 1).substr(0, text_length);
        const std::size_t word_length = 2 + Pick(random, round % 2 == 0 ? 40 : 400);
        if (word_length >= text_length) {
            continue;
        }
        std::string word_bytes = text_bytes.substr(Pick(random, unit.size()), word_length);
        if (round % 3 != 0) {
            word_bytes[Pick(random, word_length)] = alphabet[Pick(random, alphabet.size())];
        }
        if (round % 5 == 0) {
            // Plant the word somewhere late.
            text_bytes.replace(text_length - word_length - Pick(random, 50), word_length,
                               word_bytes);
        }
        const PlacedBytes text(text_bytes, Pick(random, 64), alphabet[0]);
        SearchTrace trace;
        ASSERT_EQ(Find(word_bytes, text.view(), &trace), PlainScan(word_bytes, text_bytes))
            << "round " << round;
        fallbacks += trace.fell_back ? 1 : 0;
    }
    if (Traced()) {
        EXPECT_GT(fallbacks, 100u);
    }
}

TEST(TwoWay, AgreesWithReferenceOnRandomInputs) {
    std::mt19937_64 random(42);
    const std::vector<std::size_t> word_lengths = WordLengths();
    for (const std::string_view alphabet : kAlphabets) {
        for (int round = 0; round < 4000; ++round) {
            const std::size_t text_length = Pick(random, 400);
            const std::string text = RandomString(random, alphabet, text_length);
            const std::size_t word_length = word_lengths[Pick(random, word_lengths.size())];
            std::string word;
            if (round % 2 == 0 && word_length <= text_length) {
                word = text.substr(Pick(random, text_length - word_length + 1), word_length);
                if (round % 4 == 0) {
                    word[Pick(random, word_length)] = alphabet[Pick(random, alphabet.size())];
                }
            } else {
                word = RandomString(random, alphabet, word_length);
            }
            ASSERT_EQ(FindTwoWay(word, text), PlainScan(word, text))
                << "word '" << word << "', text length " << text_length;
        }
    }
}

TEST(TwoWay, PeriodicAndFibonacciWords) {
    // Fibonacci words have many near-periods and stress the critical factorisation.
    std::vector<std::string> fibonacci{"b", "a"};
    while (fibonacci.back().size() < 3000) {
        fibonacci.push_back(fibonacci[fibonacci.size() - 1] + fibonacci[fibonacci.size() - 2]);
    }
    const std::string& long_fibonacci = fibonacci.back();
    std::mt19937_64 random(5);
    for (std::size_t i = 2; i + 1 < fibonacci.size(); ++i) {
        const std::string& word = fibonacci[i];
        for (int round = 0; round < 30; ++round) {
            std::string text = long_fibonacci.substr(Pick(random, 100));
            if (round % 2 == 1) {
                text[Pick(random, text.size())] ^= 1;
            }
            ASSERT_EQ(FindTwoWay(word, text), PlainScan(word, text)) << "F" << i;
            std::string mutated = word;
            mutated[Pick(random, mutated.size())] ^= 3;
            ASSERT_EQ(FindTwoWay(mutated, text), PlainScan(mutated, text)) << "F" << i;
        }
    }
    for (const PeriodicCase& c : PeriodicCases()) {
        ASSERT_EQ(FindTwoWay(c.word, c.text), PlainScan(c.word, c.text)) << c.name;
    }
}

TEST(TwoWay, EmptyAndOversizedWords) {
    EXPECT_EQ(FindTwoWay("", ""), kNotFound);
    EXPECT_EQ(FindTwoWay("", "abc"), kNotFound);
    EXPECT_EQ(FindTwoWay("abcd", "abc"), kNotFound);
    EXPECT_EQ(FindTwoWay("abc", "abc"), 0u);
}

struct ProbeCase {
    std::string_view word;
    std::size_t rare;
    std::size_t other;
};

TEST(ChooseProbes, PrefersRareBytes) {
    const ProbeCase cases[] = {
        {"ab"sv, 1, 0},       // 'b' is rarer than 'a'
        {"aaaa"sv, 0, 1},     // ties go to the earlier position
        {"eeQee"sv, 2, 0},    // upper case is rarer than lower case
        {"the Quiz"sv, 4, 7}, // 'Q' and 'z' beat the common letters
        {"Stra\xC3\x9F"
         "e"sv,
         5, 0},             // the second byte of 'ß', then 'S'
        {"x\0e"sv, 1, 0},   // control bytes are rarest
        {"ababac"sv, 1, 5}, // the second probe takes a different byte value
        {"QQQQ"sv, 0, 1},   // unless there is none
        {"e e e e e e e e e e e e e e e e e e e e e e e e e e e e e e e e e e e e e e Qe z"sv, 76,
         79}, // longer than 64 bytes
        {"zzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzz"sv,
         0, 1}, // longer than 64 bytes, one byte value
        {"                                                               Q"sv, 63, 0}, // 64 bytes
    };
    for (const ProbeCase& c : cases) {
        const text::detail::ProbePair probes = text::detail::ChooseProbes(c.word);
        EXPECT_EQ(probes.rare, c.rare) << c.word;
        EXPECT_EQ(probes.other, c.other) << c.word;
    }
}

TEST(ChooseProbes, ProbesAreTwoDistinctPositionsInsideTheWord) {
    std::mt19937_64 random(11);
    for (int round = 0; round < 5000; ++round) {
        const std::string word = RandomString(
            random, kAlphabets[Pick(random, std::size(kAlphabets))], 2 + Pick(random, 100));
        const text::detail::ProbePair probes = text::detail::ChooseProbes(word);
        ASSERT_LT(probes.rare, word.size());
        ASSERT_LT(probes.other, word.size());
        ASSERT_NE(probes.rare, probes.other);
    }
}

// Which kernels run is decided from the CPU and the OS; the compiler's own CPU detection, which
// also asks the OS whether it saves the vector registers, is the independent answer. A kernel
// wrongly taken as unsupported would also silently skip its instance of the suite above. Under
// WebAssembly there is nothing to detect: a module built with simd128 only runs on an engine that
// has it, and one built without has no vector kernel.
TEST(SearchKernels, TheBestKernelIsTheFastestTheMachineRuns) {
#if defined(__SSE2__) && (defined(__x86_64__) || defined(__i386__)) &&                             \
    (defined(__GNUC__) || defined(__clang__))
    const bool avx2 = __builtin_cpu_supports("avx2") != 0;
    EXPECT_TRUE(text::detail::KernelSupported(SearchKernel::Sse2));
    EXPECT_EQ(text::detail::KernelSupported(SearchKernel::Avx2), avx2);
    EXPECT_FALSE(text::detail::KernelSupported(SearchKernel::Simd128));
    EXPECT_EQ(text::detail::BestKernel(), avx2 ? SearchKernel::Avx2 : SearchKernel::Sse2);
#elif defined(__wasm_simd128__)
    EXPECT_FALSE(text::detail::KernelSupported(SearchKernel::Sse2));
    EXPECT_FALSE(text::detail::KernelSupported(SearchKernel::Avx2));
    EXPECT_TRUE(text::detail::KernelSupported(SearchKernel::Simd128));
    EXPECT_EQ(text::detail::BestKernel(), SearchKernel::Simd128);
#else
    EXPECT_FALSE(text::detail::KernelSupported(SearchKernel::Sse2));
    EXPECT_FALSE(text::detail::KernelSupported(SearchKernel::Avx2));
    EXPECT_FALSE(text::detail::KernelSupported(SearchKernel::Simd128));
    EXPECT_EQ(text::detail::BestKernel(), SearchKernel::Portable);
#endif
    EXPECT_TRUE(text::detail::KernelSupported(SearchKernel::Portable));
}

} // namespace
