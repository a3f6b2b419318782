// Runs a libFuzzer target's entry point without libFuzzer: for builds that have none (WebAssembly)
// and as a fixed, repeatable check in every test build. The target aborts on a wrong answer, which
// ends the run with a non-zero exit status.
//
//   <target>_replay [-runs=N] [-seed=S] [-max_len=L] [-print_inputs=1] [FILE_OR_FOLDER...]
//
// First every file given, and every file of every folder given (a corpus), then N pseudo-random
// inputs of up to L bytes. The random inputs come in three kinds, in turn, all of them with the
// first few bytes uniform (targets read their parameters from the front):
// - bytes of a small alphabet of 1 to 4 values, or of 16, so that pieces of the input repeat and
//   collide as words do in text;
// - a short random unit repeated, with a few bytes changed: periodic input;
// - a corpus file with some bytes changed, a piece cut out or a piece repeated.
// The inputs depend on the options alone, the same on every platform. After a failure, the same
// options with -print_inputs=1 write each input in hex to stderr before it runs: the last one
// written is the one that failed.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

using Input = std::vector<std::uint8_t>;

struct Options {
    std::size_t runs = 10000;
    std::uint64_t seed = 1;
    std::size_t max_len = 4096;
    bool print_inputs = false;
    std::vector<std::string> paths;
};

// The value of "-name=value", or nullptr when `argument` is not that option.
const char* OptionValue(std::string_view argument, std::string_view name) {
    if (argument.size() > name.size() + 2 && argument[0] == '-' &&
        argument.substr(1, name.size()) == name && argument[name.size() + 1] == '=') {
        return argument.data() + name.size() + 2;
    }
    return nullptr;
}

bool ParseNumber(const char* text, std::uint64_t& value) {
    char* end = nullptr;
    value = std::strtoull(text, &end, 10);
    return end != text && *end == '\0';
}

bool ParseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        std::uint64_t value = 0;
        if (const char* runs = OptionValue(argument, "runs")) {
            if (!ParseNumber(runs, value)) {
                return false;
            }
            options.runs = static_cast<std::size_t>(value);
        } else if (const char* seed = OptionValue(argument, "seed")) {
            if (!ParseNumber(seed, options.seed)) {
                return false;
            }
        } else if (const char* max_len = OptionValue(argument, "max_len")) {
            if (!ParseNumber(max_len, value) || value == 0) {
                return false;
            }
            options.max_len = static_cast<std::size_t>(value);
        } else if (const char* print = OptionValue(argument, "print_inputs")) {
            if (!ParseNumber(print, value)) {
                return false;
            }
            options.print_inputs = value != 0;
        } else if (!argument.empty() && argument[0] == '-') {
            return false;
        } else {
            options.paths.emplace_back(argument);
        }
    }
    return true;
}

bool ReadFile(const std::filesystem::path& path, Input& input) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    input.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// The files named and the files of the folders named, each folder's in the order of their names.
bool ReadCorpus(const std::vector<std::string>& paths, std::vector<Input>& corpus) {
    for (const std::string& name : paths) {
        std::error_code error;
        std::vector<std::filesystem::path> files;
        if (std::filesystem::is_directory(name, error)) {
            for (const auto& entry : std::filesystem::directory_iterator(name, error)) {
                if (entry.is_regular_file()) {
                    files.push_back(entry.path());
                }
            }
            std::sort(files.begin(), files.end());
        } else {
            files.emplace_back(name);
        }
        if (error) {
            std::fprintf(stderr, "cannot read %s: %s\n", name.c_str(), error.message().c_str());
            return false;
        }
        for (const std::filesystem::path& file : files) {
            Input input;
            if (!ReadFile(file, input)) {
                std::fprintf(stderr, "cannot read %s\n", file.string().c_str());
                return false;
            }
            corpus.push_back(std::move(input));
        }
    }
    return true;
}

class InputMaker {
public:
    InputMaker(std::uint64_t seed, std::size_t max_len, const std::vector<Input>& corpus)
        : random_(seed), max_len_(max_len), corpus_(corpus) {}

    Input Next(std::size_t run) {
        Input input;
        switch (run % 3) {
        case 0:
            input = FromAlphabet();
            break;
        case 1:
            input = Periodic();
            break;
        default:
            input = corpus_.empty() ? FromAlphabet() : Mutated();
            break;
        }
        for (std::size_t i = 0; i < input.size() && i < kUniformHead; ++i) {
            input[i] = Byte();
        }
        return input;
    }

private:
    static constexpr std::size_t kUniformHead = 4;

    std::size_t Below(std::size_t bound) { return static_cast<std::size_t>(random_() % bound); }
    std::uint8_t Byte() { return static_cast<std::uint8_t>(random_()); }

    // Mostly short inputs, where the search has its special cases, and some of any length.
    std::size_t Length() {
        return Below(2) == 0 ? Below(std::min<std::size_t>(max_len_, 96) + 1) : Below(max_len_ + 1);
    }

    Input Alphabet() {
        constexpr std::size_t kSizes[] = {1, 2, 2, 3, 4, 16};
        Input alphabet(kSizes[Below(std::size(kSizes))]);
        for (std::uint8_t& value : alphabet) {
            value = Byte();
        }
        return alphabet;
    }

    Input FromAlphabet() {
        const Input alphabet = Alphabet();
        Input input(Length());
        for (std::uint8_t& value : input) {
            value = alphabet[Below(alphabet.size())];
        }
        return input;
    }

    Input Periodic() {
        const Input alphabet = Alphabet();
        Input unit(1 + Below(8));
        for (std::uint8_t& value : unit) {
            value = alphabet[Below(alphabet.size())];
        }
        Input input(Length());
        for (std::size_t i = 0; i < input.size(); ++i) {
            input[i] = unit[i % unit.size()];
        }
        ChangeSomeBytes(input, alphabet);
        return input;
    }

    Input Mutated() {
        Input input = corpus_[Below(corpus_.size())];
        if (input.empty()) {
            return input;
        }
        switch (Below(3)) {
        case 0:
            ChangeSomeBytes(input, Alphabet());
            break;
        case 1: {
            const std::size_t from = Below(input.size());
            const std::size_t count = 1 + Below(input.size() - from);
            const auto start = input.begin() + static_cast<std::ptrdiff_t>(from);
            input.erase(start, start + static_cast<std::ptrdiff_t>(count));
            break;
        }
        default: {
            const std::size_t from = Below(input.size());
            const std::size_t count = 1 + Below(std::min<std::size_t>(input.size() - from, 64));
            const Input piece(input.begin() + static_cast<std::ptrdiff_t>(from),
                              input.begin() + static_cast<std::ptrdiff_t>(from + count));
            const std::size_t copies = 1 + Below(8);
            for (std::size_t i = 0; i < copies && input.size() + count <= max_len_; ++i) {
                input.insert(input.begin() + static_cast<std::ptrdiff_t>(from), piece.begin(),
                             piece.end());
            }
            break;
        }
        }
        if (input.size() > max_len_) {
            input.resize(max_len_);
        }
        return input;
    }

    void ChangeSomeBytes(Input& input, const Input& alphabet) {
        if (input.empty()) {
            return;
        }
        const std::size_t changes = Below(4);
        for (std::size_t i = 0; i < changes; ++i) {
            input[Below(input.size())] = alphabet[Below(alphabet.size())];
        }
    }

    std::mt19937_64 random_;
    std::size_t max_len_;
    const std::vector<Input>& corpus_;
};

void Run(const Input& input, bool print) {
    if (print) {
        std::fprintf(stderr, "input of %zu bytes:", input.size());
        for (const std::uint8_t value : input) {
            std::fprintf(stderr, " %02x", value);
        }
        std::fprintf(stderr, "\n");
    }
    // Like libFuzzer, an empty input still comes with a valid pointer.
    const std::uint8_t nothing = 0;
    LLVMFuzzerTestOneInput(input.empty() ? &nothing : input.data(), input.size());
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::fprintf(
            stderr,
            "usage: %s [-runs=N] [-seed=S] [-max_len=L] [-print_inputs=1] [FILE_OR_FOLDER...]\n",
            argv[0]);
        return 2;
    }
    std::vector<Input> corpus;
    if (!ReadCorpus(options.paths, corpus)) {
        return 1;
    }
    for (const Input& input : corpus) {
        Run(input, options.print_inputs);
    }
    InputMaker maker(options.seed, options.max_len, corpus);
    for (std::size_t run = 0; run < options.runs; ++run) {
        Run(maker.Next(run), options.print_inputs);
    }
    std::printf("%zu corpus inputs and %zu random inputs (seed %llu, up to %zu bytes) passed\n",
                corpus.size(), options.runs, static_cast<unsigned long long>(options.seed),
                options.max_len);
    return 0;
}
