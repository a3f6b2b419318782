/*
 * Reads a JSON text into a tree of JsonValue or records where and why the text broke the grammar.
 * ReadJson runs one JsonParser, whose position moves forward through the text: Value looks at the
 * next character and hands over to Object, Array, String, Number or Word, and the first two call
 * Value again one level deeper. Each of these returns false once a fault is recorded, and the
 * callers pass that up at once, so the first fault is the one reported. Value skips no space
 * itself; its callers do so beforehand.
 */
#include "ui/json_reader.hpp"

#include <algorithm>

namespace ui {

// The pointer leads into `members` and holds only while that vector is unchanged. In a parsed
// object at most one member can match, as Object rejects duplicate keys.
const JsonValue* JsonValue::Find(std::string_view key) const noexcept {
    for (const auto& member : members) {
        if (member.key == key) {
            return &member.value;
        }
    }
    return nullptr;
}

namespace {

// One pass over the text; the first fault stops it. Recursion is bounded by maxDepth.
class JsonParser {
public:
    // Keeps a view and a reference, so the text and the fault must outlive the parser.
    JsonParser(std::string_view text, int maxDepth, JsonFault& fault)
        : text_(text), maxDepth_(maxDepth), fault_(fault) {}

    // The text must be exactly one value: "1 2" reads the 1, skips the blank and faults at column
    // 3.
    bool Document(JsonValue& value) {
        SkipSpace();
        if (!Value(value, 0)) {
            return false;
        }
        SkipSpace();
        if (at_ != text_.size()) {
            return Fault("unexpected text after the value");
        }
        return true;
    }

private:
    bool Fault(std::string reason) { return FaultAt(at_, std::move(reason)); }

    bool FaultAt(std::size_t at, std::string reason,
                 JsonFault::Kind kind = JsonFault::Kind::Malformed) {
        fault_.kind = kind;
        fault_.reason = std::move(reason);
        const std::string_view before = text_.substr(0, at);
        fault_.line = 1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
        const std::size_t newline = before.rfind('\n');
        fault_.column = newline == std::string_view::npos ? at + 1 : at - newline;
        return false;
    }

    bool AtEnd() const noexcept { return at_ >= text_.size(); }
    // Requires that AtEnd() is false; there is no check here.
    char Peek() const noexcept { return text_[at_]; }

    void SkipSpace() noexcept {
        while (!AtEnd()) {
            const char c = Peek();
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r') {
                return;
            }
            ++at_;
        }
    }

    // `depth`: the arrays and objects around the value.
    bool Value(JsonValue& value, int depth) {
        // Scalars count as well: with maxDepth 1, "[[1]]" fails at the 1, which has two arrays
        // around it.
        if (depth > maxDepth_) {
            return FaultAt(at_, "nested too deeply", JsonFault::Kind::TooDeep);
        }
        if (AtEnd()) {
            return Fault("unexpected end of the text, a value is required");
        }
        switch (Peek()) {
        case '{':
            return Object(value, depth);
        case '[':
            return Array(value, depth);
        case '"':
            value.kind = JsonValue::Kind::String;
            return String(value.text);
        case 't':
            value.kind = JsonValue::Kind::Boolean;
            value.boolean = true;
            return Word("true");
        case 'f':
            value.kind = JsonValue::Kind::Boolean;
            return Word("false");
        // Sets no kind, so the value keeps the one a new JsonValue starts with.
        case 'n':
            return Word("null");
        default:
            return Number(value);
        }
    }

    bool Word(std::string_view word) {
        // substr stops at the end of the text, so a cut-off word simply compares unequal. What
        // follows the word is left to the caller: in "truex" the x faults there.
        if (text_.substr(at_, word.size()) != word) {
            return Fault("invalid literal, a value is required");
        }
        at_ += word.size();
        return true;
    }

    bool Object(JsonValue& value, int depth) {
        value.kind = JsonValue::Kind::Object;
        ++at_;
        SkipSpace();
        // The empty object is settled before the loop, since the loop demands a key each time
        // round. This is also why a comma before the closing brace is a fault.
        if (!AtEnd() && Peek() == '}') {
            ++at_;
            return true;
        }
        while (true) {
            SkipSpace();
            if (AtEnd() || Peek() != '"') {
                return Fault("a key in quotes is required");
            }
            // Read in place: no string of this frame outlives a call, so that none of the
            // calls needs a way out for an exception (in the web build each such call goes
            // through a trampoline of the runtime's).
            const std::size_t keyAt = at_;
            // The reference stays valid through the recursion: nested values grow their own
            // vectors, and this one grows again only in the next round.
            auto& member = value.members.emplace_back();
            if (!String(member.key)) {
                return false;
            }
            for (std::size_t i = 0; i + 1 < value.members.size(); ++i) {
                if (value.members[i].key == member.key) {
                    fault_.key = member.key;
                    return FaultAt(keyAt, "duplicate key", JsonFault::Kind::DuplicateKey);
                }
            }
            SkipSpace();
            if (AtEnd() || Peek() != ':') {
                return Fault("':' is required after a key");
            }
            ++at_;
            SkipSpace();
            if (!Value(member.value, depth + 1)) {
                return false;
            }
            SkipSpace();
            if (AtEnd()) {
                return Fault("unexpected end of the text, ',' or '}' is required");
            }
            if (Peek() == '}') {
                ++at_;
                return true;
            }
            if (Peek() != ',') {
                return Fault("',' or '}' is required");
            }
            ++at_;
        }
    }

    bool Array(JsonValue& value, int depth) {
        value.kind = JsonValue::Kind::Array;
        ++at_;
        SkipSpace();
        if (!AtEnd() && Peek() == ']') {
            ++at_;
            return true;
        }
        while (true) {
            SkipSpace();
            // The item is parsed in place; if it fails, ReadJson drops the whole tree with it.
            value.items.emplace_back();
            if (!Value(value.items.back(), depth + 1)) {
                return false;
            }
            SkipSpace();
            if (AtEnd()) {
                return Fault("unexpected end of the text, ',' or ']' is required");
            }
            if (Peek() == ']') {
                ++at_;
                return true;
            }
            if (Peek() != ',') {
                return Fault("',' or ']' is required");
            }
            ++at_;
        }
    }

    // Only whole numbers are converted. One with a fraction or an exponent is checked against the
    // grammar and marked Kind::Number, without its value being stored.
    bool Number(JsonValue& value) {
        const std::size_t start = at_;
        const bool negative = !AtEnd() && Peek() == '-';
        if (negative) {
            ++at_;
        }
        const auto digit = [&] {
            return !AtEnd() && Peek() >= '0' && Peek() <= '9';
        };
        // Value sends every character it does not recognise here, hence the general wording of the
        // fault.
        if (!digit()) {
            return FaultAt(start, "invalid literal, a value is required");
        }
        // The magnitude, negative, so that INT64_MIN fits.
        std::int64_t number = 0;
        bool overflows = false;
        const bool leadingZero = Peek() == '0';
        while (digit()) {
            const int d = Peek() - '0';
            // Tests before multiplying, as signed overflow is undefined. At -922337203685477580 a
            // next digit 8 still fits and gives INT64_MIN, while for 9 the bound is
            // -922337203685477579 and the digit is refused. The flag stays set whatever digits
            // follow.
            if (number < (INT64_MIN + d) / 10) {
                overflows = true;
            } else {
                number = number * 10 - d;
            }
            ++at_;
        }
        // Counts the digits without the sign: "-0" has one and passes, "-01" has two and fails.
        // "0.5" passes because the point is not yet read.
        if (leadingZero && at_ - start - (negative ? 1 : 0) > 1) {
            return FaultAt(start, "a number may not start with 0");
        }
        bool fraction = false;
        if (!AtEnd() && Peek() == '.') {
            ++at_;
            if (!digit()) {
                return Fault("a digit is required after '.'");
            }
            while (digit()) {
                ++at_;
            }
            fraction = true;
        }
        if (!AtEnd() && (Peek() == 'e' || Peek() == 'E')) {
            ++at_;
            if (!AtEnd() && (Peek() == '+' || Peek() == '-')) {
                ++at_;
            }
            if (!digit()) {
                return Fault("a digit is required in the exponent");
            }
            while (digit()) {
                ++at_;
            }
            fraction = true;
        }
        if (fraction) {
            value.kind = JsonValue::Kind::Number;
            return true;
        }
        value.kind = JsonValue::Kind::Integer;
        // 9223372036854775808 without a sign reaches INT64_MIN here, but negating that does not
        // fit in 64 bits.
        if (!negative && number == INT64_MIN) {
            overflows = true;
        }
        // Too large an integer is no fault: parsing goes on, with the flag set and the integer 0.
        value.integerOverflows = overflows;
        value.integer = overflows ? 0 : (negative ? number : -number);
        return true;
    }

    // A string in quotes, at the opening quote; `out` gets its text in UTF-8.
    bool String(std::string& out) {
        ++at_;
        // Start of the bytes not yet copied to `out`; they are appended in one piece at the next
        // escape or the closing quote.
        std::size_t run = at_;
        while (true) {
            if (AtEnd()) {
                return Fault("unexpected end of the text in a string");
            }
            // Unsigned, as a plain char may be negative from 0x80 on and would then pass for a
            // control character.
            const auto c = static_cast<unsigned char>(Peek());
            if (c == '"') {
                out.append(text_.substr(run, at_ - run));
                ++at_;
                return true;
            }
            if (c < 0x20) {
                return Fault("a control character must be escaped in a string");
            }
            if (c == '\\') {
                out.append(text_.substr(run, at_ - run));
                if (!Escape(out)) {
                    return false;
                }
                // Escape has appended its own result and stepped past its source text, so copying
                // resumes behind it.
                run = at_;
            } else if (c < 0x80) {
                ++at_;
            } else if (!Utf8Sequence()) {
                return Fault("invalid UTF-8 in a string");
            }
        }
    }

    // One UTF-8 sequence of 2 to 4 bytes at at_, well-formed (no overlong form, no surrogate
    // half, nothing above U+10FFFF); steps over it.
    bool Utf8Sequence() noexcept {
        // Past the end this yields 0, which is no continuation byte, so a cut-off sequence fails
        // the range checks below.
        const auto byte = [&](std::size_t i) {
            return at_ + i < text_.size() ? static_cast<unsigned char>(text_[at_ + i]) : 0u;
        };
        const unsigned lead = byte(0);
        std::size_t size = 0;
        unsigned low = 0x80;
        unsigned high = 0xBF;
        // 0xC0 and 0xC1 are left out because they could only encode values below 0x80, which take
        // one byte.
        if (lead >= 0xC2 && lead <= 0xDF) {
            size = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            size = 3;
            // The second byte carries the limits: E0 9F BF would be U+07FF, which fits in two
            // bytes, and ED A0 80 would be the surrogate U+D800.
            low = lead == 0xE0 ? 0xA0 : 0x80;
            high = lead == 0xED ? 0x9F : 0xBF;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            size = 4;
            // Likewise F0 8F BF BF would be U+FFFF, which fits in three bytes, and F4 90 80 80
            // would be U+110000.
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF;
        } else {
            return false;
        }
        if (byte(1) < low || byte(1) > high) {
            return false;
        }
        for (std::size_t i = 2; i < size; ++i) {
            if (byte(i) < 0x80 || byte(i) > 0xBF) {
                return false;
            }
        }
        // Moves only on success, so the caller's fault points at the lead byte.
        at_ += size;
        return true;
    }

    // Called at the backslash. Its faults point back there, except when the text ends right after
    // it.
    bool Escape(std::string& out) {
        const std::size_t start = at_;
        ++at_;
        if (AtEnd()) {
            return Fault("unexpected end of the text in a string");
        }
        const char c = Peek();
        ++at_;
        switch (c) {
        case '"':
        case '\\':
        case '/':
            out += c;
            return true;
        case 'b':
            out += '\b';
            return true;
        case 'f':
            out += '\f';
            return true;
        case 'n':
            out += '\n';
            return true;
        case 'r':
            out += '\r';
            return true;
        case 't':
            out += '\t';
            return true;
        case 'u':
            break;
        default:
            return FaultAt(start, "invalid escape in a string");
        }
        unsigned code = 0;
        if (!Hex(code)) {
            return FaultAt(start, "\\u must be followed by 4 hex digits");
        }
        if (code >= 0xDC00 && code <= 0xDFFF) {
            return FaultAt(start, "a low surrogate half must follow a high one");
        }
        if (code >= 0xD800 && code <= 0xDBFF) {
            unsigned low = 0;
            if (text_.substr(at_, 2) != "\\u") {
                return FaultAt(start, "a high surrogate half must be followed by a low one");
            }
            at_ += 2;
            if (!Hex(low) || low < 0xDC00 || low > 0xDFFF) {
                return FaultAt(start, "a high surrogate half must be followed by a low one");
            }
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
        }
        AppendUtf8(out, code);
        return true;
    }

    // Shifts digits into `code`, so the caller must pass in 0. On failure the position may already
    // have moved, which is why Escape reports from its own start.
    bool Hex(unsigned& code) noexcept {
        for (int i = 0; i < 4; ++i) {
            if (AtEnd()) {
                return false;
            }
            const char c = Peek();
            unsigned d = 0;
            if (c >= '0' && c <= '9') {
                d = static_cast<unsigned>(c - '0');
            } else if (c >= 'a' && c <= 'f') {
                d = static_cast<unsigned>(c - 'a' + 10);
            } else if (c >= 'A' && c <= 'F') {
                d = static_cast<unsigned>(c - 'A' + 10);
            } else {
                return false;
            }
            code = code * 16 + d;
            ++at_;
        }
        return true;
    }

    // Relies on Escape for a code up to 0x10FFFF that is no surrogate half. 0xE9 becomes C3 A9:
    // the upper bits, 3, go into the lead byte and the lower six, 0x29, into the second.
    static void AppendUtf8(std::string& out, unsigned code) {
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (code >> 18));
            out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }

    std::string_view text_;
    // Byte offset of the next unread character; it never exceeds the size of the text, which the
    // substr calls need in order not to throw.
    std::size_t at_ = 0;
    int maxDepth_;
    JsonFault& fault_;
};

} // namespace

// `fault` is written only on failure; after a success it holds what the caller put there.
std::optional<JsonValue> ReadJson(std::string_view text, int maxDepth, JsonFault& fault) {
    JsonValue value;
    if (!JsonParser(text, maxDepth, fault).Document(value)) {
        return std::nullopt;
    }
    return value;
}

} // namespace ui
