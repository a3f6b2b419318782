// Per-MiB time of every search kernel the build runs, on the natural text of
// bench/natural_text.hpp at 1 MiB and 16 MiB, with the word absent and with the word at the end.
// The same source is built natively and for WebAssembly, so that bench/wasm_search_ratios.py can
// set the kernels of both builds side by side: the native AVX2 kernel against the simd128 kernel
// and the portable path under node.
//
// Google Benchmark is not at hand under emscripten, so the timing is this program's own, the same
// in both builds. It takes Google Benchmark's options and writes its JSON report, which
// bench/gbench.py reads:
//
//   search_kernel_bench [--benchmark_format=console|json] [--benchmark_filter=REGEX]
//                       [--benchmark_repetitions=N] [--benchmark_min_time=SECONDS]
//                       [--benchmark_enable_random_interleaving=true|false]
//
// Every repetition times as many calls as fill the minimum time, and the report holds each
// repetition and their median. With random interleaving (the default) the repetitions of all
// benchmarks run in a shuffled order, so that a noisy neighbour slows every kernel alike. Times
// are wall-clock times: under node there is no clock of the process's own CPU time.

#include "bench/natural_text.hpp"
#include "tests/support/kernel_names.hpp"
#include "tests/support/plain_scan.hpp"
#include "text/word_search.hpp"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <iterator>
#include <random>
#include <regex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using text::detail::SearchKernel;

constexpr std::size_t kMiB = std::size_t{1} << 20;
constexpr std::size_t kSizes[] = {1 * kMiB, 16 * kMiB};
constexpr std::size_t kWordLengths[] = {1, 2, 5, 16, 32, 256};

struct Options {
    bool json = false;
    std::string filter = ".";
    std::size_t repetitions = 7;
    double min_time = 0.05;
    bool interleave = true;
};

// The value of "--name=value", or nullptr when `argument` is not that option.
const char* OptionValue(std::string_view argument, std::string_view name) {
    if (argument.size() > name.size() + 3 && argument.substr(0, 2) == "--" &&
        argument.substr(2, name.size()) == name && argument[name.size() + 2] == '=') {
        return argument.data() + name.size() + 3;
    }
    return nullptr;
}

bool ParseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (const char* format = OptionValue(argument, "benchmark_format")) {
            options.json = std::string_view(format) == "json";
            if (!options.json && std::string_view(format) != "console") {
                return false;
            }
        } else if (const char* filter = OptionValue(argument, "benchmark_filter")) {
            options.filter = filter;
        } else if (const char* repetitions = OptionValue(argument, "benchmark_repetitions")) {
            options.repetitions = static_cast<std::size_t>(std::strtoul(repetitions, nullptr, 10));
            if (options.repetitions == 0) {
                return false;
            }
        } else if (const char* min_time = OptionValue(argument, "benchmark_min_time")) {
            // Google Benchmark also takes "0.5s".
            options.min_time = std::strtod(min_time, nullptr);
            if (!(options.min_time > 0)) {
                return false;
            }
        } else if (const char* interleave =
                       OptionValue(argument, "benchmark_enable_random_interleaving")) {
            options.interleave = std::string_view(interleave) == "true";
        } else {
            return false;
        }
    }
    return true;
}

struct Benchmark {
    std::string name; // <case>/<kernel>
    std::string_view word;
    std::string_view text;
    SearchKernel kernel;
    std::size_t expected;
    std::size_t iterations = 0;
    std::vector<double> seconds_per_call; // one a repetition
};

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration elapsed) {
    return std::chrono::duration<double>(elapsed).count();
}

// Keeps the searches from being optimised away.
volatile std::size_t sink = 0;

double TimeCalls(const Benchmark& b, std::size_t calls) {
    const Clock::time_point start = Clock::now();
    for (std::size_t i = 0; i < calls; ++i) {
        sink = sink + text::detail::FindWord(b.word, b.text, b.kernel);
    }
    return Seconds(Clock::now() - start);
}

// Calls enough for the minimum time, from the calls that fill a quarter of it.
std::size_t Calibrate(const Benchmark& b, double min_time) {
    std::size_t calls = 1;
    double elapsed = TimeCalls(b, calls);
    while (elapsed < min_time / 4) {
        calls *= 2;
        elapsed = TimeCalls(b, calls);
    }
    const double per_call = elapsed / static_cast<double>(calls);
    return std::max<std::size_t>(1, static_cast<std::size_t>(min_time / per_call + 0.5));
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The texts, words and benchmarks. A deque never moves its elements, so the views of the
// benchmarks into the texts and words stay valid.
struct Suite {
    std::deque<std::string> texts;
    std::deque<std::string> words;
    std::vector<Benchmark> benchmarks;
};

void BuildSuite(Suite& suite, const std::regex& filter) {
    const std::string& natural = suite.texts.emplace_back(
        bench_text::NaturalText(*std::max_element(std::begin(kSizes), std::end(kSizes)), 0x5EED));
    for (const std::size_t length : kWordLengths) {
        suite.words.push_back(length == 1 ? std::string("X") : bench_text::AbsentWord(length));
    }
    for (const std::size_t size : kSizes) {
        const std::string_view absent_text = std::string_view(natural).substr(0, size);
        for (const std::string& word : suite.words) {
            // The word replaces the end of the text: the whole text is searched and the word found.
            std::string& with_word =
                suite.texts.emplace_back(absent_text.substr(0, size - word.size()));
            with_word += word;
            const std::string size_label = "natural_" + std::to_string(size / kMiB) + "MiB";
            const std::string len = "/len" + std::to_string(word.size());
            const std::pair<std::string, std::string_view> cases[] = {
                {size_label + "/absent" + len, absent_text},
                {size_label + "/end" + len, with_word},
            };
            for (const auto& [label, text] : cases) {
                const std::size_t expected = test_support::PlainScan(word, text);
                for (const SearchKernel kernel : text::detail::kSearchKernels) {
                    std::string name = label + "/" + std::string(test_support::KernelName(kernel));
                    if (text::detail::KernelSupported(kernel) && std::regex_search(name, filter)) {
                        suite.benchmarks.push_back(
                            {std::move(name), word, text, kernel, expected, 0, {}});
                    }
                }
            }
        }
    }
}

// Checks every answer, then times the repetitions; false when a kernel gives a wrong answer.
bool RunSuite(Suite& suite, const Options& options) {
    for (Benchmark& b : suite.benchmarks) {
        const std::size_t found = text::detail::FindWord(b.word, b.text, b.kernel);
        if (found != b.expected) {
            std::fprintf(stderr, "%s: found %zu, expected %zu\n", b.name.c_str(), found,
                         b.expected);
            return false;
        }
        b.iterations = Calibrate(b, options.min_time);
    }
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < suite.benchmarks.size(); ++i) {
        order.insert(order.end(), options.repetitions, i);
    }
    if (options.interleave) {
        std::mt19937_64 random(42);
        std::shuffle(order.begin(), order.end(), random);
    }
    for (const std::size_t i : order) {
        Benchmark& b = suite.benchmarks[i];
        b.seconds_per_call.push_back(TimeCalls(b, b.iterations) /
                                     static_cast<double>(b.iterations));
    }
    return true;
}

const char* Platform() {
#if defined(__wasm__)
    return "wasm32";
#elif defined(__x86_64__)
    return "x86_64";
#else
    return "other";
#endif
}

// One entry of Google Benchmark's JSON report.
void PrintEntry(const Benchmark& b, std::size_t family, const char* run_type,
                const std::string& extra, double seconds_per_call, bool last) {
    const double ns = seconds_per_call * 1e9;
    std::printf("    {\n");
    std::printf("      \"name\": \"%s%s\",\n", b.name.c_str(),
                std::string_view(run_type) == "aggregate" ? "_median" : "");
    std::printf("      \"family_index\": %zu,\n", family);
    std::printf("      \"per_family_instance_index\": 0,\n");
    std::printf("      \"run_name\": \"%s\",\n", b.name.c_str());
    std::printf("      \"run_type\": \"%s\",\n", run_type);
    std::printf("%s", extra.c_str());
    std::printf("      \"threads\": 1,\n");
    std::printf("      \"iterations\": %zu,\n", b.iterations);
    std::printf("      \"real_time\": %.6e,\n", ns);
    std::printf("      \"cpu_time\": %.6e,\n", ns);
    std::printf("      \"time_unit\": \"ns\",\n");
    std::printf("      \"bytes_per_second\": %.6e\n",
                static_cast<double>(b.text.size()) / seconds_per_call);
    std::printf("    }%s\n", last ? "" : ",");
}

void PrintJson(const Suite& suite, const Options& options, const char* executable) {
    char date[64] = "";
    const std::time_t now = std::time(nullptr);
    std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S%z", std::localtime(&now));
    std::printf("{\n  \"context\": {\n");
    std::printf("    \"date\": \"%s\",\n", date);
    std::printf("    \"executable\": \"%s\",\n", executable);
    std::printf("    \"platform\": \"%s\",\n", Platform());
    std::printf("    \"word_search_kernel\": \"%s\",\n",
                std::string(test_support::KernelName(text::detail::BestKernel())).c_str());
    std::printf("    \"timer\": \"wall clock, %zu repetitions of at least %g s\",\n",
                options.repetitions, options.min_time);
#ifdef __OPTIMIZE__
    std::printf("    \"build\": \"optimised\"\n");
#else
    std::printf("    \"build\": \"not optimised\"\n");
#endif
    std::printf("  },\n  \"benchmarks\": [\n");
    for (std::size_t family = 0; family < suite.benchmarks.size(); ++family) {
        const Benchmark& b = suite.benchmarks[family];
        const std::string repetitions =
            "      \"repetitions\": " + std::to_string(b.seconds_per_call.size()) + ",\n";
        for (std::size_t i = 0; i < b.seconds_per_call.size(); ++i) {
            PrintEntry(b, family, "iteration",
                       repetitions + "      \"repetition_index\": " + std::to_string(i) + ",\n",
                       b.seconds_per_call[i], false);
        }
        PrintEntry(b, family, "aggregate", repetitions + "      \"aggregate_name\": \"median\",\n",
                   Median(b.seconds_per_call), family + 1 == suite.benchmarks.size());
    }
    std::printf("  ]\n}\n");
}

void PrintTable(const Suite& suite) {
    std::printf("%-40s %12s %10s\n", "benchmark", "us/MiB", "GiB/s");
    for (const Benchmark& b : suite.benchmarks) {
        const double seconds = Median(b.seconds_per_call);
        const double mib = static_cast<double>(b.text.size()) / static_cast<double>(kMiB);
        std::printf("%-40s %12.1f %10.2f\n", b.name.c_str(), seconds * 1e6 / mib,
                    mib / 1024 / seconds);
    }
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::fprintf(stderr,
                     "usage: %s [--benchmark_format=console|json] [--benchmark_filter=REGEX]\n"
                     "  [--benchmark_repetitions=N] [--benchmark_min_time=SECONDS]\n"
                     "  [--benchmark_enable_random_interleaving=true|false]\n",
                     argv[0]);
        return 2;
    }
    Suite suite;
    BuildSuite(suite, std::regex(options.filter));
    if (!RunSuite(suite, options)) {
        return 1;
    }
    if (options.json) {
        PrintJson(suite, options, argv[0]);
    } else {
        PrintTable(suite);
    }
    return 0;
}
