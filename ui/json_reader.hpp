#pragma once

// The JSON of a form description, read into a small tree. Reading raises nothing: a fault
// comes back as a JsonFault with its place, so that a description that reads (the normal
// path) runs without a single exception in flight, and the form reader alone decides how a
// fault is reported.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ui {

struct JsonMember;

struct JsonValue {
    enum class Kind { Null, Boolean, Integer, Number, String, Array, Object };

    Kind kind = Kind::Null;
    bool boolean = false;
    // Kind::Integer: a number written without fraction or exponent. `integer` holds it when
    // it fits 64 bits; `integerOverflows` says it does not.
    std::int64_t integer = 0;
    bool integerOverflows = false;
    // Kind::String: the text, UTF-8 with the escapes resolved.
    std::string text;
    std::vector<JsonValue> items;
    // An object's members in the order the text gives them; no two have the same key.
    std::vector<JsonMember> members;

    bool IsObject() const noexcept { return kind == Kind::Object; }
    bool IsArray() const noexcept { return kind == Kind::Array; }
    bool IsString() const noexcept { return kind == Kind::String; }
    bool IsBoolean() const noexcept { return kind == Kind::Boolean; }
    bool IsInteger() const noexcept { return kind == Kind::Integer; }
    // The member of that key (compared exactly), or nullptr.
    const JsonValue* Find(std::string_view key) const noexcept;
};

struct JsonMember {
    std::string key;
    JsonValue value;
};

struct JsonFault {
    enum class Kind {
        // Not JSON: `reason` says what is wrong, e.g. "unexpected end of the text".
        Malformed,
        // A value inside more than maxDepth arrays and objects.
        TooDeep,
        // An object with two members of the key `key`.
        DuplicateKey,
    };

    Kind kind = Kind::Malformed;
    std::string reason;
    std::string key;
    // Where: 1-based line and column (in bytes) of the first byte that does not read.
    std::size_t line = 1;
    std::size_t column = 1;
};

// Reads `text` as one JSON value (RFC 8259: UTF-8, no trailing commas, no comments, nothing
// but white space after the value), with two faults more than RFC 8259 has: a value inside
// more than `maxDepth` arrays and objects, and an object with two members of the same key.
// Returns the value, or nullopt with `fault` filled in.
std::optional<JsonValue> ReadJson(std::string_view text, int maxDepth, JsonFault& fault);

} // namespace ui
