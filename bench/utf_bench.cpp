// Google Benchmark of ui::Utf16ToUtf8: the conversion as it was (appending byte by byte, kept
// here as the baseline), the conversion now on each of its paths, its count alone, and Qt's
// QString::toUtf8 where Qt is at hand. Texts of 1 MiB and 16 MiB of UTF-16, of four kinds.
// Then one typed character in 16 MiB: ui::Utf8Mirror::Replace against converting the whole text
// again, as a field's backend would do without the mirror.
// Run it through bench/utf_ratios.py for MiB/s and the ratios.

#include "tests/support/utf16_reference.hpp"
#include "ui/utf/surrogates.hpp"
#include "ui/utf/utf.hpp"
#include "ui/utf/utf_mirror.hpp"

#include <benchmark/benchmark.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#ifdef WORTSUCHE_BENCH_QT
#include <QString>
#endif

namespace {

// The conversion before the count-then-fill rewrite, unchanged but for the surrogate halves,
// which it now takes from the library's one definition.
namespace bytewise {

using ui::IsHighSurrogate;
using ui::IsLowSurrogate;

constexpr char32_t Replacement = 0xFFFD;

void AppendUtf8(std::string& out, char32_t cp) {
    const auto byte = [](char32_t v) {
        return static_cast<char>(static_cast<unsigned char>(v));
    };
    if (cp < 0x80) {
        out += byte(cp);
    } else if (cp < 0x800) {
        out += byte(0xC0 | (cp >> 6));
        out += byte(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += byte(0xE0 | (cp >> 12));
        out += byte(0x80 | ((cp >> 6) & 0x3F));
        out += byte(0x80 | (cp & 0x3F));
    } else {
        out += byte(0xF0 | (cp >> 18));
        out += byte(0x80 | ((cp >> 12) & 0x3F));
        out += byte(0x80 | ((cp >> 6) & 0x3F));
        out += byte(0x80 | (cp & 0x3F));
    }
}

std::string Utf16ToUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 2);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        if (unit < 0x80) {
            out += static_cast<char>(unit);
        } else if (IsHighSurrogate(unit) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
            const char32_t cp =
                0x10000 + ((char32_t(unit) - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00);
            AppendUtf8(out, cp);
            ++i;
        } else if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
            AppendUtf8(out, Replacement);
        } else {
            AppendUtf8(out, unit);
        }
    }
    return out;
}

} // namespace bytewise

std::uint32_t Uniform(std::uint32_t low, std::uint32_t high, std::mt19937& random) {
    return std::uniform_int_distribution<std::uint32_t>(low, high)(random);
}

void AddCodePoint(std::u16string& text, std::uint32_t cp) {
    if (cp < 0x10000) {
        text += static_cast<char16_t>(cp);
    } else {
        text += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
        text += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
    }
}

// A code point of 1, 2, 3 or 4 UTF-8 bytes, each length as likely; never a surrogate.
std::uint32_t AnyLength(std::mt19937& random) {
    const std::uint32_t ranges[4][2] = {
        {0, 0x7F}, {0x80, 0x7FF}, {0x800, 0xFFFF}, {0x10000, 0x10FFFF}};
    const auto& range = ranges[Uniform(0, 3, random)];
    for (;;) {
        const std::uint32_t cp = Uniform(range[0], range[1], random);
        if (cp < 0xD800 || cp > 0xDFFF) {
            return cp;
        }
    }
}

struct Kind {
    const char* name;
    void (*add)(std::u16string& text, std::mt19937& random);
};

const Kind kKinds[] = {
    {"ascii",
     [](std::u16string& t, std::mt19937& r) {
         AddCodePoint(t, Uniform(0x20, 0x7E, r));
     }},
    // Mostly ASCII with an umlaut or sharp s now and then, like German prose.
    {"german",
     [](std::u16string& t, std::mt19937& r) {
         const char16_t special[] = {u'\u00E4', u'\u00F6', u'\u00FC', u'\u00DF'};
         AddCodePoint(t,
                      Uniform(0, 24, r) == 0 ? special[Uniform(0, 3, r)] : Uniform(0x20, 0x7E, r));
     }},
    {"mixed_1to4",
     [](std::u16string& t, std::mt19937& r) {
         AddCodePoint(t, AnyLength(r));
     }},
    // Any code point of the BMP or above, and now and then a lone surrogate half.
    {"random_cp_lone",
     [](std::u16string& t, std::mt19937& r) {
         const std::uint32_t roll = Uniform(0, 15, r);
         if (roll == 0) {
             const bool after_high = !t.empty() && t.back() >= 0xD800 && t.back() < 0xDC00;
             t += static_cast<char16_t>((after_high ? 0xD800 : 0xDC00) + Uniform(0, 0x3FF, r));
         } else if (roll == 1) {
             t += static_cast<char16_t>(0xD800 + Uniform(0, 0x3FF, r));
         } else {
             std::uint32_t cp = Uniform(0, 0x10FFFF, r);
             while (cp >= 0xD800 && cp <= 0xDFFF) {
                 cp = Uniform(0, 0x10FFFF, r);
             }
             AddCodePoint(t, cp);
         }
     }},
};

struct Case {
    std::string name;
    std::u16string text;
    std::string expected;
    bool large;
};

std::vector<Case> AllCases() {
    std::vector<Case> cases;
    std::mt19937 random(2024);
    for (const std::size_t mib : {std::size_t{1}, std::size_t{16}}) {
        for (const Kind& kind : kKinds) {
            const std::size_t units = mib * (std::size_t{1} << 20) / sizeof(char16_t);
            std::u16string text;
            text.reserve(units + 1);
            while (text.size() < units) {
                kind.add(text, random);
            }
            text.resize(units); // may cut a pair in half at the end: one more lone half
            std::string expected = test_support::ReferenceUtf8(text);
            cases.push_back({std::string(kind.name) + "/" + std::to_string(mib) + "MiB",
                             std::move(text), std::move(expected), mib == 16});
        }
    }
    return cases;
}

// The texts, made once for all benchmarks.
const std::vector<Case>& SharedCases() {
    static const std::vector<Case> cases = AllCases();
    return cases;
}

using Convert = std::function<std::string(std::u16string_view)>;

std::string OnPath(std::u16string_view text, ui::detail::Utf16Path path) {
    const std::size_t length = ui::detail::Utf8Length(text, path);
    std::string out(length, '\0');
    ui::detail::WriteUtf8(text, out.data(), length, path);
    return out;
}

struct Contender {
    const char* name;
    Convert convert;
    bool count_only = false;
};

std::vector<Contender> Contenders() {
    using ui::detail::Utf16Path;
    std::vector<Contender> all = {
        {"bytewise", bytewise::Utf16ToUtf8},
        {"Utf16ToUtf8",
         [](std::u16string_view t) {
             return ui::Utf16ToUtf8(t);
         }},
    };
    const std::pair<const char*, Utf16Path> paths[] = {{"path_portable", Utf16Path::Portable},
                                                       {"path_sse2", Utf16Path::Sse2},
                                                       {"path_avx2", Utf16Path::Avx2}};
    for (const auto& [name, path] : paths) {
        if (ui::detail::PathSupported(path)) {
            const Utf16Path p = path;
            all.push_back({name, [p](std::u16string_view t) {
                               return OnPath(t, p);
                           }});
        }
    }
    all.push_back({"Utf8Length", nullptr, true});
#ifdef WORTSUCHE_BENCH_QT
    all.push_back({"QString_toUtf8", nullptr});
#endif
    return all;
}

void RegisterAll() {
    const std::vector<Case>& cases = SharedCases();
    static const std::vector<Contender> contenders = Contenders();
    for (const Case& c : cases) {
        for (const Contender& contender : contenders) {
            const std::string name = c.name + "/" + contender.name;
            benchmark::internal::Benchmark* b = benchmark::RegisterBenchmark(
                name.c_str(), [&c, &contender](benchmark::State& state) {
                    const std::u16string_view text = c.text;
                    if (contender.count_only) {
                        if (ui::Utf8Length(text) != c.expected.size()) {
                            state.SkipWithError("wrong count");
                            return;
                        }
                        for (auto _ : state) {
                            benchmark::DoNotOptimize(ui::Utf8Length(text));
                        }
#ifdef WORTSUCHE_BENCH_QT
                    } else if (contender.convert == nullptr) {
                        // Qt's own rules for lone halves may differ; the benchmark only notes it.
                        const QString qtext =
                            QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
                        const QByteArray bytes = qtext.toUtf8();
                        state.counters["same_bytes"] =
                            std::string_view(bytes.constData(),
                                             static_cast<std::size_t>(bytes.size())) == c.expected;
                        for (auto _ : state) {
                            benchmark::DoNotOptimize(qtext.toUtf8());
                        }
#endif
                    } else {
                        if (contender.convert(text) != c.expected) {
                            state.SkipWithError("wrong bytes");
                            return;
                        }
                        for (auto _ : state) {
                            benchmark::DoNotOptimize(contender.convert(text));
                        }
                    }
                    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                                            static_cast<std::int64_t>(text.size() * 2));
                    state.counters["utf8_bytes"] = static_cast<double>(c.expected.size());
                });
            // Repetitions tame the noise of a shared machine; bench/utf_ratios.py uses the
            // medians.
            b->Unit(benchmark::kMillisecond)
                ->MinWarmUpTime(0.05)
                ->MinTime(c.large ? 0.5 : 0.2)
                ->Repetitions(3)
                ->ReportAggregatesOnly(true);
        }
    }
}

// Where a character is typed: at the end, in the middle, or by turns at a quarter and at three
// quarters of the text (a click elsewhere before each key, so that every change walks far).
enum class Where { End, Middle, Far };

// A unit index near `unit` that starts a code point: not between the halves of a pair.
std::size_t StartNear(std::u16string_view text, std::size_t unit) {
    return unit > 0 && unit < text.size() && ui::IsHighSurrogate(text[unit - 1]) &&
                   ui::IsLowSurrogate(text[unit])
               ? unit + 1
               : unit;
}

// Each iteration types the character and deletes it again at each place: two changes a place.
// items_per_second counts changes, so that 1000 / items_per_second is ms per change.
void TypeIn(benchmark::State& state, const Case& c, Where where, bool mirror) {
    const std::u16string& base = c.text;
    // A character of the text's own kind: ASCII, three bytes, or a pair of units.
    const std::u16string typed = c.name.starts_with("ascii")        ? u"x"
                                 : c.name.starts_with("mixed_1to4") ? u"\u20AC"
                                                                    : u"\U0001F600";
    std::vector<std::size_t> places;
    switch (where) {
    case Where::End:
        places = {base.size()};
        break;
    case Where::Middle:
        places = {StartNear(base, base.size() / 2)};
        break;
    case Where::Far:
        places = {StartNear(base, base.size() / 4), StartNear(base, base.size() / 4 * 3)};
        break;
    }
    std::vector<std::u16string> typedTexts;
    for (const std::size_t at : places) {
        typedTexts.push_back(base);
        typedTexts.back().insert(at, typed);
    }
    ui::Utf8Mirror utf8;
    utf8.Reset(base);
    for (std::size_t i = 0; i < places.size(); ++i) {
        utf8.Replace(typedTexts[i], places[i], 0, typed.size());
        if (utf8.Utf8() != ui::Utf16ToUtf8(typedTexts[i])) {
            state.SkipWithError("wrong bytes after typing");
            return;
        }
        utf8.Replace(base, places[i], typed.size(), 0);
        if (utf8.Utf8() != c.expected) {
            state.SkipWithError("wrong bytes after deleting");
            return;
        }
    }
    for (auto _ : state) {
        for (std::size_t i = 0; i < places.size(); ++i) {
            if (mirror) {
                utf8.Replace(typedTexts[i], places[i], 0, typed.size());
                benchmark::DoNotOptimize(utf8.Utf8().data());
                utf8.Replace(base, places[i], typed.size(), 0);
                benchmark::DoNotOptimize(utf8.Utf8().data());
            } else {
                benchmark::DoNotOptimize(ui::Utf16ToUtf8(typedTexts[i]));
                benchmark::DoNotOptimize(ui::Utf16ToUtf8(base));
            }
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(2 * places.size()));
}

void RegisterTyping() {
    const std::vector<Case>& cases = SharedCases();
    const std::pair<const char*, Where> places[] = {
        {"end", Where::End}, {"middle", Where::Middle}, {"far", Where::Far}};
    for (const Case& c : cases) {
        if (!c.large || c.name.starts_with("german")) {
            continue;
        }
        for (const auto& [place, where] : places) {
            for (const bool mirror : {true, false}) {
                const std::string name = c.name + "/type_" + place + "/" +
                                         (mirror ? "Utf8Mirror_Replace" : "whole_Utf16ToUtf8");
                const Where w = where;
                benchmark::RegisterBenchmark(
                    name.c_str(),
                    [&c, w, mirror](benchmark::State& state) { TypeIn(state, c, w, mirror); })
                    ->Unit(benchmark::kMicrosecond)
                    ->MinWarmUpTime(0.05)
                    ->MinTime(0.3)
                    ->Repetitions(3)
                    ->ReportAggregatesOnly(true);
            }
        }
    }
}

const char* PathName(ui::detail::Utf16Path path) {
    switch (path) {
    case ui::detail::Utf16Path::Portable:
        return "portable";
    case ui::detail::Utf16Path::Sse2:
        return "sse2";
    case ui::detail::Utf16Path::Avx2:
        return "avx2";
    }
    return "?";
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::AddCustomContext("utf16_path", PathName(ui::detail::BestPath()));
    benchmark::AddCustomContext("note", "MiB are of the UTF-16 input; utf8_bytes is the output");
    RegisterAll();
    RegisterTyping();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
