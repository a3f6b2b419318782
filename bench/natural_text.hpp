#pragma once

// The natural text of the search benchmarks: German and English prose made of frequent words, with
// capitals after full stops, commas and line breaks, generated the same way on every platform, and
// words that do not occur in it. text_bench and search_kernel_bench search the same texts.

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>

namespace bench_text {

// Deterministic 64-bit generator (xorshift*), identical on every platform.
class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed) {}
    std::uint64_t Next() {
        state_ ^= state_ >> 12;
        state_ ^= state_ << 25;
        state_ ^= state_ >> 27;
        return state_ * 0x2545F4914F6CDD1DULL;
    }
    std::size_t Below(std::size_t bound) { return static_cast<std::size_t>(Next() % bound); }

private:
    std::uint64_t state_;
};

// Frequent words first, so that picking with a skewed distribution gives prose-like statistics.
inline constexpr std::string_view kWords[] = {
    "der",        "die",       "und",      "the",       "in",          "das",       "of",
    "and",        "zu",        "to",       "den",       "ist",         "a",         "nicht",
    "von",        "is",        "sie",      "mit",       "that",        "es",        "für",
    "auf",        "it",        "dem",      "sich",      "des",         "was",       "ein",
    "eine",       "for",       "on",       "auch",      "als",         "with",      "an",
    "wir",        "be",        "über",     "nach",      "this",        "bei",       "aus",
    "noch",       "have",      "wie",      "from",      "oder",        "um",        "they",
    "schon",      "wenn",      "but",      "nur",       "Straße",      "Größe",     "Mädchen",
    "schön",      "Brücke",    "Bäcker",   "grün",      "müssen",      "können",    "Café",
    "Fußball",    "Übung",     "Äpfel",    "Öl",        "Käse",        "weiß",      "heißen",
    "später",     "natürlich", "Stadt",    "Haus",      "Wasser",      "Sonne",     "Zeit",
    "Jahr",       "Menschen",  "Arbeit",   "Kinder",    "Welt",        "words",     "search",
    "string",     "window",    "length",   "button",    "number",      "between",   "because",
    "people",     "would",     "there",    "their",     "about",       "which",     "other",
    "résumé",     "naïve",     "café",     "Zürich",    "München",     "Köln",      "Düsseldorf",
    "Österreich", "Schweiz",   "Bahnhof",  "Fenster",   "Zeichen",     "Länge",     "Position",
    "Eingabe",    "Ausgabe",   "Suche",    "Wortsuche", "Textfeld",    "Ergebnis",  "gefunden",
    "zurück",     "während",   "Gemüse",   "Frühstück", "Geschäft",    "Tür",       "über",
    "hätte",      "wäre",      "fährt",    "läuft",     "Fräulein",    "Bücher",    "Vögel",
    "Töne",       "Füße",      "message",  "system",    "project",     "simple",    "example",
    "question",   "answer",    "really",   "through",   "thought",     "something", "nothing",
    "everything", "always",    "never",    "again",     "Entwicklung", "Umgebung",  "Verbindung",
    "Bedeutung",  "Erfahrung", "Sprache",  "Abend",     "Morgen",      "heute",     "gestern",
    "vielleicht", "wirklich",  "zwischen", "jetzt",     "immer",
};

inline std::string NaturalText(std::size_t size, std::uint64_t seed) {
    Random random(seed);
    std::string text;
    text.reserve(size + 64);
    bool sentence_start = true;
    while (text.size() < size) {
        // Square the uniform draw: early (frequent) words are picked more often.
        const std::size_t count = std::size(kWords);
        const std::size_t u = random.Below(count);
        const std::string_view word = kWords[u * random.Below(count) / count];
        const std::size_t start = text.size();
        text += word;
        if (sentence_start && text[start] >= 'a' && text[start] <= 'z') {
            text[start] = static_cast<char>(text[start] - 'a' + 'A');
        }
        sentence_start = false;
        const std::size_t punctuation = random.Below(100);
        if (punctuation < 6) {
            text += ". ";
            sentence_start = true;
        } else if (punctuation < 10) {
            text += ", ";
        } else if (punctuation < 11) {
            text += ".\n";
            sentence_start = true;
        } else {
            text += ' ';
        }
    }
    text.resize(size);
    return text;
}

// Words that do not occur in the generated text, one per length.
inline std::string AbsentWord(std::size_t length) {
    // Letters that occur in the text, in an order that never occurs.
    static const std::string source =
        "Pferdekutsche Donaudampfschifffahrtsgesellschaftskapitänsmützenabzeichen über "
        "Größenverhältnisse im Straßenverkehr; the quick brown fox jumps over a lazy dog while "
        "Jürgen wägt Kürbisse, Äpfel und Bößbrötchen auf der Waage ab. Zwölf Boxkämpfer jagen "
        "Viktor quer über den großen Sylter Deich, and five boxing wizards jump quickly behind "
        "Björk's Café in Zürich, während die Nachtigall schläft und der Uhu ruft.";
    if (length == 2) {
        return "Pf";
    }
    return source.substr(0, length);
}

} // namespace bench_text
