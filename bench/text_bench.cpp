// WordPosition against the substring searches one would otherwise use, all in one run.
//
// Benchmark names are "<case>/<contender>"; bench/ratios.py groups them by case and computes the
// ratios. Every benchmark reports bytes of text searched per second.

#include "bench/natural_text.hpp"
#include "tests/support/kernel_names.hpp"
#include "tests/support/plain_scan.hpp"
#include "text/text_measures.hpp"
#include "text/word_search.hpp"

#include <benchmark/benchmark.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace std::string_view_literals;
using bench_text::AbsentWord;
using bench_text::NaturalText;

constexpr std::size_t kNaturalSize = std::size_t{64} << 20;
constexpr std::size_t kAdversarialSize = std::size_t{4} << 20;

// ---------------------------------------------------------------------------------------------
// Text (the generator is in bench/natural_text.hpp)

const std::string& Natural() {
    static const std::string text = NaturalText(kNaturalSize, 0x5EED);
    return text;
}

// ---------------------------------------------------------------------------------------------
// Contenders

using Search = std::function<std::size_t(std::string_view text)>;
using SearchFactory = std::function<Search(std::string_view word)>;

struct Contender {
    std::string_view name;
    SearchFactory make;
    bool quadratic; // worst case grows with word length times text length
};

std::vector<Contender> Contenders(bool one_byte) {
    std::vector<Contender> contenders = {
        {"WordPosition",
         [](std::string_view word) -> Search {
             return [word](std::string_view text) {
                 return static_cast<std::size_t>(text::WordPosition(word, text));
             };
         },
         false},
        {"memmem",
         [](std::string_view word) -> Search {
             return [word](std::string_view text) {
                 const void* hit = memmem(text.data(), text.size(), word.data(), word.size());
                 return hit == nullptr
                            ? std::string_view::npos
                            : static_cast<std::size_t>(static_cast<const char*>(hit) - text.data());
             };
         },
         false},
        {"string_view_find",
         [](std::string_view word) -> Search {
             return [word](std::string_view text) {
                 return text.find(word);
             };
         },
         true},
        {"boyer_moore_horspool",
         [](std::string_view word) -> Search {
             // The searcher's tables are built once, outside the timed loop.
             const std::boyer_moore_horspool_searcher searcher(word.begin(), word.end());
             return [searcher](std::string_view text) {
                 const auto [first, last] = searcher(text.begin(), text.end());
                 static_cast<void>(last);
                 return first == text.end() ? std::string_view::npos
                                            : static_cast<std::size_t>(first - text.begin());
             };
         },
         true},
        {"naive_scan",
         [](std::string_view word) -> Search {
             return [word](std::string_view text) {
                 return test_support::PlainScan(word, text);
             };
         },
         true},
    };
    if (one_byte) {
        contenders.push_back({"memchr",
                              [](std::string_view word) -> Search {
                                  return [c = word.front()](std::string_view text) {
                                      const void* hit = std::memchr(text.data(), c, text.size());
                                      return hit == nullptr
                                                 ? std::string_view::npos
                                                 : static_cast<std::size_t>(
                                                       static_cast<const char*>(hit) - text.data());
                                  };
                              },
                              false});
    }
    return contenders;
}

// ---------------------------------------------------------------------------------------------
// Cases

enum class Kind {
    Large,       // 64 MiB: throughput
    Short,       // 64 B and 4 KiB: per-call overhead
    Adversarial, // periodic texts that make naive searches quadratic
};

struct Case {
    std::string name;
    std::string_view text; // points into storage owned by Keep()
    std::string word;
    std::size_t expected; // 0-based offset or npos, checked before timing
    Kind kind;
};

// Texts of the cases; a deque never moves its elements, so views into them stay valid.
std::string_view Keep(std::string text) {
    static std::deque<std::string> storage;
    storage.push_back(std::move(text));
    return storage.back();
}

std::size_t Reference(std::string_view word, std::string_view text) {
    const void* hit = memmem(text.data(), text.size(), word.data(), word.size());
    return hit == nullptr ? std::string_view::npos
                          : static_cast<std::size_t>(static_cast<const char*>(hit) - text.data());
}

// Natural text with the word absent, and the same text with the word replacing its end.
void AddNaturalCases(std::vector<Case>& cases, std::string_view label, std::size_t size,
                     std::initializer_list<std::size_t> lengths) {
    const Kind kind = size == kNaturalSize ? Kind::Large : Kind::Short;
    const std::string_view absent_text =
        size == kNaturalSize ? std::string_view(Natural()) : Keep(Natural().substr(0, size));
    for (const std::size_t length : lengths) {
        const std::string word = length == 1 ? std::string("X") : AbsentWord(length);
        if (word.size() != length || Reference(word, Natural()) != std::string_view::npos) {
            std::fprintf(stderr, "word of length %zu occurs in the text\n", length);
            std::exit(1);
        }
        const std::string len = "/len" + std::to_string(length);
        cases.push_back({std::string(label) + "/absent" + len, absent_text, word,
                         std::string_view::npos, kind});
        std::string with_word(absent_text.substr(0, size - length));
        with_word += word;
        cases.push_back({std::string(label) + "/end" + len, Keep(std::move(with_word)), word,
                         size - length, kind});
    }
}

void AddAdversarialCases(std::vector<Case>& cases) {
    const std::string_view run = Keep(std::string(kAdversarialSize, 'a'));
    std::string abab;
    abab.reserve(kAdversarialSize);
    while (abab.size() < kAdversarialSize) {
        abab += "ab";
    }
    const std::string_view abab_text = Keep(std::move(abab));
    std::string qeqe;
    qeqe.reserve(kAdversarialSize);
    while (qeqe.size() < kAdversarialSize) {
        qeqe += "Qe";
    }
    const std::string_view qeqe_text = Keep(std::move(qeqe));
    for (const std::size_t length : {std::size_t{64}, std::size_t{1024}}) {
        const std::string len = "/len" + std::to_string(length);
        const std::string a_run(length - 1, 'a');
        cases.push_back({"adversarial/a_run/a..ab" + len, run, a_run + "b", std::string_view::npos,
                         Kind::Adversarial});
        cases.push_back({"adversarial/a_run/ba..a" + len, run, "b" + a_run, std::string_view::npos,
                         Kind::Adversarial});
        const std::string half(length / 2 - 1, 'a');
        cases.push_back({"adversarial/a_run/a..aba..a" + len, run, half + "b" + half + "a",
                         std::string_view::npos, Kind::Adversarial});
        std::string word;
        while (word.size() + 2 < length) {
            word += "ab";
        }
        word += "ac";
        cases.push_back({"adversarial/abab/abab..ac" + len, abab_text, word, std::string_view::npos,
                         Kind::Adversarial});
        // Built against the prefilter: the rarest bytes 'Q' and 'e' line up at every second
        // position and only the space in the middle differs, so WordPosition has to notice and
        // switch to Two-Way.
        std::string decoy;
        while (decoy.size() < length) {
            decoy += "Qe";
        }
        decoy[length / 2] = ' ';
        cases.push_back({"adversarial/QeQe/decoyed_probes" + len, qeqe_text, decoy,
                         std::string_view::npos, Kind::Adversarial});
    }
}

std::vector<Case> AllCases() {
    std::vector<Case> cases;
    AddNaturalCases(cases, "natural_64MiB", kNaturalSize, {1, 2, 5, 16, 32, 256});
    AddNaturalCases(cases, "short_4KiB", 4096, {1, 2, 5, 16, 32, 256});
    AddNaturalCases(cases, "short_64B", 64, {1, 2, 5, 16, 32});
    AddAdversarialCases(cases);
    return cases;
}

bool Agrees(std::string_view contender, std::size_t answer, std::size_t expected) {
    if (contender == "WordPosition") {
        return answer == (expected == std::string_view::npos ? 0 : expected + 1);
    }
    return answer == expected;
}

void RegisterAll() {
    static const std::vector<Case> cases = AllCases();
    static const std::vector<Contender> multi_byte = Contenders(false);
    static const std::vector<Contender> single_byte = Contenders(true);
    for (const Case& c : cases) {
        for (const Contender& contender : c.word.size() == 1 ? single_byte : multi_byte) {
            const std::string name = c.name + "/" + std::string(contender.name);
            benchmark::internal::Benchmark* b = benchmark::RegisterBenchmark(
                name.c_str(), [&c, &contender](benchmark::State& state) {
                    const Search search = contender.make(c.word);
                    if (!Agrees(contender.name, search(c.text), c.expected)) {
                        state.SkipWithError("wrong answer");
                        return;
                    }
                    for (auto _ : state) {
                        benchmark::DoNotOptimize(search(c.text));
                    }
                    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                                            static_cast<std::int64_t>(c.text.size()));
                });
            // Repetitions tame the noise of a shared machine; bench/ratios.py uses the medians.
            switch (c.kind) {
            case Kind::Large:
                b->MinWarmUpTime(0.05)->MinTime(0.2)->Repetitions(3)->ReportAggregatesOnly(true);
                break;
            case Kind::Short:
                b->MinWarmUpTime(0.05)->MinTime(0.05)->Repetitions(5)->ReportAggregatesOnly(true);
                break;
            case Kind::Adversarial:
                if (contender.quadratic) {
                    // One pass of the quadratic searches over these texts takes up to seconds.
                    b->Iterations(1);
                } else {
                    b->MinWarmUpTime(0.05)->MinTime(0.1)->Repetitions(3)->ReportAggregatesOnly(
                        true);
                }
                break;
            }
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::AddCustomContext("word_search_kernel",
                                std::string(test_support::KernelName(text::detail::BestKernel())));
    benchmark::AddCustomContext(
        "note", "quadratic contenders (string_view_find, boyer_moore_horspool, naive_scan) run a "
                "single iteration on the adversarial cases");
    RegisterAll();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
